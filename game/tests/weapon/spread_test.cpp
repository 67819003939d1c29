#include "game/weapon/spread.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "game/tuning.hpp"

namespace varlen::game::spread_test {

f32 angle_between(glm::vec3 a, glm::vec3 b) { return std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f)); }

TEST(Spread, MixMatchesTheFinaliserVectors) {
  EXPECT_EQ(spread_mix(0u), 0u);
  EXPECT_EQ(spread_mix(1u), 0x514E28B7u);
  EXPECT_EQ(spread_mix(0xFFFFFFFFu), 0x81F16F39u);
}

TEST(Spread, MovementSpreadByWeaponAndSpeed) {
  reset_tunables_to_defaults();
  struct Case {
    WeaponType weapon;
    f32 speed, spread;
  };
  const Case cases[] = {
      {WeaponType::Rifle, 0.0f, 0.0f},   {WeaponType::Rifle, 3.3f, 0.0f}, {WeaponType::Rifle, 10.0f, 0.11f},
      {WeaponType::Rifle, 20.0f, 0.11f}, {WeaponType::SMG, 6.65f, 0.08f}, {WeaponType::Sniper, 20.0f, 0.0f},
      {WeaponType::Knife, 20.0f, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(movement_spread_radians(c.weapon, c.speed), c.spread, 1e-6f)
        << weapon_type_name(c.weapon) << " " << c.speed;
}

// Floor and ceiling may be set to anything within their bounds on a hosted server: equal or
// crossed, the ramp is a step at the floor rather than 0/0 or an inverted ramp.
TEST(Spread, ACeilingAtOrBelowTheFloorIsAStepAtTheFloor) {
  struct Case {
    f32 floor, ceil, speed, ramp;
  };
  const Case cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f},   {0.0f, 0.0f, 0.5f, 1.0f},   {10.0f, 3.0f, 0.0f, 0.0f},
      {10.0f, 3.0f, 5.0f, 0.0f},  {10.0f, 3.0f, 10.0f, 0.0f}, {10.0f, 3.0f, 10.5f, 1.0f},
      {3.3f, 10.0f, 6.65f, 0.5f},
  };
  for (const Case& c : cases) {
    reset_tunables_to_defaults();
    client_apply("weapon_movement_spread_floor", c.floor);
    client_apply("weapon_movement_spread_ceil", c.ceil);
    EXPECT_FLOAT_EQ(movement_spread_ramp(c.speed), c.ramp) << c.floor << "/" << c.ceil << " at " << c.speed;
    EXPECT_FLOAT_EQ(movement_spread_radians(WeaponType::Rifle, c.speed), 0.11f * c.ramp);
  }
  reset_tunables_to_defaults();
}

TEST(Spread, DeviationStaysInsideTheConeAndFollowsTheSeed) {
  const glm::vec3 aim = glm::normalize(glm::vec3(0.3f, -0.1f, 1.0f));
  EXPECT_EQ(apply_movement_spread(aim, 0.0f, 123), aim);
  EXPECT_EQ(apply_movement_spread(aim, -1.0f, 123), aim);
  f32 widest = 0.0f;
  for (u32 seed = 0; seed < 2000; ++seed) {
    const glm::vec3 d = apply_movement_spread(aim, 0.11f, seed * 2654435761u);
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
    widest = std::max(widest, angle_between(aim, d));
  }
  EXPECT_LE(widest, 0.11f + 1e-4f);
  EXPECT_GT(widest, 0.09f);
  // The same seed gives the same direction; bit 31 flipped (the off hand) another.
  EXPECT_EQ(apply_movement_spread(aim, 0.1f, 77), apply_movement_spread(aim, 0.1f, 77));
  EXPECT_NE(apply_movement_spread(aim, 0.1f, 77), apply_movement_spread(aim, 0.1f, 77u ^ 0x80000000u));
  // Straight up uses the other helper axis and still gives unit vectors.
  const glm::vec3 up = apply_movement_spread({0, 1, 0}, 0.1f, 5);
  EXPECT_NEAR(glm::length(up), 1.0f, 1e-5f);
  EXPECT_LE(angle_between({0, 1, 0}, up), 0.1f + 1e-4f);
}

TEST(Spread, ShotgunPelletsSpiralOutToTheCone) {
  reset_tunables_to_defaults();
  const glm::vec3 aim{0, 0, 1};
  EXPECT_EQ(shotgun_pellet_count(), 100);
  const auto pellets = shotgun_pellet_directions(aim, shotgun_pellet_count(), 99, 0.0f);
  ASSERT_EQ(pellets.size(), 100u);
  for (const glm::vec3& p : pellets) {
    EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f);
    // The offset at unit distance stays within the cone of 0.05.
    EXPECT_LE(glm::length(p / p.z - aim), 0.05f + 1e-4f);
  }
  EXPECT_LT(glm::length(pellets.front() / pellets.front().z - aim), 0.01f);
  EXPECT_GT(glm::length(pellets.back() / pellets.back().z - aim), 0.03f);
  EXPECT_EQ(pellets, shotgun_pellet_directions(aim, 100, 99, 0.0f));
  EXPECT_NE(pellets, shotgun_pellet_directions(aim, 100, 100, 0.0f));
  EXPECT_TRUE(shotgun_pellet_directions(aim, 0, 99, 0.0f).empty());
  for (const glm::vec3& p : shotgun_pellet_directions({0, -1, 0}, 12, 4, 0.1f))
    EXPECT_NEAR(glm::length(p), 1.0f, 1e-5f);
  // Twelve pellets after the server set the count.
  EXPECT_TRUE(server_apply("sv_developer", 1.0f));
  EXPECT_TRUE(server_apply("weapon_shotgun_pellet_count", 12.4f));
  EXPECT_EQ(shotgun_pellet_count(), 12);
  reset_tunables_to_defaults();
}

}  // namespace varlen::game::spread_test
