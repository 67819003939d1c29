/*
 * Exercises the 2D rigid body node from defaults, reflection and saved form through to its life in
 * a running graph. Setters change only the node; a graph step creates the native body, pushes
 * pending changes into it, and copies pose and velocity back. Tests therefore step once before
 * using native(), then compare the node with the state the native world reports for that handle.
 * Log output is part of the expected behaviour, since creation and removal each leave one Info
 * line. Validation is the exception and works on the scene without any step.
 */
#include "torvu-impl/physics/dim2/rigidbody.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "dim2_test_support.hpp"
#include "torvu-impl/physics/constructor_container.hpp"

namespace torvu::dim2::rigidbody_test {
namespace {

using namespace testing;

constexpr f32 kHalfPi = std::numbers::pi_v<f32> / 2.0f;

TEST(RigidBody2D, DefaultsRegistryEntryAndReflection) {
  EXPECT_EQ(RigidBody::kTypeUuid.to_string(), "0b242335-75a4-4c65-9685-3e82a8979047");
  const RigidBody body;
  EXPECT_EQ(body.body_type(), RigidBodyType::Dynamic);
  EXPECT_EQ(body.mass(), 1.0f);
  EXPECT_EQ(body.gravity_scale(), 1.0f);
  EXPECT_TRUE(body.is_can_sleep());
  EXPECT_FALSE(body.is_translation_locked() || body.is_rotation_locked() || body.is_ccd_enabled());
  // A new node has no native body; the handle becomes valid only once a graph has stepped with the
  // node in it.
  EXPECT_FALSE(body.native().is_valid());

  const ReflectRef view = ReflectRef::of(body);
  EXPECT_EQ(view.type_name(), "torvu_impl::scene::dim2::rigidbody::RigidBody");
  EXPECT_EQ(view.assembly_name(), "torvu-impl");
  EXPECT_EQ(view.debug(), "RigidBody");
  std::vector<std::string> names;
  std::vector<std::string> display_names;
  view.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) {
      names.emplace_back(f.descriptor->name);
      display_names.emplace_back(f.descriptor->display_name);
      if (f.descriptor->name == "mass") {
        EXPECT_EQ(f.descriptor->minimum, 0.0);
        EXPECT_EQ(f.descriptor->step, 0.05);
      }
    }
  });
  // The order counts as well as the names: the display name checks below index into it, with 1 for
  // lin_vel and 12 for gravity_scale.
  EXPECT_EQ(names, (std::vector<std::string>{"base", "lin_vel", "ang_vel", "lin_damping", "ang_damping",
                                             "body_type", "mass", "rotation_locked", "translation_locked",
                                             "ccd_enabled", "can_sleep", "dominance", "gravity_scale"}));
  EXPECT_EQ(display_names[1], "Lin Vel");
  EXPECT_EQ(display_names[12], "Gravity Scale");

  GraphNodeConstructor<Node, Graph> entry = RigidBody::constructor();
  EXPECT_EQ(entry.group, "Physics 2D");
  EXPECT_EQ(entry.assembly_name, "torvu-impl");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Rigid Body");
  Graph graph = make_graph();
  VariantResult<Node> made = entry.variants[0].constructor(graph);
  // The variant result must own its node before as_owned() is dereferenced on the following lines.
  ASSERT_TRUE(made.is_owned());
  EXPECT_EQ(made.as_owned()->name(), "Rigid Body 2D");
  ASSERT_NE(made.as_owned()->cast<RigidBody>(), nullptr);

  // The scene registry knows the three 2D node types.
  NodeConstructorContainer registry = new_node_constructor_container();
  for (const Uuid& uuid : {RigidBody::kTypeUuid, Collider::kTypeUuid, Joint::kTypeUuid})
    EXPECT_TRUE(registry.try_create(uuid).has_value()) << uuid.to_string();
}

TEST(RigidBody2D, SavedFormInTableOrderAndStrictLoading) {
  RigidBodyBuilder builder(BaseBuilder().with_name("Crate"));
  builder.with_lin_vel({1.5f, -2.0f})
      .with_ang_vel(0.25f)
      .with_mass(3.0f)
      .with_dominance(-2)
      .with_translation_locked(true);
  RigidBody body = std::move(builder).build_node();
  const std::string text = saved_text(body);
  // After the base, the twelve properties in table order.
  const usize properties = text.find("\t\tLinVel[");
  ASSERT_NE(properties, std::string::npos) << text;
  // The substring runs to the end of the text, so the closing braces are compared too and an extra
  // property after GravityScale would fail.
  EXPECT_EQ(text.substr(properties),
            "\t\tLinVel[Value<vec2f32:1.5; -2>Flags<u8:1>]{}\n"
            "\t\tAngVel[Value<f32:0.25>Flags<u8:1>]{}\n"
            "\t\tLinDamping[Value<f32:0>Flags<u8:1>]{}\n"
            "\t\tAngDamping[Value<f32:0>Flags<u8:1>]{}\n"
            "\t\tBodyType[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:0>]{}\n\t\t}\n"
            "\t\tMass[Value<f32:3>Flags<u8:1>]{}\n"
            "\t\tRotationLocked[Value<bool:false>Flags<u8:1>]{}\n"
            "\t\tTranslationLocked[Value<bool:true>Flags<u8:1>]{}\n"
            "\t\tCcdEnabled[Value<bool:false>Flags<u8:1>]{}\n"
            "\t\tCanSleep[Value<bool:true>Flags<u8:1>]{}\n"
            "\t\tDominance[Value<i8:-2>Flags<u8:1>]{}\n"
            "\t\tGravityScale[Value<f32:1>Flags<u8:1>]{}\n"
            "\t}\n}\n");
  EXPECT_NE(text.find("\tNode[]\n\t{\n\t\tBase[Name<str:\"Crate\">"), std::string::npos);

  RigidBody loaded;
  ASSERT_TRUE(read_back(text, loaded));
  EXPECT_EQ(loaded.lin_vel(), glm::vec2(1.5f, -2.0f));
  EXPECT_EQ(loaded.mass(), 3.0f);
  EXPECT_EQ(loaded.dominance(), -2);
  EXPECT_TRUE(loaded.is_translation_locked());
  EXPECT_EQ(loaded.base.name_str(), "Crate");

  // The base is required; a property that cannot be read follows its prefab, with a warning.
  std::string no_base = text;
  // Seven characters are replaced by seven, so only the region's name changes and the rest of the
  // text still parses as before.
  no_base.replace(no_base.find("\t\tBase["), 7, "\t\tBose[");
  RigidBody refused;
  EXPECT_FALSE(read_back(no_base, refused));
  std::string unknown_type = text;
  unknown_type.replace(unknown_type.find("Value[Id<u32:0>]"), 16, "Value[Id<u32:4>]");
  RigidBody partly;
  // Static differs from the default Dynamic. Keeping it after the load shows that the unreadable
  // property left the old value alone instead of resetting it.
  partly.set_body_type(RigidBodyType::Static);
  const std::vector<Logged> logged = logged_during([&] { EXPECT_TRUE(read_back(unknown_type, partly)); });
  ASSERT_EQ(texts_at(logged, LogLevel::Warning).size(), 1u);
  EXPECT_NE(texts_at(logged, LogLevel::Warning)[0].find("Unknown ID for type `RigidBodyType`: `4`"),
            std::string::npos);
  EXPECT_EQ(partly.body_type(), RigidBodyType::Static);
  // Mass comes after BodyType in the text, so this also shows that loading carries on past the bad
  // property.
  EXPECT_EQ(partly.mass(), 3.0f);
}

TEST(RigidBody2D, FollowsItsBodyInThePlaneAndKeepsItsOwnDepth) {
  Graph graph = make_graph();
  const Handle<Node> body = add_body(graph, "Falling", {0.0f, 5.0f, 2.0f});
  add_collider(graph, "Box", body);
  const std::vector<Logged> logged = logged_during([&] { step(graph, 30); });
  // The whole list is compared: 30 steps give exactly one creation line for each object, and the
  // body comes before the collider attached to it.
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            (std::vector<std::string>{"Native rigid body was created for node Falling",
                                      "Native collider was created for node Box"}));
  RigidBody& node = node_as<RigidBody>(graph, body);
  const glm::vec3 position = node.base.local_transform().position().get();
  EXPECT_LT(position.y, 4.5f);
  // The native pose has only x, y and an angle, so writing it back must keep the node's z of 2
  // instead of clearing it.
  EXPECT_EQ(position.z, 2.0f);
  EXPECT_LT(node.lin_vel().y, -1.0f);
  // Read back, not to be pushed back.
  EXPECT_EQ(node.lin_vel_flags(), VariableFlags::MODIFIED);

  // With the 2D switch off the world is not stepped and the body stays.
  GraphUpdateSwitches switches;
  switches.step_physics2d = false;
  const glm::vec3 held = node.base.local_transform().position().get();
  graph.update(glm::vec2(1.0f), 1.0f / 60.0f, switches);
  graph.update(glm::vec2(1.0f), 1.0f / 60.0f, switches);
  EXPECT_EQ(node.base.local_transform().position().get(), held);
}

TEST(RigidBody2D, StartAngleComesFromTheRotationAboutZOnly) {
  struct Case {
    const char* what;
    glm::quat parent_rotation;
    f32 angle;
  };
  // The body sits at its parent's origin with no rotation of its own, so the expected angle and
  // the x of 3 can come only from the parent, which means the global transform is used. A quarter
  // turn about Z gives pi/2, while the same turn about X has no part in the plane and gives 0.
  const Case cases[] = {
      {"a quarter turn about Z", glm::angleAxis(kHalfPi, glm::vec3(0, 0, 1)), kHalfPi},
      {"a quarter turn about X", glm::angleAxis(kHalfPi, glm::vec3(1, 0, 0)), 0.0f},
  };
  for (const Case& c : cases) {
    Graph graph = make_graph();
    const Handle<Node> parent = graph.add_node(Node(
        Pivot(BaseBuilder().with_local_transform(transform_at({3, 0, 0}, c.parent_rotation)).build_base())));
    const Handle<Node> body = add_body(graph, "Body", {0, 0, 0}, RigidBodyType::Static, parent);
    step(graph);
    const std::optional<physics::NativeBodyState> state =
        native_of(graph).body(node_as<RigidBody>(graph, body).native());
    // Stops before the optional is dereferenced if the step created no native body.
    ASSERT_TRUE(state) << c.what;
    EXPECT_NEAR(state->desc.pose.angle, c.angle, 1e-5f) << c.what;
    EXPECT_NEAR(state->desc.pose.translation.x, 3.0f, 1e-5f) << c.what;
  }
}

TEST(RigidBody2D, MovingTheNodeTeleportsTheBodyBeyondTheTolerance) {
  Graph graph = make_graph();
  const Handle<Node> handle = add_body(graph, "Body", {1, 1, 0});
  RigidBody& body = node_as<RigidBody>(graph, handle);
  // Without gravity nothing but the node's own moves can change the native position.
  body.set_gravity_scale(0.0f);
  // The native body has to exist before it can be put to sleep below.
  step(graph, 2);
  physics::NativeWorld& world = native_of(graph);
  world.sleep(body.native());
  struct Case {
    f32 shift;
    bool moves;
  };
  f32 x = 1.0f;
  // The shifts add up. The first puts the node at 1.0005 while the native body stays at 1, so the
  // second, at 1.0025, is 0.0025 away from it and gets through. The tolerance therefore lies
  // between 0.0005 and 0.0025.
  for (const Case c : {Case{0.0005f, false}, Case{0.002f, true}}) {
    x += c.shift;
    body.base.local_transform_mut().set_position({x, 1.0f, 0.0f});
    step(graph);
    const physics::NativeBodyState state = *world.body(body.native());
    // Exact comparison is intended: a teleported body takes the node's x unchanged, and a skipped
    // one still has its earlier x.
    EXPECT_EQ(state.desc.pose.translation.x == x, c.moves) << c.shift;
    EXPECT_TRUE(state.sleeping) << "a teleport does not wake the body";
  }
}

TEST(RigidBody2D, PushesChangedSettingsAndQueuedActions) {
  Graph graph = make_graph();
  const Handle<Node> fixed = add_body(graph, "Fixed", {0, 0, 0}, RigidBodyType::Static);
  const Handle<Node> mover = add_body(graph, "Mover", {5, 0, 0}, RigidBodyType::KinematicPositionBased);
  const Handle<Node> crate = add_body(graph, "Crate", {10, 0, 0});
  // The collider adds 1 to the crate's mass. With the default additional mass of 1 the total is 2,
  // which the force and mass checks below depend on.
  add_collider(graph, "Box", crate);
  step(graph);
  physics::NativeWorld& world = native_of(graph);
  RigidBody& fixed_body = node_as<RigidBody>(graph, fixed);
  RigidBody& mover_body = node_as<RigidBody>(graph, mover);
  RigidBody& crate_body = node_as<RigidBody>(graph, crate);

  // A velocity on a static body is dropped with its flag.
  fixed_body.set_lin_vel({3, 0});
  step(graph);
  EXPECT_EQ(world.body(fixed_body.native())->desc.lin_vel, glm::vec2(0.0f));
  EXPECT_FALSE(fixed_body.lin_vel_flags().contains(VariableFlags::NEED_SYNC));

  // A kinematic body woken by a next rotation only when the angle changes.
  world.sleep(mover_body.native());
  // The pair is cosine then sine, so {1, 0} is angle 0, which the mover already has, and {0, 1}
  // further down is a quarter turn.
  mover_body.set_next_kinematic_rotation(UnitComplex{1.0f, 0.0f});
  // The world is not stepped in this update, so simulation cannot change the sleeping flag before
  // it is read.
  graph.update(glm::vec2(1.0f), 1.0f / 60.0f, [] {
    GraphUpdateSwitches s;
    s.step_physics2d = false;
    return s;
  }());
  EXPECT_TRUE(world.body(mover_body.native())->sleeping);
  mover_body.set_next_kinematic_rotation(UnitComplex{0.0f, 1.0f});
  step(graph);
  EXPECT_NEAR(world.body(mover_body.native())->desc.pose.angle, kHalfPi, 1e-5f);
  // A next translation on a dynamic body is dropped.
  crate_body.set_next_kinematic_translation({20, 0});
  // Two forces in one frame both act, for one step; the next synchronisation clears them.
  crate_body.set_gravity_scale(0.0f);
  // The calls queue up and do not replace each other: 30 + 30 = 60 along x.
  crate_body.apply_force({30, 0});
  crate_body.apply_force({30, 0});
  step(graph);
  const f32 speed = crate_body.lin_vel().x;
  // Force over mass times one step of 1/60 s: 60 / 2 / 60 = 0.5. If only one force had acted, the
  // speed would be 0.25.
  EXPECT_NEAR(speed, 60.0f / world.body(crate_body.native())->mass / 60.0f, 1e-3f);
  // The pending reset outlives the step that used the force; it tells the next synchronisation to
  // clear it. Without that, the force would act again in every later step.
  EXPECT_TRUE(crate_body.has_pending_force_reset());
  step(graph);
  EXPECT_FALSE(crate_body.has_pending_force_reset());
  EXPECT_EQ(world.body(crate_body.native())->force, glm::vec2(0.0f));
  // With no force, gravity or damping left, the speed holds. A force that was still acting would
  // have doubled it to 1.
  EXPECT_NEAR(crate_body.lin_vel().x, speed, 1e-4f);
  // The crate started at x = 10 and has drifted only slightly, so the dropped translation to x =
  // 20 never reached it.
  EXPECT_LT(world.body(crate_body.native())->desc.pose.translation.x, 11.0f);

  // The mass is the body's additional mass on top of its collider's.
  crate_body.set_mass(4.0f);
  step(graph);
  // 4 set on the node plus 1 from the collider.
  EXPECT_NEAR(world.body(crate_body.native())->mass, 5.0f, 1e-3f);

  // In a disabled world bodies keep their poses and nothing is written back.
  graph.physics2d.enabled.get_mut() = false;
  // This differs from the native velocity, which is about 0.5 along x, so any write-back during
  // the five steps would overwrite it and fail the last check.
  crate_body.set_lin_vel({0, 5});
  const glm::vec3 before = crate_body.base.local_transform().position().get();
  step(graph, 5);
  EXPECT_EQ(crate_body.base.local_transform().position().get(), before);
  EXPECT_EQ(crate_body.lin_vel(), glm::vec2(0, 5));
}

TEST(RigidBody2D, LifecycleFollowsTheEnabledFlagAndTheGraph) {
  Graph graph = make_graph();
  const Handle<Node> parent = graph.add_node(Node(Pivot(BaseBuilder().with_enabled(false).build_base())));
  const Handle<Node> handle = add_body(graph, "Body", {0, 0, 0}, RigidBodyType::Dynamic, parent);
  // The body's own flag is on, but its disabled parent is enough to keep the native body from
  // being created.
  step(graph, 2);
  EXPECT_FALSE(node_as<RigidBody>(graph, handle).native().is_valid());
  std::vector<Logged> logged = logged_during([&] {
    graph.node_mut(parent).base_mut().set_enabled(true);
    step(graph, 3);
  });
  // Three steps after enabling still give a single creation line.
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native rigid body was created for node Body"});
  // Kept by value, because the node is gone by the time the world is asked about this handle
  // again.
  const NativeHandle native = node_as<RigidBody>(graph, handle).native();
  EXPECT_TRUE(native_of(graph).contains_body(native));

  // A copy has no native body of its own yet.
  const RigidBody copy = node_as<RigidBody>(graph, handle);
  EXPECT_FALSE(copy.native().is_valid());

  // No step follows: removing the node takes the native body out of the world at once.
  logged = logged_during([&] { graph.remove_node(handle); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native rigid body was removed for node: Body"});
  EXPECT_FALSE(native_of(graph).contains_body(native));
}

TEST(RigidBody2D, ValidationLooksAtTheFirstColliderChild) {
  struct Case {
    const char* what;
    RigidBodyType type;
    std::vector<ColliderShape> children;
    // Empty means that validation must succeed.
    std::optional<std::string> error;
  };
  const std::string missing =
      "The 2D rigid body must have at least one 2D collider as a direct child node to work correctly!";
  const std::string dynamic =
      "The 2D rigid body is marked as dynamic, but uses the collider that cannot be dynamic. Consider making "
      "the rigid "
      "body static.";
  const Case cases[] = {
      {"no collider", RigidBodyType::Dynamic, {}, missing},
      {"a box", RigidBodyType::Dynamic, {ColliderShape::cuboid({1, 1})}, std::nullopt},
      {"a triangle mesh first",
       RigidBodyType::Dynamic,
       {ColliderShape::trimesh({}), ColliderShape::ball(1)},
       dynamic},
      {"a height field first", RigidBodyType::Dynamic, {ColliderShape::heightfield({})}, dynamic},
      {"a static triangle mesh", RigidBodyType::Static, {ColliderShape::trimesh({})}, std::nullopt},
      {"a tile map",
       RigidBodyType::Dynamic,
       {ColliderShape::tile_map({}, ImmutableString("Walls"))},
       std::nullopt},
  };
  for (const Case& c : cases) {
    Scene scene = Scene::make_new();
    const Handle<Node> body = add_body(scene.graph, "Body", {0, 0, 0}, c.type);
    // A child that is not a collider comes first in each case. It must not satisfy the check when
    // there is no collider, and it must be passed over when there is one.
    scene_testing::add_pivot(scene.graph, "Not a collider", body);
    // Colliders are added in list order, and the first decides: the ball after the triangle mesh
    // does not rescue the dynamic body.
    for (const ColliderShape& shape : c.children) add_collider(scene.graph, "Collider", body, shape);
    const std::expected<void, std::string> result = scene.graph.node(body)->validate(scene);
    if (c.error) {
      // Has to be fatal, since error() may be called only on a result that holds an error.
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error(), *c.error) << c.what;
    } else {
      EXPECT_TRUE(result) << c.what;
    }
  }
}

}  // namespace
}  // namespace torvu::dim2::rigidbody_test
