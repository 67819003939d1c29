#pragma once

// What the client keeps per remote player for drawing it between snapshots: the buffered poses
// and the smoothing of its animation and movement.
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/scalars.hpp"

namespace varlen::client {

struct PlayerSnapshot {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocity{0.0f};
  game::f32 intent_x = 0.0f;
  game::f32 intent_z = 0.0f;
  game::u64 server_tick = 0;
};

struct InterpTrack {
  std::vector<PlayerSnapshot> buffer;  // ascending server_tick
  std::optional<std::pair<std::chrono::steady_clock::time_point, glm::vec3>> rendered;
};

struct RemoteAnimState {};

}  // namespace varlen::client
