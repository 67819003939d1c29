#pragma once

// The chat lines shown with their time left: the message handlers add lines, the HUD refresh ages
// them and draws them. The line being typed is the keyboard's (`LocalControls`).
#include <string>
#include <tuple>
#include <vector>

#include "client/state/field_list.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

struct ChatState {
#define VARLEN_FIELD VARLEN_STATE_MEMBER
#include "client/state/match/chat_state_fields.inc"
#undef VARLEN_FIELD
};

}  // namespace varlen::client
