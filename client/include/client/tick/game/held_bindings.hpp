#pragma once

// The held bindings of the input capture, shared with the tick's wheel pulses, and the weapon in
// hand as the input and the crosshair ask for it.
#include <optional>
#include <string_view>

#include "client/config/settings.hpp"
#include "client/state/local/held_input.hpp"
#include "game/player.hpp"
#include "game/weapon/inventory.hpp"

namespace varlen::client {

// Sets the flag of the first held binding (forward, backward, left, right, jump, crouch, walk)
// whose key text is `name` to `pressed` and gives that binding; none and no change otherwise.
std::optional<HeldBind> apply_held_player_input_bind(const GameSettings& settings, std::string_view name,
                                                     bool pressed, game::PlayerInput& input);

// The weapon of the selected slot, or none while an inventory from the server still waits for
// its slot to be chosen again (the server can empty the selected slot).
inline const game::Weapon* find_current_weapon(const game::WeaponInventory& weapons) {
  return weapons.can_select(weapons.current_slot) ? &weapons.current_weapon() : nullptr;
}

}  // namespace varlen::client
