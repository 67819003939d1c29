#pragma once

// The chat: the line being typed and whether it goes to the team, and the lines shown with their
// time left. The keyboard handler types into it, the message handlers add lines, the HUD refresh
// ages them and draws them; leaving a match starts it afresh.
#include <string>
#include <tuple>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

struct ChatState {
  bool chat_input_active = false;
  bool chat_input_team = false;
  std::string chat_input_buffer;
  // (sender, text, seconds left); a sender left empty is a notice of the client's own.
  std::vector<std::tuple<std::string, std::string, game::f32>> chat_messages;
};

}  // namespace varlen::client
