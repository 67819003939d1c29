#pragma once

// The menus' one text field over the menu's record: the player name (from the settings screen or
// the first-run entry) and the direct-connect address. Text is only appended or taken off the end.
#include <functional>
#include <optional>
#include <string>

#include "client/state/run/menu_state.hpp"
#include "torvu-impl/window/event.hpp"

namespace varlen::client {

struct GameSettings;

// What the field reaches beside the menu: the settings a player name is stored in, the
// connection an address starts, and the current page's handling of an arrow key that ends the
// editing.
struct TextFieldParts {
  GameSettings& settings;
  std::function<void(std::string address)> connect;
  std::function<void(torvu::KeyCode arrow)> navigate;
};

// One key (and the character it typed, if any) for the active field.
void process_text_input_for_fields(MenuState& menu, const TextFieldParts& parts, torvu::KeyCode key,
                                   std::optional<char32_t> character);

}  // namespace varlen::client
