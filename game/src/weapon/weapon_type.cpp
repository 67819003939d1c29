/*
 * Maps weapon types and slots to display names and firearms to their penetration factor. The name
 * lookups index tables laid out in enum order, so a reordered enum needs its table reordered too.
 */
#include "game/weapon/weapon_type.hpp"

#include "torvu-core/panic.hpp"

namespace varlen::game {

std::string_view weapon_type_name(WeaponType type) {
  static constexpr std::string_view kNames[kWeaponTypeCount] = {
      "Knife",  "Pistol",    "BigPistol", "SMG",     "Shotgun", "Rifle",
      "Sniper", "Flashbang", "Smoke",     "Molotov", "HE",      "Bomb"};
  // An index past the table, such as one cast from a bad number, yields "?" instead of reading out
  // of bounds.
  const u32 index = weapon_index(type);
  return index < kWeaponTypeCount ? kNames[index] : "?";
}

f32 penetration_factor(WeaponType type) {
  switch (type) {
    case WeaponType::Pistol:
      return 0.25f;
    case WeaponType::BigPistol:
      return 0.4f;
    case WeaponType::SMG:
      return 0.3f;
    case WeaponType::Shotgun:
      return 0.08f;
    case WeaponType::Rifle:
      return 0.55f;
    case WeaponType::Sniper:
      return 1.0f;
    // A new firearm needs its own case above, or it panics here.
    default:
      torvu::panic(
          "penetration_factor: weapon does not raycast (knife / nade / bomb). Caller must gate on "
          "`is_firearm()` "
          "before computing wallbang retention.");
  }
}

std::string_view weapon_slot_name(WeaponSlot slot) {
  static constexpr std::string_view kNames[] = {"Primary", "Pistol", "Knife",   "Flashbang",
                                                "Smoke",   "HE",     "Molotov", "Bomb"};
  const auto index = static_cast<usize>(slot);
  return index < std::size(kNames) ? kNames[index] : "?";
}

}  // namespace varlen::game
