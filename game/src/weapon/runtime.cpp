/*
 * Tracks the ammunition, chamber and timers of one carried weapon. Firing spends a round and
 * starts a cooldown; a finished reload moves rounds from reserve to magazine, in one go or shell
 * by shell. The chamber flag links the two, since a round left in the chamber lets a magazine
 * reload hold one extra.
 */
#include "game/weapon/runtime.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "float_text.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::game {

Weapon Weapon::full(WeaponType type) {
  const WeaponDef& def = weapon_def(type);
  // Weapons with no magazine, such as the knife, start with an empty chamber.
  return with_ammo(type, def.magazine_size, def.reserve_ammo, def.magazine_size > 0);
}

Weapon Weapon::with_ammo(WeaponType type, u32 ammo, u32 reserve, bool chamber_loaded) {
  Weapon w;
  w.definition = &weapon_def(type);
  w.ammo = ammo;
  w.reserve = reserve;
  w.chamber_loaded = chamber_loaded;
  return w;
}

bool Weapon::fire() {
  const WeaponType t = type();
  // Refusing the bomb here also keeps its fire rate of 0 away from the division below.
  if (t == WeaponType::Bomb || is_reloading || fire_cooldown > 0.0f || switch_cooldown > 0.0f) return false;
  if (t != WeaponType::Knife) {
    if (ammo == 0) return false;
    --ammo;
    // The shotgun keeps its flag, as its reload path doesn't use it.
    if (ammo == 0 && t != WeaponType::Shotgun) chamber_loaded = false;
  }
  // A Rifle at 10 rounds per second waits 0.1 seconds.
  fire_cooldown = 1.0f / definition->fire_rate;
  return true;
}

void Weapon::complete_reload_cycle() {
  const WeaponType t = type();
  if (is_magazine_weapon(t)) {
    // A Rifle with 12 rounds and a loaded chamber fills to 31 and takes 19 from reserve; from
    // empty it fills to 30.
    const u32 capacity = definition->magazine_size + (chamber_loaded ? 1u : 0u);
    // Unsigned subtraction would wrap if ammo exceeded capacity.
    const u32 missing = capacity > ammo ? capacity - ammo : 0u;
    const u32 taken = std::min(missing, reserve);
    reserve -= taken;
    ammo += taken;
    chamber_loaded = true;
    is_reloading = false;
    return;
  }
  if (t == WeaponType::Shotgun) {
    if (ammo < definition->magazine_size && reserve > 0) {
      --reserve;
      ++ammo;
      shell_loaded_this_tick = true;
    }
    // Tested again after loading: from 6 of 8, the first cycle reaches 7 and restarts the timer,
    // the second reaches 8 and ends the reload.
    if (ammo < definition->magazine_size && reserve > 0) {
      reload_timer = definition->reload_time;
    } else {
      is_reloading = false;
    }
    return;
  }
  torvu::panic(
      "internal error: entered unreachable code: non-magazine weapon reached reload cycle completion — "
      "`start_reload` early-returns for is_utility() and knife has no ammo");
}

// Comparing definition addresses is enough, as each type has a single row. Timers must match
// exactly, without tolerance.
bool operator==(const Weapon& a, const Weapon& b) {
  return a.definition == b.definition && a.ammo == b.ammo && a.reserve == b.reserve &&
         a.fire_cooldown == b.fire_cooldown && a.reload_timer == b.reload_timer &&
         a.is_reloading == b.is_reloading && a.switch_cooldown == b.switch_cooldown &&
         a.shell_loaded_this_tick == b.shell_loaded_this_tick && a.chamber_loaded == b.chamber_loaded;
}

std::string Weapon::debug() const {
  return fmt::format(
      "Weapon {{ definition: {}, ammo: {}, reserve: {}, fire_cooldown: {}, reload_timer: {}, is_reloading: "
      "{}, "
      "switch_cooldown: {}, shell_loaded_this_tick: {}, chamber_loaded: {} }}",
      weapon_type_name(type()), ammo, reserve, text::debug(fire_cooldown), text::debug(reload_timer),
      is_reloading, text::debug(switch_cooldown), shell_loaded_this_tick, chamber_loaded);
}

}  // namespace varlen::game
