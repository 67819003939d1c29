#pragma once

// The server browser screen over the menu's record: its list, page and keys, and the status
// probes of the listed servers from the browser's own socket.
#include <functional>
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

// What the browser reads and writes beside its page: the saved server lists, when each address
// was first probed, the client clock, the screen (Back and Escape leave for the main menu) and
// the connection a pick starts.
struct ServerBrowserParts {
  GameSettings& settings;
  server_browser::ProbeTimes& probe_sent_at;
  game::f32 elapsed_time = 0.0f;
  GameState& game_state;
  std::function<void(std::string address)> connect;
};

// What the page shows beside the menu's record, with the notice of the last disconnection.
struct ServerBrowserView {
  const GameSettings& settings;
  const server_browser::ProbeTimes& probe_sent_at;
  game::f32 elapsed_time = 0.0f;
  const std::optional<std::string>& disconnect_notice;
  // The characters a notice line has room for on the screen; none: no limit.
  std::optional<game::usize> line_chars;
};

// The browser's rows: favourites, official and recent servers, the online ones first.
std::vector<std::string> build_server_list(const MenuState& menu, const GameSettings& settings);
std::vector<MenuLine> generate_server_browser_lines(const MenuState& menu, const ServerBrowserView& view);
// Probes the listed servers when the interval has passed and reads the answers come in.
void refresh_server_status(MenuState& menu, const ServerBrowserParts& parts);
void process_server_browser_input(MenuState& menu, const ServerBrowserParts& parts, torvu::KeyCode key);

}  // namespace varlen::client
