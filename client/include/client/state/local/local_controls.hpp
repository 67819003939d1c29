#pragma once

// The local player's controls as the input capture holds them between ticks: the held input and
// the latch of presses shorter than a tick, the last of two opposing keys, the pointer's grab and
// place, the fire and chord guards, the key edges the tick has seen, the held modifiers and the
// wheel's pulses. Window and key events write it; the tick reads and clears it.
#include <optional>
#include <string>
#include <utility>

#include "client/state/field_list.hpp"
#include "client/state/local/held_input.hpp"
#include "game/player.hpp"
#include "game/scalars.hpp"
#include "game/vec_deque.hpp"

namespace varlen::client {

struct LocalControls {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/local/local_controls_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
