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
