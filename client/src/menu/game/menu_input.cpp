// The menus' keys and mouse: the routing to the current screen, the main page and career page
// keys, the click and hover hit test of the page text and the rank switch. The settings, crosshair
// editor and browser screens have only their selection keys and Escape back to the main page
// until their pages exist.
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
#include "game/log.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace menu_input_cpp {

constexpr usize kMaxFieldBytes = 63;

template <class E>
E stepped(E value, E last, torvu::KeyCode key) {
  const int n = static_cast<int>(last) + 1;
  int i = static_cast<int>(value);
  if (key == torvu::KeyCode::ArrowDown) i = (i + 1) % n;
  if (key == torvu::KeyCode::ArrowUp) i = (i + n - 1) % n;
  return static_cast<E>(i);
}

// The settings key of a binding entry of the settings screen.
std::string_view binding_key_of(SettingsOption option) {
  static constexpr std::pair<SettingsOption, std::string_view> kKeys[] = {
      {SettingsOption::KeyForward, "key_forward"},
      {SettingsOption::KeyBackward, "key_backward"},
      {SettingsOption::KeyLeft, "key_left"},
      {SettingsOption::KeyRight, "key_right"},
      {SettingsOption::KeyJump, "key_jump"},
      {SettingsOption::KeyCrouch, "key_crouch"},
      {SettingsOption::KeyWalk, "key_walk"},
      {SettingsOption::KeyReload, "key_reload"},
      {SettingsOption::KeyDrop, "key_drop"},
      {SettingsOption::KeyInteract, "key_interact"},
      {SettingsOption::KeyOffhandModifier, "key_offhand_modifier"},
      {SettingsOption::KeyInspect, "key_inspect"},
      {SettingsOption::KeyBuyMenu, "key_buy_menu"},
      {SettingsOption::KeyPrimary, "key_primary"},
      {SettingsOption::KeyPistol, "key_pistol"},
      {SettingsOption::KeyKnife, "key_knife"},
      {SettingsOption::KeyFlashbang, "key_flashbang"},
      {SettingsOption::KeySmoke, "key_smoke"},
      {SettingsOption::KeyHE, "key_he"},
      {SettingsOption::KeyMolotov, "key_molotov"},
      {SettingsOption::KeyBomb, "key_bomb"},
      {SettingsOption::KeyQuickSwitch, "key_quick_switch"},
      {SettingsOption::KeyChat, "key_chat"},
      {SettingsOption::KeyTeamChat, "key_team_chat"},
      {SettingsOption::KeyScoreboard, "key_scoreboard"},
      {SettingsOption::KeyReady, "key_ready"},
      {SettingsOption::KeyTeamSwitch, "key_team_switch"},
      {SettingsOption::KeyPtt, "key_ptt"},
  };
  for (const auto& [o, key] : kKeys)
    if (o == option) return key;
  return {};
}

}  // namespace menu_input_cpp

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

void Game::process_text_input_for_fields(torvu::KeyCode key, std::optional<char32_t> character) {
  if (key == torvu::KeyCode::Backspace) {
    if (!text_input_buffer.empty()) {
      // Drop one whole character.
      usize end = text_input_buffer.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(text_input_buffer[end]) & 0xC0) == 0x80) --end;
      text_input_buffer.resize(end);
    }
  } else if (key == torvu::KeyCode::Enter || key == torvu::KeyCode::Escape || key == torvu::KeyCode::ArrowUp ||
             key == torvu::KeyCode::ArrowDown) {
    text_input_active = false;
  } else if (character && text_input_buffer.size() <= menu_input_cpp::kMaxFieldBytes) {
    torvu::utf8::append(text_input_buffer, *character);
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
      break;
    case MainMenuOption::Update:
      updater.on_menu_confirm();
      break;
    case MainMenuOption::Quit:
      std::fputs("[EXIT] main-menu Quit\n", stderr);
      std::fflush(stderr);
      if (run_services.end_process) {
        run_services.end_process(0);
        return;
      }
      end_process(0);
  }
}

void Game::process_settings_menu_input(torvu::KeyCode key) {
  if (key == torvu::KeyCode::Escape) {
    game_state = GameState::MainMenu;
    return;
  }
  settings_selection = menu_input_cpp::stepped(settings_selection, SettingsOption::Back, key);
}

void Game::process_crosshair_editor_input(torvu::KeyCode key) {
  if (key == torvu::KeyCode::Escape) {
    game_state = GameState::MainMenu;
    return;
  }
  crosshair_editor_selection = menu_input_cpp::stepped(crosshair_editor_selection, CrosshairEditorOption::Back, key);
}

void Game::apply_keybind(SettingsOption option, std::string_view binding) {
  const KeyBindingField* field = find_key_binding(menu_input_cpp::binding_key_of(option));
  if (field == nullptr) return;
  (void)rebind(settings, *field, binding);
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
