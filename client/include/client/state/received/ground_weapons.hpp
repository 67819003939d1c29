#pragma once

// The weapons lying on the ground: the newest snapshot's list, the scene's models of it, the one
// the local player may pick up, and the slot to select once a pick-up or a drop went through.
#include <optional>
#include <vector>

#include "client/fx/ground_guns.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct GroundWeapons {
  // Received.
  std::vector<game::protocol::NetworkDroppedWeapon> latest_dropped_weapons;
  // Shown, mirrored from the received list.
  std::vector<GroundGun> ground_guns;
  GroundGunRefusals ground_gun_refusals;
  // The dropped-weapon id in reach and in view.
  std::optional<game::u32> pickup_target;
  std::optional<game::WeaponSlot> pending_pickup_select;
  std::optional<game::WeaponSlot> pending_drop_select;
};

}  // namespace varlen::client
