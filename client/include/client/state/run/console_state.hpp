#pragma once

// The developer console: whether it is open, the line being typed, its log, the completion picked
// and the lines run before with the place the history is browsed at. The keyboard handler and
// the console's commands write it; the HUD refresh draws it.
#include <optional>
#include <string>
#include <vector>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct ConsoleState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/run/console_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
