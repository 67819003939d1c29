#pragma once

// What the plugin initialisation decides on its own: where a player starts on a loaded map.
#include <optional>
#include <span>
#include <utility>

#include <glm/vec3.hpp>

#include "game/team.hpp"

namespace varlen::client {

using SpawnPoint = std::pair<glm::vec3, float>;

// The eye height over the spawn point the camera starts at.
inline constexpr float kEyeHeight = 1.8f;
inline constexpr glm::vec3 kNoMapCameraStart{0.0f, 101.8f, 0.0f};
inline constexpr const char* kHrirPath = "data/sounds/hrir/IRC_1047_C.bin";

// The first spawn point of the local player's side: a spectator's is red; otherwise blue when
// (team is Blue) differs from `sides_swapped`, else red; an empty side falls back to red, then
// to blue. None when both lists are empty.
std::optional<SpawnPoint> choose_start_spawn(game::Team team, bool sides_swapped,
                                             std::span<const SpawnPoint> red,
                                             std::span<const SpawnPoint> blue);

}  // namespace varlen::client
