#include "game/character/foot_ik.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <random>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace varlen::game::foot_ik_test {
namespace {

using namespace foot_ik;

constexpr f32 kPi = std::numbers::pi_v<f32>;

// Equal rotations up to the quaternion's sign.
::testing::AssertionResult same_rotation(glm::quat a, glm::quat b, f32 tolerance = 1e-4f) {
  if (std::fabs(std::fabs(glm::dot(a, b)) - 1.0f) <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs ("
                                       << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

TEST(WorldRotFrom, ExtractsTheRotationOfScaledAndBrokenMatrices) {
  const glm::quat turn = glm::angleAxis(kPi / 2.0f, glm::vec3(0, 1, 0));
  const glm::quat tilted = glm::angleAxis(2.5f, glm::normalize(glm::vec3(1, 2, -1)));
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const struct {
    const char* name;
    glm::mat4 matrix;
    glm::quat expected;
  } cases[] = {
      {"identity", glm::mat4(1.0f), glm::quat(1, 0, 0, 0)},
      {"quarter turn with a translation", glm::translate(glm::mat4(1.0f), {3, 4, 5}) * glm::mat4_cast(turn), turn},
      {"non-uniform scale", glm::mat4_cast(tilted) * glm::scale(glm::mat4(1.0f), {2.0f, 3.0f, 0.5f}), tilted},
      {"slight shear", glm::mat4_cast(tilted) * glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(1e-3f, 1, 0, 0),
                                                          glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 0, 1)),
       tilted},
      {"tiny uniform scale", glm::mat4_cast(tilted) * glm::scale(glm::mat4(1.0f), glm::vec3(1e-3f)), tilted},
      {"half turn", glm::mat4_cast(glm::angleAxis(kPi, glm::vec3(0, 0, 1))), glm::angleAxis(kPi, glm::vec3(0, 0, 1))},
      {"zero block", glm::mat4(0.0f), glm::quat(1, 0, 0, 0)},
      {"not finite", glm::mat4(nan), glm::quat(1, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    const glm::quat q = world_rot_from(c.matrix);
    EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f) << c.name;
    EXPECT_TRUE(same_rotation(q, c.expected)) << c.name;
  }
}

// The extraction written plainly, one column and one entry at a time: the fast path must give
// its every bit.
namespace plain {

bool finite(const glm::mat3& m) {
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (!std::isfinite(m[c][r])) return false;
  return true;
}

std::optional<glm::quat> rigid(const glm::mat3& a) {
  glm::mat3 r;
  for (int c = 0; c < 3; ++c) {
    const f32 length = glm::length(a[c]);
    if (!(length > 1e-12f)) return std::nullopt;
    r[c] = a[c] / length;
  }
  if (std::fabs(glm::dot(r[0], r[1])) > 1e-5f || std::fabs(glm::dot(r[0], r[2])) > 1e-5f ||
      std::fabs(glm::dot(r[1], r[2])) > 1e-5f || glm::dot(glm::cross(r[0], r[1]), r[2]) <= 0.0f)
    return std::nullopt;
  return glm::normalize(glm::quat_cast(r));
}

glm::quat rotation(const glm::mat4& matrix, bool& was_rigid) {
  const glm::mat3 a(matrix);
  const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  was_rigid = false;
  if (!finite(a)) return identity;
  if (auto q = rigid(a)) {
    was_rigid = true;
    return *q;
  }
  glm::quat q = identity;
  for (int i = 0; i < 64; ++i) {
    const glm::mat3 r = glm::mat3_cast(q);
    const glm::vec3 torque = glm::cross(r[0], a[0]) + glm::cross(r[1], a[1]) + glm::cross(r[2], a[2]);
    const f32 align = std::fabs(glm::dot(r[0], a[0]) + glm::dot(r[1], a[1]) + glm::dot(r[2], a[2]));
    const glm::vec3 omega = torque * (1.0f / (align + 1e-9f));
    const f32 w = glm::length(omega);
    if (!(w >= 1e-9f)) break;
    q = glm::normalize(glm::angleAxis(w, omega / w) * q);
  }
  return glm::normalize(glm::quat_cast(glm::mat3_cast(q)));
}

}  // namespace plain

// Bone chains as the skeleton makes them (rotations, scales, offsets multiplied down), and the
// matrices at the edges of the fast path: shear and mirrors near the orthogonality limit, columns
// short enough to be refused, entries whose squares overflow, and entries that are not finite,
// also in the last row that the extraction must not read.
TEST(WorldRotFrom, GivesThePlainExtractionsEveryBit) {
  std::mt19937 rng(20261230);
  std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const f32 inf = std::numeric_limits<f32>::infinity();
  const auto random_rotation = [&] {
    const glm::quat q(unit(rng), unit(rng), unit(rng), unit(rng));
    return glm::length(q) > 1e-3f ? glm::normalize(q) : glm::quat(1, 0, 0, 0);
  };
  const auto bone = [&] {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), glm::vec3(unit(rng), unit(rng), unit(rng)) * 0.4f) *
                  glm::mat4_cast(random_rotation());
    if (rng() % 4 == 0) m = m * glm::scale(glm::mat4(1.0f), glm::vec3(1.0f + 0.5f * unit(rng)));
    if (rng() % 8 == 0) m = m * glm::scale(glm::mat4(1.0f), {1.0f + unit(rng), 1.0f + unit(rng), 1.0f});
    return m;
  };
  const f32 edges[] = {0.0f, -0.0f, 1e-13f, 1e-12f, 2e-12f, 1e-6f, 9e-6f, 1e-5f, 1.1e-5f, -1e-5f, 1e-3f, 1e19f,
                       2e19f, 1e30f, -1e30f, 1e-40f, nan, inf, -inf};
  int rigid = 0, searched = 0;
  for (int i = 0; i < 20000; ++i) {
    glm::mat4 m(1.0f);
    const int depth = 1 + static_cast<int>(rng() % 9);
    for (int d = 0; d < depth; ++d) m = m * bone();
    switch (rng() % 6) {
      case 0:  // an entry at an edge, anywhere in the upper block or in the last row
        m[rng() % 4][rng() % 4] = edges[rng() % std::size(edges)];
        break;
      case 1:  // a slight shear or a mirror
        m = m * glm::mat4(glm::vec4(1, 0, 0, 0), glm::vec4(edges[rng() % 11] * unit(rng), 1, 0, 0),
                          glm::vec4(0, 0, rng() % 2 ? 1.0f : -1.0f, 0), glm::vec4(0, 0, 0, 1));
        break;
      case 2:  // a whole column at an edge
        m[rng() % 3] *= edges[rng() % std::size(edges)];
        break;
      default:
        break;
    }
    bool was_rigid = false;
    const glm::quat expected = plain::rotation(m, was_rigid);
    const glm::quat got = world_rot_from(m);
    (was_rigid ? rigid : searched) += 1;
    ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
        << "matrix " << i << ": (" << got.x << ", " << got.y << ", " << got.z << ", " << got.w << ") for ("
        << expected.x << ", " << expected.y << ", " << expected.z << ", " << expected.w << ")";
  }
  // Both ways through the extraction were taken many times.
  EXPECT_GT(rigid, 5000);
  EXPECT_GT(searched, 1000);
}

TEST(SolveKnee, ReachesBendsToItsSideAndRefusesDegenerateLegs) {
  const glm::vec3 hip(0, 1, 0);
  const glm::vec3 knee(0, 0.5f, 0.1f);  // bent forward (+Z)
  // Target 0.8 below the hip with 0.5 + 0.5 segments: cos A = 0.8, sin A = 0.6.
  const auto reached = solve_knee(hip, knee, {0, 0.2f, 0}, 0.5f, 0.5f);
  ASSERT_TRUE(reached);
  EXPECT_NEAR(reached->y, 0.6f, 1e-5f);
  EXPECT_NEAR(reached->z, 0.3f, 1e-5f);
  EXPECT_NEAR(glm::length(*reached - glm::vec3(0, 0.2f, 0)), 0.5f, 1e-5f);

  // Out of reach: the leg straightens toward the target at 99.9 % of its length.
  const auto stretched = solve_knee(hip, knee, {0, -2.0f, 0}, 0.5f, 0.5f);
  ASSERT_TRUE(stretched);
  EXPECT_NEAR(glm::length(*stretched - hip), 0.5f, 1e-5f);
  EXPECT_GT(stretched->z, 0.0f);
  EXPECT_LT(stretched->z, 0.03f);
  EXPECT_LT(stretched->y, hip.y);

  // Closer than the segments' difference allows: clamped, still toward the target.
  const auto folded = solve_knee(hip, knee, {0, 0.9f, 0}, 0.6f, 0.4f);
  ASSERT_TRUE(folded);
  EXPECT_NEAR(glm::length(*folded - hip), 0.6f, 1e-5f);

  EXPECT_FALSE(solve_knee(hip, {0, 0.5f, 0}, {0, 0.2f, 0}, 0.5f, 0.5f));  // straight chain: no side
  EXPECT_FALSE(solve_knee(hip, knee, hip, 0.5f, 0.5f));                   // target on the hip
  EXPECT_FALSE(solve_knee(hip, knee, {0, 0.2f, 0}, 0.0f, 0.0f));          // zero-length bones
  EXPECT_FALSE(solve_knee(hip, knee, {0, 0.2f, 0}, std::numeric_limits<f32>::quiet_NaN(), 0.5f));
}

TEST(FootPlant, WeightFromTheTrackedHeightRange) {
  FootPlant idle;
  EXPECT_EQ(update_plant_weight(idle, 0.3f, true, 0.016f), 1.0f);  // first call: a range of 0
  FootPlant walking;
  EXPECT_EQ(update_plant_weight(walking, 0.3f, false, 0.016f), 0.0f);

  const struct {
    f32 height;
    f32 weight;
  } cases[] = {{0.02f, 1.0f}, {0.1f, 1.0f}, {0.45f, 0.0f}, {0.9f, 0.0f}, {0.325f, 0.5f}};
  for (const auto& c : cases) {
    FootPlant plant{0.0f, 1.0f, true, std::nullopt};
    // dt 0: the range stays 0 to 1.
    EXPECT_NEAR(update_plant_weight(plant, c.height, false, 0.0f), c.weight, 1e-4f) << c.height;
  }
}

TEST(FootPlant, LocksHoldsReleasesAndDragsAnIdleLock) {
  FootPlant plant;
  EXPECT_FALSE(update_lock(plant, 0.5f, {0, 0, 0}, false, 0.01f));
  EXPECT_EQ(*update_lock(plant, 0.8f, {1, 0, 2}, false, 0.01f), glm::vec3(1, 0, 2));
  EXPECT_EQ(*update_lock(plant, 0.5f, {1.5f, 0, 2}, false, 0.01f), glm::vec3(1, 0, 2));  // held
  const glm::vec3 dragged = *update_lock(plant, 0.5f, {1.1f, 0.05f, 2}, true, 0.01f);
  EXPECT_NEAR(dragged.x, 1.02f, 1e-5f);  // min(0.1 − 0.08, 2 · 0.01)
  EXPECT_EQ(dragged.y, 0.05f);
  EXPECT_EQ(*plant.world_lock, dragged);
  EXPECT_FALSE(update_lock(plant, 0.3f, {0, 0, 0}, false, 0.01f));
  EXPECT_FALSE(plant.world_lock);
}

TEST(FootIk, ReachAndSlope) {
  EXPECT_EQ(reach_weight(0.8f, 0.5f, 0.5f), 1.0f);
  const f32 near_end = reach_weight(0.97f, 0.5f, 0.5f);
  EXPECT_GT(near_end, kReachCut);
  EXPECT_LT(near_end, 0.05f);
  EXPECT_LT(reach_weight(0.98f, 0.5f, 0.5f), kReachCut);

  const auto tilt_of = [](f32 slope) {
    const glm::vec3 normal(std::sin(slope), std::cos(slope), 0.0f);
    return std::acos(glm::dot(foot_up_target(normal), glm::vec3(0, 1, 0)));
  };
  EXPECT_NEAR(tilt_of(kPi / 4.0f), kSlopeLimit, 1e-4f);  // 45° is held at 35°
  EXPECT_NEAR(tilt_of(kPi / 6.0f), kPi / 6.0f, 1e-4f);   // 30° is followed
}

TEST(FootIk, LegRotationsFadeByWeight) {
  LegPose leg{{0, 1, 0},
              {0, 0.5f, 0.1f},
              {0, 0, 0},
              glm::quat(1, 0, 0, 0),
              glm::angleAxis(0.1f, glm::vec3(1, 0, 0)),
              glm::angleAxis(-0.2f, glm::vec3(1, 0, 0)),
              glm::quat(1, 0, 0, 0),
              {0, 1, 0}};
  const glm::vec3 target(0, 0.2f, 0);
  const glm::vec3 knee = *solve_knee(leg.hip, leg.knee, target, 0.5f, 0.5f);
  const LegRotations none = leg_rotations(leg, knee, target, {0, 1, 0}, 0.0f);
  EXPECT_TRUE(same_rotation(none.thigh_local, leg.thigh_world));
  EXPECT_TRUE(same_rotation(none.shin_local, glm::inverse(leg.thigh_world) * leg.shin_world));
  const LegRotations full = leg_rotations(leg, knee, target, {0, 1, 0}, 1.0f);
  // The thigh's world rotation carries the old knee direction onto the new one.
  const glm::quat thigh_world = leg.parent_world * full.thigh_local;
  const glm::vec3 moved = thigh_world * glm::inverse(leg.thigh_world) * (leg.knee - leg.hip);
  EXPECT_NEAR(glm::dot(glm::normalize(moved), glm::normalize(knee - leg.hip)), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace varlen::game::foot_ik_test
