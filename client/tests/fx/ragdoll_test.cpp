/*
 * Tests the ragdoll code in two layers: pure functions on plain numbers, then whole ragdolls
 * spawned into a scene graph. The scene tests take bones from a real soldier or from a hand-built
 * pivot skeleton, call spawn, and run physics steps or feed in contacts before reading the bodies
 * back. Body indices tie everything together: 0 is the pelvis, 1 the chest, 2 the head, 3 to 6 the
 * arms and 7 to 10 the legs, and the bodies, limbs and impact_fired lists share that order. Where
 * time matters, the physics step comes first and the ragdoll's own advance second. Tests end by
 * despawning what they spawned, apart from the fall of two ragdolls and the missing bone.
 */
#include "client/fx/ragdoll.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "support/character_fixture.hpp"
#include "torvu-test/expect_panic.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/contact.hpp"
#include "torvu-impl/physics/joint/joint.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {
namespace ragdoll_test {

using game::f32;
using game::usize;
using NodeHandle = torvu::Handle<torvu::Node>;
// Stands for broken input. NaN compares unequal even to itself, so results are checked with
// finite3 or against a finite value, not for equality with this.
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

// False if a component is NaN or either infinity, so one bad axis fails the whole vector.
bool finite3(glm::vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A static floor whose top face is y = 0.
void add_floor(torvu::Graph& graph) {
  torvu::TransformBuilder at;
  // The cuboid below is given by half extents, so a centre at -0.5 with half height 0.5 puts the
  // top at y = 0 and lets the tests read a body's y as its height above the floor.
  at.with_local_position(glm::vec3(0.0f, -0.5f, 0.0f));
  const NodeHandle body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_name("Floor").with_local_transform(at.build()))
                              .with_body_type(torvu::RigidBodyType::Static)
                              .build(graph);
  const NodeHandle collider = torvu::ColliderBuilder(torvu::BaseBuilder().with_name("FloorCollider"))
                                  .with_shape(torvu::ColliderShape::cuboid(glm::vec3(20.0f, 0.5f, 20.0f)))
                                  .with_friction(0.8f)
                                  .build(graph);
  (void)graph.link_nodes(collider, body);
}

// Sixteen bones under a pivot root, each `spacing` metres from the last along its chain.
NodeHandle code_skeleton(torvu::Graph& graph, glm::vec3 at, f32 spacing) {
  const auto pivot = [&](std::string_view name, glm::vec3 position, NodeHandle parent) {
    torvu::TransformBuilder t;
    t.with_local_position(position);
    const NodeHandle node = torvu::PivotBuilder(torvu::BaseBuilder().with_name(name).with_local_transform(t.build()))
                                .build(graph);
    // The root is passed an empty handle, so it is not linked here; the other bones must be
    // created after their parent.
    if (parent.is_some()) (void)graph.link_nodes(node, parent);
    return node;
  };
  const NodeHandle root = pivot("Root", at, NodeHandle());
  const glm::vec3 up(0.0f, spacing, 0.0f), down(0.0f, -spacing, 0.0f);
  const NodeHandle hips = pivot("DEF-hips", glm::vec3(0.0f, 1.0f, 0.0f), root);
  const NodeHandle spine = pivot("DEF-spine.001", up, hips);
  const NodeHandle chest = pivot("DEF-spine.003", up, spine);
  pivot("DEF-head", up, chest);
  for (const char* side : {"L", "R"}) {
    const NodeHandle upper = pivot(fmt::format("DEF-upper_arm.{}", side), glm::vec3(0.0f), chest);
    const NodeHandle fore = pivot(fmt::format("DEF-forearm.{}", side), up, upper);
    pivot(fmt::format("DEF-hand.{}", side), up, fore);
    const NodeHandle thigh = pivot(fmt::format("DEF-thigh.{}", side), glm::vec3(0.0f), hips);
    const NodeHandle shin = pivot(fmt::format("DEF-shin.{}", side), down, thigh);
    pivot(fmt::format("DEF-foot.{}", side), down, shin);
  }
  // Bone positions are read from global transforms, and no physics step runs between building the
  // skeleton and spawning from it, so the transforms have to be brought up to date here.
  graph.update_hierarchical_data_for_descendants(graph.root());
  return root;
}

class RagdollTest : public game::testing::CharacterTest {
 protected:
  // A soldier standing at `at`, animated for one step.
  game::CharacterInstance soldier(glm::vec3 at) {
    auto c = game::CharacterInstance::spawn(scene, assets(), at, true);
    EXPECT_TRUE(c) << (c ? "" : c.error());
    // One step lets the animation pose the bones, so the ragdoll is spawned from an animated pose
    // and not from the model's rest pose.
    step();
    return std::move(*c);
  }
  // Dereferences the lookup unchecked, so the handle must name a live rigid body; do not call it
  // after despawn.
  const torvu::RigidBody& body(NodeHandle h) const { return *scene.graph.try_get_as<torvu::RigidBody>(h); }
  // Column 3 of the global matrix is the translation. It is only as fresh as the last step or
  // hierarchy update, so tests that relink nodes refresh the graph before calling this.
  glm::vec3 position(NodeHandle h) const { return glm::vec3(scene.graph[h].base().global_transform()[3]); }
  // Takes the first child, so it relies on spawn linking the collider to its body before anything
  // else. This matters for the pelvis, which also receives the character model and the hips as
  // children.
  const torvu::Collider& collider_of(NodeHandle body) const {
    return *scene.graph.try_get_as<torvu::Collider>(scene.graph[body].base().children().front());
  }
};

// Base velocity is the victim's velocity plus direction × speed, where speed is the impulse held
// between 0 and 30. Spin size is 1 + 0.2 × speed, at most 6: an impulse of 10 gives 3, one of 5
// gives 2, and no launch still leaves 1.
TEST(RagdollLaunch, SpeedIsCappedSpinFollowsTheHitAndBrokenInputLaunchesNothing) {
  struct Case {
    const char* what;
    glm::vec3 direction;
    f32 impulse;
    glm::vec3 velocity;
    f32 speed;
    glm::vec3 base;
    glm::vec3 spin;
  };
  const f32 k30 = 6.0f;  // min(1 + 0.2 × 30, 6)
  const glm::vec3 x(1.0f, 0.0f, 0.0f);
  // For a hit along +x the spin axis is (0, 0.3, 1), whose length is √(0.09 + 1) = √1.09; dividing
  // by it leaves the spin size to the factor in front.
  const glm::vec3 side_spin = k30 * glm::vec3(0.0f, 0.3f, 1.0f) / std::sqrt(1.09f);
  const Case cases[] = {
      {"impulse 100 launches as 30", x, 100.0f, glm::vec3(0.0f), 30.0f, 30.0f * x, side_spin},
      {"impulse 30", x, 30.0f, glm::vec3(0.0f), 30.0f, 30.0f * x, side_spin},
      {"no direction spins about the vertical", glm::vec3(0.0f), 10.0f, glm::vec3(1, 2, 3), 10.0f, glm::vec3(1, 2, 3),
       glm::vec3(0.0f, 3.0f, 0.0f)},
      {"a small impulse spins slower", x, 5.0f, glm::vec3(0.0f), 5.0f, 5.0f * x,
       2.0f * glm::vec3(0.0f, 0.3f, 1.0f) / std::sqrt(1.09f)},
      {"a negative impulse is no launch", x, -1e30f, glm::vec3(0.0f), 0.0f, glm::vec3(0.0f),
       glm::vec3(0.0f, 0.3f, 1.0f) / std::sqrt(1.09f)},
      {"a NaN impulse is no launch", x, kNaN, glm::vec3(0.0f, -2.0f, 0.0f), 0.0f, glm::vec3(0.0f, -2.0f, 0.0f),
       glm::vec3(0.0f, 0.3f, 1.0f) / std::sqrt(1.09f)},
      {"a NaN direction is no direction", glm::vec3(kNaN, 0.0f, 1.0f), 10.0f, glm::vec3(0.0f), 10.0f, glm::vec3(0.0f),
       glm::vec3(0.0f, 3.0f, 0.0f)},
      {"a NaN velocity is a still victim", x, 10.0f, glm::vec3(0.0f, kNaN, 0.0f), 10.0f, 10.0f * x,
       3.0f * glm::vec3(0.0f, 0.3f, 1.0f) / std::sqrt(1.09f)},
  };
  for (const Case& c : cases) {
    const ragdoll::Launch launch = ragdoll::launch_values(c.direction, c.impulse, c.velocity);
    // Compared exactly: clamping must hand back 30 or 0 itself, and a NaN impulse must come out as
    // 0, since a NaN here would fail the comparison.
    EXPECT_EQ(launch.speed, c.speed) << c.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(launch.base_velocity[i], c.base[i], 1e-5f) << c.what;
      EXPECT_NEAR(launch.spin[i], c.spin[i], 1e-5f) << c.what;
    }
    // The spin limit holds for broken input too; a NaN length would fail this comparison as well.
    EXPECT_LE(glm::length(launch.spin), 6.0f + 1e-5f) << c.what;
    // Each body adds its own spread to the launch, so finite launch values alone would not prove
    // that the velocities handed to physics are finite.
    for (usize b = 0; b < ragdoll::kBodyCount; ++b) EXPECT_TRUE(finite3(ragdoll::body_velocity(launch, b))) << c.what;
  }
  // Each body's own spread: the pelvis drops, the left arm swings out along +x.
  const ragdoll::Launch launch = ragdoll::launch_values(x, 10.0f, glm::vec3(0.0f));
  // Forward speed stays 10 and the pelvis gets 1.5 m/s downward on top of it.
  EXPECT_EQ(ragdoll::body_velocity(launch, 0), glm::vec3(10.0f, -1.5f, 0.0f));
  const glm::vec3 arm = ragdoll::body_velocity(launch, 3);
  // The expected x is 10 + 0.24 = 10.24, so the arm moves faster than the pelvis along the hit.
  EXPECT_NEAR(arm.x, 10.0f + 0.8f * 0.3f, 1e-5f);
  EXPECT_EQ(arm, ragdoll::body_velocity(launch, 4)) << "both segments of an arm share their velocity";
}

// Gain is strength / 8, held at 1: 4 gives 0.5, while 8 and 20 both give 1. Below 1 there is no
// gain at all instead of a very quiet one, so 0.99 yields nothing while 1 yields 0.125. NaN also
// counts as no impact.
TEST(RagdollImpactGain, AtLeastOneSoundsAndEightIsFull) {
  const struct {
    f32 strength;
    std::optional<f32> gain;
  } cases[] = {{1.0f, 0.125f}, {0.99f, std::nullopt}, {4.0f, 0.5f}, {8.0f, 1.0f}, {20.0f, 1.0f}, {kNaN, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ragdoll::impact_gain(c.strength), c.gain) << c.strength;
}

TEST_F(RagdollTest, SpawnPosesElevenBodiesAndTenJointsFromTheSoldierAndTakesTheModelOver) {
  game::CharacterInstance c = soldier(glm::vec3(2.0f, 0.0f, 1.0f));
  torvu::Graph& graph = scene.graph;
  // The positions recorded below are compared again after the model is relinked, so they must be
  // current when taken.
  graph.update_hierarchical_data_for_descendants(graph.root());
  const auto hips = game::find_bone(graph, c.root, "DEF-hips");
  ASSERT_TRUE(hips);
  const auto head = game::find_bone(graph, c.root, "DEF-head");
  ASSERT_TRUE(head);
  const glm::vec3 hips_before = position(*hips);
  const glm::vec3 root_before = position(c.root);

  const Ragdoll r = ragdoll::spawn(scene, c.root, c.weapon, glm::vec3(2.0f, 0.0f, 1.0f), glm::vec3(0, 0, 1), 12.0f,
                                   glm::vec3(0.5f, 0.0f, 0.0f));
  // ASSERT and not EXPECT, because the loops below index fixed tables of eleven names and ten
  // joints by these sizes.
  ASSERT_EQ(r.bodies.size(), 11u);
  ASSERT_EQ(r.joints.size(), 10u);
  ASSERT_EQ(r.limbs.size(), 11u);
  EXPECT_EQ(r.impact_fired, std::vector<bool>(11, false));
  EXPECT_EQ(r.character_root, c.root);
  EXPECT_EQ(r.weapon, c.weapon);
  EXPECT_EQ(r.age, 0.0f);
  EXPECT_FALSE(r.frozen);

  const char* body_names[] = {"RagdollPelvis",   "RagdollChest",    "RagdollHead",   "RagdollUpperArmL",
                              "RagdollForearmL", "RagdollUpperArmR", "RagdollForearmR", "RagdollThighL",
                              "RagdollShinL",    "RagdollThighR",   "RagdollShinR"};
  // Built from the same direction, impulse and victim velocity as the spawn call, so spawn must go
  // through the same launch rules for the values to match.
  const ragdoll::Launch launch = ragdoll::launch_values(glm::vec3(0, 0, 1), 12.0f, glm::vec3(0.5f, 0.0f, 0.0f));
  f32 mass = 0.0f;
  for (usize i = 0; i < r.bodies.size(); ++i) {
    const torvu::RigidBody& b = body(r.bodies[i]);
    EXPECT_EQ(b.base.name_str(), body_names[i]);
    EXPECT_EQ(r.limbs[i].body, r.bodies[i]);
    EXPECT_EQ(b.body_type(), torvu::RigidBodyType::Dynamic);
    EXPECT_EQ(b.lin_damping(), 0.8f);
    EXPECT_EQ(b.ang_damping(), 1.8f);
    // The head is the one body without continuous collision detection.
    EXPECT_EQ(b.is_ccd_enabled(), i != 2) << body_names[i];
    // No step runs between spawn and this check, so the velocities are still exactly those spawn
    // set and need no tolerance.
    EXPECT_EQ(b.lin_vel(), ragdoll::body_velocity(launch, i)) << body_names[i];
    EXPECT_EQ(b.ang_vel(), launch.spin);
    mass += b.mass();
    const torvu::Collider& collider = collider_of(r.bodies[i]);
    EXPECT_EQ(collider.base.name_str(), i == 2 ? "HeadCollider" : "LimbCollider");
    // Membership 2 is bit 1, and the filter accepts every bit except bit 1. For two ragdoll
    // colliders 2 & 0xFFFFFFFD is 0, so limbs of the same ragdoll, or of two different ones, never
    // collide, while groups on other bits still can.
    EXPECT_EQ(collider.collision_groups().memberships.bits, 2u);
    EXPECT_EQ(collider.collision_groups().filter.bits, 0xFFFF'FFFDu);
    EXPECT_EQ(collider.restitution(), i == 2 ? 0.05f : 0.02f);
  }
  EXPECT_NEAR(mass, 78.8382f, 1e-4f);

  // The joints form a tree rooted at the pelvis. Bodies 1 to 10 each appear once as first,
  // attached to a body nearer the pelvis, and body 0 appears only as second. A new body needs
  // exactly one new row, or the ragdoll falls apart or gains a loop.
  const struct {
    const char* name;
    bool hinge;
    usize first, second;
  } joints[] = {{"RagdollChestPelvis", false, 1, 0}, {"RagdollHeadChest", false, 2, 1}, {"RagdollShoulderL", false, 3, 1},
                {"RagdollElbowL", true, 4, 3},       {"RagdollShoulderR", false, 5, 1}, {"RagdollElbowR", true, 6, 5},
                {"RagdollHipL", false, 7, 0},        {"RagdollKneeL", true, 8, 7},      {"RagdollHipR", false, 9, 0},
                {"RagdollKneeR", true, 10, 9}};
  for (usize i = 0; i < r.joints.size(); ++i) {
    const auto* joint = graph.try_get_as<torvu::Joint>(r.joints[i]);
    ASSERT_TRUE(joint);
    EXPECT_EQ(joint->base.name_str(), joints[i].name);
    EXPECT_EQ(joint->body1(), r.bodies[joints[i].first]) << joints[i].name;
    EXPECT_EQ(joint->body2(), r.bodies[joints[i].second]) << joints[i].name;
    // Joined bodies overlap around their joint, so contacts between them are off in addition to
    // the collision groups.
    EXPECT_FALSE(joint->is_contacts_enabled());
    // The index tells which alternative the joint parameters hold: 3 for elbows and knees, 0 for
    // the remaining joints.
    EXPECT_EQ(joint->params().index(), joints[i].hinge ? 3u : 0u) << joints[i].name;
  }

  // The model now hangs under the pelvis and has not moved.
  EXPECT_EQ(graph[c.root].base().parent(), r.bodies[0]);
  // The hips are linked to the pelvis directly and no longer through the model's own hierarchy, so
  // both links have to preserve the global position on their own.
  EXPECT_EQ(graph[*hips].base().parent(), r.bodies[0]);
  // Relinking changes parents and local transforms; without this update the checks below would
  // read global transforms from before the takeover and pass for the wrong reason.
  graph.update_hierarchical_data_for_descendants(graph.root());
  EXPECT_LT(glm::distance(position(c.root), root_before), 1e-4f);
  EXPECT_LT(glm::distance(position(*hips), hips_before), 1e-4f);
  // The head body sits one ball radius, 0.11 m, away from the head bone instead of being centred
  // on it.
  EXPECT_NEAR(glm::distance(position(r.bodies[2]), position(*head)), 0.11f, 1e-4f);

  // Despawn takes the model and the weapon along with the bodies and joints, because the ragdoll
  // took them over at spawn. The caller's CharacterInstance then holds dead handles.
  ragdoll::despawn(scene, r);
  for (const NodeHandle h : r.bodies) EXPECT_FALSE(graph.try_get_node(h));
  for (const NodeHandle h : r.joints) EXPECT_FALSE(graph.try_get_node(h));
  EXPECT_FALSE(graph.try_get_node(c.root));
  EXPECT_FALSE(graph.try_get_node(c.weapon));
  ragdoll::despawn(scene, r);  // what is gone is skipped
}

// The pure launch test covers the numbers; this one runs them through the physics engine, where a
// single NaN velocity would spread through the joints to the other bodies.
TEST_F(RagdollTest, BrokenLaunchValuesGiveBulletOnlyFiniteVelocities) {
  const struct {
    glm::vec3 direction;
    f32 impulse;
    glm::vec3 velocity;
  } cases[] = {{{1, 0, 0}, -1e30f, {0, 0, 0}}, {{1, 0, 0}, kNaN, {0, 0, 0}}, {{kNaN, 0, 0}, 10.0f, {0, 0, 0}},
               {{1, 0, 0}, 10.0f, {kNaN, 0, 0}}};
  add_floor(scene.graph);
  for (const auto& c : cases) {
    game::CharacterInstance character = soldier(glm::vec3(0.0f));
    const Ragdoll r = ragdoll::spawn(scene, character.root, character.weapon, glm::vec3(0.0f), c.direction,
                                     c.impulse, c.velocity);
    // Half a second of steps gives a bad value time to reach positions as well as velocities.
    for (int i = 0; i < 30; ++i) step(1.0f / 60.0f);
    for (const NodeHandle h : r.bodies) {
      EXPECT_TRUE(finite3(body(h).lin_vel()));
      EXPECT_TRUE(finite3(position(h)));
      // The limit leaves room for gravity and joint corrections above the launch speed of at most
      // 10 used here, yet catches a solver that blows up.
      EXPECT_LT(glm::length(body(h).lin_vel()), 40.0f);
    }
    ragdoll::despawn(scene, r);
  }
}

// A limb's length is the bone distance, but at least its minimum. The capsule's straight part is
// that length less two radii, and at least 0.01. At spacing 1 an upper arm gives 1 - 0.12 = 0.88;
// at spacing 0 it gives 0.12 - 0.12 = 0, raised to 0.01, so the capsule never collapses to a
// point.
TEST_F(RagdollTest, BonesCloserThanTheMinimumStillGiveACapsuleOfTheLeastSegment) {
  for (const f32 spacing : {0.0f, 0.05f, 1.0f}) {
    const NodeHandle root = code_skeleton(scene.graph, glm::vec3(0.0f, 0.0f, 0.0f), spacing);
    const Ragdoll r = ragdoll::spawn(scene, root, NodeHandle(), glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, glm::vec3(0.0f));
    const f32 radii[] = {0.14f, 0.14f, 0.11f, 0.06f, 0.06f, 0.06f, 0.06f, 0.09f, 0.09f, 0.09f, 0.09f};
    // Indexed like the bodies. The 0 for the head is a filler that is never read, since the loop
    // leaves the head's ball before reaching it.
    const f32 minimum[] = {0.15f, 0.2f, 0.0f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f, 0.12f};
    for (usize i = 0; i < r.bodies.size(); ++i) {
      const torvu::ColliderShape& shape = collider_of(r.bodies[i]).shape();
      if (i == 2) {
        ASSERT_TRUE(shape.as<torvu::ColliderShape::Ball>());
        EXPECT_EQ(shape.as<torvu::ColliderShape::Ball>()->value.radius, 0.11f);
        continue;
      }
      const auto* capsule = shape.as<torvu::ColliderShape::Capsule>();
      ASSERT_TRUE(capsule);
      EXPECT_EQ(capsule->value.radius, radii[i]);
      // The capsule starts at the body's own origin and runs along local +y, so only the y of its
      // end has to be checked.
      EXPECT_EQ(capsule->value.begin, glm::vec3(0.0f));
      const f32 length = std::max(spacing, minimum[i]);
      EXPECT_NEAR(capsule->value.end.y, std::max(length - 2.0f * radii[i], 0.01f), 1e-5f) << i << " at " << spacing;
    }
    ragdoll::despawn(scene, r);
  }
}

// Both ragdolls start in the same place with the same pose and no launch, so their falls are alike
// unless one pushes the other. The distance between matching bodies therefore measures contact
// between the two.
TEST_F(RagdollTest, TwoRagdollsPassThroughEachOtherAndLandOnTheFloor) {
  add_floor(scene.graph);
  game::CharacterInstance a = soldier(glm::vec3(0.0f, 0.3f, 0.0f));
  game::CharacterInstance b = soldier(glm::vec3(0.0f, 0.3f, 0.0f));
  const Ragdoll ra = ragdoll::spawn(scene, a.root, a.weapon, glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, glm::vec3(0.0f));
  const Ragdoll rb = ragdoll::spawn(scene, b.root, b.weapon, glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, glm::vec3(0.0f));
  // Two seconds of simulation, enough for the fall from 0.3 m to end on the floor.
  for (int i = 0; i < 120; ++i) step(1.0f / 60.0f);
  for (usize i = 0; i < ra.bodies.size(); ++i) {
    // Bodies that overlapped from the start were not pushed apart, and none sank through the floor.
    EXPECT_LT(glm::distance(position(ra.bodies[i]), position(rb.bodies[i])), 0.05f) << i;
    // Two centimetres of sinking are allowed, since a physics engine lets resting bodies overlap
    // the floor slightly.
    EXPECT_GT(position(ra.bodies[i]).y, -0.02f) << i;
  }
  EXPECT_LT(position(ra.bodies[0]).y, 0.5f) << "the pelvis has come down";
}

// Follows one ragdoll through its whole life: fall, rest, freeze, sink, expiry. What happens
// during the run is recorded in the loop and judged after it, because the limits on sounds concern
// the whole life and not a single frame.
TEST_F(RagdollTest, ARagdollSettlesFreezesSinksInItsLastSecondAndExpiresAtSix) {
  add_floor(scene.graph);
  game::CharacterInstance c = soldier(glm::vec3(0.0f, 0.2f, 0.0f));
  Ragdoll r = ragdoll::spawn(scene, c.root, c.weapon, glm::vec3(0.0f, 0.2f, 0.0f), glm::vec3(1, 0, 0), 4.0f,
                             glm::vec3(0.0f));
  // The ragdoll is passed by pointer, so advance changes this very object: its age, its freeze
  // state and its sound flags.
  Ragdoll* list[] = {&r};
  std::vector<ragdoll::FrameResult> results;
  std::vector<f32> impact_ages;
  std::vector<usize> sounded;
  std::optional<f32> frozen_at;
  f32 pelvis_at_five = 0.0f;
  int frames = 0;
  // 400 frames are about 6.7 s, longer than the 6 s of life, so the loop normally leaves through
  // the expired check; the count only stops a ragdoll that never expires from hanging the test.
  for (; frames < 400; ++frames) {
    step(1.0f / 60.0f);
    // Copied before advance so that the flags it sets can be told from the older ones, which shows
    // the body that made this frame's sound.
    const std::vector<bool> fired_before = r.impact_fired;
    ragdoll::advance(scene.graph, list, 1.0f / 60.0f, results);
    if (results[0].impact) {
      impact_ages.push_back(r.age);
      EXPECT_FALSE(frozen_at) << "a frozen ragdoll makes no sound";
      for (usize b = 0; b < r.impact_fired.size(); ++b)
        if (r.impact_fired[b] && !fired_before[b]) sounded.push_back(b);
      EXPECT_GT(results[0].impact->gain, 0.0f);
      EXPECT_LE(results[0].impact->gain, 1.0f);
    }
    if (r.frozen && !frozen_at) frozen_at = r.age;
    // Age grows by 1/60 s a frame, so a window of half a frame either side of 5 s picks out the
    // frame nearest to it, just as the sinking begins.
    if (std::abs(r.age - 5.0f) < 0.5f / 60.0f) pelvis_at_five = position(r.bodies[0]).y;
    if (results[0].expired) break;
  }
  ASSERT_TRUE(frozen_at);
  EXPECT_GE(*frozen_at, 1.0f) << "one full second of rest comes first";
  EXPECT_LT(*frozen_at, 5.0f) << "it came to rest on its own";
  // Freezing turns the bodies static, so nothing but the sinking moves them afterwards and the
  // distance sunk can be measured cleanly.
  for (const NodeHandle h : r.bodies) EXPECT_EQ(body(h).body_type(), torvu::RigidBodyType::Static);
  EXPECT_NEAR(r.age, 6.0f, 1.5f / 60.0f);
  // 0.6 m over a second averages 0.01 m a frame, so the tolerance is worth about two frames.
  EXPECT_NEAR(r.sink_applied, 0.6f, 0.02f);
  EXPECT_NEAR(pelvis_at_five - position(r.bodies[0]).y, 0.6f, 0.03f) << "the last second sank it by 0.6 m";
  // At most one sound a body, at least 0.04 s apart.
  ASSERT_FALSE(impact_ages.empty()) << "the fall made some sound";
  EXPECT_LE(impact_ages.size(), 11u);
  std::sort(sounded.begin(), sounded.end());
  // After sorting, equal neighbours would mean that one body's flag was cleared and set again
  // within a single life.
  EXPECT_EQ(std::adjacent_find(sounded.begin(), sounded.end()), sounded.end());
  // At 60 frames a second two frames are only 0.033 s, so in practice sounds are three frames
  // apart. The small slack covers rounding in the summed age.
  for (usize i = 1; i < impact_ages.size(); ++i) EXPECT_GE(impact_ages[i] - impact_ages[i - 1], 0.04f - 1e-4f);
  ragdoll::despawn(scene, r);
}

// Contacts are written by hand and no physics runs, so the strengths are exact and the cooldown
// changes only when a sound or the test sets it.
TEST_F(RagdollTest, TheStrongestNewContactSoundsOncePerBodyAndTheCooldownHoldsTheNext) {
  const NodeHandle root = code_skeleton(scene.graph, glm::vec3(0.0f), 0.3f);
  Ragdoll r = ragdoll::spawn(scene, root, NodeHandle(), glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, glm::vec3(0.0f));
  scene.graph.update_hierarchical_data_for_descendants(scene.graph.root());
  // A plain pivot is enough for a wall: the pair only needs a node that exists, and the manifolds
  // only a handle that is not one of the ragdoll's bodies.
  const NodeHandle wall = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Wall")).build(scene.graph);
  const auto manifold = [&](NodeHandle a, NodeHandle b, std::initializer_list<f32> impulses) {
    torvu::ContactManifold m;
    m.rigid_body1 = a;
    m.rigid_body2 = b;
    for (const f32 i : impulses) m.points.push_back(torvu::ContactData{.impulse = i});
    return m;
  };
  std::vector<torvu::ContactPair> pairs(1);
  pairs[0].collider1 = wall;
  pairs[0].collider2 = scene.graph[r.bodies[3]].base().children().front();
  Ragdoll* list[] = {&r};
  std::vector<ragdoll::FrameResult> results;
  const auto choose = [&] {
    // Starts from an empty result, so an impact left from the previous call cannot be mistaken for
    // a new one.
    results.assign(1, {});
    ragdoll::choose_impacts(scene.graph, list, results, [&](torvu::FunctionRef<void(const torvu::ContactPair&)> visit) {
      for (const auto& pair : pairs) visit(pair);
    });
    return results[0].impact;
  };

  // Two bodies hit in one frame: only the stronger (a limb, 4 → gain 0.5) sounds.
  pairs[0].manifolds = {manifold(wall, r.bodies[3], {0.5f, 2.0f}), manifold(r.bodies[7], wall, {1.0f, 4.0f}),
                        manifold(r.bodies[0], r.bodies[1], {50.0f}), manifold(wall, r.bodies[9], {}),
                        manifold(wall, r.bodies[2], {0.99f})};
  auto impact = choose();
  ASSERT_TRUE(impact);
  EXPECT_EQ(impact->gain, 0.5f);
  EXPECT_EQ(impact->bank, ImpactBank::Limb);
  EXPECT_EQ(impact->position, position(r.bodies[7]));
  EXPECT_TRUE(r.impact_fired[7]);
  // The loser keeps its flag unset, so it is postponed and not dropped.
  EXPECT_FALSE(r.impact_fired[3]);
  EXPECT_EQ(r.global_impact_cooldown, 0.04f);
  EXPECT_FALSE(choose()) << "cooling down";

  // The cooldown is cleared by hand, as no time passes in this test.
  r.global_impact_cooldown = 0.0f;
  impact = choose();
  ASSERT_TRUE(impact) << "the weaker one may sound once the cooldown has run out";
  // Body 3's strongest point is 2, so its gain is 2 / 8; the stronger body 7 is passed over
  // because it has already sounded.
  EXPECT_EQ(impact->gain, 0.25f);
  EXPECT_TRUE(r.impact_fired[3]);
  r.global_impact_cooldown = 0.0f;
  EXPECT_FALSE(choose()) << "both bodies have sounded; a hit between two of its own bodies never does";

  // The chest and the head have their own banks; a frozen ragdoll is silent.
  pairs[0].manifolds = {manifold(wall, r.bodies[2], {1.0f})};
  r.global_impact_cooldown = 0.0f;
  impact = choose();
  ASSERT_TRUE(impact);
  EXPECT_EQ(impact->bank, ImpactBank::Head);
  EXPECT_EQ(impact->gain, 0.125f);
  pairs[0].manifolds = {manifold(r.bodies[1], wall, {3.0f})};
  r.global_impact_cooldown = 0.0f;
  r.frozen = true;
  EXPECT_FALSE(choose());
  // A frozen ragdoll neither uses up the chest's flag nor starts the cooldown, so the same contact
  // sounds at once when it is thawed, without a reset in between.
  r.frozen = false;
  ASSERT_TRUE(choose());
  EXPECT_EQ(results[0].impact->bank, ImpactBank::Chest);

  // A pair whose collider is gone is skipped.
  r.impact_fired.assign(11, false);
  r.global_impact_cooldown = 0.0f;
  scene.graph.remove_node(wall);
  EXPECT_FALSE(choose());
  ragdoll::despawn(scene, r);
}

// The skeleton here is a lone root. The message names the hips, so that bone is looked up before
// the others, and a renamed bone stops the program instead of giving a ragdoll with parts missing.
TEST_F(RagdollTest, AMissingBoneStopsTheProgram) {
  const NodeHandle root = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Root")).build(scene.graph);
  EXPECT_PANIC(ragdoll::spawn(scene, root, NodeHandle(), glm::vec3(0.0f), glm::vec3(0.0f), 0.0f, glm::vec3(0.0f)),
               "ragdoll::spawn: bone \"DEF-hips\" not found under character root — soldier.glb bone naming changed?");
}

}  // namespace ragdoll_test
}  // namespace varlen::client
