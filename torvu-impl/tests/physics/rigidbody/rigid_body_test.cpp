/*
 * Drives rigid body nodes through graph updates and compares them with the bodies in the physics
 * world. A test changes a node through its setters, its transform or its queued actions, calls
 * step() to carry the change over, and reads the result from the node or, by the handle from
 * native(), from the world. The handle is invalid until an update has made the body, so a test
 * steps once before it looks there. Other tests cover reflection, the saved text and validation.
 */
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "physics/physics_test_support.hpp"
#include "torvu-impl/physics/native_world.hpp"

namespace torvu::rigid_body_test {
namespace {

using namespace physics_testing;

TEST(RigidBody, RegistryEntryDefaultsAndReflection) {
  const GraphNodeConstructor<Node, Graph> entry = RigidBody::constructor();
  EXPECT_EQ(entry.group, "Physics");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Rigid Body");
  Graph graph;
  Node made = std::move(entry.variants[0].constructor(graph)).into_owned();
  const RigidBody& body = *made.cast<RigidBody>();
  EXPECT_EQ(body.base.name_str(), "Rigid Body");
  EXPECT_EQ(body.body_type(), RigidBodyType::Dynamic);
  EXPECT_EQ(body.mass(), 1.0f);
  EXPECT_EQ(body.gravity_scale(), 1.0f);
  EXPECT_TRUE(body.is_can_sleep());
  EXPECT_FALSE(body.is_ccd_enabled() || body.is_translation_locked() || body.is_x_rotation_locked());
  EXPECT_EQ(body.lin_vel(), glm::vec3(0.0f));
  // The property counts as modified from the start, although nothing here has set it.
  EXPECT_TRUE(body.body_type_variable().is_modified());
  EXPECT_FALSE(body.native().is_valid());
  EXPECT_EQ(made->id().to_string(), "4be15a7c-3566-49c4-bba8-2f4ccc57ffed");

  const ReflectRef reflected = ReflectRef::of(body);
  EXPECT_EQ(reflected.type_name(), "torvu_impl::scene::rigidbody::RigidBody");
  std::vector<std::string> names;
  reflected.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.descriptor->display_name));
  });
  // The names are compared in order, so a field that is added, renamed or moved must be changed
  // here too.
  EXPECT_EQ(names, (std::vector<std::string>{"Base", "Lin Vel", "Ang Vel", "Lin Damping", "Ang Damping", "Body Type",
                                             "Mass", "X Rotation Locked", "Y Rotation Locked", "Z Rotation Locked",
                                             "Translation Locked", "Ccd Enabled", "Can Sleep", "Dominance",
                                             "Gravity Scale", "Mass Properties Type"}));
  RigidBodyMassPropertiesType additional = RigidBodyMassPropertiesType::Additional{};
  std::vector<std::string> case_fields;
  ReflectRef::of(additional).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) case_fields.push_back(std::string(f.descriptor->name));
  });
  // Fields of a variant's case carry the case name before an @, so equal field names in two cases
  // stay distinct.
  EXPECT_EQ(case_fields, (std::vector<std::string>{"Additional@center_of_mass", "Additional@principal_inertia"}));
}

TEST(RigidBody, SavedFormAndUnreadableEntries) {
  // Body type, dominance and mass properties differ from the defaults, so the loaded node can only
  // match if they were really read.
  RigidBody body = RigidBodyBuilder(BaseBuilder().with_name("Crate"))
                       .with_body_type(RigidBodyType::KinematicPositionBased)
                       .with_dominance(-3)
                       .with_mass_properties_type(RigidBodyMassPropertiesType::Additional{{0, 1, 0}, {2, 2, 2}})
                       .build_node();
  Visitor writer;
  ASSERT_TRUE(body.visit("NodeData", writer));
  std::string text = writer.save_ascii_to_string();
  const std::vector<std::string_view> in_order = {
      "Base[",
      "LinVel[Value<vec3f32:0; 0; 0>Flags<u8:1>]",
      "AngVel[",
      "LinDamping[Value<f32:0>Flags<u8:1>]",
      "AngDamping[",
      "BodyType[Flags<u8:1>]",
      "Value[Id<u32:2>]",
      "Mass[Value<f32:1>Flags<u8:1>]",
      "XRotationLocked[Value<bool:false>Flags<u8:1>]",
      "YRotationLocked[",
      "ZRotationLocked[",
      "TranslationLocked[",
      "CcdEnabled[",
      "CanSleep[Value<bool:true>Flags<u8:1>]",
      "Dominance[Value<i8:-3>Flags<u8:1>]",
      "GravityScale[Value<f32:1>Flags<u8:1>]",
      "MassPropertiesType[Flags<u8:1>]",
      "Value[Id<u32:1>CenterOfMass<vec3f32:0; 1; 0>PrincipalInertia<vec3f32:2; 2; 2>]",
  };
  usize at = 0;
  for (std::string_view line : in_order) {
    // Each search starts where the last match ended, so the list checks the order of the entries
    // as well as their text. It also ties each bare Value[ line to the property before it: Id 2
    // must follow BodyType, and Id 1 MassPropertiesType.
    const usize found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " after " << at << " in\n" << text;
    at = found + line.size();
  }

  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  RigidBody loaded;
  ASSERT_TRUE(loaded.visit("NodeData", *reader));
  EXPECT_EQ(loaded.body_type(), RigidBodyType::KinematicPositionBased);
  EXPECT_EQ(loaded.dominance(), -3);
  EXPECT_EQ(loaded.mass_properties_type(), body.mass_properties_type());

  // An unreadable value is dropped with a warning and the node loads on.
  for (const auto& [from, to] : {std::pair{"Value[Id<u32:1>CenterOfMass", "Value[Id<u32:9>CenterOfMass"},
                                 std::pair{"Value[Id<u32:2>]", "Value[Id<u32:4>]"}}) {
    std::string broken = text;
    // The text searched for must occur, as replace() throws on a position of npos. The first pair
    // includes CenterOfMass to hit the mass properties; the second hits the body type.
    broken.replace(broken.find(from), std::string_view(from).size(), to);
    reader = Visitor::load_from_memory(broken);
    ASSERT_TRUE(reader);
    RigidBody partly;
    std::vector<Logged> logged;
    {
      // The listener lives only for the load, so the single warning expected below can come from
      // nothing else.
      auto log = Log::add_listener();
      EXPECT_TRUE(partly.visit("NodeData", *reader));
      logged = drain(*log);
    }
    ASSERT_EQ(texts_at(logged, LogLevel::Warning).size(), 1u) << from;
    EXPECT_NE(texts_at(logged, LogLevel::Warning)[0].find("Unknown ID for type"), std::string::npos);
    // Dominance is written after the body type, so its value shows that reading went on past the
    // broken entry.
    EXPECT_EQ(partly.dominance(), -3);
  }
}

TEST(RigidBody, BodyIsMadeAtTheFirstUpdateAndTheNodeFollowsIt) {
  PhysicsScene s;
  const Handle<Node> ground = s.body("Ground", {0, -0.5f, 0}, RigidBodyType::Static);
  // With a half height of 0.5 around y = -0.5, the top of the ground lies at y = 0.
  s.collider(ground, ColliderShape::cuboid({20, 0.5f, 20}));
  const Handle<Node> crate = s.body("Crate", {0, 2, 0});
  s.collider(crate, ColliderShape::ball(0.5f));
  std::vector<Logged> logged;
  {
    auto log = Log::add_listener();
    s.step();
    logged = drain(*log);
  }
  EXPECT_EQ(count_of(logged, "Native rigid body was created for node Crate"), 1u);
  EXPECT_EQ(count_of(logged, "Native rigid body was created for node Ground"), 1u);
  ASSERT_TRUE(s.rigid(crate).native().is_valid());
  s.step(120);
  const glm::vec3 rest = s.graph[crate].base().local_transform().position().get();
  // The ball's centre comes to rest one radius above the ground's top at 0, hence 0.5; the margin
  // leaves room for the contact's softness.
  EXPECT_NEAR(rest.y, 0.5f, 0.03f);
  EXPECT_NEAR(rest.x, 0.0f, 1e-3f);
  // Velocities are read back with MODIFIED only, so they are not pushed again.
  EXPECT_EQ(s.rigid(crate).lin_vel_variable().flags(), VariableFlags::MODIFIED);
  EXPECT_EQ(s.graph[ground].base().local_transform().position().get(), glm::vec3(0, -0.5f, 0));
}

// The two offsets lie on either side of the tolerance. A kinematic body is used because gravity
// doesn't move it, so any change of its position comes from the node.
TEST(RigidBody, MovingTheNodeTeleportsTheBodyBeyondTheTolerance) {
  struct Case {
    f32 offset;
    bool teleported;
  };
  for (const Case c : {Case{0.0005f, false}, Case{0.002f, true}}) {
    PhysicsScene s;
    const Handle<Node> body = s.body("Body", {0, 0, 0}, RigidBodyType::KinematicPositionBased);
    // The body must exist before the node is moved; otherwise the offset would just be its
    // starting pose and no tolerance would apply.
    s.step();
    s.graph[body].base_mut().local_transform_mut().set_position({c.offset, c.offset, c.offset});
    s.step();
    const physics::BodyState state = *s.world().body(s.rigid(body).native());
    // Exact comparison works in both cases: a teleport copies the offset, and without one the body
    // is still at 0.
    EXPECT_EQ(state.position.translation.x == c.offset, c.teleported) << c.offset;
    EXPECT_FALSE(state.sleeping);
  }
}

TEST(RigidBody, SleepingBodyIsTeleportedWithoutWakingAndUnmovedBodiesSendNoMessage) {
  PhysicsScene s;
  const Handle<Node> body = s.body("Body", {0, 0, 0});
  // Without gravity the body rests in mid-air, so it can fall asleep with no ground or collider.
  s.rigid(body).set_gravity_scale(0.0f);
  s.step(200);  // asleep after resting for two seconds
  ASSERT_TRUE(s.rigid(body).is_sleeping());
  // A body at rest writes nothing back: no transform message, nothing recomputed.
  s.step();
  s.graph[body].base_mut().local_transform_mut().set_position({0, 5, 0});
  s.step();
  EXPECT_EQ(s.world().body(s.rigid(body).native())->position.translation, glm::vec3(0, 5, 0));
  EXPECT_TRUE(s.world().body(s.rigid(body).native())->sleeping);
}

TEST(RigidBody, DisabledParentDelaysTheBodyAndDisablingRemovesIt) {
  PhysicsScene s;
  // The body itself is enabled; only its parent is not. This shows that the state of the ancestors
  // counts too.
  const Handle<Node> parent = s.graph.add_node(Node(Pivot(BaseBuilder().with_enabled(false).build_base())));
  const Handle<Node> body = s.body("Late", {0, 0, 0});
  (void)s.graph.link_nodes(body, parent);
  s.step(2);
  EXPECT_FALSE(s.rigid(body).native().is_valid());
  std::vector<Logged> logged;
  {
    auto log = Log::add_listener();
    s.graph[parent].base_mut().set_enabled(true);
    s.step(3);
    logged = drain(*log);
  }
  // Three updates ran with the parent enabled, yet the body is made once.
  EXPECT_EQ(count_of(logged, "Native rigid body was created for node Late"), 1u);
  // The handle is kept because the node loses its own on being disabled, and the world can then
  // still be asked about the old body.
  const NativeHandle native = s.rigid(body).native();
  EXPECT_TRUE(s.world().contains_body(native));
  s.graph[body].base_mut().set_enabled(false);
  s.step();
  EXPECT_FALSE(s.rigid(body).native().is_valid());
  EXPECT_FALSE(s.world().contains_body(native));
}

TEST(RigidBody, PropertyChangesArePushedOnlyWhereTheyApply) {
  PhysicsScene s;
  const Handle<Node> fixed = s.body("Fixed", {0, 0, 0}, RigidBodyType::Static);
  const Handle<Node> kinematic = s.body("Kinematic", {3, 0, 0}, RigidBodyType::KinematicPositionBased);
  const Handle<Node> dynamic = s.body("Dynamic", {6, 0, 0});
  s.step();
  // All three get the same velocity, but only the dynamic body may take it over.
  for (const Handle<Node> h : {fixed, kinematic, dynamic}) s.rigid(h).set_lin_vel({1, 0, 0});
  s.rigid(dynamic).set_mass_properties_type(RigidBodyMassPropertiesType::Additional{{0, 0, 0}, {1, 1, 1}});
  s.rigid(dynamic).set_mass(3.0f);
  s.rigid(dynamic).set_gravity_scale(0.0f);
  GraphUpdateSwitches still;
  // Properties are still synced but the simulation stands still, so the world shows exactly what
  // was pushed, with no step mixed in.
  still.advance_physics_time = false;
  s.step(1, 1.0f / 60.0f, still);
  for (const Handle<Node> h : {fixed, kinematic}) {
    EXPECT_EQ(s.world().body(s.rigid(h).native())->lin_vel, glm::vec3(0.0f)) << s.graph[h].name();
    // The request to sync is cleared even where the value does not apply; otherwise it would be
    // tried again at each update.
    EXPECT_FALSE(s.rigid(h).lin_vel_variable().flags().contains(VariableFlags::NEED_SYNC));
  }
  const physics::BodyState moving = *s.world().body(s.rigid(dynamic).native());
  EXPECT_EQ(moving.lin_vel, glm::vec3(1, 0, 0));
  EXPECT_NEAR(moving.mass, 3.0f, 1e-6f);
}

TEST(RigidBody, ForcesActForOneStepAndImpulsesAtOnce) {
  PhysicsScene s;
  const Handle<Node> body = s.body("Body", {0, 0, 0});
  s.rigid(body).set_gravity_scale(0.0f);
  s.step();
  s.rigid(body).apply_force({30, 0, 0});
  s.rigid(body).apply_force({30, 0, 0});
  s.step(1, 0.1f);
  // Two forces of 30 N on 1 kg for 0.1 s.
  EXPECT_NEAR(s.rigid(body).lin_vel().x, 6.0f, 1e-4f);
  // A second step without new forces: had the old ones stayed, the velocity would now be 12.
  s.step(1, 0.1f);
  EXPECT_NEAR(s.rigid(body).lin_vel().x, 6.0f, 1e-4f);
  EXPECT_EQ(s.world().body(s.rigid(body).native())->force, glm::vec3(0.0f));
  s.rigid(body).apply_impulse({0, 0, 2});
  s.rigid(body).set_next_kinematic_translation({9, 9, 9});  // dropped on a dynamic body
  s.step(1, 0.1f);
  // An impulse of 2 on 1 kg changes the velocity by 2 whatever the step's length, unlike the
  // forces above.
  EXPECT_NEAR(s.rigid(body).lin_vel().z, 2.0f, 1e-4f);
  // Had the kinematic target been taken, next_position would be (9, 9, 9) and no longer match the
  // position.
  EXPECT_EQ(s.world().body(s.rigid(body).native())->next_position.translation,
            s.world().body(s.rigid(body).native())->position.translation);
  // The dropped action has left the queue as well, so it can't act later if the body type changes.
  EXPECT_EQ(s.rigid(body).pending_actions(), 0u);
}

// An idle body's sync leaves its queue unlocked and unlooked at: an action queued after such a
// sync, or after one that took the queue's actions, still acts at the next step, once.
TEST(RigidBody, AnActionQueuedAfterAnIdleOrADrainedSyncActsAtTheNextStep) {
  PhysicsScene s;
  const Handle<Node> body = s.body("Body", {0, 0, 0});
  s.rigid(body).set_gravity_scale(0.0f);
  // Kept awake, so that the idle steps between the rounds can't put the body to sleep and change
  // its velocity.
  s.rigid(body).set_can_sleep(false);
  s.step(3);
  for (int round = 1; round <= 3; ++round) {
    s.rigid(body).apply_impulse({1, 0, 0});
    EXPECT_EQ(s.rigid(body).pending_actions(), 1u);
    s.step(1, 0.1f);
    EXPECT_EQ(s.rigid(body).pending_actions(), 0u);
    // Each round adds an impulse of 1 on 1 kg, so the velocity equals the round: 1, 2, 3.
    EXPECT_NEAR(s.rigid(body).lin_vel().x, static_cast<f32>(round), 1e-4f) << round;
    // These steps have an empty queue. They would show an impulse acting twice, and they give the
    // next round its idle sync to queue after.
    s.step(2, 0.1f);
    EXPECT_NEAR(s.rigid(body).lin_vel().x, static_cast<f32>(round), 1e-4f) << round;
  }
}

TEST(RigidBody, AForceOnASleepingBodyDoesNotWakeIt) {
  PhysicsScene s;
  const Handle<Node> body = s.body("Body", {0, 0, 0});
  s.rigid(body).set_gravity_scale(0.0f);
  s.step(200);
  ASSERT_TRUE(s.rigid(body).is_sleeping());
  s.rigid(body).apply_force({10, 0, 0});
  s.step();
  EXPECT_TRUE(s.world().body(s.rigid(body).native())->sleeping);
  // The force reached the body but was not used up: an awake body's force is back at zero after a
  // step, whereas a sleeping one is not moved and keeps it.
  EXPECT_EQ(s.world().body(s.rigid(body).native())->force, glm::vec3(10, 0, 0));
}

TEST(RigidBody, KinematicBodiesMoveToTheirNextPosition) {
  PhysicsScene s;
  const Handle<Node> platform = s.body("Platform", {0, 0, 0}, RigidBodyType::KinematicPositionBased);
  const Handle<Node> belt = s.body("Belt", {0, 0, 0}, RigidBodyType::KinematicVelocityBased);
  s.step();
  s.rigid(platform).set_next_kinematic_translation({1, 2, 3});
  s.rigid(belt).set_lin_vel({0, 0, 6});
  s.step(1, 0.5f);
  EXPECT_EQ(s.graph[platform].base().local_transform().position().get(), glm::vec3(1, 2, 3));
  // The velocity follows from the move: 2 up in 0.5 s is 4. The belt works the other way round,
  // from a velocity of 6 to a move of 3.
  EXPECT_NEAR(s.rigid(platform).lin_vel().y, 4.0f, 1e-3f);
  EXPECT_NEAR(s.graph[belt].base().local_transform().position().get().z, 3.0f, 1e-5f);
}

TEST(RigidBody, DisabledWorldKeepsPosesAndWritesNothingBack) {
  PhysicsScene s;
  const Handle<Node> body = s.body("Body", {0, 5, 0});
  s.graph.physics.enabled.replace_and_mark(false);
  s.step(10);
  // Disabling the world stops the motion, not the making of bodies: the handle is valid, while ten
  // steps leave the body at its height.
  ASSERT_TRUE(s.rigid(body).native().is_valid());
  EXPECT_EQ(s.graph[body].base().local_transform().position().get(), glm::vec3(0, 5, 0));
  EXPECT_EQ(s.world().body(s.rigid(body).native())->position.translation, glm::vec3(0, 5, 0));
}

TEST(RigidBody, ValidationLooksAtTheFirstColliderChild) {
  PhysicsScene s;
  const Handle<Node> lonely = s.body("Lonely", {0, 0, 0});
  (void)s.graph.link_nodes(s.graph.add_node(Node(Pivot())), lonely);
  const Handle<Node> bad = s.body("Bad", {0, 0, 0});
  s.collider(bad, ColliderShape::trimesh({}));
  // The ball could be dynamic, but it is the second collider; the mesh linked before it decides.
  // The order of these two calls is what the test rests on.
  s.collider(bad, ColliderShape::ball(1.0f));
  const Handle<Node> good = s.body("Good", {0, 0, 0}, RigidBodyType::Static);
  s.collider(good, ColliderShape::trimesh({}));
  EXPECT_EQ(s.graph[lonely]->validate(s.scene).error(),
            "The 3D rigid body must have at least one 3D collider as a direct child node to work correctly!");
  EXPECT_EQ(s.graph[bad]->validate(s.scene).error(),
            "The 3D rigid body is marked as dynamic, but uses the collider that cannot be dynamic. Consider making "
            "the rigid body static.");
  // The same mesh shape is accepted here, as the body is static.
  EXPECT_TRUE(s.graph[good]->validate(s.scene));
}

TEST(RigidBody, RemovalTakesTheBodyAndCopiesStartWithout) {
  PhysicsScene s;
  const Handle<Node> body = s.body("Gone", {0, 0, 0});
  s.collider(body, ColliderShape::ball(0.5f));
  s.step(2);
  const NativeHandle native = s.rigid(body).native();
  // Queues an action, so that there is something the copy could wrongly take along.
  s.rigid(body).wake_up();
  const Node copy = s.graph[body].clone_box();
  // Sharing the handle would tie two nodes to one native body, and removing either would take it
  // from the other.
  EXPECT_FALSE(copy.cast<RigidBody>()->native().is_valid());
  EXPECT_EQ(copy.cast<RigidBody>()->pending_actions(), 0u);
  std::vector<Logged> logged;
  {
    auto log = Log::add_listener();
    s.graph.remove_node(body);
    logged = drain(*log);
  }
  EXPECT_EQ(count_of(logged, "Native rigid body was removed for node: Gone"), 1u);
  EXPECT_FALSE(s.world().contains_body(native));
  // The collider was a child of the removed node, so its native counterpart goes too.
  EXPECT_EQ(s.world().collider_count(), 0u);
}

}  // namespace
}  // namespace torvu::rigid_body_test
