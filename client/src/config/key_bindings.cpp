/*
 * Turns the binding list macro into default-value functions and a table that ties a settings key
 * to its GameSettings member, and turns keys, mouse buttons and wheel steps into the texts stored
 * there. An input's text goes to rebind, which writes it through the member pointer of the chosen
 * field. Because the functions and the table expand from the same list, they cannot drift apart.
 */
#include "client/config/key_bindings.hpp"

#include <array>

#include <fmt/format.h>

#include "client/config/settings.hpp"
#include "config/key_binding_list.hpp"
#include "game/log.hpp"

namespace varlen::client {

#define VARLEN_DEFAULT_KEY_FUNCTION(name, text, screen) \
  std::string default_key_##name() { return text; }
VARLEN_KEY_BINDINGS(VARLEN_DEFAULT_KEY_FUNCTION)
#undef VARLEN_DEFAULT_KEY_FUNCTION

namespace key_bindings_cpp {

// An entry pairs the settings key, such as "key_jump", with its screen name, default function and
// member. A new binding needs a matching GameSettings member and a matching kKeyBindingCount.
constexpr std::array<KeyBindingField, kKeyBindingCount> kFields{{
#define VARLEN_KEY_BINDING_FIELD(name, text, screen) \
  {"key_" #name, screen, &default_key_##name, &GameSettings::key_##name},
    VARLEN_KEY_BINDINGS(VARLEN_KEY_BINDING_FIELD)
#undef VARLEN_KEY_BINDING_FIELD
}};

}  // namespace key_bindings_cpp

std::span<const KeyBindingField> key_binding_fields() { return key_bindings_cpp::kFields; }

// The pointer leads into the constant table, so it stays valid for the whole run; nullptr means an
// unknown key.
const KeyBindingField* find_key_binding(std::string_view key) {
  for (const KeyBindingField& f : key_bindings_cpp::kFields)
    if (f.key == key) return &f;
  return nullptr;
}

std::optional<std::string_view> key_text(const torvu::PhysicalKey& key) {
  const std::optional<torvu::KeyCode> code = key.key_code();
  // The range test keeps a code outside the known key codes from reaching to_string.
  if (!code || static_cast<usize>(*code) >= torvu::kKeyCodeCount) return std::nullopt;
  return torvu::to_string(*code);
}

std::string convert_mouse_button_to_string(const torvu::MouseButton& button) {
  using K = torvu::MouseButton::Kind;
  switch (button.kind) {
    case K::Left:
      return "MouseLeft";
    case K::Right:
      return "MouseRight";
    case K::Middle:
      return "MouseMiddle";
    case K::Back:
      return "MouseBack";
    case K::Forward:
      return "MouseForward";
    case K::Other:
      break;
  }
  // Extra buttons are told apart by number: other = 8 gives "MouseButton8".
  return fmt::format("MouseButton{}", button.other);
}

std::optional<std::string_view> wheel_step_text(f32 vertical_amount) {
  if (vertical_amount > 0.0f) return "MouseWheelUp";
  if (vertical_amount < 0.0f) return "MouseWheelDown";
  // A purely sideways scroll has a vertical amount of 0 and gives no text.
  return std::nullopt;
}

RebindOutcome rebind(GameSettings& settings, const KeyBindingField& field,
                     std::optional<std::string_view> input_text) {
  if (!input_text) return RebindOutcome::Waiting;
  // Escape is tested before the write, so it leaves the old binding in place and cannot itself be
  // bound through this function.
  if (*input_text == "Escape") return RebindOutcome::Cancelled;
  settings.*(field.member) = std::string(*input_text);
  VLOG_INFO("client::ui::settings", "Rebound {} to {}", field.screen_name, *input_text);
  return RebindOutcome::Rebound;
}

}  // namespace varlen::client
