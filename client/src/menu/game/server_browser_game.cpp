#include "client/menu/game/server_browser_game.hpp"

#include <algorithm>

#include "client/config/settings.hpp"
#include "game/log.hpp"
#include "game/protocol/network_socket.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::client {

std::vector<std::string> build_server_list(const MenuState& menu, const GameSettings& settings) {
  return server_browser::server_list(settings.favorite_servers, menu.official_servers.addresses, settings.recent_servers,
                                     menu.server_status);
}

std::vector<MenuLine> generate_server_browser_lines(const MenuState& menu, const GameSettings& settings,
                                                    game::f32 elapsed_time,
                                                    std::optional<game::usize> line_chars) {
  const std::vector<std::string> list = build_server_list(menu, settings);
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
  if (!(elapsed_time - menu.last_probe_time < server_browser::kProbeInterval)) {
    menu.last_probe_time = elapsed_time;
    server_browser::probe_pass(*menu.probe_socket, settings.recent_servers, settings.favorite_servers,
                               menu.official_servers.addresses, elapsed_time, probe_sent_at, menu.server_status);
  }
  if (server_browser::read_answers(*menu.probe_socket, elapsed_time, probe_sent_at, menu.server_status,
                                   settings.favorite_servers, settings.recent_servers))
    settings.save();
}

std::optional<std::string> process_server_browser_input(MenuState& menu, GameSettings& settings,
                                                        GameState& game_state, torvu::KeyCode key) {
  namespace opt = server_browser_option;
  using torvu::KeyCode;
  const std::vector<std::string> list = build_server_list(menu, settings);
  const game::usize n = list.size();
  const auto end_editing = [&] {
    if (menu.text_input_active && !menu.text_input_buffer.empty()) menu.direct_connect_address = menu.text_input_buffer;
    menu.text_input_active = false;
    menu.text_input_buffer.clear();
  };
  const auto* row = std::get_if<opt::RecentServer>(&menu.server_browser_selection);
  switch (key) {
    case KeyCode::ArrowDown:
      end_editing();
      if (std::holds_alternative<opt::Back>(menu.server_browser_selection)) menu.server_browser_selection = opt::DirectConnect{};
      else if (row) menu.server_browser_selection = row->index + 1 < n ? ServerBrowserOption(opt::RecentServer{row->index + 1}) : opt::Back{};
      else menu.server_browser_selection = n > 0 ? ServerBrowserOption(opt::RecentServer{0}) : opt::Back{};
      break;
    case KeyCode::ArrowUp:
      end_editing();
      if (std::holds_alternative<opt::DirectConnect>(menu.server_browser_selection)) menu.server_browser_selection = opt::Back{};
      else if (row) menu.server_browser_selection = row->index > 0 ? ServerBrowserOption(opt::RecentServer{row->index - 1}) : opt::DirectConnect{};
      else menu.server_browser_selection = n > 0 ? ServerBrowserOption(opt::RecentServer{n - 1}) : opt::DirectConnect{};
      break;
    case KeyCode::Enter:
      if (std::holds_alternative<opt::DirectConnect>(menu.server_browser_selection)) {
        if (!menu.text_input_active && !menu.direct_connect_address.empty())
          return menu.direct_connect_address;
      } else if (row) {
        if (row->index < n) return list[row->index];
      } else {
        menu.text_input_active = false;
        menu.text_input_buffer.clear();
        game_state = GameState::MainMenu;
      }
      break;
    case KeyCode::Space:
      if (std::holds_alternative<opt::DirectConnect>(menu.server_browser_selection) && !menu.text_input_active) {
        menu.text_input_active = true;
        menu.text_input_buffer = menu.direct_connect_address;
      }
      break;
    case KeyCode::KeyF: {
      std::string target;
      if (row) {
        if (row->index >= n) break;
        target = list[row->index];
      } else if (!menu.direct_connect_address.empty()) {
        target = menu.direct_connect_address;
      } else {
        break;
      }
      auto& favs = settings.favorite_servers;
      if (const auto found = std::ranges::find(favs, target, &ServerEntry::address); found != favs.end())
        favs.erase(found);
      else
        favs.push_back(ServerEntry{target, std::nullopt});
      settings.save();
      break;
    }
    case KeyCode::Delete:
      // A remembered recent server is forgotten; favourites and official servers stay.
      if (row && row->index < n) {
        auto& recents = settings.recent_servers;
        if (std::erase_if(recents, [&](const ServerEntry& e) { return e.address == list[row->index]; }) > 0)
          settings.save();
      }
      break;
    case KeyCode::Escape:
      if (menu.text_input_active) {
        menu.text_input_active = false;
        menu.text_input_buffer.clear();
      } else {
        game_state = GameState::MainMenu;
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace varlen::client
