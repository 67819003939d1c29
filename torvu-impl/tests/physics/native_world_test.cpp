/*
 * Steps a NativeWorld and reads the outcome back through its handles: falling and resting, group
 * filtering, free motion, and removal. Three of the four tests start from Scene, which sets up a
 * static ground and adds boxes; the other uses a lone body in an empty world. A body is inserted
 * before its collider, because the collider is attached through the body's handle.
 */
#include "torvu-impl/physics/native_world.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace torvu::native_world_test {
namespace {

using physics::BodyDesc;
using physics::ColliderDesc;
using physics::NativeShape;
using physics::NativeWorld;

IntegrationParameters step_of(f32 dt) {
  IntegrationParameters p;
  p.dt = dt;
  return p;
}

constexpr glm::vec3 kGravity{0.0f, -9.81f, 0.0f};

struct Scene {
  NativeWorld world;
  NativeHandle ground;
  NativeHandle ground_collider;

  Scene() {
    BodyDesc desc;
    desc.body_type = RigidBodyType::Static;
    ground = world.insert_body(desc);
    ColliderDesc collider;
    collider.shape = *NativeShape::cuboid({50.0f, 0.5f, 50.0f});
    // Half the height is 0.5, so the shift by -0.5 puts the top face at y = 0 and a resting unit
    // box has its centre at 0.5.
    collider.position_wrt_parent.translation = {0.0f, -0.5f, 0.0f};
    ground_collider = world.insert_collider(collider, ground);
  }

  NativeHandle dynamic_box(glm::vec3 at, f32 half = 0.5f, InteractionGroups groups = InteractionGroups::all(),
                           NativeHandle* collider_out = nullptr) {
    // The body type is left at its default, which the tests rely on being dynamic.
    BodyDesc desc;
    desc.position.translation = at;
    const NativeHandle body = world.insert_body(desc);
    ColliderDesc collider;
    collider.shape = *NativeShape::cuboid(glm::vec3(half));
    collider.collision_groups = groups;
    const NativeHandle made = world.insert_collider(collider, body);
    if (collider_out != nullptr) *collider_out = made;
    return body;
  }

  void run(u32 steps, f32 dt = 1.0f / 60.0f) {
    for (u32 i = 0; i < steps; ++i) world.step(kGravity, step_of(dt));
  }
};

TEST(NativeWorld3d, ABoxFallsOntoTheGroundAndRests) {
  Scene s;
  const NativeHandle box = s.dynamic_box({0, 3, 0});
  EXPECT_NEAR(s.world.body(box)->mass, 1.0f, 1e-5f);  // density 1 × a unit cube
  // 180 steps of 1/60 s make 3 s; the 2.5 m drop takes about 0.7 s, which leaves time to settle.
  s.run(180);
  const physics::BodyState state = *s.world.body(box);
  EXPECT_NEAR(state.position.translation.y, 0.5f, 0.05f);
  EXPECT_NEAR(state.position.translation.x, 0.0f, 1e-3f);
  EXPECT_LT(glm::length(state.lin_vel), 0.05f);
}

TEST(NativeWorld3d, BodiesWhoseGroupsShutEachOtherOutPassThroughUntilTheGroupsChange) {
  Scene s;
  // Both in group 8 and blind to it, as glass shards are: they fall through each other onto the
  // ground, which both still meet.
  const InteractionGroups shard{BitMask{0x8u}, BitMask{0xFFFF'FFF1u}};
  NativeHandle low_collider;
  const NativeHandle low = s.dynamic_box({0, 0.5f, 0}, 0.5f, shard, &low_collider);
  // Starts 0.1 above the lower box. If the two collided, it would stop near y = 1.5 instead of
  // 0.5. Group 0x8 is not in the filter 0xFFFFFFF1, so they don't.
  const NativeHandle high = s.dynamic_box({0.1f, 1.6f, 0}, 0.5f, shard);
  s.run(60);
  const glm::vec3 a = s.world.body(low)->position.translation, b = s.world.body(high)->position.translation;
  EXPECT_NEAR(a.y, 0.5f, 0.05f);
  EXPECT_NEAR(b.y, 0.5f, 0.05f) << "fell through the other box";
  // Now one meets everything: the boxes, still overlapping, are paired without moving first and
  // pushed apart.
  ASSERT_TRUE(s.world.set_collision_groups(low_collider, InteractionGroups::all()));
  // A body at rest may have fallen asleep, and a sleeping one would not be pushed.
  s.world.wake_up(low);
  s.run(60);
  const glm::vec3 c = s.world.body(low)->position.translation, d = s.world.body(high)->position.translation;
  // The centres began about 0.1 apart, so this distance needs a real push.
  EXPECT_GT(glm::length(c - d), 0.5f);
}

TEST(NativeWorld3d, GravityScaleDampingAndVelocityAreTheBodysOwn) {
  NativeWorld world;
  BodyDesc desc;
  desc.gravity_scale = 0.0f;
  desc.lin_vel = {1.0f, 0.0f, 0.0f};
  desc.lin_damping = 2.0f;
  // There is no collider to derive a mass from.
  desc.additional_mass.mass = 1.0f;
  const NativeHandle body = world.insert_body(desc);
  world.step(kGravity, step_of(0.5f));
  const physics::BodyState state = *world.body(body);
  // v / (1 + dt × damping) = 0.5, then 0.25 m travelled.
  EXPECT_NEAR(state.lin_vel.x, 0.5f, 1e-5f);
  EXPECT_NEAR(state.position.translation.x, 0.25f, 1e-5f);
  EXPECT_EQ(state.position.translation.y, 0.0f);
}

TEST(NativeWorld3d, RemovingABodyTakesItsCollidersAndJoints) {
  Scene s;
  const NativeHandle a = s.dynamic_box({0, 3, 0});
  const NativeHandle b = s.dynamic_box({2, 3, 0});
  const NativeHandle joint = s.world.insert_joint(physics::JointDescription{}, a, b, Handle<Node>(4, 1));
  ASSERT_TRUE(joint.is_valid());
  EXPECT_EQ(s.world.joint_of_owner(Handle<Node>(4, 1)), joint);
  // The ground's collider and one for each box.
  EXPECT_EQ(s.world.collider_count(), 3u);
  s.world.remove_body(a);
  EXPECT_FALSE(s.world.contains_body(a));
  EXPECT_FALSE(s.world.contains_joint(joint));
  EXPECT_FALSE(s.world.joint_of_owner(Handle<Node>(4, 1)).is_valid());
  EXPECT_EQ(s.world.collider_count(), 2u);
  // Stepping after the removal shows that the world runs on without the removed body.
  s.run(2);
  // A joint is never made with a dead body.
  EXPECT_FALSE(s.world.insert_joint(physics::JointDescription{}, a, b, Handle<Node>(4, 1)).is_valid());
}

}  // namespace
}  // namespace torvu::native_world_test
