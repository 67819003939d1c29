/*
 * Checks the spine twist that turns a character towards its aim, and the kick a hit gives a bone.
 * The first tests work on plain angles and quaternions; the last runs the same operations on a
 * small scene graph and reads the bone's local rotation back. Rotations are compared by the
 * absolute dot product, because a quaternion and its negative are the same rotation.
 */
#include "game/character/aim_twist.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "game/character/character_manager.hpp"
#include "game/character/look_at.hpp"

#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::game::aim_twist_test {
namespace {

using namespace aim_twist;

TEST(AimTwist, AngleSharesAndLimit) {
  const glm::quat spine = glm::angleAxis(0.4f, glm::vec3(0, 1, 0));
  EXPECT_NEAR(heading(spine), 0.4f, 1e-6f);
  // The first two angles add up and the spine's heading is taken off: 0.3 + 0.1 - 0.4 = 0.
  EXPECT_NEAR(twist_angle(0.3f, 0.1f, heading(spine)), 0.0f, 1e-6f);  // already facing the aim
  const f32 limited = twist_angle(1.5f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(limited, kTwistLimit);
  // The two spine shares add up to 1.134464 radians, or 65 degrees, split 26 to 39.
  EXPECT_NEAR(kLowerSpineShare * limited, 0.4537856f, 1e-6f);
  EXPECT_NEAR(kUpperSpineShare * limited, 0.6806784f, 1e-6f);
  // The raw difference of 6 radians becomes about -0.283, which is small enough to stay clear of
  // the limit.
  EXPECT_NEAR(twist_angle(3.0f, 0.0f, -3.0f), 6.0f - 2.0f * 3.14159265f, 1e-5f);  // wraps the short way
}

// The wraps skip fmod within a turn: every bit must be what fmod gives, at the turn's edges, for
// signed zeros, huge and non-finite angles and a spread of ordinary ones.
TEST(AimTwist, WrapsGiveFmodsEveryBit) {
  constexpr f32 kPi = std::numbers::pi_v<f32>;
  constexpr f32 kTurn = 2.0f * kPi;
  const f32 inf = std::numeric_limits<f32>::infinity();
  std::vector<f32> angles = {0.0f, -0.0f, kPi, -kPi, kTurn, -kTurn, 1e-30f, -1e-45f, 1e7f, -3e38f, inf, -inf,
                             std::numeric_limits<f32>::quiet_NaN()};
  // The wraps add pi before reducing, so their switch points lie where the angle plus pi equals a
  // whole turn either way. The three nearest floats on each side of every edge are tried.
  for (const f32 edge : {kTurn, -kTurn, kTurn - kPi, -kTurn - kPi, kTurn + kPi}) {
    f32 up = edge, down = edge;
    for (int i = 0; i < 3; ++i) {
      up = std::nextafter(up, inf);
      down = std::nextafter(down, -inf);
      angles.push_back(up);
      angles.push_back(down);
    }
  }
  // The fixed seed repeats the same angles on every run with a given standard library.
  std::mt19937 rng(7);
  std::uniform_real_distribution<f32> spread(-40.0f, 40.0f);
  for (int i = 0; i < 4000; ++i) angles.push_back(spread(rng));
  // fmod keeps the sign of its first argument, so a negative remainder is lifted by one turn
  // before pi is taken off again. For example, -4 gives -0.858, then 5.425, then 2.283.
  const auto plain_wrap = [&](f32 a) {
    f32 r = std::fmod(a + kPi, kTurn);
    if (r < 0.0f) r += kTurn;
    return r - kPi;
  };
  for (const f32 a : angles) {
    // Comparing bits tells -0 from 0 and lets a NaN match an identical NaN, which a float
    // comparison would do neither of.
    EXPECT_EQ(std::bit_cast<u32>(wrap_angle(a)), std::bit_cast<u32>(plain_wrap(a))) << a;
    EXPECT_EQ(std::bit_cast<u32>(wrap_character_angle(a)), std::bit_cast<u32>(plain_wrap(a))) << a;
    // The look-at's yaw relative to the body, wrapped by fmod alone.
    const f32 r = std::fmod(a - 0.0f, kTurn);
    const f32 yaw = std::clamp(r > kPi ? r - kTurn : (r < -kPi ? r + kTurn : r), -look_at::kYawLimit, look_at::kYawLimit);
    const auto got = look_at::look_angles(a, 0.0f, 0.5f);
    ASSERT_TRUE(got) << a;
    EXPECT_EQ(std::bit_cast<u32>(got->yaw), std::bit_cast<u32>(yaw)) << a;
  }
}

TEST(AimTwist, TurnsAboutTheBonesOwnAxis) {
  const glm::quat parent = glm::angleAxis(0.3f, glm::vec3(1, 0, 0));
  const glm::quat bone = parent * glm::angleAxis(0.2f, glm::vec3(0, 0, 1));
  const glm::quat local = twisted_local(parent, bone, glm::vec3(0, 1, 0), 0.5f);
  // The twist is multiplied on the right, so it turns about the bone's own Y axis after the bone's
  // existing rotation.
  const glm::quat expected = glm::angleAxis(0.2f, glm::vec3(0, 0, 1)) * glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  EXPECT_NEAR(std::fabs(glm::dot(local, expected)), 1.0f, 1e-5f);
}

TEST(HitReact, KicksAboutAWorldAxis) {
  const glm::quat parent = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
  const glm::quat bone = parent;
  const glm::quat local = hit_react::kicked_local(parent, bone, glm::vec3(2, 0, 0), 0.4f);
  const glm::quat world = parent * local;
  // Here the kick is on the left, so it acts in world space. The axis passed in has length 2, yet
  // the expected turn is still 0.4, so the axis length must not scale the angle.
  const glm::quat expected = glm::angleAxis(0.4f, glm::vec3(1, 0, 0)) * bone;
  EXPECT_NEAR(std::fabs(glm::dot(world, expected)), 1.0f, 1e-5f);
}

// A spine bone turned 0.2 about Z under a parent turned 0.3 about X.
struct Spine {
  torvu::Scene scene = torvu::Scene::make_new();
  NodeHandle parent, bone;
  Spine() {
    parent = add(scene.graph.root(), glm::angleAxis(0.3f, glm::vec3(1, 0, 0)));
    bone = add(parent, glm::angleAxis(0.2f, glm::vec3(0, 0, 1)));
    scene.graph.update(glm::vec2(1.0f), 0.0f, {});
  }
  NodeHandle add(NodeHandle under, glm::quat rotation) {
    torvu::TransformBuilder transform;
    transform.with_local_rotation(rotation);
    const NodeHandle node = scene.graph.add_node(
        torvu::Node(torvu::Pivot(torvu::BaseBuilder().with_local_transform(transform.build()).build_base())));
    EXPECT_TRUE(scene.graph.link_nodes(node, under));
    return node;
  }
  glm::quat local() const { return scene.graph.node(bone)->base().local_transform().rotation().get(); }
};

TEST(AimTwist, GraphPassesWriteOnlyWhatChanges) {
  Spine spine;
  const glm::quat before = spine.local();
  // None of these three calls may write: a zero twist, a kick too small to matter and a handle to
  // no node.
  apply_twist_to_bone(spine.scene.graph, spine.bone, glm::vec3(0, 1, 0), 0.0f);
  hit_react::apply_bone_kick(spine.scene.graph, spine.bone, glm::vec3(1, 0, 0), 0.000001f);
  apply_twist_to_bone(spine.scene.graph, NodeHandle(999, 1), glm::vec3(0, 1, 0), 0.5f);
  EXPECT_EQ(spine.local(), before);
  apply_twist_to_bone(spine.scene.graph, spine.bone, glm::vec3(0, 1, 0), 0.5f);
  const glm::quat expected = before * glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  EXPECT_NEAR(std::fabs(glm::dot(spine.local(), expected)), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace varlen::game::aim_twist_test
