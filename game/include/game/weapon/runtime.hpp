#pragma once

// One carried weapon: its definition, ammunition, timers and reload state. Client prediction
// and the server fire and reload through the same two operations, so their counts agree tick
// for tick.
#include <string>

#include "game/weapon/defs.hpp"

namespace varlen::game {

class Weapon {
 public:
  // A knife.
  Weapon() = default;
  // A freshly bought weapon: a full magazine with a round chambered, the full reserve.
  static Weapon full(WeaponType type);
  // A weapon of that type with exactly these rounds and nothing else running.
  static Weapon with_ammo(WeaponType type, u32 ammo, u32 reserve, bool chamber_loaded);

  const WeaponDef& def() const { return *definition; }
  WeaponType type() const { return definition->weapon_type; }

  // Whether a shot (or a knife swing) happened: never for the bomb, a reloading weapon, one
  // whose fire or switch cooldown runs, or a gun with an empty magazine. A shot takes a round
  // (the knife takes none), and emptying a magazine unloads the chamber (not for the shotgun).
  bool fire();

  // The running reload step has ended: a magazine weapon fills up from the reserve (one round
  // more with a round chambered); the shotgun loads one shell and goes on while it is not full
  // and the reserve lasts. Stops the program for any other type.
  void complete_reload_cycle();

  friend bool operator==(const Weapon& a, const Weapon& b);
  // "Weapon { definition: Rifle, ammo: 30, ... }"
  std::string debug() const;

  const WeaponDef* definition = &weapon_def(WeaponType::Knife);
  u32 ammo = 0;
  u32 reserve = 0;
  f32 fire_cooldown = 0.0f;
  f32 reload_timer = 0.0f;
  bool is_reloading = false;
  f32 switch_cooldown = 0.0f;
  bool shell_loaded_this_tick = false;
  bool chamber_loaded = false;
};

}  // namespace varlen::game
