#pragma once

// The local player: its simulated state and what it carries.
#include <string>

#include <glm/vec3.hpp>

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

// The eye point of a player standing at `feet`: 1.7 m up standing, 1.1 m fully crouched.
inline glm::vec3 eye_point(glm::vec3 feet, game::f32 crouch_progress) {
  return feet + glm::vec3(0.0f, 1.8f + (1.2f - 1.8f) * crouch_progress - 0.1f, 0.0f);
}

}  // namespace varlen::client
