/*
 * Puts the weapons lying on the ground through their rules by calling `Match::ground` directly,
 * with fake services standing in for the rest of the server. A test builds a `Floor`, lays weapons
 * with `spawn_dropped_weapon`, calls a pick-up, drop or update method, and then reads the
 * inventory, the `dropped_weapons` list and the messages the fake has recorded. Nothing runs in
 * the background, so a weapon ages, lands or is lost only as a test calls the update methods
 * itself. A `WeaponPickedUp` message serves for two events: a player taking a weapon, and, with
 * `kNoPlayer`, a weapon leaving the world.
 */
#include "server/match/ground_weapons.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "game/log.hpp"
#include "game/protocol/list_limits.hpp"

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using game::Weapon;
using game::WeaponSlot;
using game::WeaponType;
using testing::FakeServices;
namespace proto = game::protocol;

// One living Red player, number 1, in a round being played. Tests that need another phase, place
// or loadout change it after construction.
struct Floor {
  Floor() : match(fake, MatchSettings{}) {
    fake.add(1, Team::Red);
    match.record().phase = RoundState::Playing;
  }
  // Must stay declared before `match`: members are built in this order, and the match is given the
  // fake in its constructor.
  FakeServices fake;
  Match match;
  game::WeaponInventory& inv() { return fake.sp(1).inventory; }
  // The weapon lies at rest and counts as dropped by player 2, so the grace that keeps a dropper
  // from its own weapon does not hold player 1 back.
  u32 lay(WeaponType t, glm::vec3 p) { return match.ground.spawn_dropped_weapon(Weapon::full(t), p, glm::vec3(0.0f), PlayerId(2)); }
};

// Asking for a weapon by its id reaches further than walking over it: 2.9 m is taken here, while
// the walk-over cases end at about 1 m. The buy phase case lies at 1 m, well within reach, so the
// phase alone refuses it.
TEST(GroundWeapons, PickingUpNeedsReachAndALiveRound) {
  struct Case {
    const char* name;
    RoundState phase;
    glm::vec3 at;
    bool taken;
  };
  const Case cases[] = {{"near", RoundState::Playing, glm::vec3(2.9f, 0, 0), true},
                        {"too far", RoundState::Playing, glm::vec3(3.01f, 0, 0), false},
                        {"buy phase", RoundState::BuyPhase, glm::vec3(1, 0, 0), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Floor f;
    f.match.record().phase = c.phase;
    const u32 id = f.lay(WeaponType::SMG, c.at);
    f.fake.clear_sent();
    f.match.ground.handle_pickup_weapon(PlayerId(1), id, 0);
    EXPECT_EQ(f.inv().primary.has_value(), c.taken);
    EXPECT_EQ(f.fake.count<proto::ServerMessage::WeaponPickedUp>(), c.taken ? 1u : 0u);
    EXPECT_EQ(f.match.ground.dropped_weapons.empty(), c.taken);
  }
}

// Walking over a weapon: the reach and height band around the feet, the slot it needs, the
// dropper's grace and the buy phase.
TEST(GroundWeapons, WalkingOverAWeaponTakesItWhenThereIsRoom) {
  struct Case {
    const char* name;
    WeaponType kind;
    glm::vec3 at;
    RoundState phase;
    bool pistol_held;
    bool own_drop;
    bool taken;
  };
  // The reach is measured on the level and the height separately: the SMG 1.8 m up is over 1.8 m
  // away in a straight line, yet is taken because it is 0.2 m away on the ground. "Just beyond
  // reach" is the square root of 0.8² + 0.61², about 1.006 m, although neither axis alone passes 1
  // m.
  const Case cases[] = {
      {"1.0 m away", WeaponType::Pistol, {1.0f, 0, 0}, RoundState::Playing, false, false, true},
      {"just beyond reach", WeaponType::Pistol, {0.8f, 0, 0.61f}, RoundState::Playing, false, false, false},
      {"0.5 m below the feet", WeaponType::Rifle, {0, -0.5f, 0.3f}, RoundState::Playing, false, false, true},
      {"lower still", WeaponType::Rifle, {0, -0.51f, 0.3f}, RoundState::Playing, false, false, false},
      {"1.8 m up", WeaponType::SMG, {0.2f, 1.8f, 0}, RoundState::Playing, false, false, true},
      {"on a box", WeaponType::SMG, {0.2f, 2.0f, 0}, RoundState::Playing, false, false, false},
      {"pistol slot full", WeaponType::BigPistol, {0.3f, 0, 0}, RoundState::Playing, true, false, false},
      {"grenades need no slot", WeaponType::HE, {0.3f, 0, 0}, RoundState::Playing, true, false, true},
      {"own drop in its grace", WeaponType::Pistol, {0.3f, 0, 0}, RoundState::Playing, false, true, false},
      {"buy phase", WeaponType::Pistol, {0.3f, 0, 0}, RoundState::BuyPhase, false, false, false},
      {"warmup", WeaponType::Pistol, {0.3f, 0, 0}, RoundState::Warmup, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Floor f;
    f.match.record().phase = c.phase;
    f.fake.sp(1).state.position = game::WorldPos(0.0f, 0.0f, 0.0f);
    // The slot is empty otherwise, which the cases that take a pistol rely on. A BigPistol needs
    // the same slot, so a held Pistol blocks it.
    if (c.pistol_held) f.inv().pistol = Weapon::full(WeaponType::Pistol);
    // No update runs between this drop and the walk-over, so an own drop is still at the very
    // start of its grace.
    f.match.ground.spawn_dropped_weapon(Weapon::with_ammo(c.kind, 5, 7, true), c.at, glm::vec3(0.0f),
                                        PlayerId(c.own_drop ? 1 : 2));
    f.fake.clear_sent();
    f.match.ground.auto_pickup_walkover();
    EXPECT_EQ(f.match.ground.dropped_weapons.empty(), c.taken);
    EXPECT_EQ(f.fake.count<proto::ServerMessage::WeaponPickedUp>(), c.taken ? 1u : 0u);
    if (c.taken) {
      EXPECT_EQ(f.inv().count_of_type(c.kind), 1u);
    }
  }
}

TEST(GroundWeapons, TheDropperTakesItsOwnDropBackAfterASecond) {
  Floor f;
  game::log::CaptureSink log;
  const u32 id = f.match.ground.spawn_dropped_weapon(Weapon::with_ammo(WeaponType::Pistol, 4, 10, true),
                                                     glm::vec3(0.5f, 0, 0), glm::vec3(0.0f), PlayerId(1));
  // One pass stands for one tick, ageing the drop and then trying the pick-up. The weapon lies 0.5
  // m from the player throughout, so the grace is what holds it back.
  const auto run_ticks = [&](int ticks) {
    for (int tick = 0; tick < ticks; ++tick) {
      f.match.ground.update_dropped_weapons();
      f.match.ground.auto_pickup_walkover();
    }
  };
  run_ticks(190);  // 0.99 s: still in its grace
  ASSERT_EQ(f.match.ground.dropped_weapons.size(), 1u);
  EXPECT_TRUE(f.fake.inventory_updates.empty());
  // At 192 ticks a second this makes 194 ticks, or 1.01 s, so the grace must end between the 190th
  // and the 194th tick.
  run_ticks(4);
  EXPECT_TRUE(f.match.ground.dropped_weapons.empty());
  ASSERT_TRUE(f.inv().pistol);
  EXPECT_EQ(f.inv().pistol->ammo, 4u);  // its ammunition comes with it
  EXPECT_EQ(f.inv().pistol->reserve, 10u);
  EXPECT_TRUE(log.contains(fmt::format("Auto-pickup: player {} grabbed Pistol (id {})", PlayerId(1).to_string(), id)));
  EXPECT_EQ(f.fake.inventory_updates, std::vector<PlayerId>{PlayerId(1)});
}

// Both players stand within reach, at 0.6 m and 0.4 m. Player 1 was added first and has the lower
// number, so a choice by either order would give the rifle to the wrong one.
TEST(GroundWeapons, TheNearestPlayerWinsAndASlotFillsOncePerTick) {
  Floor f;
  f.fake.add(3, Team::Blue);
  f.fake.sp(1).state.position = game::WorldPos(0.6f, 0.0f, 0.0f);
  f.fake.sp(3).state.position = game::WorldPos(-0.4f, 0.0f, 0.0f);
  f.lay(WeaponType::Rifle, glm::vec3(0.0f));
  f.match.ground.auto_pickup_walkover();
  EXPECT_TRUE(f.fake.sp(3).inventory.primary);
  EXPECT_FALSE(f.inv().primary);

  // Rifle and shotgun share the primary slot. The first one taken must fill it within the same
  // call, or the second would overwrite it.
  Floor two;
  two.lay(WeaponType::Rifle, glm::vec3(0.1f, 0, 0));
  two.lay(WeaponType::Shotgun, glm::vec3(0.2f, 0, 0));
  two.match.ground.auto_pickup_walkover();
  ASSERT_TRUE(two.inv().primary);
  EXPECT_EQ(two.inv().primary->type(), WeaponType::Rifle);
  ASSERT_EQ(two.match.ground.dropped_weapons.size(), 1u);
  // Walking over a weapon does not swap a full slot, unlike asking for one with
  // `handle_pickup_weapon`.
  two.match.ground.auto_pickup_walkover();  // the slot is full now
  EXPECT_EQ(two.match.ground.dropped_weapons.size(), 1u);

  // Near enough and with a free slot, but moving at 1.6 m/s: a weapon still sliding is left alone.
  Floor sliding;
  sliding.match.ground.spawn_dropped_weapon(Weapon::full(WeaponType::SMG), glm::vec3(0.1f, 0, 0),
                                            glm::vec3(0, 0, 1.6f), PlayerId(2));
  sliding.match.ground.auto_pickup_walkover();
  EXPECT_EQ(sliding.match.ground.dropped_weapons.size(), 1u);

  Floor dead;
  dead.fake.sp(1).state.is_alive = false;
  dead.lay(WeaponType::SMG, glm::vec3(0.1f, 0, 0));
  dead.match.ground.auto_pickup_walkover();
  EXPECT_EQ(dead.match.ground.dropped_weapons.size(), 1u);
}

// The three rounds in the old rifle tell it from the full one, since both are of the same kind.
TEST(GroundWeapons, APickedUpRifleThrowsTheOldOneStraightUp) {
  Floor f;
  f.inv().primary = Weapon::with_ammo(WeaponType::Rifle, 3, 0, true);
  const u32 id = f.lay(WeaponType::Rifle, glm::vec3(1, 0, 0));
  f.match.ground.handle_pickup_weapon(PlayerId(1), id, 2);
  EXPECT_EQ(f.inv().primary->ammo, game::weapon_def(WeaponType::Rifle).magazine_size);
  EXPECT_EQ(f.inv().current_slot, WeaponSlot::Primary);
  const auto drops = f.fake.all<proto::ServerMessage::WeaponDropped>();
  // The first message is from laying the new rifle, the second from throwing the old one, which
  // starts 0.6 m above the player's feet.
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[1].position, glm::vec3(0, 0.6f, 0));
  EXPECT_EQ(drops[1].velocity, glm::vec3(0, 1.2f, 0));
  EXPECT_EQ(f.match.ground.dropped_weapons.back().weapon.ammo, 3u);
}

// The last argument of `handle_drop_weapon` picks the hand: 1 is the off hand, 0 the weapon in the
// current slot. After the SMG is dropped the player falls back to the pistol it still holds.
TEST(GroundWeapons, DroppingFromEachHand) {
  Floor f;
  f.inv().pistol = Weapon::full(WeaponType::Pistol);
  f.inv().primary = Weapon::full(WeaponType::SMG);
  f.inv().current_slot = WeaponSlot::Primary;
  f.inv().offhand = Weapon::full(WeaponType::HE);
  f.match.ground.handle_drop_weapon(PlayerId(1), 1);  // a grenade in the off hand goes back to the belt
  EXPECT_FALSE(f.inv().offhand);
  EXPECT_EQ(f.inv().count_of_type(WeaponType::HE), 1u);
  EXPECT_TRUE(f.match.ground.dropped_weapons.empty());
  f.match.ground.handle_drop_weapon(PlayerId(1), 0);
  EXPECT_FALSE(f.inv().primary);
  EXPECT_EQ(f.inv().current_slot, WeaponSlot::Pistol);
  ASSERT_EQ(f.match.ground.dropped_weapons.size(), 1u);
  f.inv().current_slot = WeaponSlot::Knife;
  f.match.ground.handle_drop_weapon(PlayerId(1), 0);  // knives stay
  EXPECT_EQ(f.match.ground.dropped_weapons.size(), 1u);
}

// The gun in the current slot goes out first and the off hand's second, each 0.25 m to its own
// side. With both gone the knife is left as the current slot.
TEST(GroundWeapons, TheDeadDropBothGunsToEitherSide) {
  Floor f;
  f.inv().pistol = Weapon::full(WeaponType::Pistol);
  f.inv().current_slot = WeaponSlot::Pistol;
  f.inv().offhand = Weapon::full(WeaponType::BigPistol);
  f.match.ground.drop_guns_on_death(PlayerId(1));
  const auto drops = f.fake.all<proto::ServerMessage::WeaponDropped>();
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[0].weapon_type, game::weapon_index(WeaponType::Pistol));
  EXPECT_NEAR(drops[0].position.x, -0.25f, 1e-5);  // yaw 0: right is -x
  EXPECT_NEAR(drops[1].position.x, 0.25f, 1e-5);
  EXPECT_EQ(f.inv().current_slot, WeaponSlot::Knife);
}

TEST(GroundWeapons, LandingsCountAndTheLostAreAnnounced) {
  Floor f;
  const u32 id = f.lay(WeaponType::Shotgun, glm::vec3(0, 5, 0));
  ServerDroppedWeapon& w = f.match.ground.dropped_weapons[0];
  // No physics runs here, so the test moves the weapon by writing the pose of its fake body.
  auto& pose = f.fake.bodies[w.body].pose;
  pose.velocity = glm::vec3(0, -3, 0);
  f.match.ground.update_dropped_weapons();
  // A landing is seen as a change between two updates, falling at 3 m/s in one and at rest in the
  // next, so each needs a pair of calls.
  pose.velocity = glm::vec3(0, 0, 0);
  f.match.ground.update_dropped_weapons();
  EXPECT_EQ(f.match.ground.dropped_weapons[0].impact_count, 1u);
  pose.velocity = glm::vec3(0, -3, 0);
  f.match.ground.update_dropped_weapons();
  pose.velocity = glm::vec3(0, 0, 0);
  f.match.ground.update_dropped_weapons();  // within 0.15 s of the first
  EXPECT_EQ(f.match.ground.dropped_weapons[0].impact_count, 1u);
  // Far below the world the weapon is removed, and clients hear of it as a pick-up by nobody.
  pose.position.y = -101.0f;
  f.match.ground.update_dropped_weapons();
  EXPECT_TRUE(f.match.ground.dropped_weapons.empty());
  const auto gone = f.fake.all<proto::ServerMessage::WeaponPickedUp>();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].dropped_weapon_id, id);
  EXPECT_EQ(gone[0].player_id, game::kNoPlayer);
}

// A client takes an inventory of so many utilities and no more: past them a grenade stays on
// the ground, walked over or asked for.
TEST(GroundWeapons, AGrenadePastTheUtilitiesAClientTakesStaysOnTheGround) {
  constexpr usize kMost = proto::list_limits::kMaxUtilityItems;
  Floor f;
  // This leaves room for exactly one more grenade, while two lie within reach.
  f.inv().utility.assign(kMost - 1, Weapon::full(WeaponType::Flashbang));
  const u32 first = f.lay(WeaponType::HE, {0.3f, 0, 0});
  const u32 second = f.lay(WeaponType::Smoke, {0.2f, 0, 0.2f});
  f.match.ground.auto_pickup_walkover();
  EXPECT_EQ(f.inv().utility.size(), kMost);
  ASSERT_EQ(f.match.ground.dropped_weapons.size(), 1u) << "one of the two was taken";
  const u32 left = f.match.ground.dropped_weapons[0].id;
  // Which of the two is taken first is left open; the rest of the test works with whichever
  // remains.
  EXPECT_TRUE(left == first || left == second);
  f.match.ground.handle_pickup_weapon(PlayerId(1), left, 0);
  EXPECT_EQ(f.inv().utility.size(), kMost);
  EXPECT_EQ(f.match.ground.dropped_weapons.size(), 1u);
  // The same request now succeeds, which shows that the full belt was what refused it before.
  f.inv().utility.pop_back();
  f.match.ground.handle_pickup_weapon(PlayerId(1), left, 0);
  EXPECT_TRUE(f.match.ground.dropped_weapons.empty());
}

// Weapons on the ground have no time limit: past what a client takes, the one lying longest
// leaves the world, announced as one lost below it.
TEST(GroundWeapons, PastTheLimitTheOldestLeavesTheWorld) {
  constexpr usize kMost = proto::list_limits::kMaxDroppedWeapons;
  Floor f;
  std::vector<u32> ids;
  // Two more than the limit are laid, so the weapons at indices 0 and 1 must go, leaving `ids[2]`
  // at the front of a list kept oldest first. No update is called: the limit is applied as a
  // weapon is spawned.
  for (usize i = 0; i < kMost + 2; ++i) ids.push_back(f.lay(WeaponType::Pistol, {100.0f, 0, static_cast<f32>(i)}));
  ASSERT_EQ(f.match.ground.dropped_weapons.size(), kMost);
  EXPECT_EQ(f.match.ground.dropped_weapons.front().id, ids[2]);
  EXPECT_EQ(f.match.ground.dropped_weapons.back().id, ids.back());
  EXPECT_EQ(f.fake.bodies.size(), kMost) << "their bodies went with them";
  const auto gone = f.fake.all<proto::ServerMessage::WeaponPickedUp>();
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0].dropped_weapon_id, ids[0]);
  EXPECT_EQ(gone[1].dropped_weapon_id, ids[1]);
  EXPECT_EQ(gone[1].player_id, game::kNoPlayer);
}

TEST(GroundWeapons, LoadingTheOffHandWithItsOwnKindUnloadsIt) {
  Floor f;
  f.inv().pistol.reset();
  f.inv().offhand = Weapon::full(WeaponType::Pistol);
  // The same request works as a switch. With a pistol in the off hand it goes back to the empty
  // pistol slot; asked again, it moves from the slot to the off hand. The weapon is moved and not
  // copied, so one of the two places is empty after each call.
  f.match.ground.handle_load_offhand(PlayerId(1), game::weapon_index(WeaponType::Pistol));
  EXPECT_FALSE(f.inv().offhand);
  ASSERT_TRUE(f.inv().pistol);
  f.match.ground.handle_load_offhand(PlayerId(1), game::weapon_index(WeaponType::Pistol));
  EXPECT_TRUE(f.inv().offhand);
  EXPECT_FALSE(f.inv().pistol);
}

}  // namespace
}  // namespace varlen::server::match
