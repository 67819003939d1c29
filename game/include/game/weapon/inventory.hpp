#pragma once

// What a player carries: a knife, at most one pistol and one primary weapon, grenades and the
// bomb, an optional second weapon in the off hand, and money; with the selected slot and the one
// selected before it. The server owns each inventory and sends it whole; the client's prediction
// applies the same operations to its copy.
//
// Invariant: the selected slot holds a weapon. The accessors stop the program otherwise. A decoded
// inventory has the Pistol slot selected and may break it until its receiver selects a slot
// (`switch_to_slot` or `revalidate_selection`).
#include <optional>
#include <string>
#include <vector>

#include "game/weapon/runtime.hpp"

namespace varlen::game {

class WeaponInventory {
 public:
  Weapon knife = Weapon::full(WeaponType::Knife);
  std::optional<Weapon> pistol;
  std::optional<Weapon> primary;
  // Grenades and the bomb in carrying order; several of one type may be carried.
  std::vector<Weapon> utility;
  WeaponSlot current_slot = WeaponSlot::Knife;
  std::optional<WeaponSlot> previous_slot;
  u32 money = 0;
  std::optional<Weapon> offhand;
  // The off-hand weapon is raised (dual wielding).
  bool offhand_held = false;

  // The weapon of the selected slot (for a utility slot, the first of its type).
  const Weapon& current_weapon() const;
  Weapon& current_weapon_mut();
  // The main hand's weapon, or the off hand's ("offhand requested but none carried").
  const Weapon& hand_weapon(bool offhand_hand) const;
  Weapon& hand_weapon_mut(bool offhand_hand);

  // Whether the slot holds a weapon now.
  bool can_select(WeaponSlot slot) const;
  // Selects the slot when it holds a weapon: the old one becomes `previous_slot` and the drawn
  // weapon's switch cooldown starts. The selected slot itself, or an empty one, changes nothing.
  void switch_to_slot(WeaponSlot slot);
  // Back to `previous_slot` when there is one and it can be selected.
  void quick_switch_to_last();
  // When the selected slot lost its weapon: Primary, else Pistol, else Knife (no cooldown).
  void revalidate_selection();

  // Knife, pistol, primary, off hand and every utility of that type.
  u32 count_of_type(WeaponType type) const;
  // Knife, pistol, primary, off hand, then every utility, added in that order.
  f32 carried_weight_kg() const;
  // 1 − 0.02 per kilogram above the first, not below 0.05; a raised off-hand weapon counts half
  // its weight once more.
  f32 weight_speed_multiplier() const;

  // Places a picked-up weapon and hands back the one it displaces: into the off hand unless it
  // is a firearm while the main hand holds none, then into its own slot.
  std::optional<Weapon> acquire_left_hand(Weapon weapon);
  // Which hand a reload starts in (true: the off hand).
  bool normalize_reload_keep_hand(bool offhand_hand) const;
  // After the main hand's weapon was dropped: the off-hand weapon moves into its own place.
  void promote_offhand_after_main_drop();

  // Removes every bomb, keeping the order of the rest; with the Bomb slot selected, falls back
  // to Primary, Pistol or Knife and starts that weapon's switch cooldown.
  void remove_bomb();
  // One bomb at the front of the utility list, and no other.
  void give_bomb();

  friend bool operator==(const WeaponInventory&, const WeaponInventory&) = default;
  std::string debug() const;

 private:
  const Weapon* weapon_in_slot(WeaponSlot slot) const;
  Weapon* weapon_in_slot_mut(WeaponSlot slot);
  void select_fallback_slot();
};

}  // namespace varlen::game
