#pragma once

#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::game::protocol {

// Whether a player at `player` looking along `yaw` may defuse the bomb at `bomb`: closer than
// 1.5 m, and the bomb anywhere in front of the line through the player across the view (or
// straight above or below the player). Pitch plays no part.
bool is_within_defuse_geometry(const glm::vec3& player, const glm::vec3& bomb, f32 yaw);

}  // namespace varlen::game::protocol
