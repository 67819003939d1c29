// Dynamic bodies among moving kinematic ones, step by step: a thrown ball bouncing off capsules
// that are placed each step (as players are), one driven to a target pose (its velocity derived by
// the engine), one turning, one standing; a box that falls asleep and is woken by a capsule walking
// into it; and a jointed pair dropped on a moving capsule. Every bit of every body's state after
// every step is folded into one number, recorded from the world as it stepped before the step's
// passes were shortened: a pass that skips work must leave each bit where it was.
#include "torvu-impl/physics/native_world.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <glm/gtc/quaternion.hpp>

namespace torvu::kinematic_step_test {
namespace {

using physics::BodyDesc;
using physics::BodyState;
using physics::ColliderDesc;
using physics::NativeShape;
using physics::NativeWorld;
using physics::SharedShape;

constexpr glm::vec3 kGravity{0.0f, -9.81f, 0.0f};
constexpr f32 kDt = 1.0f / 64.0f;
// A capsule turned about a leaning axis: the engine's turn from its basis to itself is not zero.
const glm::vec3 kLeaning = glm::normalize(glm::vec3(0.3f, 1.0f, 0.2f));

struct Fold {
  u64 hash = 1469598103934665603ull;
  void bytes(const void* data, usize size) {
    for (usize i = 0; i < size; ++i) hash = (hash ^ static_cast<const u8*>(data)[i]) * 1099511628211ull;
  }
  void state(const BodyState& s) {
    bytes(&s.position.translation, sizeof(s.position.translation));
    bytes(&s.position.rotation, sizeof(s.position.rotation));
    bytes(&s.lin_vel, sizeof(s.lin_vel));
    bytes(&s.ang_vel, sizeof(s.ang_vel));
    const u8 sleeping = s.sleeping ? 1 : 0;
    bytes(&sleeping, 1);
  }
};

struct Yard {
  NativeWorld world;
  std::vector<NativeHandle> bodies;
  NativeHandle placed, turning, driven, standing, pusher, ball, roller, sleeper, upper, lower;

  NativeHandle add(RigidBodyType type, glm::vec3 at, SharedShape shape, glm::vec3 lin_vel = glm::vec3(0.0f),
                   f32 restitution = 0.0f) {
    BodyDesc desc;
    desc.body_type = type;
    desc.position.translation = at;
    desc.lin_vel = lin_vel;
    const NativeHandle body = world.insert_body(desc);
    ColliderDesc collider;
    collider.shape = std::move(shape);
    collider.restitution = restitution;
    collider.friction = 0.5f;
    world.insert_collider(collider, body);
    bodies.push_back(body);
    return body;
  }

  NativeHandle capsule(glm::vec3 at) {
    return add(RigidBodyType::KinematicPositionBased, at,
               *NativeShape::capsule(glm::vec3(0.0f), glm::vec3(0.0f, 1.4f, 0.0f), 0.35f));
  }

  Yard() {
    add(RigidBodyType::Static, {0.0f, -0.5f, 0.0f}, *NativeShape::cuboid({40.0f, 0.5f, 40.0f}));
    add(RigidBodyType::Static, {6.0f, 1.0f, 0.0f}, *NativeShape::cuboid({0.5f, 1.0f, 6.0f}));
    add(RigidBodyType::Static, {-6.0f, 1.0f, 0.0f}, *NativeShape::cuboid({0.5f, 1.0f, 6.0f}));
    placed = capsule({1.5f, 0.0f, 0.0f});
    turning = capsule({-1.5f, 0.0f, 0.5f});
    driven = capsule({0.0f, 0.0f, 2.0f});
    standing = capsule({3.0f, 0.0f, -1.0f});
    pusher = capsule({-4.0f, 0.0f, -3.0f});
    ball = add(RigidBodyType::Dynamic, {-2.5f, 1.2f, 0.0f}, *NativeShape::ball(0.08f), {7.0f, 1.5f, 0.3f}, 0.45f);
    world.set_ccd_enabled(ball, true);
    // Rolls along the ground into the capsule that never moves, then off it against the wall.
    roller = add(RigidBodyType::Dynamic, {0.5f, 0.1f, -1.05f}, *NativeShape::ball(0.1f), {4.0f, 0.0f, 0.0f}, 0.3f);
    sleeper = add(RigidBodyType::Dynamic, {-2.0f, 0.3f, -3.0f}, *NativeShape::cuboid(glm::vec3(0.3f)));
    upper = add(RigidBodyType::Dynamic, {0.3f, 3.2f, 2.0f}, *NativeShape::cuboid({0.15f, 0.3f, 0.15f}));
    lower = add(RigidBodyType::Dynamic, {0.3f, 2.5f, 2.0f}, *NativeShape::cuboid({0.15f, 0.3f, 0.15f}));
    physics::JointDescription joint;
    joint.local_frame1.translation = {0.0f, -0.35f, 0.0f};
    joint.local_frame2.translation = {0.0f, 0.35f, 0.0f};
    joint.locked_axes = joint_axis_bit(physics::JointAxis::LinX) | joint_axis_bit(physics::JointAxis::LinY) |
                        joint_axis_bit(physics::JointAxis::LinZ);
    world.insert_joint(joint, upper, lower, Handle<Node>(40, 1));
  }

  // One tick: the capsules are moved the ways the game moves them, then the world steps.
  void tick(u32 i) {
    const f32 t = static_cast<f32>(i) * kDt;
    world.set_position(placed, Isometry{{1.5f - 0.9f * std::sin(2.0f * t), 0.0f, 0.2f * t}, glm::quat(1, 0, 0, 0)});
    // Turns every fourth tick, stands still in between.
    if (i % 4 == 0)
      world.set_position(turning, Isometry{{-1.5f + 0.05f * static_cast<f32>(i / 4), 0.0f, 0.5f},
                                           glm::angleAxis(0.1f * static_cast<f32>(i / 4), kLeaning)});
    world.set_next_kinematic_position(
        driven, Isometry{{0.6f * std::sin(3.0f * t), 0.0f, 2.0f - 0.4f * t},
                         glm::angleAxis(0.7f * t, glm::vec3(0, 1, 0))});
    // Walks into the sleeping box after a second and a half.
    if (i >= 96) world.set_position(pusher, Isometry{{-4.0f + 0.03f * static_cast<f32>(i - 96), 0.0f, -3.0f}, {}});
    IntegrationParameters parameters;
    parameters.dt = kDt;
    world.step(kGravity, parameters);
    // Now and then a held step, which refreshes bounds and contacts without moving anything.
    if (i % 37 == 5) {
      parameters.dt = 0.0f;
      world.step(kGravity, parameters);
    }
  }
};

TEST(KinematicStep, DynamicBodiesAmongMovingKinematicOnesKeepEveryBit) {
  Yard yard;
  Fold fold;
  bool sleeper_slept = false, sleeper_woke = false, ball_turned = false;
  for (u32 i = 0; i < 240; ++i) {
    yard.tick(i);
    for (const NativeHandle body : yard.bodies) fold.state(*yard.world.body(body));
    const BodyState sleeper = *yard.world.body(yard.sleeper);
    sleeper_slept = sleeper_slept || sleeper.sleeping;
    sleeper_woke = sleeper_woke || (sleeper_slept && !sleeper.sleeping);
    ball_turned = ball_turned || yard.world.body(yard.ball)->lin_vel.x < 0.0f;
  }
  // What the scenario is for: each of these went through the step.
  EXPECT_TRUE(sleeper_slept);
  EXPECT_TRUE(sleeper_woke) << "the capsule walked past the box";
  EXPECT_TRUE(ball_turned) << "the ball never bounced back";
  EXPECT_GT(glm::length(yard.world.body(yard.driven)->lin_vel), 0.0f);
  EXPECT_EQ(fold.hash, 16646361213360169780u);
}

}  // namespace
}  // namespace torvu::kinematic_step_test
