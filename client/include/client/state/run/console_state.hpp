#pragma once

// The developer console: whether it is open, the line being typed, its log, the completion picked
// and the lines run before with the place the history is browsed at. The keyboard handler and
// the console's commands write it; the HUD refresh draws it.
#include <optional>
#include <string>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client {

struct ConsoleState {
  bool console_open = false;
  std::string console_input;
  std::vector<std::string> console_log;
  game::usize console_suggest_sel = 0;
  std::vector<std::string> console_history;
  std::optional<game::usize> console_history_pos;
};

}  // namespace varlen::client
