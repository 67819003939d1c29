#pragma once

// The static definition of every weapon type: one immutable record each, found by the type.
#include <string_view>

#include "game/weapon/weapon_type.hpp"

namespace varlen::game {

struct WeaponDef {
  WeaponType weapon_type = WeaponType::Knife;
  std::string_view name;
  f32 damage = 0.0f;
  // Shots per second; the cooldown after a shot is 1 / fire_rate.
  f32 fire_rate = 0.0f;
  // Rounds per magazine (shells for the shotgun).
  u32 magazine_size = 0;
  // Reserve rounds at purchase.
  u32 reserve_ammo = 0;
  // Seconds for an empty reload (for the shotgun, per shell).
  f32 reload_time = 0.0f;
  // Seconds for a reload with a round chambered.
  f32 tactical_reload_time = 0.0f;
  f32 range = 0.0f;
  bool is_automatic = false;
  // Seconds before a freshly drawn weapon fires.
  f32 switch_time = 0.0f;
  u32 price = 0;
  f32 weight_kg = 0.0f;
  f32 muzzle_velocity = 0.0f;
  f32 ragdoll_impulse = 0.0f;
  f32 headshot_ragdoll_mult = 0.0f;
  // Largest extra spread from movement, radians.
  f32 movement_spread_max = 0.0f;
  f32 shake_intensity = 0.0f;
};

// The definition of a type; it lives for the whole run.
const WeaponDef& weapon_def(WeaponType type);

}  // namespace varlen::game
