#pragma once

// The twelve carried items and the eight slots a player selects them by.
#include <optional>
#include <string_view>

#include "game/scalars.hpp"

namespace varlen::game {

// The position is the wire value (carried as one byte in messages).
enum class WeaponType : u8 {
  Knife = 0,
  Pistol = 1,
  BigPistol = 2,
  SMG = 3,
  Shotgun = 4,
  Rifle = 5,
  Sniper = 6,
  Flashbang = 7,
  Smoke = 8,
  Molotov = 9,
  HE = 10,
  Bomb = 11,
};
inline constexpr u32 kWeaponTypeCount = 12;

// The type with that wire index, or none for 12 and above.
constexpr std::optional<WeaponType> weapon_type_from_index(u32 index) {
  if (index >= kWeaponTypeCount) return std::nullopt;
  return static_cast<WeaponType>(index);
}
constexpr u8 weapon_index(WeaponType type) { return static_cast<u8>(type); }

// "Knife", "Pistol", ..., "Bomb": the variant names.
std::string_view weapon_type_name(WeaponType type);

// Pistol to Sniper: only firearms cast rays.
constexpr bool is_firearm(WeaponType t) { return t >= WeaponType::Pistol && t <= WeaponType::Sniper; }
// The firearms but the shotgun, which loads shell by shell.
constexpr bool is_magazine_weapon(WeaponType t) { return is_firearm(t) && t != WeaponType::Shotgun; }
// Grenades and the bomb.
constexpr bool is_utility(WeaponType t) { return t >= WeaponType::Flashbang; }
constexpr bool is_grenade(WeaponType t) { return t >= WeaponType::Flashbang && t <= WeaponType::HE; }
// The pistol slot's kinds; the other firearms go to the primary slot.
constexpr bool is_pistol_class(WeaponType t) { return t == WeaponType::Pistol || t == WeaponType::BigPistol; }

// The share of a bullet's damage kept through a penetrable surface. Stops the program for a
// type that is not a firearm.
f32 penetration_factor(WeaponType type);

enum class WeaponSlot : u8 {
  Primary = 0,
  Pistol = 1,
  Knife = 2,
  Flashbang = 3,
  Smoke = 4,
  HE = 5,
  Molotov = 6,
  Bomb = 7,
};

// The utility type a utility slot holds; none for Primary, Pistol and Knife.
constexpr std::optional<WeaponType> utility_type_of_slot(WeaponSlot slot) {
  switch (slot) {
    case WeaponSlot::Flashbang:
      return WeaponType::Flashbang;
    case WeaponSlot::Smoke:
      return WeaponType::Smoke;
    case WeaponSlot::HE:
      return WeaponType::HE;
    case WeaponSlot::Molotov:
      return WeaponType::Molotov;
    case WeaponSlot::Bomb:
      return WeaponType::Bomb;
    default:
      return std::nullopt;
  }
}

std::string_view weapon_slot_name(WeaponSlot slot);

}  // namespace varlen::game
