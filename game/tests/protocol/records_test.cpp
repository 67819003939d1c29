/*
 * Checks how game records look on the wire and what survives the trip. Enumerations are compared
 * byte by byte, structs by encoded size, and filled records by encoding, decoding and comparing
 * with the original. Fields that are rounded or not sent are adjusted in the expected value first.
 * The last tests feed velocities tick by tick to the counters that turn sudden changes into bounce
 * and impact counts, where each result depends on the calls before it.
 */
#include "game/protocol/records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/protocol/codec.hpp"

namespace varlen::game::protocol {
namespace records_test {

using Bytes = std::vector<u8>;

// Position and velocity are whole hundredths so that they come back exactly. The score of 12.25 is
// deliberately between two tenths, and money and the death flag are set so that their loss on the
// wire shows.
NetworkPlayer sample_player() {
  NetworkPlayer p;
  p.id = PlayerId(7);
  p.name = "Ann";
  p.team = Team::Red;
  p.position = {1.25f, -3.5f, 100.0f};
  p.rotation = view_rotation(0.5f, -0.2f);
  p.velocity = {6.0f, -1.5f, 0.25f};
  p.intent_x = -1;
  p.intent_z = 1;
  p.health = 73.5f;
  p.is_alive = true;
  p.is_grounded = true;
  p.current_weapon = 5;
  p.ammo = 29;
  p.reserve = 90;
  p.kills = 3;
  p.score = 12.25f;
  p.money = 4000;
  p.acked_client_tick = Tick(9000);
  p.ping_ms = 42;
  p.ranks = {{3, 40}, {1, 2}};
  p.died_this_round = true;
  p.last_killer_id = PlayerId(2);
  p.last_kill_type = KillType{KillType::Weapon{6, true}};
  p.reload_end_tick = Tick(9100);
  p.tinnitus_level = 1.3f;
  return p;
}

TEST(Records, EnumerationGoldenBytes) {
  // A variant index is a little-endian u32, followed directly by the fields of that variant: index
  // 4 and then the one byte 10.
  EXPECT_EQ(*encode(KillType{KillType::Grenade{10}}), (Bytes{4, 0, 0, 0, 10}));
  EXPECT_EQ(*encode(KillType{KillType::Weapon{6, true}}), (Bytes{1, 0, 0, 0, 6, 1}));
  EXPECT_EQ(*encode(Hitbox::LowerLeg), (Bytes{8, 0, 0, 0}));
  EXPECT_EQ(decode<Hitbox>(Bytes{9, 0, 0, 0}).error().message,
            "invalid value: integer `9`, expected variant index 0 <= i < 9");
  EXPECT_EQ(decode<KillType>(Bytes{10, 0, 0, 0}).error().kind, WireError::Kind::InvalidVariant);
  // A bool byte other than 0 or 1 is refused, not read as true.
  EXPECT_EQ(decode<KillType>(Bytes{1, 0, 0, 0, 6, 2}).error().kind, WireError::Kind::InvalidBool);
}

TEST(Records, SizesOnTheWire) {
  NetworkPlayer bare;
  EXPECT_EQ(encoded_size(bare), 147u);  // 127, the ranks' 16, the kill type's index
  NetworkPlayer named = bare;
  named.name = "abc";
  named.last_killer_id = PlayerId(1);
  named.last_kill_type = KillType{KillType::Weapon{1, false}};
  // Three name bytes, four for the killer's id and two for the weapon's fields. The kill type's
  // index is already part of the 147.
  EXPECT_EQ(encoded_size(named), 147u + 3 + 4 + 2);
  MatchState match;
  EXPECT_EQ(encoded_size(match), 56u);
  match.round_attacker_team = Team::Blue;
  // An absent optional still costs its one-byte tag; a present one adds its value, here four bytes
  // of team index.
  EXPECT_EQ(encoded_size(match), 60u);
  BombState bomb;
  // One byte for planted, 12 for the position, 12 for three floats and one tag for each of three
  // optionals make 28. Filling the optionals adds 3 × 4.
  EXPECT_EQ(encoded_size(bomb), 28u);
  bomb.planted_by_team = Team::Red;
  bomb.planter_id = PlayerId(1);
  bomb.defuser_id = PlayerId(2);
  EXPECT_EQ(encoded_size(bomb), 40u);
  // Eight bytes of tick and eight of list count come before the 28-byte entries.
  EXPECT_EQ(encoded_size(PosFrame{Tick(1), {PosFrameEntry{}, PosFrameEntry{}}}), 16u + 2 * 28);
  EXPECT_EQ(encoded_size(NetworkGrenade{}), 28u);
  EXPECT_EQ(encoded_size(NetworkDroppedWeapon{}), 26u);
  EXPECT_EQ(encoded_size(GlassPaneBaseline{}), 3u);
  // Four bytes of id, eight of count and four for the closing float, then 12 per point.
  EXPECT_EQ(encoded_size(FireZoneBaseline{PlayerId(1), {{0, 0, 0}, {1, 0, 0}}, 2.0f}), 16u + 24);
  EXPECT_EQ(encoded_size(SpectatorEconomyEntry{}), 20u);
}

TEST(Records, RoundTripsThroughTheirQuantisation) {
  const NetworkPlayer p = sample_player();
  auto bytes = encode(p);
  ASSERT_TRUE(bytes);
  auto back = decode<NetworkPlayer>(*bytes);
  ASSERT_TRUE(back) << back.error().message;
  // Money and the round's death flag stay in memory.
  EXPECT_EQ(back->money, 0u);
  EXPECT_FALSE(back->died_this_round);
  EXPECT_EQ(back->position, p.position);
  EXPECT_EQ(back->velocity, p.velocity);
  // 12.25 becomes 122.5 tenths, rounds to 123 and decodes as 12.3.
  EXPECT_EQ(back->score, 12.3f);
  EXPECT_GT(std::fabs(glm::dot(back->rotation, p.rotation)), 0.9999f);
  // Only the fields known to change are replaced, so comparing the whole struct still catches any
  // other field lost or swapped.
  NetworkPlayer expected = p;
  expected.money = 0;
  expected.died_this_round = false;
  expected.score = back->score;
  expected.rotation = back->rotation;
  EXPECT_EQ(*back, expected);

  // The position sits right after id, name and team, as three i32 hundredths.
  const usize at = 4 + 8 + 3 + 4;
  // The offset is 19: four bytes of id, eight of name length, three letters and four of team.
  EXPECT_EQ(Bytes(bytes->begin() + at, bytes->begin() + at + 4), (Bytes{125, 0, 0, 0}));

  // The components are whole numbers and the rotation is the identity, so quantisation loses
  // nothing and plain equality holds.
  const NetworkGrenade g{kThrownBombId, 11, {1, 2, 3}, glm::quat(1, 0, 0, 0), {-4, 5, 6}, 255};
  EXPECT_EQ(*decode<NetworkGrenade>(*encode(g)), g);
  const NetworkDroppedWeapon w{9, 5, {0.5f, 0, -0.5f}, glm::quat(1, 0, 0, 0), 30, 90, 3};
  EXPECT_EQ(*decode<NetworkDroppedWeapon>(*encode(w)), w);
  MatchState m;
  m.round_state = RoundState::Playing;
  m.round_attacker_team = Team::Blue;
  m.mode = GameMode::Comp;
  m.mr_rounds = 12;
  EXPECT_EQ(*decode<MatchState>(*encode(m)), m);
  BombState b;
  b.planted = true;
  b.position = {1.111f, 2.222f, 3.333f};  // plain floats, exact
  b.planter_id = PlayerId(3);
  EXPECT_EQ(*decode<BombState>(*encode(b)), b);
  const FireZoneBaseline fire{PlayerId(4), {{1.5f, 0, 2}, {3, 0, 4}}, 1.25f};
  EXPECT_EQ(*decode<FireZoneBaseline>(*encode(fire)), fire);
  // A physics value out of every range still encodes.
  NetworkGrenade wild = g;
  wild.velocity = {1e9f, NAN, -INFINITY};
  wild.position = {NAN, 3e7f, 0};
  auto wild_bytes = encode(wild);
  ASSERT_TRUE(wild_bytes);
  auto wild_back = decode<NetworkGrenade>(*wild_bytes);
  ASSERT_TRUE(wild_back);
  // Too large and infinite components stop at ±32767 hundredths, and NaN becomes 0.
  EXPECT_EQ(wild_back->velocity, glm::vec3(327.67f, 0, -327.67f));
  EXPECT_EQ(wild_back->position.x, 0.0f);
}

TEST(Records, ViewRotationAndTexts) {
  EXPECT_EQ(view_rotation(0, 0), glm::quat(1, 0, 0, 0));
  // A quarter turn in the first argument carries +z to +x.
  const glm::quat turn = view_rotation(std::numbers::pi_v<f32> / 2, 0);
  const glm::vec3 forward = turn * glm::vec3(0, 0, 1);
  EXPECT_NEAR(forward.x, 1.0f, 1e-6f);
  EXPECT_EQ(BombState{}.debug(),
            "BombState { planted: false, position: [0.0, 0.0, 0.0], planted_by_team: None, timer: 0.0, "
            "plant_progress: 0.0, defuse_progress: 0.0, planter_id: None, defuser_id: None }");
}

TEST(Records, GrenadeBouncesAreCountedAtMostOnceIn30Ticks) {
  // The first observe only sets the starting velocity. Velocity then reverses at tick 1 and again
  // gap ticks later, repeating the last value in between so that nothing else can count. The gap
  // must be at least 1 for both turns to happen.
  auto run = [](int gap) {
    BounceCounter c;
    c.observe({10, 0, 0});
    const glm::vec3 ways[2] = {{-10, 0, 0}, {10, 0, 0}};
    int turn = 0;
    for (int tick = 1; tick <= 1 + gap; ++tick) {
      const bool turns = tick == 1 || tick == 1 + gap;
      c.observe(turns ? ways[turn++] : c.last_velocity);
    }
    return c.count;
  };
  EXPECT_EQ(run(20), 1);
  EXPECT_EQ(run(29), 1);
  EXPECT_EQ(run(30), 2);
  BounceCounter slow;
  slow.observe({3, 0, 0});
  slow.observe({-3, 0, 0});
  EXPECT_EQ(slow.count, 0);  // 3 m/s is not a bounce
  BounceCounter wraps;
  // The count is a single byte and wraps from 255 to 0. The right-angle turn below shows that a
  // full reversal is not needed.
  wraps.count = 255;
  wraps.observe({10, 0, 0});
  wraps.observe({0, 10, 0});
  EXPECT_EQ(wraps.count, 0);

  // The first call for an id just stores its count; after that a different count is a new bounce.
  BounceHearing hearing;
  EXPECT_FALSE(hearing.heard(1, 3));  // first sight: no sound
  EXPECT_FALSE(hearing.heard(1, 3));
  EXPECT_TRUE(hearing.heard(1, 4));
}

TEST(Records, DroppedWeaponImpacts) {
  ImpactCounter fall;
  // The stop from -5 to 0 is the impact; staying at rest adds nothing.
  fall.observe({0, -5, 0});
  fall.observe({0, 0, 0});
  fall.observe({0, 0, 0});
  EXPECT_EQ(fall.count, 1);
  ImpactCounter slide;
  // A steady downward speed is no impact, because nothing stops it.
  for (int i = 0; i < 100; ++i) slide.observe({1, -2, 0});
  EXPECT_EQ(slide.count, 0);
  // A bounce 28 ticks after an impact is ignored, 29 ticks after counts.
  auto after = [](int gap) {
    ImpactCounter c;
    c.observe({0, -5, 0});
    c.observe({0, 0, 0});
    // After the first impact come gap - 1 observations, the last one falling again, so the stop
    // that follows is exactly observation number gap.
    for (int i = 1; i < gap; ++i) c.observe(i == gap - 1 ? glm::vec3(0, -5, 0) : glm::vec3(0, 0, 0));
    c.observe({0, 0, 0});
    return c.count;
  };
  EXPECT_EQ(after(28), 1);
  EXPECT_EQ(after(29), 2);
}

}  // namespace records_test
}  // namespace varlen::game::protocol
