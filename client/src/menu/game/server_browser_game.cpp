// The server browser screen: its list, page and keys, and the status probes of the listed
// servers from the browser's own socket.
#include <algorithm>

#include "client/app/game_struct.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/menu/server_browser.hpp"
#include "game/log.hpp"

namespace varlen::client {

std::vector<std::string> Game::build_server_list() const {
  return server_browser::server_list(settings.favorite_servers, official_servers.addresses, settings.recent_servers,
                                     server_status);
}

std::vector<MenuLine> Game::generate_server_browser_lines() const {
  const std::vector<std::string> list = build_server_list();
  server_browser::PageInput in;
  in.notice = &notices.disconnect_notice;
  in.selection = server_browser_selection;
  in.editing = text_input_active;
  in.buffer = text_input_buffer;
  in.typed = direct_connect_address;
  in.list = list;
  in.favorites = settings.favorite_servers;
  in.recents = settings.recent_servers;
  in.status = &server_status;
  in.sent_at = &probe_sent_at;
  in.now = elapsed_time;
  return server_browser::page_lines(in);
}

void Game::refresh_server_status() {
  if (!probe_socket) torvu::panic("probe_socket must be Some — constructed in Game::new");
  if (!(elapsed_time - last_probe_time < server_browser::kProbeInterval)) {
    last_probe_time = elapsed_time;
    server_browser::probe_pass(*probe_socket, settings.recent_servers, settings.favorite_servers,
                               official_servers.addresses, elapsed_time, probe_sent_at, server_status);
  }
  if (server_browser::read_answers(*probe_socket, elapsed_time, probe_sent_at, server_status,
                                   settings.favorite_servers, settings.recent_servers))
    settings.save();
}

void Game::process_server_browser_input(torvu::KeyCode key) {
  namespace opt = server_browser_option;
  using torvu::KeyCode;
  const std::vector<std::string> list = build_server_list();
  const usize n = list.size();
  const auto end_editing = [&] {
    if (text_input_active && !text_input_buffer.empty()) direct_connect_address = text_input_buffer;
    text_input_active = false;
    text_input_buffer.clear();
  };
  const auto* row = std::get_if<opt::RecentServer>(&server_browser_selection);
  switch (key) {
    case KeyCode::ArrowDown:
      end_editing();
      if (std::holds_alternative<opt::Back>(server_browser_selection)) server_browser_selection = opt::DirectConnect{};
      else if (row) server_browser_selection = row->index + 1 < n ? ServerBrowserOption(opt::RecentServer{row->index + 1}) : opt::Back{};
      else server_browser_selection = n > 0 ? ServerBrowserOption(opt::RecentServer{0}) : opt::Back{};
      break;
    case KeyCode::ArrowUp:
      end_editing();
      if (std::holds_alternative<opt::DirectConnect>(server_browser_selection)) server_browser_selection = opt::Back{};
      else if (row) server_browser_selection = row->index > 0 ? ServerBrowserOption(opt::RecentServer{row->index - 1}) : opt::DirectConnect{};
      else server_browser_selection = n > 0 ? ServerBrowserOption(opt::RecentServer{n - 1}) : opt::DirectConnect{};
      break;
    case KeyCode::Enter:
      if (std::holds_alternative<opt::DirectConnect>(server_browser_selection)) {
        if (!text_input_active && !direct_connect_address.empty()) initiate_server_connection(std::string(direct_connect_address));
      } else if (row) {
        if (row->index < n) initiate_server_connection(list[row->index]);
      } else {
        text_input_active = false;
        text_input_buffer.clear();
        game_state = GameState::MainMenu;
      }
      break;
    case KeyCode::Space:
      if (std::holds_alternative<opt::DirectConnect>(server_browser_selection) && !text_input_active) {
        text_input_active = true;
        text_input_buffer = direct_connect_address;
      }
      break;
    case KeyCode::KeyF: {
      std::string target;
      if (row) {
        if (row->index >= n) break;
        target = list[row->index];
      } else if (!direct_connect_address.empty()) {
        target = direct_connect_address;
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
      if (text_input_active) {
        text_input_active = false;
        text_input_buffer.clear();
      } else {
        game_state = GameState::MainMenu;
      }
      break;
    default:
      break;
  }
}

}  // namespace varlen::client
