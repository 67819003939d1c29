/*
 * Manages what a player carries and which slot is in hand. The knife is a plain member and so is
 * present at all times; the pistol, primary and offhand are optional, and grenades and the bomb
 * share the utility list. Selection is stored as a slot, not a pointer, so code that removes the
 * selected weapon must choose another slot before current_weapon is called again. Most changes of
 * hand go through switch_to_slot, which also starts the draw delay.
 */
#include "game/weapon/inventory.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "float_text.hpp"
#include "torvu-core/panic.hpp"

namespace varlen::game {

// Returns nullptr for an empty slot. Pointers into the utility list become invalid once that list
// is changed.
const Weapon* WeaponInventory::weapon_in_slot(WeaponSlot slot) const {
  switch (slot) {
    case WeaponSlot::Primary:
      return primary ? &*primary : nullptr;
    case WeaponSlot::Pistol:
      return pistol ? &*pistol : nullptr;
    case WeaponSlot::Knife:
      return &knife;
    default: {
      // Slots not handled above must map to a utility type, because the optional is dereferenced
      // unchecked. The first weapon of that type wins.
      const WeaponType type = *utility_type_of_slot(slot);
      for (const Weapon& w : utility)
        if (w.type() == type) return &w;
      return nullptr;
    }
  }
}

// Reuses the const lookup; casting const away is valid because this object isn't const here.
Weapon* WeaponInventory::weapon_in_slot_mut(WeaponSlot slot) {
  return const_cast<Weapon*>(static_cast<const WeaponInventory&>(*this).weapon_in_slot(slot));
}

// Panics when the selected slot is empty, which the knife slot can't be. The message names the
// kind of slot.
const Weapon& WeaponInventory::current_weapon() const {
  if (const Weapon* w = weapon_in_slot(current_slot)) return *w;
  switch (current_slot) {
    case WeaponSlot::Primary:
      torvu::panic("primary slot selected but no primary");
    case WeaponSlot::Pistol:
      torvu::panic("pistol slot selected but no pistol");
    default:
      torvu::panic("utility slot selected but no matching utility");
  }
}

Weapon& WeaponInventory::current_weapon_mut() {
  return const_cast<Weapon&>(static_cast<const WeaponInventory&>(*this).current_weapon());
}

const Weapon& WeaponInventory::hand_weapon(bool offhand_hand) const {
  if (!offhand_hand) return current_weapon();
  if (!offhand) torvu::panic("offhand requested but none carried");
  return *offhand;
}

Weapon& WeaponInventory::hand_weapon_mut(bool offhand_hand) {
  return const_cast<Weapon&>(static_cast<const WeaponInventory&>(*this).hand_weapon(offhand_hand));
}

bool WeaponInventory::can_select(WeaponSlot slot) const { return weapon_in_slot(slot) != nullptr; }

void WeaponInventory::switch_to_slot(WeaponSlot slot) {
  // Reselecting the weapon in hand must not restart its draw delay.
  if (slot == current_slot) return;
  Weapon* drawn = weapon_in_slot_mut(slot);
  // Checked before any field changes, so a failed switch leaves the selection and history alone.
  if (drawn == nullptr) return;
  previous_slot = current_slot;
  current_slot = slot;
  drawn->switch_cooldown = drawn->def().switch_time;
}

// Calling it twice toggles: from Pistol with Primary as previous it goes to Primary, then back to
// Pistol, since each switch records the slot it left.
void WeaponInventory::quick_switch_to_last() {
  if (!previous_slot || *previous_slot == current_slot) return;
  if (can_select(*previous_slot)) switch_to_slot(*previous_slot);
}

// Picks the best carried weapon in a fixed order, ending at the knife. It writes current_slot
// directly: previous_slot isn't updated and no cooldown starts.
void WeaponInventory::select_fallback_slot() {
  if (primary) {
    current_slot = WeaponSlot::Primary;
  } else if (pistol) {
    current_slot = WeaponSlot::Pistol;
  } else {
    current_slot = WeaponSlot::Knife;
  }
}

void WeaponInventory::revalidate_selection() {
  if (!can_select(current_slot)) select_fallback_slot();
}

u32 WeaponInventory::count_of_type(WeaponType type) const {
  u32 n = knife.type() == type ? 1 : 0;
  if (pistol && pistol->type() == type) ++n;
  if (primary && primary->type() == type) ++n;
  if (offhand && offhand->type() == type) ++n;
  for (const Weapon& w : utility)
    if (w.type() == type) ++n;
  return n;
}

// Knife, Pistol and Rifle weigh 0.2 + 0.9 + 3.7 = 4.8 kg. Ammunition doesn't count.
f32 WeaponInventory::carried_weight_kg() const {
  f32 total = knife.def().weight_kg;
  if (pistol) total += pistol->def().weight_kg;
  if (primary) total += primary->def().weight_kg;
  if (offhand) total += offhand->def().weight_kg;
  for (const Weapon& w : utility) total += w.def().weight_kg;
  return total;
}

f32 WeaponInventory::weight_speed_multiplier() const {
  f32 total = carried_weight_kg();
  // The offhand is already in the total, so while held it counts one and a half times.
  if (offhand && offhand_held) total += 0.5f * offhand->def().weight_kg;
  if (!std::isfinite(total) || total < 0.0f)
    torvu::panic(fmt::format("weight_speed_multiplier: total_kg must be finite and non-negative, got {}",
                             text::display(total)));
  // The first kilogram is free and each further one costs 2%: 4.8 kg gives 0.924. The floor of
  // 0.05 applies from 48.5 kg, so weight alone can't bring the multiplier to zero.
  return std::max(1.0f - 0.02f * std::max(total - 1.0f, 0.0f), 0.05f);
}

// Takes a weapon and returns the one it displaced, if any, which the caller must then place. With
// a knife in hand an SMG goes to the primary slot; with a rifle in hand it goes to the offhand.
// The selected slot doesn't change.
std::optional<Weapon> WeaponInventory::acquire_left_hand(Weapon weapon) {
  const WeaponType incoming = weapon.type();
  std::optional<Weapon>* place = &offhand;
  if (is_firearm(incoming) && !is_firearm(current_weapon().type()))
    place = is_pistol_class(incoming) ? &pistol : &primary;
  std::optional<Weapon> displaced = std::move(*place);
  *place = std::move(weapon);
  return displaced;
}

// Settles which hand a reload applies to; true means the offhand. The request is honoured only
// when both hands hold firearms. Otherwise the offhand is chosen exactly when it holds one.
bool WeaponInventory::normalize_reload_keep_hand(bool offhand_hand) const {
  if (!offhand || !is_firearm(offhand->type())) return false;
  if (is_firearm(current_weapon().type())) return offhand_hand;
  return true;
}

void WeaponInventory::promote_offhand_after_main_drop() {
  if (!offhand) return;
  Weapon weapon = std::move(*offhand);
  // Moving from an optional leaves it engaged, so it has to be emptied explicitly.
  offhand.reset();
  const WeaponType type = weapon.type();
  // The offhand knife is discarded, as the inventory has its own.
  if (type == WeaponType::Knife) return;
  if (type == WeaponType::Bomb) torvu::panic("offhand held the bomb, which is two-handed");
  if (is_grenade(type)) {
    utility.push_back(std::move(weapon));
    return;
  }
  std::optional<Weapon>& slot = is_pistol_class(type) ? pistol : primary;
  if (slot) {
    // The matching slot is taken, so the weapon goes back to the offhand.
    offhand = std::move(weapon);
    return;
  }
  // The slot must be filled before the switch, which refuses empty slots.
  slot = std::move(weapon);
  switch_to_slot(is_pistol_class(type) ? WeaponSlot::Pistol : WeaponSlot::Primary);
}

// If the bomb was in hand, falls back to another weapon and starts its draw delay here, because
// the fallback doesn't.
void WeaponInventory::remove_bomb() {
  std::erase_if(utility, [](const Weapon& w) { return w.type() == WeaponType::Bomb; });
  if (current_slot != WeaponSlot::Bomb) return;
  select_fallback_slot();
  Weapon& drawn = current_weapon_mut();
  drawn.switch_cooldown = drawn.def().switch_time;
}

void WeaponInventory::give_bomb() {
  // Clearing first means a repeated call still leaves exactly one bomb.
  std::erase_if(utility, [](const Weapon& w) { return w.type() == WeaponType::Bomb; });
  utility.insert(utility.begin(), Weapon::with_ammo(WeaponType::Bomb, 1, 0, true));
}

std::string WeaponInventory::debug() const {
  auto opt = [](const std::optional<Weapon>& w) {
    return w ? "Some(" + w->debug() + ")" : std::string("None");
  };
  std::string list;
  for (const Weapon& w : utility) list += (list.empty() ? "" : ", ") + w.debug();
  return fmt::format(
      "WeaponInventory {{ knife: {}, pistol: {}, primary: {}, utility: [{}], current_slot: {}, "
      "previous_slot: {}, "
      "money: {}, offhand: {}, offhand_held: {} }}",
      knife.debug(), opt(pistol), opt(primary), list, weapon_slot_name(current_slot),
      previous_slot ? fmt::format("Some({})", weapon_slot_name(*previous_slot)) : "None", money, opt(offhand),
      offhand_held);
}

}  // namespace varlen::game
