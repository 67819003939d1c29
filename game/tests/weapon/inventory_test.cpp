/*
 * Checks the rules of WeaponInventory: what the carried weight does to speed, how slots are
 * selected, where picked-up weapons go and what the wire form holds. A selection is only a slot
 * name, so it can point at a slot that has become empty; current_weapon panics then, and
 * revalidate_selection moves the selection to something carried. Several tests write the fields
 * directly to reach such states, which switch_to_slot would refuse.
 */
#include "game/weapon/inventory.hpp"

#include <gtest/gtest.h>

#include "game/protocol/codec.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::game {
namespace inventory_test {

// Fills the slots directly, without the pick-up and switching code, so selection, previous slot
// and money keep their initial values. The knife needs no argument because a new inventory already
// has one.
WeaponInventory armed(std::optional<WeaponType> pistol, std::optional<WeaponType> primary,
                      std::vector<WeaponType> utilities = {}) {
  WeaponInventory inv;
  if (pistol) inv.pistol = Weapon::full(*pistol);
  if (primary) inv.primary = Weapon::full(*primary);
  for (WeaponType t : utilities) inv.utility.push_back(Weapon::full(t));
  return inv;
}

TEST(WeaponInventory, WeightAndSpeed) {
  struct Case {
    std::string_view what;
    WeaponInventory inv;
    f32 kg, multiplier;
  };
  WeaponInventory dual = armed(std::nullopt, WeaponType::Rifle);
  dual.offhand = Weapon::full(WeaponType::Rifle);
  dual.offhand_held = true;
  WeaponInventory heavy = armed(std::nullopt, std::nullopt, std::vector<WeaponType>(40, WeaponType::Bomb));
  // Each kilogram above the first costs 2% of speed: 4.8 kg gives 1 - 0.02 * 3.8 = 0.924. Below
  // one kilogram there is no bonus, and at 60.2 kg the formula would turn negative, so the result
  // stops at 0.05. The extra half for a raised off-hand weapon slows the player but is not part of
  // the carried weight.
  const Case cases[] = {
      {"knife, pistol and rifle", armed(WeaponType::Pistol, WeaponType::Rifle), 4.8f, 0.924f},
      {"knife alone", armed(std::nullopt, std::nullopt), 0.2f, 1.0f},
      // 0.2 + 3.7 + 3.7 carried, and half the raised rifle again.
      {"raised off-hand rifle", dual, 7.6f, 1.0f - 0.02f * (7.6f + 1.85f - 1.0f)},
      {"sixty kilograms", heavy, 60.2f, 0.05f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(c.inv.carried_weight_kg(), c.kg, 1e-4f);
    EXPECT_NEAR(c.inv.weight_speed_multiplier(), c.multiplier, 1e-5f);
  }
}

TEST(WeaponInventory, SlotsAndSwitching) {
  WeaponInventory inv = armed(WeaponType::Pistol, WeaponType::Rifle, {WeaponType::HE});
  inv.current_slot = WeaponSlot::Primary;
  inv.switch_to_slot(WeaponSlot::Molotov);  // none carried
  EXPECT_EQ(inv.current_slot, WeaponSlot::Primary);
  // A refused switch must not touch the previous slot either, or a quick switch would go to the
  // wrong weapon.
  EXPECT_FALSE(inv.previous_slot);
  inv.utility.push_back(Weapon::full(WeaponType::Molotov));
  inv.switch_to_slot(WeaponSlot::Molotov);
  EXPECT_EQ(inv.current_slot, WeaponSlot::Molotov);
  EXPECT_EQ(inv.current_weapon().type(), WeaponType::Molotov);
  EXPECT_EQ(inv.current_weapon().switch_cooldown, 0.3f);

  inv.switch_to_slot(WeaponSlot::Primary);
  inv.switch_to_slot(WeaponSlot::Knife);
  // Quick switching swaps the current and the previous slot, so doing it twice returns to the
  // knife.
  inv.quick_switch_to_last();
  EXPECT_EQ(inv.current_slot, WeaponSlot::Primary);
  inv.quick_switch_to_last();
  EXPECT_EQ(inv.current_slot, WeaponSlot::Knife);
  EXPECT_EQ(inv.count_of_type(WeaponType::Knife), 1u);
  EXPECT_EQ(inv.count_of_type(WeaponType::Rifle), 1u);

  inv.current_slot = WeaponSlot::Primary;
  // Emptying the selected slot by hand leaves the selection dangling until it is revalidated; here
  // it falls back to the pistol.
  inv.primary.reset();
  inv.revalidate_selection();
  EXPECT_EQ(inv.current_slot, WeaponSlot::Pistol);
  inv.current_slot = WeaponSlot::Smoke;
  EXPECT_PANIC((void)inv.current_weapon(), "utility slot selected but no matching utility");
  inv.current_slot = WeaponSlot::Primary;
  EXPECT_PANIC((void)inv.current_weapon(), "primary slot selected but no primary");
  EXPECT_PANIC((void)inv.hand_weapon(true), "offhand requested but none carried");
}

TEST(WeaponInventory, PickingUpAndDropping) {
  struct Case {
    std::string_view what;
    WeaponSlot selected;
    WeaponType picked;
    std::string_view place;  // "primary", "pistol", "offhand"
  };
  // The place depends on what is in the main hand. With the knife out a gun goes to its own slot,
  // but with the pistol out the rifle goes to the off hand even though the primary slot is free.
  const Case cases[] = {
      {"knife out, rifle to the primary slot", WeaponSlot::Knife, WeaponType::Rifle, "primary"},
      {"knife out, big pistol to the pistol slot", WeaponSlot::Knife, WeaponType::BigPistol, "pistol"},
      {"pistol out, rifle to the off hand", WeaponSlot::Pistol, WeaponType::Rifle, "offhand"},
      {"grenade picked up goes to the off hand", WeaponSlot::Knife, WeaponType::Smoke, "offhand"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WeaponInventory inv = armed(WeaponType::Pistol, std::nullopt);
    inv.current_slot = c.selected;
    auto displaced = inv.acquire_left_hand(Weapon::full(c.picked));
    const std::optional<Weapon>& place = c.place == "primary"  ? inv.primary
                                         : c.place == "pistol" ? inv.pistol
                                                               : inv.offhand;
    ASSERT_TRUE(place);
    EXPECT_EQ(place->type(), c.picked);
    // Only the big pistol finds its slot taken. The old pistol is handed back to the caller, who
    // must deal with it or it is lost.
    EXPECT_EQ(displaced.has_value(), c.place == "pistol");
  }

  // Dropping the main-hand rifle with a second rifle in the off hand.
  WeaponInventory inv = armed(std::nullopt, WeaponType::Rifle);
  // Knife is selected here, so the check for Primary below shows that promotion also selects the
  // slot it fills.
  inv.current_slot = WeaponSlot::Knife;
  inv.offhand = Weapon::full(WeaponType::Rifle);
  inv.primary.reset();
  inv.promote_offhand_after_main_drop();
  ASSERT_TRUE(inv.primary);
  EXPECT_FALSE(inv.offhand);
  EXPECT_EQ(inv.current_slot, WeaponSlot::Primary);

  WeaponInventory kept = armed(WeaponType::Pistol, std::nullopt);
  kept.offhand = Weapon::full(WeaponType::Pistol);
  kept.promote_offhand_after_main_drop();
  EXPECT_TRUE(kept.offhand);  // the pistol slot is taken
  kept.offhand = Weapon::full(WeaponType::Flashbang);
  kept.promote_offhand_after_main_drop();
  // A grenade has no single slot that could be taken, so it joins the utility list.
  EXPECT_EQ(kept.utility.back().type(), WeaponType::Flashbang);
  kept.offhand = Weapon::full(WeaponType::Bomb);
  EXPECT_PANIC(kept.promote_offhand_after_main_drop(), "offhand held the bomb, which is two-handed");
}

TEST(WeaponInventory, ReloadHand) {
  WeaponInventory inv = armed(WeaponType::Pistol, WeaponType::Rifle);
  inv.current_slot = WeaponSlot::Primary;
  EXPECT_FALSE(inv.normalize_reload_keep_hand(true));  // no off hand
  inv.offhand = Weapon::full(WeaponType::Pistol);
  // True asks for the off hand. With a reloadable weapon in both hands the request stands as
  // given.
  EXPECT_TRUE(inv.normalize_reload_keep_hand(true));
  EXPECT_FALSE(inv.normalize_reload_keep_hand(false));
  inv.current_slot = WeaponSlot::Knife;
  // A knife cannot be reloaded, so the request moves to the off-hand pistol. With a grenade there
  // instead, the off hand is refused as well.
  EXPECT_TRUE(inv.normalize_reload_keep_hand(false));
  inv.offhand = Weapon::full(WeaponType::Smoke);
  EXPECT_FALSE(inv.normalize_reload_keep_hand(true));
}

TEST(WeaponInventory, TheBomb) {
  WeaponInventory inv = armed(std::nullopt, WeaponType::SMG, {WeaponType::Flashbang, WeaponType::Flashbang});
  inv.give_bomb();
  ASSERT_EQ(inv.utility.size(), 3u);
  // The bomb goes in front of the two flashbangs, and giving it a second time adds nothing.
  EXPECT_EQ(inv.utility[0], Weapon::with_ammo(WeaponType::Bomb, 1, 0, true));
  inv.give_bomb();
  EXPECT_EQ(inv.count_of_type(WeaponType::Bomb), 1u);
  inv.switch_to_slot(WeaponSlot::Bomb);
  // Cleared so that the 0.3 found after remove_bomb can only come from that call, which draws the
  // rifle slot's weapon anew.
  inv.primary->switch_cooldown = 0.0f;
  const auto previous = inv.previous_slot;
  inv.remove_bomb();
  ASSERT_EQ(inv.utility.size(), 2u);
  EXPECT_EQ(inv.utility[0].type(), WeaponType::Flashbang);
  EXPECT_EQ(inv.current_slot, WeaponSlot::Primary);
  EXPECT_EQ(inv.primary->switch_cooldown, 0.3f);
  // The forced change of slot is not recorded as a switch, so the previous slot does not become
  // the bomb that is gone.
  EXPECT_EQ(inv.previous_slot, previous);
}

TEST(WeaponInventory, WireFormLeavesTheSelectionOut) {
  WeaponInventory inv = armed(std::nullopt, WeaponType::Rifle, {WeaponType::Smoke});
  inv.money = 800;
  inv.current_slot = WeaponSlot::Smoke;
  inv.offhand_held = true;
  auto bytes = protocol::encode(inv);
  ASSERT_TRUE(bytes);
  // knife 13, no pistol 1, primary 1+13, one utility 8+13, money 4, no off hand 1.
  EXPECT_EQ(bytes->size(), 13 + 1 + 14 + 21 + 4 + 1u);
  auto back = protocol::decode<WeaponInventory>(*bytes);
  ASSERT_TRUE(back);
  // The selection is not sent, so the decoded copy starts at Pistol even though none is carried. A
  // receiver has to select or revalidate before it asks for the current weapon.
  EXPECT_EQ(back->current_slot, WeaponSlot::Pistol);
  EXPECT_FALSE(back->offhand_held);
  EXPECT_EQ(back->money, 800u);
  EXPECT_EQ(back->utility.size(), 1u);
  EXPECT_PANIC((void)back->current_weapon(), "pistol slot selected but no pistol");
  back->revalidate_selection();
  EXPECT_EQ(back->current_slot, WeaponSlot::Primary);
}

}  // namespace inventory_test
}  // namespace varlen::game
