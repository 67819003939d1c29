#include "client/tick/game/game_input.hpp"

#include <string>
#include <tuple>

namespace varlen::client {

std::optional<HeldBind> apply_held_player_input_bind(const GameSettings& settings, std::string_view name,
                                                     bool pressed, game::PlayerInput& input) {
  const std::tuple<const std::string&, bool&, HeldBind> binds[] = {
      {settings.key_forward, input.forward, HeldBind::Forward},
      {settings.key_backward, input.backward, HeldBind::Backward},
      {settings.key_left, input.left, HeldBind::Left},
      {settings.key_right, input.right, HeldBind::Right},
      {settings.key_jump, input.jump, HeldBind::Jump},
      {settings.key_crouch, input.crouch, HeldBind::Crouch},
      {settings.key_walk, input.walk, HeldBind::Walk},
  };
  for (const auto& [key, flag, bind] : binds)
    if (key == name) {
      flag = pressed;
      return bind;
    }
  return std::nullopt;
}

}  // namespace varlen::client

// ---- Until the input capture lands: the held movement bindings by key and button name, the
// console toggled and closed, fire and secondary fire on the two main buttons. ----

#include "client/app/game_struct.hpp"
#include "client/config/key_bindings.hpp"

namespace varlen::client {

void Game::process_keyboard_input(torvu::KeyCode key, bool pressed, std::optional<char32_t>) {
  if (pressed && key == torvu::KeyCode::Backquote) {
    console_open = !console_open;
    return;
  }
  if (pressed && key == torvu::KeyCode::Escape && console_open) {
    console_open = false;
    return;
  }
  if (console_open) return;
  if (const auto name = key_text(torvu::PhysicalKey::named(key)))
    (void)apply_held_player_input_bind(settings, *name, pressed, input);
}

void Game::process_mouse_button_input(const torvu::MouseButton& button, bool pressed) {
  if (button.kind == torvu::MouseButton::Kind::Left)
    input.fire = pressed;
  else if (button.kind == torvu::MouseButton::Kind::Right)
    input.secondary_fire = pressed;
  else
    (void)apply_held_player_input_bind(settings, convert_mouse_button_to_string(button), pressed, input);
}

}  // namespace varlen::client
