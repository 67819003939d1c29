#include "server/match/ground_weapons.hpp"

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using game::Weapon;
using game::WeaponSlot;
using game::WeaponType;
using testing::FakeServices;
namespace proto = game::protocol;

struct Floor {
  Floor() : match(fake, MatchSettings{}) {
    fake.add(1, Team::Red);
    match.record().phase = RoundState::Playing;
  }
  FakeServices fake;
  Match match;
  game::WeaponInventory& inv() { return fake.sp(1).inventory; }
  u32 lay(WeaponType t, glm::vec3 p) { return match.ground.spawn_dropped_weapon(Weapon::full(t), p, glm::vec3(0.0f), PlayerId(2)); }
};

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

TEST(GroundWeapons, APickedUpRifleThrowsTheOldOneStraightUp) {
  Floor f;
  f.inv().primary = Weapon::with_ammo(WeaponType::Rifle, 3, 0, true);
  const u32 id = f.lay(WeaponType::Rifle, glm::vec3(1, 0, 0));
  f.match.ground.handle_pickup_weapon(PlayerId(1), id, 2);
  EXPECT_EQ(f.inv().primary->ammo, game::weapon_def(WeaponType::Rifle).magazine_size);
  EXPECT_EQ(f.inv().current_slot, WeaponSlot::Primary);
  const auto drops = f.fake.all<proto::ServerMessage::WeaponDropped>();
  ASSERT_EQ(drops.size(), 2u);
  EXPECT_EQ(drops[1].position, glm::vec3(0, 0.6f, 0));
  EXPECT_EQ(drops[1].velocity, glm::vec3(0, 1.2f, 0));
  EXPECT_EQ(f.match.ground.dropped_weapons.back().weapon.ammo, 3u);
}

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
  auto& pose = f.fake.bodies[w.body].pose;
  pose.velocity = glm::vec3(0, -3, 0);
  f.match.ground.update_dropped_weapons();
  pose.velocity = glm::vec3(0, 0, 0);
  f.match.ground.update_dropped_weapons();
  EXPECT_EQ(f.match.ground.dropped_weapons[0].impact_count, 1u);
  pose.velocity = glm::vec3(0, -3, 0);
  f.match.ground.update_dropped_weapons();
  pose.velocity = glm::vec3(0, 0, 0);
  f.match.ground.update_dropped_weapons();  // within 0.15 s of the first
  EXPECT_EQ(f.match.ground.dropped_weapons[0].impact_count, 1u);
  pose.position.y = -101.0f;
  f.match.ground.update_dropped_weapons();
  EXPECT_TRUE(f.match.ground.dropped_weapons.empty());
  const auto gone = f.fake.all<proto::ServerMessage::WeaponPickedUp>();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].dropped_weapon_id, id);
  EXPECT_EQ(gone[0].player_id, game::kNoPlayer);
}

TEST(GroundWeapons, LoadingTheOffHandWithItsOwnKindUnloadsIt) {
  Floor f;
  f.inv().pistol.reset();
  f.inv().offhand = Weapon::full(WeaponType::Pistol);
  f.match.ground.handle_load_offhand(PlayerId(1), game::weapon_index(WeaponType::Pistol));
  EXPECT_FALSE(f.inv().offhand);
  ASSERT_TRUE(f.inv().pistol);
  f.match.ground.handle_load_offhand(PlayerId(1), game::weapon_index(WeaponType::Pistol));
  EXPECT_TRUE(f.inv().offhand);
  EXPECT_FALSE(f.inv().pistol);
}

}  // namespace
}  // namespace varlen::server::match
