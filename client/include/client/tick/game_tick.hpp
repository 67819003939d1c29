#pragma once

// The local prediction's records: the predicted state of one tick, and the server's state of the
// local player waiting to be reconciled.
#include <glm/vec3.hpp>

#include "game/time_units.hpp"

namespace varlen::client {

struct PredictedTick {};

// The server's answer for the local player: its position and velocity after the last client
// tick it had applied.
struct PendingReconcile {
  game::Tick acked_tick;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  friend bool operator==(const PendingReconcile&, const PendingReconcile&) = default;
};

}  // namespace varlen::client
