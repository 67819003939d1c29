// The screen states' names.
#include "client/state/game_state.hpp"

#include "game/scalars.hpp"

namespace varlen::client {

using game::usize;

// The enumerator's value is the index, so the names must keep the enum's order, and a value
// outside 0 to 7 would read past the table.
std::string_view game_state_name(GameState state) {
  constexpr std::string_view names[] = {"MainMenu",    "SettingsMenu", "CrosshairEditor", "ServerBrowser",
                                        "Handshaking", "LoadingMap",   "JoiningGame",     "Playing"};
  return names[static_cast<usize>(state)];
}

}  // namespace varlen::client
