#pragma once

// The local player's clock and prediction: the tick counter and the time between ticks, the
// state of the previous tick that the camera blends from, the input frames sent again with every
// datagram, the predicted ticks waiting for the server's answer, and the landing the camera dips
// for. The tick writes it; the server's answers correct it.
#include <chrono>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "client/state/field_list.hpp"
#include "client/tick/game_tick.hpp"
#include "game/protocol/client_message.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

struct LocalPrediction {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/local_prediction_fields.inc"
#undef VARLEN_FIELD
};

// Forgets every predicted tick and the server answer waiting for them: the local player was put
// somewhere else by the server (a respawn, a round start, a repaired missed respawn).
inline void reset_prediction(LocalPrediction& prediction) {
  prediction.predicted_states.clear();
  prediction.pending_reconcile.reset();
}

}  // namespace varlen::client
