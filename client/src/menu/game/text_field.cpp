// The menus' one text field: the player name (from the settings screen or the first-run entry)
// and the direct-connect address. Text is only appended or taken off the end.
#include "client/app/game_struct.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace text_field_cpp {

// A further character is taken while the buffer holds at most this many bytes.
constexpr usize kMaxFieldBytes = 63;

void close_field(Game& game) {
  game.text_input_active = false;
  game.editing_player_name = false;
  game.text_input_buffer.clear();
}

void end_first_run_entry(Game& game) {
  if (!game.force_name_entry) return;
  game.force_name_entry = false;
  game.settings.save();
}

}  // namespace text_field_cpp

void Game::process_text_input_for_fields(torvu::KeyCode key, std::optional<char32_t> character) {
  using namespace text_field_cpp;
  using torvu::KeyCode;
  switch (key) {
    case KeyCode::Backspace:
      if (!text_input_buffer.empty()) {
        usize end = text_input_buffer.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(text_input_buffer[end]) & 0xC0) == 0x80) --end;
        text_input_buffer.resize(end);
      }
      return;
    case KeyCode::Enter:
      if (editing_player_name) {
        if (!text_input_buffer.empty()) settings.player_name = text_input_buffer;
        close_field(*this);
        end_first_run_entry(*this);
        return;
      }
      if (!text_input_buffer.empty()) direct_connect_address = text_input_buffer;
      close_field(*this);
      // An empty field connects to the last confirmed address again.
      if (!direct_connect_address.empty()) initiate_server_connection(std::string(direct_connect_address));
      return;
    case KeyCode::Escape:
      close_field(*this);
      end_first_run_entry(*this);
      return;
    case KeyCode::ArrowUp:
    case KeyCode::ArrowDown:
      if (force_name_entry) return;
      if (!editing_player_name && !text_input_buffer.empty()) direct_connect_address = text_input_buffer;
      close_field(*this);
      switch (game_state) {
        case GameState::MainMenu: process_main_menu_navigation(key); break;
        case GameState::SettingsMenu: process_settings_menu_input(key); break;
        case GameState::CrosshairEditor: process_crosshair_editor_input(key); break;
        case GameState::ServerBrowser: process_server_browser_input(key); break;
        default: break;
      }
      return;
    default:
      if (character && text_input_buffer.size() <= kMaxFieldBytes) torvu::utf8::append(text_input_buffer, *character);
  }
}

}  // namespace varlen::client
