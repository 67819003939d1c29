#pragma once

// The held bindings of the input capture, shared with the tick's wheel pulses.
#include <optional>
#include <string_view>

#include "client/config/settings.hpp"
#include "client/tick/game_input.hpp"
#include "game/player.hpp"

namespace varlen::client {

// Sets the flag of the first held binding (forward, backward, left, right, jump, crouch, walk)
// whose key text is `name` to `pressed` and gives that binding; none and no change otherwise.
std::optional<HeldBind> apply_held_player_input_bind(const GameSettings& settings, std::string_view name,
                                                     bool pressed, game::PlayerInput& input);

}  // namespace varlen::client
