/*
 * Feeds a key press or typed character into the menu's one text buffer, which holds either the
 * player name or the direct-connect address, as editing_player_name says. Enter stores a non-empty
 * buffer, Escape drops it, and the returned outcome asks the caller to connect or to navigate.
 * Text must be copied out before close_field, which clears both the buffer and the flag.
 */
#include "client/menu/game/text_field.hpp"

#include "client/config/settings.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace text_field_cpp {

// A further character is taken while the buffer holds at most this many bytes.
constexpr game::usize kMaxFieldBytes = 63;

void close_field(MenuState& menu) {
  menu.text_input_active = false;
  menu.editing_player_name = false;
  menu.text_input_buffer.clear();
}

// Runs after Escape too, so leaving the first-run prompt saves the settings with the former name.
void end_first_run_entry(MenuState& menu, const GameSettings& settings) {
  if (!menu.force_name_entry) return;
  menu.force_name_entry = false;
  settings.save();
}

}  // namespace text_field_cpp

TextFieldOutcome process_text_input_for_fields(MenuState& menu, GameSettings& settings, torvu::KeyCode key,
                                               std::optional<char32_t> character) {
  using namespace text_field_cpp;
  using torvu::KeyCode;
  switch (key) {
    case KeyCode::Backspace:
      if (!menu.text_input_buffer.empty()) {
        // Steps back over UTF-8 continuation bytes to delete a whole character: for "é" (C3 A9)
        // both bytes go.
        game::usize end = menu.text_input_buffer.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(menu.text_input_buffer[end]) & 0xC0) == 0x80) --end;
        menu.text_input_buffer.resize(end);
      }
      return {};
    case KeyCode::Enter:
      if (menu.editing_player_name) {
        if (!menu.text_input_buffer.empty()) settings.player_name = menu.text_input_buffer;
        close_field(menu);
        end_first_run_entry(menu, settings);
        return {};
      }
      if (!menu.text_input_buffer.empty()) menu.direct_connect_address = menu.text_input_buffer;
      close_field(menu);
      // An empty field connects to the last confirmed address again.
      if (!menu.direct_connect_address.empty()) return {.connect = menu.direct_connect_address};
      return {};
    case KeyCode::Escape:
      close_field(menu);
      end_first_run_entry(menu, settings);
      return {};
    case KeyCode::ArrowUp:
    case KeyCode::ArrowDown:
      if (menu.force_name_entry) return {};
      // Moving off the field keeps a typed address, while a half-typed name is dropped.
      if (!menu.editing_player_name && !menu.text_input_buffer.empty()) menu.direct_connect_address = menu.text_input_buffer;
      close_field(menu);
      return {.navigate = key};
    default:
      if (character) type_into_field(menu, *character);
  }
  return {};
}

// The limit is tested before appending, so a four-byte character typed at 63 bytes leaves 67.
void type_into_field(MenuState& menu, char32_t character) {
  if (menu.text_input_buffer.size() <= text_field_cpp::kMaxFieldBytes)
    torvu::utf8::append(menu.text_input_buffer, character);
}

}  // namespace varlen::client
