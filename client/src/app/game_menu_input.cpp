// The menus' keys and mouse as the game routes them: to the page of the current screen, with the
// main page's effects on the connection, the screen and the process carried out here. The browser
// screen has only Escape back to the main page until its page exists.
#include <cstdio>
#include <utility>

#include "client/app/game_struct.hpp"
#include "client/menu/game/menu_input.hpp"
#include "client/net/network_client.hpp"
#include "game/protocol/client_message.hpp"

namespace varlen::client {

void Game::route_menu_key_input(torvu::KeyCode key, bool pressed) {
  if (!pressed) return;
  switch (game_state) {
    case GameState::MainMenu:
      process_main_menu_navigation(key);
      break;
    case GameState::SettingsMenu:
      process_settings_menu_input(key);
      break;
    case GameState::CrosshairEditor:
      process_crosshair_editor_input(key);
      break;
    case GameState::ServerBrowser:
      process_server_browser_input(key);
      break;
    default:
      break;
  }
}

void Game::process_main_menu_navigation(torvu::KeyCode key) {
  const bool connected = network != nullptr;
  switch (client::process_main_menu_navigation(menu, key, connected, update_is_offered(updater))) {
    case MainMenuEffect::None: break;
    case MainMenuEffect::CareerShown: tallies.stats_panel_dirty = true; break;
    case MainMenuEffect::OpenServerBrowser: game_state = GameState::ServerBrowser; break;
    case MainMenuEffect::ResumeMatch:
      game_state = GameState::Playing;
      controls.pending_cursor_grab_for_gameplay = true;
      break;
    case MainMenuEffect::Disconnect:
      // The client says goodbye to the server when it is released.
      network.reset();
      controls.input = game::PlayerInput{};
      break;
    case MainMenuEffect::OpenSettings:
      game_state = GameState::SettingsMenu;
      settings_page_opened();
      break;
    case MainMenuEffect::ConfirmUpdate: updater.on_menu_confirm(); break;
    case MainMenuEffect::Quit:
      std::fputs("[EXIT] main-menu Quit\n", stderr);
      std::fflush(stderr);
      // The process ends without destructors: the server hears the leave now, not at its time-out.
      if (network) network->send(proto::ClientMessage{proto::ClientMessage::Disconnect{}});
      run_services.end_run(0);
  }
}

std::optional<MenuAction> Game::menu_action_under_cursor(const torvu::UserInterface& ui) const {
  return client::menu_action_under_cursor(menu, ui, controls.cursor_screen_pos);
}

void Game::menu_click_at_cursor(torvu::UserInterface& ui) {
  switch (click_menu_at_cursor(menu, settings, tallies.local_stats.ranks, ui, controls.cursor_screen_pos)) {
    case MenuClick::None:
      break;
    case MenuClick::CareerShown:
      tallies.stats_panel_dirty = true;
      break;
    case MenuClick::Main:
      process_main_menu_navigation(torvu::KeyCode::Enter);
      break;
    case MenuClick::Settings:
      process_settings_menu_input(torvu::KeyCode::Enter);
      break;
    case MenuClick::Browser:
      process_server_browser_input(torvu::KeyCode::Enter);
      break;
    case MenuClick::Crosshair:
      process_crosshair_editor_input(torvu::KeyCode::Enter);
      break;
  }
}

}  // namespace varlen::client
