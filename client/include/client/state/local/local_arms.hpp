#pragma once

// The local player's arms: the first-person weapon models, the off hand's shot waiting for the
// next input frame, the weapons last held, the inventory's refund and buy-menu state, the weapon
// careers, and the flash blindness the player's eyes are under.
#include <optional>
#include <unordered_map>
#include <vector>

#include "client/fx/game_grenade.hpp"
#include "client/fx/viewmodel.hpp"
#include "game/player_id.hpp"
#include "game/protocol/career.hpp"
#include "game/protocol/client_message.hpp"
#include "game/scalars.hpp"
#include "game/time_units.hpp"
#include "game/weapon/weapon_type.hpp"

namespace varlen::client {

struct LocalArms {
  Viewmodel viewmodel;
  Viewmodel offhand_viewmodel;
  std::optional<game::protocol::ShotRequest> pending_offhand_shot;
  std::optional<game::WeaponSlot> last_weapon_slot;
  std::optional<game::WeaponType> last_weapon_type;
  std::vector<game::protocol::WeaponCareer> my_weapons;
  std::vector<game::u8> my_refundable_slots;
  // The newest inventory tick of each player, so that an older update is dropped.
  std::unordered_map<game::PlayerId, game::Tick> last_inventory_ticks;
  bool buy_menu_open = false;
  // Set by a respawn with only the knife: the next inventory update draws the best weapon.
  bool respawn_redraw_pending = false;

  // Flash blindness.
  std::optional<FlashEffect> flash_effect;
  game::f32 local_flash_peak = 0.0f;
  game::f32 local_flash_duration_remaining = 0.0f;
  game::f32 bomb_death_flash_timer = 0.0f;
};

}  // namespace varlen::client
