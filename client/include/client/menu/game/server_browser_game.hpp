#pragma once

// The server browser screen over the menu's record: its list, page and keys, and the status
// probes of the listed servers from the browser's own socket.
#include <optional>
#include <string>
#include <vector>

#include "client/menu/menu_lines.hpp"
#include "client/menu/server_browser.hpp"
#include "client/state/game_state.hpp"
#include "client/state/run/menu_state.hpp"
#include "game/scalars.hpp"
#include "torvu-impl/window/event.hpp"

namespace varlen::client {

struct GameSettings;

// The browser's rows: favourites, official and recent servers, the online ones first.
std::vector<std::string> build_server_list(const MenuState& menu, const GameSettings& settings);
// The page at the client clock's `elapsed_time`, with the notice of the last disconnection in lines
// of `line_chars` characters (none: no limit).
std::vector<MenuLine> generate_server_browser_lines(const MenuState& menu, const GameSettings& settings,
                                                    game::f32 elapsed_time,
                                                    std::optional<game::usize> line_chars);
// Probes the listed servers when the interval has passed and reads the answers come in; the
// saved server lists follow the answers.
void refresh_server_status(MenuState& menu, GameSettings& settings, game::f32 elapsed_time);
// Back and Escape leave for the main menu; the address a pick asks to connect to, if any.
std::optional<std::string> process_server_browser_input(MenuState& menu, GameSettings& settings,
                                                        GameState& game_state, torvu::KeyCode key);

}  // namespace varlen::client
