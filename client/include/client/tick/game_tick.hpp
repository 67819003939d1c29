#pragma once

// The local prediction's records: the predicted state of one tick, and the server's state of the
// local player waiting to be reconciled.
#include <glm/vec3.hpp>

#include "game/player.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

// One tick of the prediction history: what the tick ended with and what it was run with, so that
// it can be run again from a corrected start.
struct PredictedTick {
  game::Tick client_tick;
  game::PlayerState state_after;
  game::PlayerInput input_used;
  game::f32 effective_sensitivity = 0.0f;
  bool invert_y = false;
  game::f32 weight_mult = 1.0f;
  friend bool operator==(const PredictedTick&, const PredictedTick&) = default;
};

// The server's answer for the local player: its position and velocity after the last client
// tick it had applied.
struct PendingReconcile {
  game::Tick acked_tick;
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  friend bool operator==(const PendingReconcile&, const PendingReconcile&) = default;
};

// At most this many predicted ticks are kept (2.67 s).
inline constexpr game::usize kPredictionHistoryLimit = 512;
// At most this many input frames travel in one datagram.
inline constexpr game::usize kInputBackupFrames = 16;

}  // namespace varlen::client
