#pragma once

// The local player's clock and prediction: the tick counter and the time between ticks, the
// state of the previous tick that the camera blends from, the input frames sent again with every
// datagram, the predicted ticks waiting for the server's answer (`ServerCorrection`), and the
// landing the camera dips for. The tick and its driver write it.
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

}  // namespace varlen::client
