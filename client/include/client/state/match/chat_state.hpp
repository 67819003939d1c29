#pragma once

// The chat: the line being typed and whether it goes to the team, and the lines shown with their
// time left. The keyboard handler types into it, the message handlers add lines, the HUD refresh
// ages them and draws them; leaving a match starts it afresh.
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
