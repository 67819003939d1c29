#pragma once

// The local player: its simulated state and what it carries.
#include <string>

#include "game/player.hpp"
#include "game/scalars.hpp"
#include "game/weapon/inventory.hpp"

namespace varlen::client {

struct PlayerController {
  game::PlayerState state;
  game::WeaponInventory weapons;

  // A player as a fresh start has it: alive with 100 health, facing yaw π at the origin as a
  // spectator, with the knife and a pistol of 12 rounds loaded and 48 in reserve in hand, and
  // `money`.
  static PlayerController local(game::u32 money);
  // "PlayerController { state: PlayerState { .. }, weapons: .. }"
  std::string debug() const;
};

}  // namespace varlen::client
