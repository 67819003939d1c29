/*
 * Runs the server browser: it merges the known servers into one list, probes them at intervals,
 * and handles the keys of the page. build_server_list is the shared base: page generation and key
 * handling both call it, so a selected row's index means a place in that merged list.
 * refresh_server_status updates the status map that feeds the list, while
 * process_server_browser_input edits the settings and the typed address, and returns an address
 * when the player asks to connect.
 */
#include "client/menu/game/server_browser_game.hpp"

#include <algorithm>

#include "client/config/settings.hpp"
#include "game/log.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

// The merged list of favourite, official and recent servers. The index inside a RecentServer
// selection refers to this list, not to settings.recent_servers, and can point at another server
// or past the end once the list changes.
std::vector<std::string> build_server_list(const MenuState& menu, const GameSettings& settings) {
  return server_browser::server_list(settings.favorite_servers, menu.official_servers.addresses, settings.recent_servers,
                                     menu.server_status);
}

std::vector<MenuLine> generate_server_browser_lines(const MenuState& menu, const GameSettings& settings,
                                                    game::f32 elapsed_time,
                                                    std::optional<game::usize> line_chars) {
  const std::vector<std::string> list = build_server_list(menu, settings);
  // The input holds pointers into menu and is filled from a local list, so it is used up within
  // this call. The text being edited and the last address kept are passed separately, as both
  // exist while the field is active.
  server_browser::PageInput in;
  in.notice = &menu.disconnect_notice;
  in.line_chars = line_chars;
  in.selection = menu.server_browser_selection;
  in.editing = menu.text_input_active;
  in.buffer = menu.text_input_buffer;
  in.typed = menu.direct_connect_address;
  in.list = list;
  in.favorites = settings.favorite_servers;
  in.recents = settings.recent_servers;
  in.status = &menu.server_status;
  in.sent_at = &menu.probe_sent_at;
  in.now = elapsed_time;
  return server_browser::page_lines(in);
}

void refresh_server_status(MenuState& menu, GameSettings& settings, game::f32 elapsed_time) {
  server_browser::ProbeTimes& probe_sent_at = menu.probe_sent_at;
  if (!menu.probe_socket) torvu::panic("probe_socket must be Some — constructed in Game::new");
  // Written as a negated less-than, so a difference that is not a number also leads to a probe
  // instead of stopping them for good. The time is stored first, which makes the interval run from
  // the start of one pass to the start of the next.
  if (!(elapsed_time - menu.last_probe_time < server_browser::kProbeInterval)) {
    menu.last_probe_time = elapsed_time;
    server_browser::probe_pass(*menu.probe_socket, settings.recent_servers, settings.favorite_servers,
                               menu.official_servers.addresses, elapsed_time, probe_sent_at, menu.server_status);
  }
  // Answers are read on every call, not just on those that probe, as they arrive in between.
  // Settings are saved only when read_answers returns true, which keeps ordinary refreshes from
  // writing the file.
  if (server_browser::read_answers(*menu.probe_socket, elapsed_time, probe_sent_at, menu.server_status,
                                   settings.favorite_servers, settings.recent_servers))
    settings.save();
}

namespace server_browser_game_cpp {

namespace opt = server_browser_option;

// The direct-connect field stops taking keys; what was typed is kept only when `keep` and not empty.
void stop_typing(MenuState& menu, bool keep) {
  // The copy has to come before the buffer is cleared. An empty buffer keeps the earlier address,
  // so clearing the field and moving away does not erase it.
  if (keep && menu.text_input_active && !menu.text_input_buffer.empty())
    menu.direct_connect_address = menu.text_input_buffer;
  menu.text_input_active = false;
  menu.text_input_buffer.clear();
}

// The page's rows in order, wrapping around: the direct-connect field, the `n` servers, Back.
ServerBrowserOption row_below(const ServerBrowserOption& selection, game::usize n) {
  if (std::holds_alternative<opt::Back>(selection)) return opt::DirectConnect{};
  // With three servers, Down goes from the field to 0, 1, 2, Back and the field again. An index at
  // or past the last row also leads to Back, so a shrunken list cannot trap the selection.
  if (const auto* row = std::get_if<opt::RecentServer>(&selection))
    return row->index + 1 < n ? ServerBrowserOption(opt::RecentServer{row->index + 1}) : opt::Back{};
  return n > 0 ? ServerBrowserOption(opt::RecentServer{0}) : opt::Back{};
}

// The reverse of row_below: with three servers, Up from Back lands on index 2, and with none it
// goes straight to the field.
ServerBrowserOption row_above(const ServerBrowserOption& selection, game::usize n) {
  if (std::holds_alternative<opt::DirectConnect>(selection)) return opt::Back{};
  if (const auto* row = std::get_if<opt::RecentServer>(&selection))
    return row->index > 0 ? ServerBrowserOption(opt::RecentServer{row->index - 1}) : opt::DirectConnect{};
  return n > 0 ? ServerBrowserOption(opt::RecentServer{n - 1}) : opt::DirectConnect{};
}

// `address` made a favourite, or no longer one when it was; saved at once.
void toggle_favourite(GameSettings& settings, const std::string& address) {
  auto& favs = settings.favorite_servers;
  // Compares addresses only, so an entry whose other data differs still counts as the same
  // favourite.
  if (const auto found = std::ranges::find(favs, address, &ServerEntry::address); found != favs.end())
    favs.erase(found);
  else
    favs.push_back(ServerEntry{address, std::nullopt});
  settings.save();
}

}  // namespace server_browser_game_cpp

// Handles one key and returns an address only when Enter asks to connect; every other outcome is a
// change to menu, settings or game_state and an empty result.
std::optional<std::string> process_server_browser_input(MenuState& menu, GameSettings& settings,
                                                        GameState& game_state, torvu::KeyCode key) {
  using namespace server_browser_game_cpp;
  using torvu::KeyCode;
  // The list holds its own strings, so an address taken from it stays valid while favourites or
  // recent servers are being erased below.
  const std::vector<std::string> list = build_server_list(menu, settings);
  const game::usize n = list.size();
  const bool on_direct_connect = std::holds_alternative<opt::DirectConnect>(menu.server_browser_selection);
  // The server row selected, none on the field or Back; one past the list once it has shrunk.
  std::optional<game::usize> server;
  if (const auto* row = std::get_if<opt::RecentServer>(&menu.server_browser_selection)) server = row->index;
  const bool on_listed_server = server && *server < n;
  switch (key) {
    case KeyCode::ArrowDown:
      // Typing ends before the selection moves, and the text is kept: leaving the field with an
      // arrow accepts it, while Escape discards it.
      stop_typing(menu, /*keep=*/true);
      menu.server_browser_selection = row_below(menu.server_browser_selection, n);
      break;
    case KeyCode::ArrowUp:
      stop_typing(menu, /*keep=*/true);
      menu.server_browser_selection = row_above(menu.server_browser_selection, n);
      break;
    case KeyCode::Enter:
      if (on_direct_connect) {
        if (!menu.text_input_active && !menu.direct_connect_address.empty()) return menu.direct_connect_address;
      } else if (server) {
        // A row past the end of the list does nothing. It is tested apart from the outer condition
        // so that a stale row is not taken for Back, which would leave the page.
        if (on_listed_server) return list[*server];
      } else {
        stop_typing(menu, /*keep=*/false);
        game_state = GameState::MainMenu;
      }
      break;
    case KeyCode::Space:
      if (on_direct_connect && !menu.text_input_active) {
        menu.text_input_active = true;
        // Editing starts from the address kept last, so a small correction does not need the whole
        // address typed again.
        menu.text_input_buffer = menu.direct_connect_address;
      }
      break;
    case KeyCode::KeyF:
      if (server) {
        if (on_listed_server) toggle_favourite(settings, list[*server]);
      } else if (!menu.direct_connect_address.empty()) {
        toggle_favourite(settings, menu.direct_connect_address);
      }
      break;
    case KeyCode::Delete:
      // A remembered recent server is forgotten; favourites and official servers stay.
      if (on_listed_server &&
          std::erase_if(settings.recent_servers, [&](const ServerEntry& e) { return e.address == list[*server]; }) > 0)
        settings.save();
      break;
    case KeyCode::Escape:
      // The first Escape only ends typing and drops the edit; the page is left by the next one.
      if (menu.text_input_active)
        stop_typing(menu, /*keep=*/false);
      else
        game_state = GameState::MainMenu;
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace varlen::client
