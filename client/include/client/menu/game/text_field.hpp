#pragma once

// The menus' one text field over the menu's record: the player name (from the settings screen or
// the first-run entry) and the direct-connect address. Text is only appended or taken off the end.
#include <optional>
#include <string>

#include "client/state/run/menu_state.hpp"
#include "torvu-impl/window/event.hpp"

namespace varlen::client {

struct GameSettings;

// What the caller does after a key of the field: connect to the address entered, or hand the arrow
// that ended the editing to the current page.
struct TextFieldOutcome {
  std::optional<std::string> connect{};
  std::optional<torvu::KeyCode> navigate{};
};

// One key (and the character it typed, if any) for the active field; a player name entered goes
// to the settings.
TextFieldOutcome process_text_input_for_fields(MenuState& menu, GameSettings& settings, torvu::KeyCode key,
                                               std::optional<char32_t> character);
// One character typed into the active field without a key of its own (an input method's text).
void type_into_field(MenuState& menu, char32_t character);

}  // namespace varlen::client
