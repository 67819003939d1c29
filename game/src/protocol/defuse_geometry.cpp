/*
 * Tells whether a player is less than 1.5 from the bomb in three dimensions and turned towards it
 * horizontally.
 */
#include "game/protocol/defuse_geometry.hpp"

#include <cmath>

namespace varlen::game::protocol {

bool is_within_defuse_geometry(const glm::vec3& player, const glm::vec3& bomb, f32 yaw) {
  const f32 dx = bomb.x - player.x, dy = bomb.y - player.y, dz = bomb.z - player.z;
  if (std::sqrt(dx * dx + dy * dy + dz * dz) >= 1.5f) return false;
  const f32 h = dx * dx + dz * dz;
  // Almost straight above or below, there is no horizontal direction to face; returning here also
  // avoids dividing by zero.
  if (h < 0.000001f) return true;
  const f32 length = std::sqrt(h);
  // At yaw 0 the player faces +z, so a bomb at dx 0, dz 1 gives 1 and passes.
  const f32 dot = (dx / length) * std::sin(yaw) + (dz / length) * std::cos(yaw);
  return dot > 0.0f;
}

}  // namespace varlen::game::protocol
