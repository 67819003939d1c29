/*
 * Runs the native 2D world directly, without a graph, and at the end through a graph to see which
 * step length it is given. A test inserts a body, attaches colliders or joints to it by handle,
 * steps the world and reads the state back. Expected values follow from gravity, step length, mass
 * and geometry, with tolerances where the solver is involved and exact comparison where nothing
 * may move. Handles carry an index and a generation, so one kept past a removal no longer matches.
 */
#include "torvu-impl/physics/dim2/physics.hpp"

#include "dim2_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include <glm/geometric.hpp>

namespace torvu::dim2::physics::physics_test {
namespace {

constexpr f32 kDt = 1.0f / 60.0f;
constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();

// Sets the step length and leaves the other parameters at their defaults.
IntegrationParameters step_of(f32 dt) {
  IntegrationParameters parameters;
  parameters.dt = dt;
  return parameters;
}

void run(NativeWorld& world, usize steps, glm::vec2 gravity = {0.0f, -9.81f}, f32 dt = kDt) {
  for (usize i = 0; i < steps; ++i) world.step(gravity, step_of(dt));
}

NativeHandle add_body(NativeWorld& world, NativeBodyType type, glm::vec2 at, f32 angle = 0.0f) {
  NativeBodyDesc desc;
  desc.type = type;
  desc.pose = Pose2{at, angle};
  return world.insert_body(desc);
}

NativeHandle add_collider(NativeWorld& world, NativeHandle body, std::optional<NativeShape> shape,
                          NativeColliderDesc desc = {}) {
  // The shape argument replaces whatever shape the description held, so the same description can
  // serve several shapes.
  desc.shape = share(std::move(shape));
  return world.insert_collider(desc, body);
}

// A wide static floor whose top is at y = 0.
NativeHandle add_floor(NativeWorld& world, NativeColliderDesc desc = {}) {
  // The centre lies at y = -0.5 and the half height is 0.5, which puts the top at 0.
  const NativeHandle floor = add_body(world, NativeBodyType::Static, {0.0f, -0.5f});
  add_collider(world, floor, NativeShape::cuboid({50.0f, 0.5f}), desc);
  return floor;
}

// The body has to be in the world, because its state is dereferenced without a check.
glm::vec2 position(const NativeWorld& world, NativeHandle body) {
  return world.body(body)->desc.pose.translation;
}

TEST(NativeWorld, BodiesFallRestAndKeepStillWhenTimeStands) {
  NativeWorld world;
  add_floor(world);
  const NativeHandle ball = add_body(world, NativeBodyType::Dynamic, {0.0f, 2.0f});
  add_collider(world, ball, NativeShape::ball(0.5f));
  const NativeHandle fixed = add_body(world, NativeBodyType::Static, {5.0f, 5.0f});

  // A step of zero length must leave the ball exactly where it is, even with gravity on.
  run(world, 1, {0.0f, -9.81f}, 0.0f);
  EXPECT_EQ(position(world, ball), glm::vec2(0.0f, 2.0f));

  // Four seconds in all. The ball drops 1.5 units in a little over half a second, and the
  // remaining time lets it settle and fall asleep. At rest its centre lies one radius, 0.5, above
  // the floor.
  run(world, 240);
  EXPECT_NEAR(position(world, ball).y, 0.5f, 0.05f);
  EXPECT_EQ(position(world, fixed), glm::vec2(5.0f, 5.0f));
  // The fixed body has no collider, so the ball on the floor is the one touching pair.
  EXPECT_EQ(world.touching_contact_count(), 1u);
  // A body at rest long enough goes to sleep.
  EXPECT_TRUE(world.body(ball)->sleeping);
}

TEST(NativeWorld, GroupsSensorsAndCombineRulesDecideContacts) {
  struct Case {
    const char* what;
    NativeColliderDesc ball;
    NativeColliderDesc floor;
    bool rests_on_floor;
  };
  NativeColliderDesc other_group;
  // The bits 0b10 and 0b01 have none in common, so these groups do not meet those of the floor
  // below.
  other_group.collision_groups = InteractionGroups{BitMask{0b10}, BitMask{0b10}};
  NativeColliderDesc ground_group;
  ground_group.collision_groups = InteractionGroups{BitMask{0b01}, BitMask{0b01}};
  NativeColliderDesc sensor;
  sensor.is_sensor = true;
  NativeColliderDesc no_solving;
  no_solving.solver_groups = InteractionGroups{BitMask{0b10}, BitMask{0b10}};
  NativeColliderDesc ground_solving;
  ground_solving.solver_groups = InteractionGroups{BitMask{0b01}, BitMask{0b01}};
  const Case cases[] = {
      {"defaults", {}, {}, true},
      {"groups that do not meet", other_group, ground_group, false},
      {"a sensor", sensor, {}, false},
      {"solver groups that do not meet", no_solving, ground_solving, false},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh world, so no body or contact carries over from the one before.
    NativeWorld world;
    add_floor(world, c.floor);
    const NativeHandle ball = add_body(world, NativeBodyType::Dynamic, {0.0f, 1.0f});
    add_collider(world, ball, NativeShape::ball(0.5f), c.ball);
    run(world, 60);
    // A ball held by the floor rests near 0.5. Without support it falls almost 5 units in the
    // second simulated and ends far below 0.4.
    EXPECT_EQ(position(world, ball).y > 0.4f, c.rests_on_floor) << c.what;
  }

  // Restitution by the greater of the two rules: Max keeps the bounce, Min kills it.
  for (const auto& [rule, bounces] :
       {std::pair{CoefficientCombineRule::Max, true}, std::pair{CoefficientCombineRule::Min, false}}) {
    NativeWorld world;
    NativeColliderDesc floor;
    // The floor has restitution 0 and the ball 1, so Max gives 1 and Min gives 0.
    floor.restitution = 0.0f;
    add_floor(world, floor);
    NativeColliderDesc bouncy;
    bouncy.restitution = 1.0f;
    bouncy.restitution_combine_rule = rule;
    const NativeHandle ball = add_body(world, NativeBodyType::Dynamic, {0.0f, 3.0f});
    add_collider(world, ball, NativeShape::ball(0.5f), bouncy);
    f32 highest_after_bounce = 0.0f;
    bool hit = false;
    for (int i = 0; i < 120; ++i) {
      run(world, 1);
      const glm::vec2 p = position(world, ball);
      // The height is recorded only after the ball has come near its resting height of 0.5;
      // otherwise the starting height of 3 would count as a bounce.
      if (p.y < 0.6f) hit = true;
      if (hit) highest_after_bounce = std::max(highest_after_bounce, p.y);
    }
    // The first fall takes about 0.7 s and the rise as long again, so the peak lies within the two
    // seconds simulated.
    EXPECT_EQ(highest_after_bounce > 2.0f, bounces) << static_cast<int>(rule);
  }
}

TEST(NativeWorld, RemovingABodyTakesItsCollidersJointsAndTheirPairs) {
  NativeWorld world;
  const NativeHandle a = add_body(world, NativeBodyType::Dynamic, {0, 0});
  const NativeHandle b = add_body(world, NativeBodyType::Dynamic, {2, 0});
  const NativeHandle c = add_body(world, NativeBodyType::Dynamic, {4, 0});
  const NativeHandle collider = add_collider(world, a, NativeShape::ball(0.5f));
  // The node handles serve as plain keys for the pairing of joint and node; there is no graph
  // here. The joints form a chain, a to b to c.
  const NativeHandle ab = world.insert_joint({}, a, b, Handle<Node>(7, 1));
  const NativeHandle bc = world.insert_joint({}, b, c, Handle<Node>(8, 1));
  ASSERT_TRUE(ab.is_valid() && bc.is_valid());
  EXPECT_EQ(world.joint_of_node(Handle<Node>(7, 1)), ab);
  EXPECT_EQ(world.node_of_joint(bc), Handle<Node>(8, 1));

  world.remove_body(a);
  EXPECT_FALSE(world.contains_body(a));
  EXPECT_FALSE(world.contains_collider(collider));
  EXPECT_FALSE(world.contains_joint(ab));
  EXPECT_EQ(world.joint_of_node(Handle<Node>(7, 1)), std::nullopt);
  // The joint from b to c touches neither the removed body nor its collider, so it stays.
  EXPECT_TRUE(world.contains_joint(bc));

  world.remove_joint(bc);
  EXPECT_EQ(world.joint_count(), 0u);
  EXPECT_EQ(world.joint_of_node(Handle<Node>(8, 1)), std::nullopt);
  // Stale handles change nothing; a reused slot gets a new generation.
  world.remove_joint(bc);
  world.remove_body(a);
  const NativeHandle again = add_body(world, NativeBodyType::Dynamic, {0, 0});
  // The slot of the removed body is used again with the same index. The generation alone tells the
  // two apart, which keeps the old handle from reaching the new body.
  EXPECT_EQ(again.index, a.index);
  EXPECT_NE(again.generation, a.generation);
  EXPECT_FALSE(world.contains_body(a));
  // Stepping after the removals shows that the world still runs with its joints and one of its
  // bodies gone.
  run(world, 2);
}

TEST(NativeWorld, JointsNeedTwoLiveBodiesAndHoldThemTogether) {
  NativeWorld world;
  const NativeHandle a = add_body(world, NativeBodyType::Static, {0, 0});
  const NativeHandle b = add_body(world, NativeBodyType::Dynamic, {2, 0});
  add_collider(world, b, NativeShape::ball(0.25f));
  // A refused joint comes back as an invalid handle, here for a body joined to itself and then for
  // a handle that names no body.
  EXPECT_FALSE(world.insert_joint({}, a, a, {}).is_valid());
  EXPECT_FALSE(world.insert_joint({}, a, NativeHandle{}, {}).is_valid());

  NativeJointDesc fixed;
  fixed.kind = NativeJointKind::Fixed;
  // The frames meet at one point: 0 + 1 = 1 from the first body and 2 - 1 = 1 from the second. The
  // joint therefore starts at rest with nothing to pull together.
  fixed.frame1.translation = {1, 0};
  fixed.frame2.translation = {-1, 0};
  const NativeHandle joint = world.insert_joint(fixed, a, b, {});
  run(world, 120);
  EXPECT_NEAR(position(world, b).x, 2.0f, 0.02f);
  EXPECT_NEAR(position(world, b).y, 0.0f, 0.02f);

  // A ball joint lets the body swing down around the anchor at (1, 0).
  NativeJointDesc ball = fixed;
  ball.kind = NativeJointKind::Ball;
  // The kind is changed on the existing joint, so its handle and bodies stay the same.
  world.set_joint_desc(joint, ball);
  run(world, 240);
  // The body started at distance 1 from the anchor, and the joint has to keep that distance while
  // it swings.
  EXPECT_NEAR(glm::length(position(world, b) - glm::vec2(1, 0)), 1.0f, 0.05f);
  EXPECT_LT(position(world, b).y, -0.5f);

  EXPECT_FALSE(world.set_joint_bodies(joint, a, NativeHandle{}));
  EXPECT_FALSE(world.set_joint_bodies(joint, b, b));
  // Both refused changes must leave the joint with the bodies it had.
  EXPECT_EQ(world.joint(joint)->body2, b);
}

TEST(NativeWorld, PrismaticMotorPushesWithItsForceLimit) {
  struct Case {
    f32 max_force;
    bool moves;
  };
  // The two runs differ in the force limit alone. With a limit of 0 the motor has its target but
  // may not push, so the cart stays put.
  for (const Case c : {Case{100.0f, true}, Case{0.0f, false}}) {
    NativeWorld world;
    const NativeHandle rail = add_body(world, NativeBodyType::Static, {0, 0});
    const NativeHandle cart = add_body(world, NativeBodyType::Dynamic, {0, 0});
    add_collider(world, cart, NativeShape::cuboid({0.5f, 0.5f}));
    NativeJointDesc slider;
    slider.kind = NativeJointKind::Prismatic;
    // The target of 2 lies well inside the limits, so the cart is stopped by the motor and not by
    // the end of the rail.
    slider.limit_min = -5.0f;
    slider.limit_max = 5.0f;
    const NativeHandle joint = world.insert_joint(slider, rail, cart, {});
    NativeJointMotor motor;
    motor.target_pos = 2.0f;
    motor.stiffness = 50.0f;
    motor.damping = 20.0f;
    motor.max_force = c.max_force;
    world.set_joint_motor(joint, motor);
    // Without gravity the motor is the one thing that can move the cart; five seconds let the
    // damped spring settle.
    run(world, 300, {0.0f, 0.0f});
    if (c.moves) {
      EXPECT_NEAR(position(world, cart).x, 2.0f, 0.1f);
    } else {
      EXPECT_NEAR(position(world, cart).x, 0.0f, 1e-4f);
    }
    // The joint slides along x, so y has to stay at 0 in both cases.
    EXPECT_NEAR(position(world, cart).y, 0.0f, 1e-3f);
  }
}

TEST(NativeWorld, KinematicBodiesLocksAndAdditionalMass) {
  NativeWorld world;
  // A position-based kinematic body lands exactly on its next pose and reports the velocity.
  const NativeHandle mover = add_body(world, NativeBodyType::KinematicPositionBased, {0, 0});
  world.set_next_pose(mover, Pose2{{1.0f, 0.5f}, 0.25f});
  run(world, 1);
  NativeBodyState state = *world.body(mover);
  EXPECT_EQ(state.desc.pose, (Pose2{{1.0f, 0.5f}, 0.25f}));
  // Moving 1 unit in 1/60 s is a velocity of 60.
  EXPECT_NEAR(state.desc.lin_vel.x, 60.0f, 1e-2f);
  // No new pose is set before this step, so the body has to stay at the one it reached.
  run(world, 1);
  EXPECT_EQ(world.body(mover)->desc.pose, (Pose2{{1.0f, 0.5f}, 0.25f}));

  // A translation-locked body stays where it is under gravity and still turns under a torque.
  const NativeHandle pinned = add_body(world, NativeBodyType::Dynamic, {5, 5});
  add_collider(world, pinned, NativeShape::cuboid({0.5f, 0.5f}));
  // The first flag locks translation and the second rotation.
  world.set_locked_axes(pinned, true, false);
  world.add_torque(pinned, 10.0f);
  run(world, 30);
  state = *world.body(pinned);
  EXPECT_NEAR(state.desc.pose.translation.x, 5.0f, 1e-4f);
  EXPECT_NEAR(state.desc.pose.translation.y, 5.0f, 1e-4f);
  EXPECT_GT(state.desc.pose.angle, 0.1f);
  // The torque lasts until it is reset.
  world.reset_forces(pinned);
  // With rotation locked as well, the body cannot turn on with the speed the torque gave it, so
  // the angle can be compared exactly. It is read after the lock and before the steps.
  world.set_locked_axes(pinned, true, true);
  const f32 angle = world.body(pinned)->desc.pose.angle;
  run(world, 30);
  EXPECT_EQ(world.body(pinned)->desc.pose.angle, angle);

  // Mass: the collider's (density 1 over a 1 × 1 box) plus the additional mass; a density change
  // reaches it.
  EXPECT_NEAR(world.body(pinned)->mass, 1.0f, 1e-3f);
  world.set_additional_mass(pinned, 2.0f);
  EXPECT_NEAR(world.body(pinned)->mass, 3.0f, 1e-3f);
  // The sums run as follows: box 1 plus additional 2 is 3, a second box makes 4, density 3 on that
  // box makes 1 + 2 + 3 = 6, and removing it returns to 3.
  const NativeHandle box = add_collider(world, pinned, NativeShape::cuboid({0.5f, 0.5f}));
  EXPECT_NEAR(world.body(pinned)->mass, 4.0f, 1e-3f);
  world.set_collider_density(box, 3.0f);
  EXPECT_NEAR(world.body(pinned)->mass, 6.0f, 1e-3f);
  world.remove_collider(box);
  EXPECT_NEAR(world.body(pinned)->mass, 3.0f, 1e-3f);
}

TEST(NativeWorld, BadNumbersAreTamedAtTheBoundary) {
  NativeWorld world;
  NativeBodyDesc desc;
  // Bad values enter by each route used here: the descriptions at insertion, the setters
  // afterwards, the joint limits and the step itself.
  desc.pose = Pose2{{kNan, 1.0f}, kNan};
  desc.lin_vel = {kNan, 0.0f};
  desc.lin_damping = -5.0f;
  desc.ang_damping = kNan;
  desc.additional_mass = -1.0f;
  const NativeHandle body = world.insert_body(desc);
  NativeColliderDesc collider;
  collider.density = -2.0f;
  collider.friction = kNan;
  const NativeHandle ball = add_collider(world, body, NativeShape::ball(0.5f), collider);
  world.set_pose(body, Pose2{{std::numeric_limits<f32>::infinity(), 0}, 0});
  world.set_lin_damping(body, -1.0f);
  world.add_force(body, {kNan, 1.0f});

  NativeJointDesc joint;
  joint.limit_min = kNan;
  joint.limit_max = -1.0f;
  const NativeHandle other = add_body(world, NativeBodyType::Dynamic, {3, 0});
  world.insert_joint(joint, body, other, {});

  IntegrationParameters parameters = step_of(kNan);
  // Converting -1 to an unsigned type gives its largest value. The step has to return in
  // reasonable time all the same, so the count cannot be used as given.
  parameters.num_solver_iterations = usize(-1);
  world.step({kNan, -9.81f}, parameters);
  run(world, 10);
  const NativeBodyState state = *world.body(body);
  // One NaN in the state would spread with each step, so the pose is checked after eleven steps
  // and not right after insertion.
  EXPECT_TRUE(std::isfinite(state.desc.pose.translation.x) && std::isfinite(state.desc.pose.angle));
  EXPECT_EQ(state.desc.lin_damping, 0.0f);
  // A refused density falls back to 1, while the NaN friction and the negative damping become 0.
  EXPECT_EQ(world.collider(ball)->desc.density, 1.0f);
  EXPECT_EQ(world.collider(ball)->desc.friction, 0.0f);
}

// Two worlds stepped at once on two threads (the client's and the embedded server's scenes).
TEST(NativeWorld, TwoWorldsStepConcurrently) {
  // Each call builds a world of its own and returns a plain count, so the threads share no test
  // data while they step.
  auto simulate = [](f32 start) {
    NativeWorld world;
    add_floor(world);
    for (int i = 0; i < 20; ++i) {
      // A capsule is 0.5 + 2 × 0.25 = 1 high and the spacing is 1.1, so the capsules start without
      // touching. The sideways shift of 0.3 makes the stack topple as it lands.
      const NativeHandle body = add_body(world, NativeBodyType::Dynamic, {0.3f * i, start + 1.1f * i});
      add_collider(world, body, NativeShape::capsule({0, 0}, {0, 0.5f}, 0.25f));
    }
    run(world, 200);
    return world.touching_contact_count();
  };
  usize first = 0;
  usize second = 0;
  std::thread a([&] { first = simulate(1.0f); });
  std::thread b([&] { second = simulate(1.0f); });
  // Both threads are joined before the counts are read, since each thread writes its own variable
  // without a lock.
  a.join();
  b.join();
  EXPECT_GT(first, 0u);
  // Equal input must give an equal count, so neither world may disturb the other while both step.
  EXPECT_EQ(first, second);
}

// The 2D world steps with the graph: by its own step when set (and not zero), else by the
// engine's; by nothing while physics time is held; not at all while disabled.
TEST(PhysicsWorld2D, StepsWithTheGraphByTheChosenLength) {
  struct Case {
    const char* what;
    std::optional<f32> own_dt;
    bool advance_time;
    bool enabled;
    f32 expected_speed;
  };
  const f32 g = 9.81f;
  // After one step from rest the speed is gravity times the step length: 9.81 / 192 is about 0.051
  // for the engine's step and 9.81 × 0.01 is 0.0981 for the own one. The two are far enough apart
  // to show which length was used.
  const Case cases[] = {
      {"the engine's step", std::nullopt, true, true, g / 192.0f},
      {"an own step of zero", 0.0f, true, true, g / 192.0f},
      {"an own step", 0.01f, true, true, g * 0.01f},
      {"time held", 0.01f, false, true, 0.0f},
      {"a disabled world", std::nullopt, true, false, 0.0f},
  };
  for (const Case& c : cases) {
    Graph graph = testing::make_graph();
    const Handle<Node> body = testing::add_body(graph, "Body");
    // The body is made at the synchronisation and stepped in the same update.
    graph.physics2d.integration_parameters.get_mut().dt = c.own_dt;
    graph.physics2d.enabled.get_mut() = c.enabled;
    GraphUpdateSwitches switches;
    switches.advance_physics_time = c.advance_time;
    graph.update(glm::vec2(1.0f), 1.0f / 192.0f, switches);
    // A falling body has a negative y velocity, so the sign is turned to compare it as a speed.
    const f32 speed = -testing::node_as<RigidBody>(graph, body).lin_vel().y;
    EXPECT_NEAR(speed, c.expected_speed, 1e-5f) << c.what;
  }

  // A copy of a world keeps its settings and has no native state.
  Graph graph = testing::make_graph();
  testing::add_body(graph, "Body");
  testing::step(graph);
  graph.physics2d.gravity.get_mut() = glm::vec2(1.0f, 0.0f);
  const dim2::PhysicsWorld copy = graph.physics2d;
  EXPECT_EQ(copy.gravity.get(), glm::vec2(1.0f, 0.0f));
  EXPECT_EQ(copy.native_if_any(), nullptr);
  // The native world stays with the original, which still holds its one body after the copy.
  EXPECT_EQ(graph.physics2d.native()->body_count(), 1u);
}

}  // namespace
}  // namespace torvu::dim2::physics::physics_test
