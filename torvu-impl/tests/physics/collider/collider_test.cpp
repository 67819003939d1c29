/*
 * Follows a collider node from registration and saving to its native counterpart in the physics
 * world. Most tests build a scene, change the graph or the node, step the scene and then compare
 * the node with what the world reports. Setter changes reach the native side during a step, so the
 * order of edits, steps and reads matters throughout. The native handle held by the node links the
 * two sides, and the tests track when it becomes valid, stays the same or is dropped. The last
 * test judges settings by simulated motion instead of by reading them back.
 */
#include "torvu-impl/physics/collider/collider.hpp"

#include <gtest/gtest.h>

#include "physics/physics_test_support.hpp"

namespace torvu::collider_test {
namespace {

using namespace physics_testing;

TEST(Collider, RegistryEntryDefaultValueAndReflection) {
  const GraphNodeConstructor<Node, Graph> entry = Collider::constructor();
  EXPECT_EQ(entry.group, "Physics");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Collider");
  Graph graph;
  Node made = std::move(entry.variants[0].constructor(graph)).into_owned();
  EXPECT_EQ(made.name(), "Collider");
  EXPECT_EQ(made.cast<Collider>()->shape(), ColliderShape::cuboid(glm::vec3(0.5f)));
  EXPECT_EQ(made->id().to_string(), "bfaa2e82-9c19-4b99-983b-3bc115744a1d");
  // The two ways of making a collider differ: the variant constructor above yields a named cuboid,
  // while this one yields the ball that loading falls back on.
  const Node blank = entry.default_constructor();
  const Collider& loaded_default = *blank.cast<Collider>();
  EXPECT_EQ(loaded_default.shape(), ColliderShape::ball(0.5f));
  EXPECT_TRUE(loaded_default.shape_variable().is_modified());
  // The initial value counts as modified but requests no synchronisation, unlike a value set
  // afterwards.
  EXPECT_FALSE(loaded_default.shape_variable().flags().contains(VariableFlags::NEED_SYNC));
  EXPECT_EQ(loaded_default.collision_groups(), InteractionGroups::all());
  EXPECT_FALSE(loaded_default.density());

  std::vector<std::string> names;
  ReflectRef::of(loaded_default).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.push_back(std::string(f.descriptor->display_name));
  });
  // The whole list is compared in order, so adding, renaming or moving a reflected field fails
  // here.
  EXPECT_EQ(names, (std::vector<std::string>{"Base", "Shape", "Friction", "Density", "Restitution", "Is Sensor",
                                             "Collision Groups", "Solver Groups", "Friction Combine Rule",
                                             "Restitution Combine Rule"}));
  // Set by name through reflection: marked for the next synchronisation.
  Collider by_name;
  ReflectMut::of(by_name).set_field("friction", ReflectBox::make<f32>(0.7f), [](SetFieldResult) {});
  EXPECT_EQ(by_name.friction(), 0.7f);
  EXPECT_TRUE(by_name.friction_variable().flags().contains(VariableFlags::NEED_SYNC));
}

TEST(Collider, SavedFormAndLoadingWithoutAShape) {
  Collider collider = ColliderBuilder(BaseBuilder().with_name("Wall"))
                          .with_friction(0.25f)
                          .with_density(2.0f)
                          .with_collision_groups({BitMask{1}, BitMask{6}})
                          .with_friction_combine_rule(CoefficientCombineRule::Max)
                          .build_node();
  Visitor writer;
  ASSERT_TRUE(collider.visit("NodeData", writer));
  const std::string text = writer.save_ascii_to_string();
  // Small values sit inline beside their flags, whereas shapes, groups, rules and the optional
  // density get a nested Value record. Id 3 is expected twice with different meanings: first the
  // cuboid shape, later the Max rule.
  const std::vector<std::string_view> in_order = {
      "Base[",
      "Shape[Flags<u8:1>]",
      "Value[Id<u32:3>]",
      "0[HalfExtents<vec3f32:0.5; 0.5; 0.5>]",
      "Friction[Value<f32:0.25>Flags<u8:1>]",
      "Density[Flags<u8:1>]",
      "Value[IsSome<u8:1>Data<f32:2>]",
      "Restitution[Value<f32:0>Flags<u8:1>]",
      "IsSensor[Value<bool:false>Flags<u8:1>]",
      "CollisionGroups[Flags<u8:1>]",
      "Value[Memberships<u32:1>Filter<u32:6>]",
      "SolverGroups[Flags<u8:1>]",
      "FrictionCombineRule[Flags<u8:1>]",
      "Value[Id<u32:3>]",
      "RestitutionCombineRule[Flags<u8:1>]",
      "Value[Id<u32:0>]",
  };
  // Each search resumes after the previous match. This enforces the order and keeps repeated
  // fragments such as the Value records from matching the same text twice.
  usize at = 0;
  for (std::string_view line : in_order) {
    const usize found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " in\n" << text;
    at = found + line.size();
  }
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  Collider loaded;
  ASSERT_TRUE(loaded.visit("NodeData", *reader));
  EXPECT_EQ(loaded.collision_groups(), collider.collision_groups());
  EXPECT_EQ(loaded.density(), std::optional<f32>(2.0f));

  // Without "Shape" the ball of the default value stays, following its prefab.
  std::string shapeless = text;
  // Erases everything from the Shape record up to the Friction record, which takes the nested
  // shape data along. The bracket after Friction keeps FrictionCombineRule from matching.
  const usize shape = shapeless.find("\t\tShape[");
  shapeless.erase(shape, shapeless.find("\t\tFriction[") - shape);
  reader = Visitor::load_from_memory(shapeless);
  ASSERT_TRUE(reader);
  Collider follower;
  ASSERT_TRUE(follower.visit("NodeData", *reader));
  EXPECT_EQ(follower.shape(), ColliderShape::ball(0.5f));
  // A default-made collider starts with this flag set, as the first test shows, so loading without
  // the record has to leave it cleared while keeping the value.
  EXPECT_FALSE(follower.shape_variable().is_modified());
}

TEST(Collider, AttachesToItsBodyOnceTheBodyExists) {
  PhysicsScene s;
  // The collider comes first in pool order: its body has no native body at its first sync.
  const Handle<Node> collider = ColliderBuilder(BaseBuilder().with_name("Box")).build(s.graph);
  const Handle<Node> body = s.body("Body", {0, 0, 0});
  (void)s.graph.link_nodes(collider, body);
  std::vector<Logged> logged;
  {
    // The listener must exist before the first step, and is drained before it goes out of scope,
    // so the count covers both steps.
    auto log = Log::add_listener();
    s.step();
    EXPECT_FALSE(s.coll(collider).native().is_valid());
    // The body got its native counterpart during the first step, so the collider can now attach to
    // it.
    s.step();
    logged = drain(*log);
  }
  EXPECT_EQ(count_of(logged, "Native collider was created for node Box"), 1u);
  const std::optional<physics::ColliderDesc> native = s.world().collider(s.coll(collider).native());
  ASSERT_TRUE(native);
  EXPECT_EQ(std::get<physics::CuboidDesc>(native->shape->description()).half_extents, glm::vec3(0.5f));
  EXPECT_EQ(native->friction, 0.0f);
  EXPECT_EQ(native->restitution, 0.0f);
  // No density was set on the node; the native side then uses 1.0.
  EXPECT_EQ(native->density, 1.0f);
  EXPECT_EQ(s.world().collider_parent(s.coll(collider).native()), s.rigid(body).native());
  // The native collider carries its node's handle, which leads from the physics world back to the
  // graph.
  EXPECT_EQ(native->user_data.node(), collider);
}

TEST(Collider, WithoutABodyParentNothingIsMadeAndValidationSaysWhy) {
  PhysicsScene s;
  const Handle<Node> pivot = s.graph.add_node(Node(Pivot()));
  // Handles 90:1 and 91:2 refer to no node in this small graph, so validation has two bad sources
  // to report besides the wrong parent.
  const Handle<Node> orphan = s.graph.add_node(Node(ColliderBuilder(BaseBuilder())
                                                        .with_shape(ColliderShape::trimesh(
                                                            {GeometrySource{Handle<Node>(90, 1)},
                                                             GeometrySource{Handle<Node>(91, 2)}}))
                                                        .build_node()));
  (void)s.graph.link_nodes(orphan, pivot);
  // Two steps rule out the one-step delay that a collider placed ahead of its body goes through.
  s.step(2);
  EXPECT_FALSE(s.coll(orphan).native().is_valid());
  // Messages are joined without a separator: the parent complaint first, then the sources in list
  // order as index:generation.
  EXPECT_EQ(s.graph[orphan]->validate(s.scene).error(),
            "3D Collider must be a direct child of a 3D Rigid Body node, otherwise it will not have any effect!"
            "Trimesh data source 90:1 handle is invalid!Trimesh data source 91:2 handle is invalid!");
  const Handle<Node> body = s.body("Body", {0, 0, 0});
  const Handle<Node> fine = s.collider(body, ColliderShape::ball(1));
  EXPECT_TRUE(s.graph[fine]->validate(s.scene));
}

TEST(Collider, ChangedSettingsReachTheNativeColliderInPlace) {
  PhysicsScene s;
  const Handle<Node> body = s.body("Body", {0, 0, 0});
  const Handle<Node> collider = s.collider(body, ColliderShape::ball(0.5f));
  // One step is enough here, because the body was added before the collider and is synchronised
  // first.
  s.step();
  const NativeHandle native = s.coll(collider).native();
  // Read before the density changes, as the baseline for the comparison below. With radius 0.5 the
  // ball's volume is about 0.524, so at density 1 the body weighs about 1.524.
  const f32 mass_before = s.world().body(s.rigid(body).native())->mass;
  s.coll(collider).set_friction(0.8f);
  s.coll(collider).set_is_sensor(true);
  s.coll(collider).set_density(4.0f);
  s.step();
  // The same handle shows that the settings were applied to the existing native collider rather
  // than to a replacement.
  EXPECT_EQ(s.coll(collider).native(), native);
  const physics::ColliderDesc desc = *s.world().collider(native);
  EXPECT_EQ(desc.friction, 0.8f);
  EXPECT_TRUE(desc.is_sensor);
  EXPECT_EQ(desc.density, 4.0f);
  // The density change reaches the body's mass too: 1 kg of its own plus the ball at density 4.
  EXPECT_NEAR(s.world().body(s.rigid(body).native())->mass - 1.0f, 4.0f * (mass_before - 1.0f), 1e-4f);

  s.coll(collider).set_shape(ColliderShape::cuboid({1, 1, 1}));
  s.step();
  // Looked up through the old handle, so the shape too was swapped in place.
  EXPECT_TRUE(std::holds_alternative<physics::CuboidDesc>(s.world().collider(native)->shape->description()));

  // A shape that no longer converts removes the native collider; later updates make none.
  s.coll(collider).set_shape(ColliderShape::trimesh({}));
  // Several steps are run to show that the empty trimesh is not turned into a collider on a later
  // attempt.
  s.step(3);
  EXPECT_FALSE(s.coll(collider).native().is_valid());
  EXPECT_FALSE(s.world().contains_collider(native));
}

TEST(Collider, DisablingUnlinkingAndMovingBetweenBodies) {
  PhysicsScene s;
  const Handle<Node> first = s.body("First", {0, 0, 0});
  const Handle<Node> second = s.body("Second", {5, 0, 0});
  const Handle<Node> collider = s.collider(first, ColliderShape::ball(0.5f), {0, 1, 0});
  s.step();
  const NativeHandle native = s.coll(collider).native();
  ASSERT_TRUE(native.is_valid());

  s.graph[collider].base_mut().set_enabled(false);
  // Disabling takes effect on the step, which clears the node's handle and also removes the
  // collider from the world.
  s.step();
  EXPECT_FALSE(s.coll(collider).native().is_valid());
  EXPECT_FALSE(s.world().contains_collider(native));
  s.graph[collider].base_mut().set_enabled(true);
  s.step();
  ASSERT_TRUE(s.coll(collider).native().is_valid());

  (void)s.graph.link_nodes(collider, second);
  // Relinking drops the native collider at once, with no step in between, unlike disabling. The
  // next step makes a new one under the second body.
  EXPECT_FALSE(s.coll(collider).native().is_valid());
  s.step();
  EXPECT_EQ(s.world().collider_parent(s.coll(collider).native()), s.rigid(second).native());

  // Moving the collider on its body moves the native one.
  s.graph[collider].base_mut().local_transform_mut().set_position({0, 2, 0});
  s.step();
  EXPECT_EQ(s.world().collider(s.coll(collider).native())->position_wrt_parent.translation, glm::vec3(0, 2, 0));

  const Node copy = s.graph[collider].clone_box();
  // A clone starts without a native handle; sharing it would leave two nodes referring to one
  // native collider.
  EXPECT_FALSE(copy.cast<Collider>()->native().is_valid());
  std::vector<Logged> logged;
  {
    auto log = Log::add_listener();
    // Removal from the graph cleans up the native side directly: no step follows before the log
    // and the collider count are checked.
    s.graph.remove_node(collider);
    logged = drain(*log);
  }
  EXPECT_EQ(count_of(logged, "Native collider was removed for node: Collider"), 1u);
  EXPECT_EQ(s.world().collider_count(), 0u);
}

TEST(Collider, FrictionRestitutionAndGroupsShapeTheContacts) {
  // A ball rolled onto a slab with restitution bounces only when both rules let it.
  struct Case {
    f32 restitution;
    InteractionGroups groups;
    bool rests_on_slab;
    bool bounces;
  };
  // The slab has restitution 1.0 with the Min rule, which wins over the ball's default Average. A
  // ball at 0.0 therefore gets min(1.0, 0.0) = 0 and stays down, where averaging would give 0.5; a
  // ball at 1.0 gets 1 and springs back.
  const Case cases[] = {
      {0.0f, InteractionGroups::all(), true, false},
      {1.0f, InteractionGroups::all(), false, true},
      {0.0f, {BitMask{2}, BitMask{0}}, false, false},  // falls through: its groups accept nothing
  };
  for (const Case& c : cases) {
    PhysicsScene s;
    const Handle<Node> slab = s.body("Slab", {0, 0, 0}, RigidBodyType::Static);
    s.collider(slab, ColliderBuilder(BaseBuilder())
                         .with_shape(ColliderShape::cuboid({5, 0.5f, 5}))
                         .with_restitution(1.0f)
                         .with_restitution_combine_rule(CoefficientCombineRule::Min));
    const Handle<Node> ball = s.body("Ball", {0, 3, 0});
    s.collider(ball, ColliderBuilder(BaseBuilder())
                         .with_shape(ColliderShape::ball(0.5f))
                         .with_restitution(c.restitution)
                         .with_collision_groups(c.groups));
    // Starts far below the scene, so a ball that never comes down cannot pass for one that
    // bounced.
    f32 highest_after_touch = -100.0f;
    bool touched = false;
    for (int i = 0; i < 150; ++i) {
      s.step();
      const f32 y = s.graph[ball].base().local_transform().position().get().y;
      // The slab's top is at 0.5 and the ball's radius is 0.5, so contact puts the centre at y =
      // 1.0, and 1.05 leaves some slack. This tests height, not contact: the ball that falls
      // through sets it too, but its recorded maximum stays under 1.05.
      if (y < 1.05f) touched = true;
      if (touched) highest_after_touch = std::max(highest_after_touch, y);
    }
    const f32 y = s.graph[ball].base().local_transform().position().get().y;
    EXPECT_EQ(std::abs(y - 1.0f) < 0.05f, c.rests_on_slab) << y;
    // The drop starts at y = 3, so recording begins after the first descent; otherwise the
    // starting height alone would exceed 2.0.
    EXPECT_EQ(highest_after_touch > 2.0f, c.bounces) << highest_after_touch;
  }
}

}  // namespace
}  // namespace torvu::collider_test
