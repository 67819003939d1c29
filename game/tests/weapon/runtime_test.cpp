/*
 * Checks the weapon table, the firing and reload rules and the wire form of a weapon through their
 * public functions. The firing and reload tests are table driven: each row holds a starting weapon
 * and the expected result, and the loop works on a copy so that rows cannot affect one another.
 * Exact messages and bytes are compared, so rewording an error or reordering the encoded fields
 * fails here.
 */
#include "game/weapon/runtime.hpp"

#include <gtest/gtest.h>

#include "game/protocol/codec.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::game {
namespace runtime_test {

TEST(WeaponDefs, TableMatchesTheTypes) {
  for (u32 i = 0; i < kWeaponTypeCount; ++i) {
    // The optional is dereferenced unchecked, so every index below kWeaponTypeCount has to map to
    // a type.
    const WeaponType t = *weapon_type_from_index(i);
    EXPECT_EQ(weapon_def(t).weapon_type, t);
    EXPECT_EQ(weapon_def(t).switch_time, 0.3f);
  }
  EXPECT_EQ(weapon_def(WeaponType::HE).name, "HE Grenade");
  EXPECT_EQ(weapon_def(WeaponType::Bomb).name, "C4 Bomb");
  EXPECT_EQ(weapon_def(WeaponType::Rifle).price, 2700u);
  EXPECT_EQ(weapon_def(WeaponType::Sniper).fire_rate, 0.685f);
  // Valid indices end at 11, so 12 is the first one that yields no type.
  EXPECT_FALSE(weapon_type_from_index(12));
  EXPECT_EQ(weapon_type_name(WeaponType::BigPistol), "BigPistol");
}

TEST(WeaponType, ClassesAndPenetration) {
  EXPECT_TRUE(is_firearm(WeaponType::Pistol) && is_firearm(WeaponType::Sniper));
  EXPECT_FALSE(is_firearm(WeaponType::Knife) || is_firearm(WeaponType::Flashbang));
  EXPECT_FALSE(is_magazine_weapon(WeaponType::Shotgun));
  EXPECT_TRUE(is_utility(WeaponType::Bomb) && !is_utility(WeaponType::Knife));
  EXPECT_EQ(penetration_factor(WeaponType::Rifle), 0.55f);
  EXPECT_EQ(penetration_factor(WeaponType::Shotgun), 0.08f);
  // Asking for the factor of a weapon that does not raycast panics instead of returning zero, so
  // callers must test is_firearm() first.
  EXPECT_PANIC(
      (void)penetration_factor(WeaponType::Knife),
      "penetration_factor: weapon does not raycast (knife / nade / bomb). Caller must gate on `is_firearm()` "
      "before computing wallbang retention.");
}

TEST(Weapon, FireRules) {
  struct Case {
    std::string_view what;
    Weapon weapon;
    bool fires;
    u32 ammo_after;
    bool chamber_after;
  };
  // Each of these three rifles is loaded and has a single blocker set, so a refused shot can only
  // come from that blocker.
  Weapon reloading = Weapon::full(WeaponType::Rifle);
  reloading.is_reloading = true;
  Weapon cooling = Weapon::full(WeaponType::Rifle);
  cooling.fire_cooldown = 0.01f;
  Weapon drawing = Weapon::full(WeaponType::Rifle);
  drawing.switch_cooldown = 0.3f;
  const Case cases[] = {
      {"last pistol round unloads the chamber", Weapon::with_ammo(WeaponType::Pistol, 1, 48, true), true, 0,
       false},
      {"rifle with rounds left keeps its chamber", Weapon::with_ammo(WeaponType::Rifle, 10, 0, true), true, 9,
       true},
      {"empty gun", Weapon::with_ammo(WeaponType::Pistol, 0, 48, false), false, 0, false},
      {"last shotgun shell keeps the chamber", Weapon::with_ammo(WeaponType::Shotgun, 1, 0, true), true, 0,
       true},
      {"knife needs no ammunition", Weapon::full(WeaponType::Knife), true, 0, false},
      {"bomb never fires", Weapon::full(WeaponType::Bomb), false, 1, true},
      {"reloading", reloading, false, 30, true},
      {"fire cooldown running", cooling, false, 30, true},
      {"switch cooldown running", drawing, false, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Weapon w = c.weapon;
    const Weapon before = w;
    EXPECT_EQ(w.fire(), c.fires);
    EXPECT_EQ(w.ammo, c.ammo_after);
    EXPECT_EQ(w.chamber_loaded, c.chamber_after);
    if (c.fires) {
      // Exact float equality holds because both sides are the same single-precision division; a
      // rounded or double-precision interval in fire() could fail here.
      EXPECT_EQ(w.fire_cooldown, 1.0f / w.def().fire_rate);
    } else {
      // A refused shot must change nothing: no round spent and no cooldown started or extended.
      EXPECT_EQ(w, before);
    }
  }
  Weapon knife = Weapon::full(WeaponType::Knife);
  ASSERT_TRUE(knife.fire());
  EXPECT_EQ(knife.fire_cooldown, 0.5f);
}

TEST(Weapon, ReloadCycles) {
  struct Case {
    std::string_view what;
    Weapon weapon;
    u32 ammo, reserve;
    bool still_reloading;
  };
  // A chambered round raises the rifle's limit from 30 to 31, so 10 rounds take 21 and a reserve
  // of 90 drops to 69; with only 5 in reserve the result is 15. An empty chamber gives no extra
  // round, hence 12 for the pistol. The shotgun gains one shell per cycle.
  const Case cases[] = {
      {"pistol emptied: 12, not 13", Weapon::with_ammo(WeaponType::Pistol, 0, 48, false), 12, 36, false},
      {"rifle with a round chambered takes 21", Weapon::with_ammo(WeaponType::Rifle, 10, 90, true), 31, 69,
       false},
      {"rifle with a short reserve", Weapon::with_ammo(WeaponType::Rifle, 10, 5, true), 15, 0, false},
      {"rifle already full", Weapon::with_ammo(WeaponType::Rifle, 31, 90, true), 31, 90, false},
      {"shotgun goes on", Weapon::with_ammo(WeaponType::Shotgun, 6, 3, true), 7, 2, true},
      {"shotgun's eighth shell ends it", Weapon::with_ammo(WeaponType::Shotgun, 7, 1, true), 8, 0, false},
      {"shotgun out of reserve", Weapon::with_ammo(WeaponType::Shotgun, 3, 0, true), 3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Weapon w = c.weapon;
    w.is_reloading = true;
    w.complete_reload_cycle();
    EXPECT_EQ(w.ammo, c.ammo);
    EXPECT_EQ(w.reserve, c.reserve);
    EXPECT_EQ(w.is_reloading, c.still_reloading);
    // A shotgun that is neither full nor out of reserve starts its next cycle at once, so the
    // timer must be set again.
    if (c.still_reloading) {
      EXPECT_EQ(w.reload_timer, 0.7f);
    }
    // The emptied pistol starts with its chamber unloaded, so this also proves that finishing a
    // magazine reload loads it.
    if (is_magazine_weapon(w.type())) {
      EXPECT_TRUE(w.chamber_loaded);
    }
  }
  Weapon shells = Weapon::with_ammo(WeaponType::Shotgun, 6, 3, false);
  shells.complete_reload_cycle();
  EXPECT_TRUE(shells.shell_loaded_this_tick);
  EXPECT_FALSE(shells.chamber_loaded);  // the shotgun's last shell leaves the chamber flag alone
  Weapon grenade = Weapon::full(WeaponType::HE);
  EXPECT_PANIC(
      grenade.complete_reload_cycle(),
      "internal error: entered unreachable code: non-magazine weapon reached reload cycle completion — "
      "`start_reload` early-returns for is_utility() and knife has no ammo");
}

TEST(Weapon, WireFormIsTypeCountsAndChamber) {
  Weapon w = Weapon::with_ammo(WeaponType::Rifle, 30, 90, true);
  w.fire_cooldown = 0.1f;
  w.is_reloading = true;
  auto bytes = protocol::encode(w);
  ASSERT_TRUE(bytes);
  // Three little-endian 32-bit values, then one byte: type index 5 for the rifle, 30 rounds, 90 in
  // reserve, chamber loaded.
  EXPECT_EQ(*bytes, (std::vector<u8>{5, 0, 0, 0, 30, 0, 0, 0, 90, 0, 0, 0, 1}));
  auto back = protocol::decode<Weapon>(*bytes);
  ASSERT_TRUE(back);
  // The cooldown and the reload flag set above are not sent, so the decoded weapon equals a
  // freshly built one.
  EXPECT_EQ(*back, Weapon::with_ammo(WeaponType::Rifle, 30, 90, true));
  auto bomb = protocol::decode<Weapon>(std::vector<u8>{11, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(bomb);
  EXPECT_EQ(bomb->type(), WeaponType::Bomb);
  auto past = protocol::decode<Weapon>(std::vector<u8>{12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message, "invalid value: integer `12`, expected a weapon type index 0 to 11");
  // The chamber byte must be 0 or 1; a 2 is refused, not read as true.
  EXPECT_EQ(protocol::decode<Weapon>(std::vector<u8>{5, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2}).error().kind,
            protocol::WireError::Kind::InvalidBool);
}

}  // namespace runtime_test
}  // namespace varlen::game
