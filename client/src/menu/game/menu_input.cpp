// Until the menus land: the least of their key, hover and click handling, enough for the input
// hook to route to. Lines of the menu text are taken as rows of a fixed height from the top.
#include <algorithm>
#include <cmath>
#include <utility>

#include "client/app/game_struct.hpp"
#include "client/config/key_bindings.hpp"
#include "game/log.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace menu_input_cpp {

constexpr f32 kMenuLineHeightPx = 32.0f;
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
  main_menu_selection = menu_input_cpp::stepped(main_menu_selection, MainMenuOption::Quit, key);
}

void Game::process_settings_menu_input(torvu::KeyCode key) {
  settings_selection = menu_input_cpp::stepped(settings_selection, SettingsOption::Back, key);
}

void Game::process_crosshair_editor_input(torvu::KeyCode key) {
  crosshair_editor_selection = menu_input_cpp::stepped(crosshair_editor_selection, CrosshairEditorOption::Back, key);
}

void Game::process_server_browser_input(torvu::KeyCode) {}

void Game::apply_keybind(SettingsOption option, std::string_view binding) {
  const KeyBindingField* field = find_key_binding(menu_input_cpp::binding_key_of(option));
  if (field == nullptr) return;
  (void)rebind(settings, *field, binding);
}

std::optional<MenuAction> Game::menu_action_under_cursor(const torvu::UserInterface&) const {
  const f32 y = cursor_screen_pos.second;
  if (!(y >= 0.0f)) return std::nullopt;
  const auto row = static_cast<usize>(std::floor(y / menu_input_cpp::kMenuLineHeightPx));
  if (row >= menu_line_actions.size()) return std::nullopt;
  return menu_line_actions[row];
}

void Game::menu_click_at_cursor(torvu::UserInterface& ui) {
  if (waiting_for_keybind || text_input_active || pending_display_change) return;
  const std::optional<MenuAction> action = menu_action_under_cursor(ui);
  if (!action) return;
  if (const auto* main = std::get_if<MenuAction::Main>(&action->value))
    main_menu_selection = main->option;
  else if (const auto* s = std::get_if<MenuAction::Settings>(&action->value))
    settings_selection = s->option;
  else if (const auto* b = std::get_if<MenuAction::Browser>(&action->value))
    server_browser_selection = b->option;
  else
    crosshair_editor_selection = std::get<MenuAction::Crosshair>(action->value).option;
}

}  // namespace varlen::client
