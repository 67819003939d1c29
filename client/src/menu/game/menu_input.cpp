// The menus' keys and mouse: the routing to the current screen, the main page and career page
// keys, the click and hover hit test of the page text and the rank switch. The browser screen has
// only Escape back to the main page until its page exists.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "client/app/end_process.hpp"
#include "client/app/game_struct.hpp"
#include "client/config/key_bindings.hpp"
#include "client/menu/career_text.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/menu/menu_widgets.hpp"
#include "client/net/network_client.hpp"
#include "game/protocol/client_message.hpp"
#include "game/log.hpp"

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
  using torvu::KeyCode;
  if (stats_page_open) {
    if (key == KeyCode::Backspace || key == KeyCode::Enter || key == KeyCode::Escape) {
      stats_page_open = false;
      stats_panel_dirty = true;
    }
    return;
  }
  const bool connected = network != nullptr;
  if (key == KeyCode::ArrowDown || key == KeyCode::ArrowUp) {
    main_menu_selection = stepped_main_option(shown_main_options(connected, update_is_offered(updater)),
                                              main_menu_selection, key == KeyCode::ArrowDown);
    main_menu_confirm.reset();
    return;
  }
  if (key == KeyCode::Escape) {
    if (main_menu_confirm) {
      main_menu_confirm.reset();
    } else if (connected) {
      game_state = GameState::Playing;
      pending_cursor_grab_for_gameplay = true;
    }
    return;
  }
  if (key != KeyCode::Enter && key != KeyCode::Space) return;
  const MainMenuOption option = main_menu_selection;
  // Disconnect and Quit act on the second press only.
  if ((option == MainMenuOption::Disconnect || option == MainMenuOption::Quit) && main_menu_confirm != option) {
    main_menu_confirm = option;
    return;
  }
  main_menu_confirm.reset();
  switch (option) {
    case MainMenuOption::Play:
      game_state = GameState::ServerBrowser;
      server_browser_selection = server_browser_option::DirectConnect{};
      text_input_active = false;
      text_input_buffer.clear();
      // The first browser update probes at once.
      last_probe_time = -10.0f;
      break;
    case MainMenuOption::Resume:
      game_state = GameState::Playing;
      pending_cursor_grab_for_gameplay = true;
      break;
    case MainMenuOption::Disconnect:
      // The client says goodbye to the server when it is released.
      network.reset();
      main_menu_selection = MainMenuOption::Play;
      input = game::PlayerInput{};
      break;
    case MainMenuOption::CareerStats:
      stats_page_open = true;
      stats_panel_dirty = true;
      break;
    case MainMenuOption::Settings:
      game_state = GameState::SettingsMenu;
      settings_page_opened();
      break;
    case MainMenuOption::Update:
      updater.on_menu_confirm();
      break;
    case MainMenuOption::Quit:
      std::fputs("[EXIT] main-menu Quit\n", stderr);
      std::fflush(stderr);
      // The process ends without destructors: the server hears the leave now, not at its time-out.
      if (network) network->send(proto::ClientMessage{proto::ClientMessage::Disconnect{}});
      if (run_services.end_process) {
        run_services.end_process(0);
        return;
      }
      end_process(0);
  }
}

std::optional<MenuAction> Game::menu_action_under_cursor(const torvu::UserInterface& ui) const {
  if (std::ranges::none_of(menu_line_actions, [](const auto& action) { return action.has_value(); }))
    return std::nullopt;
  const std::optional<MenuTextLineHit> hit =
      menu_text_line_at(ui, menu_text, {cursor_screen_pos.first, cursor_screen_pos.second});
  if (!hit) return std::nullopt;
  // A wrapped page line lays out as several lines; the breaks before it name the page line.
  const usize line = page_line_of_char(menu_display_text, hit->first_char);
  return line < menu_line_actions.size() ? menu_line_actions[line] : std::nullopt;
}

void Game::menu_click_at_cursor(torvu::UserInterface& ui) {
  if (stats_page_open) {
    stats_page_open = false;
    stats_panel_dirty = true;
    return;
  }
  if (waiting_for_keybind || text_input_active || pending_display_change) return;
  if (const std::optional<MenuWidgetBox> toggle = menu_widget_box(ui, menu_rank_toggle); toggle && toggle->visible) {
    const f32 x = cursor_screen_pos.first, y = cursor_screen_pos.second;
    const glm::vec2 end = toggle->position + toggle->size;
    if (x >= toggle->position.x && x <= end.x && y >= toggle->position.y && y <= end.y) {
      settings.home_rank_mode = toggled_rank_mode(local_stats.ranks, settings.home_rank_mode);
      settings.save();
      stats_panel_dirty = true;
      return;
    }
  }
  const std::optional<MenuAction> action = menu_action_under_cursor(ui);
  if (!action) return;
  if (const auto* main = std::get_if<MenuAction::Main>(&action->value)) {
    if (main->option != main_menu_selection) main_menu_confirm.reset();
    main_menu_selection = main->option;
    process_main_menu_navigation(torvu::KeyCode::Enter);
  } else if (const auto* s = std::get_if<MenuAction::Settings>(&action->value)) {
    settings_selection = s->option;
    process_settings_menu_input(torvu::KeyCode::Enter);
  } else if (const auto* b = std::get_if<MenuAction::Browser>(&action->value)) {
    server_browser_selection = b->option;
    process_server_browser_input(torvu::KeyCode::Enter);
  } else {
    crosshair_editor_selection = std::get<MenuAction::Crosshair>(action->value).option;
    process_crosshair_editor_input(torvu::KeyCode::Enter);
  }
}

}  // namespace varlen::client
