/*
 * Holds the fixed stats of each weapon type and looks them up by type. Other code keeps references
 * to these rows instead of copying them, so a row's address also identifies its weapon type.
 */
#include "game/weapon/defs.hpp"

#include <array>

#include "torvu-core/panic.hpp"

namespace varlen::game {
namespace {

using WT = WeaponType;

// type, name, damage, fire rate, magazine, reserve, reload, tactical, range, automatic, switch,
// price, weight, muzzle velocity, ragdoll impulse, headshot multiplier, movement spread, shake.
constexpr std::array<WeaponDef, kWeaponTypeCount> kDefs = {{
    {WT::Knife, "Knife", 100, 2.0f, 0, 0, 0, 0, 2, false, 0.3f, 0, 0.2f, 0, 0, 1.0f, 0, 0},
    {WT::Pistol, "Pistol", 25, 6.67f, 12, 48, 2.5f, 2.0f, 50, false, 0.3f, 200, 0.9f, 380, 3, 1.5f, 0.09f,
     0.5f},
    {WT::BigPistol, "BigPistol", 78, 2.5f, 7, 35, 2.8f, 2.3f, 70, false, 0.3f, 700, 1.9f, 470, 3, 2.5f, 0.07f,
     0.6f},
    {WT::SMG, "SMG", 21, 14.28f, 30, 120, 2.8f, 2.3f, 40, true, 0.3f, 1250, 3.0f, 400, 4, 1.5f, 0.16f, 0.4f},
    {WT::Shotgun, "Shotgun", 936, 1.14f, 8, 32, 0.7f, 0.7f, 30, false, 0.3f, 1050, 3.6f, 400, 32, 1.5f, 0.11f,
     1.3f},
    {WT::Rifle, "Rifle", 37, 10.0f, 30, 90, 3.0f, 2.5f, 100, true, 0.3f, 2700, 3.7f, 900, 10, 1.5f, 0.11f,
     1.0f},
    {WT::Sniper, "Sniper", 225, 0.685f, 5, 25, 4.5f, 3.5f, 200, false, 0.3f, 4750, 6.5f, 850, 30, 2.5f, 0,
     1.6f},
    {WT::Flashbang, "Flashbang", 0, 1.0f, 1, 0, 0, 0, 30, false, 0.3f, 200, 0.2f, 0, 0, 1.5f, 0, 0},
    {WT::Smoke, "Smoke", 0, 1.0f, 1, 0, 0, 0, 40, false, 0.3f, 300, 0.54f, 0, 0, 1.5f, 0, 0},
    {WT::Molotov, "Molotov", 21, 1.0f, 1, 0, 0, 0, 35, false, 0.3f, 400, 0.5f, 0, 0, 1.5f, 0, 0},
    {WT::HE, "HE Grenade", 101, 1.0f, 1, 0, 0, 0, 35, false, 0.3f, 300, 0.4f, 0, 25, 1.5f, 0, 0},
    {WT::Bomb, "C4 Bomb", 0, 0.0f, 1, 0, 0, 0, 0, false, 0.3f, 0, 1.5f, 0, 0, 1.5f, 0, 0},
}};

// Fails the build if a row is added or moved out of enum order, which would otherwise give weapons
// each other's stats.
static_assert([] {
  for (usize i = 0; i < kDefs.size(); ++i)
    if (static_cast<usize>(kDefs[i].weapon_type) != i) return false;
  return true;
}());

}  // namespace

// The reference points at static data and never expires, so Weapon::with_ammo can store its
// address. The Shotgun row's reload time covers one shell: eight shells at 0.7 take 5.6 seconds.
const WeaponDef& weapon_def(WeaponType type) {
  const usize index = weapon_index(type);
  // Guards against a value cast from outside the enum, which would read past the table.
  if (index >= kDefs.size()) torvu::panic("weapon_def: weapon type index out of range");
  return kDefs[index];
}

}  // namespace varlen::game
