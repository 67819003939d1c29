/*
 * Sets off grenades on a Match with fake services and checks what they do to players, other
 * grenades, glass and fires. Most tests call the detonation or blast methods directly and read
 * health, messages and the grenade lists straight after, with no tick between; the fire zone test
 * runs ticks until the zone is gone. Range puts the match into Playing with player 1 on Red, and a
 * fake ray stands in for walls where a test needs them.
 */
#include "server/match/ordnance.hpp"

#include <gtest/gtest.h>

#include "game/protocol/list_limits.hpp"

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using game::WeaponType;
using testing::FakeServices;
namespace proto = game::protocol;

struct Range {
  Range() : match(fake, MatchSettings{}) {
    fake.add(1, Team::Red);
    // The phase is written by hand, so blasts are tested in a live round without playing through
    // warmup.
    match.record().phase = RoundState::Playing;
  }
  FakeServices fake;
  Match match;
  void place(u32 id, glm::vec3 p) {
    // The position is held in the player record and in the server player's state; both are set so
    // that code reading either finds the player in the same spot.
    fake.rec(id).position = p;
    fake.sp(id).state.position = game::WorldPos(p);
  }
  void tick() {
    ++fake.tick;
    match.tick();
  }
};

TEST(Ordnance, HeDamageFallsOffToNothingAtFifteenMetres) {
  // The table fits 101 up to 5 m, then 101 * ((15 - d) / 10)^2: at 10 m 101 * 0.5^2 = 25.25, at
  // 14.99 m 101 * 0.001^2 = 0.000101.
  const std::pair<f32, f32> table[] = {
      {0.0f, 101.0f}, {5.0f, 101.0f}, {10.0f, 25.25f}, {14.99f, 0.000101f}, {15.0f, 0.0f}};
  for (auto [d, damage] : table) EXPECT_NEAR(he_damage_at(d), damage, 1e-5) << d;
  EXPECT_EQ(grenade_fuse_secs(WeaponType::Flashbang), 1.5f);
  EXPECT_EQ(grenade_fuse_secs(WeaponType::HE), 3.5f);
}

TEST(Ordnance, HeBlastsHurtEnemiesInTheOpenOnly) {
  Range r;
  r.fake.add(2, Team::Blue);
  r.fake.add(3, Team::Blue);
  r.fake.add(4, Team::Blue);
  r.place(2, glm::vec3(10, 0, 0));
  r.place(3, glm::vec3(0, 0, 10));     // behind a wall
  r.place(4, glm::vec3(-1.5f, 0, 0));  // within 2 m: walls do not matter
  // Reports a wall 1 m away for rays towards +z or -x, so players 3 and 4 are covered while the
  // ray along +x to player 2 is clear.
  r.fake.ray = [](glm::vec3, glm::vec3 d, f32) -> std::optional<f32> {
    return d.z > 0.5f || d.x < -0.1f ? std::optional<f32>(1.0f) : std::nullopt;
  };
  r.match.ordnance.resolve_and_broadcast_grenade_detonation(PlayerId(1), WeaponType::HE, 7, glm::vec3(0.0f));
  EXPECT_NEAR(r.fake.rec(2).health, 100.0f - 25.25f, 1e-3);
  EXPECT_EQ(r.fake.rec(3).health, 100.0f);
  // At 1.5 m the blast does the full 101, one more than his 100 health.
  EXPECT_FALSE(r.fake.rec(4).is_alive);
  EXPECT_EQ(r.fake.all<proto::ServerMessage::PlayerDied>()[0].kill_type,
            KillType{KillType::Grenade{game::weapon_index(WeaponType::HE)}});
  EXPECT_GT(r.fake.rec(2).tinnitus_level, 0.0f);
  EXPECT_EQ(r.fake.count<proto::ServerMessage::GrenadeDetonated>(), 1u);
}

TEST(Ordnance, AnHeSetsOffNearbyGrenadesOnceEachForItsThrower) {
  Range r;
  auto& o = r.match.ordnance;
  const auto add = [&](u32 id, WeaponType t, glm::vec3 p) {
    o.grenades.push_back(
        {r.fake.spawn_grenade_body(t, p, glm::vec3(0.0f)), id, PlayerId(9), t, 3.0f, {}, {}});
  };
  add(1, WeaponType::HE, glm::vec3(0, 0, 0));
  add(2, WeaponType::HE, glm::vec3(8, 0, 0));      // 49.5 > 10: set off
  add(3, WeaponType::Smoke, glm::vec3(19, 0, 0));  // 11 from the second: set off by the chain
  // 12 m from the first leaves 101 * 0.3^2 = 9.09, under 10; the second is 20 m away, out of
  // reach.
  add(4, WeaponType::HE, glm::vec3(-12, 0, 0));    // too far from both
  o.detonate_grenade_at_fuse(0);
  const auto det = r.fake.all<proto::ServerMessage::GrenadeDetonated>();
  ASSERT_EQ(det.size(), 3u);
  EXPECT_EQ(det[0].grenade_id, 1u);
  EXPECT_EQ(det[1].grenade_id, 2u);
  EXPECT_EQ(det[2].grenade_id, 3u);
  for (const auto& d : det) EXPECT_EQ(d.thrower_id, PlayerId(9));
  ASSERT_EQ(o.grenades.size(), 1u);
  EXPECT_EQ(o.grenades[0].id, 4u);
  // A grenade's physics body goes with its list entry; the one of grenade 4 remains.
  EXPECT_EQ(r.fake.bodies.size(), 1u);
  EXPECT_EQ(o.smokes.size(), 1u);
}

// A client takes so many fires and no more: past them the oldest burns out first, and a cooked
// grenade dropped by a dying player past the grenades in flight is lost with him.
TEST(Ordnance, FiresAndGrenadesInFlightStayWithinWhatAClientTakes) {
  namespace limits = game::protocol::list_limits;
  Range r;
  // Runs one past the limit; x = i marks the fires so that the check below can tell which one
  // went.
  for (usize i = 0; i <= limits::kMaxFireZones; ++i)
    r.match.ordnance.resolve_and_broadcast_grenade_detonation(PlayerId(1), WeaponType::Molotov, static_cast<u32>(i),
                                                              glm::vec3(static_cast<f32>(i), 0.0f, 0.0f));
  ASSERT_EQ(r.match.ordnance.fire_zones.size(), limits::kMaxFireZones);
  EXPECT_EQ(r.match.ordnance.fire_zones.front().tiles.front().x, 1.0f) << "the first fire went out";

  auto& grenades = r.match.ordnance.grenades;
  // Blank entries will do, since it is the number of grenades in flight that counts here.
  grenades.resize(limits::kMaxGrenades);
  EXPECT_FALSE(r.match.ordnance.room_for_grenade());
  r.match.ordnance.finalize_cook_grenade_drop(PlayerId(1), WeaponType::HE, glm::vec3(0.0f), 1.0f);
  EXPECT_EQ(grenades.size(), limits::kMaxGrenades);
  grenades.pop_back();
  r.match.ordnance.finalize_cook_grenade_drop(PlayerId(1), WeaponType::HE, glm::vec3(0.0f), 1.0f);
  EXPECT_EQ(grenades.size(), limits::kMaxGrenades);
}

TEST(Ordnance, AFireZoneBurnsThirteenTimesAndGoesOut) {
  Range r;
  r.fake.add(2, Team::Blue);
  // Enough health to outlive the burns, so that the whole loss can be measured.
  r.fake.rec(2).health = 1000.0f;
  r.place(2, glm::vec3(0.5f, 0, 0));
  r.match.ordnance.resolve_and_broadcast_grenade_detonation(PlayerId(1), WeaponType::Molotov, 3,
                                                            glm::vec3(0.0f));
  ASSERT_EQ(r.match.ordnance.fire_zones.size(), 1u);
  int ticks = 0;
  while (!r.match.ordnance.fire_zones.empty() && ticks < 2000) {
    r.tick();
    ++ticks;
  }
  // 1344 ticks at 192 a second are 7 s.
  EXPECT_EQ(ticks, 1344);
  EXPECT_NEAR(r.fake.rec(2).health, 1000.0f - 13 * kFireDamage, 1e-3);
}

TEST(Ordnance, FlashbangsBlindByFacingAndDistance) {
  struct Case {
    const char* name;
    glm::vec3 blast;
    bool blinded;
  };
  // The player stands at the origin looking along +z.
  const Case cases[] = {{"in front", glm::vec3(0, 1.7f, 10), true},
                        {"behind, far", glm::vec3(0, 1.7f, -10), false},
                        {"behind, close", glm::vec3(0, 1.7f, -2), true},
                        {"out of range", glm::vec3(0, 1.7f, 61), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Range r;
    r.fake.add(2, Team::Blue);
    // Moves the thrower out of flash range, so that player 2 alone can be blinded and counted.
    r.place(1, glm::vec3(100, 0, 0));
    r.match.ordnance.resolve_and_broadcast_grenade_detonation(PlayerId(1), WeaponType::Flashbang, 1, c.blast);
    EXPECT_EQ(r.match.combat.flash_states.contains(PlayerId(2)), c.blinded);
    EXPECT_EQ(r.fake.count<proto::ServerMessage::PlayerFlashed>(), c.blinded ? 1u : 0u);
    if (c.blinded && c.blast.z > 0) {
      EXPECT_EQ(r.fake.rec(1).enemies_flashed, 1u);
    }
  }
}

TEST(Ordnance, ACookedGrenadeFallsFromTheDeadWithItsFuseLeft) {
  Range r;
  r.fake.sp(1).inventory.utility.push_back(game::Weapon::full(WeaponType::HE));
  r.match.ordnance.start_cook(PlayerId(1), game::weapon_index(WeaponType::HE));
  r.match.ordnance.start_cook(PlayerId(1), game::weapon_index(WeaponType::HE));  // only one HE carried
  ASSERT_EQ(r.match.ordnance.active_cooks[PlayerId(1)].size(), 1u);
  // The HE fuse is 3.5 s, so 2.0 s of cooking leaves the 1.5 s expected below.
  r.match.ordnance.active_cooks[PlayerId(1)][0].elapsed = 2.0f;
  r.match.combat.apply_environmental_damage_and_check_death(PlayerId(1), KillType{KillType::KillZone{}},
                                                            9999.0f);
  const auto dropped = r.fake.all<proto::ServerMessage::CookGrenadeDropped>();
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_FLOAT_EQ(dropped[0].fuse, 1.5f);
  ASSERT_EQ(r.match.ordnance.grenades.size(), 1u);
  EXPECT_FALSE(r.match.ordnance.active_cooks.contains(PlayerId(1)));
}

TEST(Ordnance, BlastsShatterGlassAndPushBodies) {
  Range r;
  game::GlassPane pane;
  pane.id = 4;
  pane.origin = glm::vec3(3, 0, 0);
  pane.basis_x = glm::vec3(0, 0, 1);
  pane.basis_y = glm::vec3(0, 1, 0);
  pane.normal = glm::vec3(1, 0, 0);
  pane.half_extents = glm::vec2(1, 1);
  r.fake.glass_panes.panes.push_back(pane);
  r.match.ordnance.shatter_glass_in_blast_radius(glm::vec3(0, 0, 5), 10, 15.0f, 5.0f);
  EXPECT_FALSE(r.fake.glass_panes.panes[0].alive);
  const auto breaks = r.fake.all<proto::ServerMessage::GlassBreak>();
  ASSERT_EQ(breaks.size(), 1u);
  // The pane's x axis is world z: the blast at z = 5 lies at local (5, 0), and the half extent of
  // 1 brings that back to (1, 0).
  EXPECT_EQ(breaks[0].impact_local_xy, glm::vec2(1, 0));  // clamped to the pane's edge
  EXPECT_EQ(breaks[0].seed, 4u + 10u * 2654435761u);
  const BodyId b = r.fake.spawn_grenade_body(WeaponType::HE, glm::vec3(5, 0, 0), glm::vec3(0.0f));
  r.match.ordnance.grenades.push_back({b, 1, PlayerId(1), WeaponType::HE, 3.0f, {}, {}});
  r.match.ordnance.apply_blast_to_grenades(glm::vec3(0.0f), 15.0f, 12.0f);
  EXPECT_GT(r.fake.bodies[b].pose.velocity.x, 0.0f);
  // The push also lifts: blast and body are at the same height, so the line between them alone
  // would give no upward speed.
  EXPECT_GT(r.fake.bodies[b].pose.velocity.y, 0.0f);
}

}  // namespace
}  // namespace varlen::server::match
