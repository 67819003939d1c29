/*
 * Checks the life of a 2D collider node from its defaults and saved form to the native collider it
 * owns in the physics world. Setters and transform changes only alter the node; a graph step
 * carries them over to the native side. A native collider appears once the parent is a rigid body
 * that already has its native body and the shape converts, and it goes away when one of these
 * conditions ends or the node is disabled or removed. Many tests therefore follow one pattern:
 * change the node, step the graph, then look up the native state again.
 */
#include "torvu-impl/physics/dim2/collider.hpp"

#include <gtest/gtest.h>

#include "dim2_test_support.hpp"
#include "scene/tilemap/tilemap_test_support.hpp"

namespace torvu::dim2::collider_test {
namespace {

using namespace testing;

// Validation joins its messages without a separator, so this text also serves as the beginning of
// a longer expected message.
const std::string kParentMessage =
    "2D Collider must be a direct child of a 2D Rigid Body node, otherwise it will not have any effect!";

// Looks up the native state through the handle the node holds at this moment. The state is
// returned by value and does not follow later steps, so it has to be fetched again after each one.
// Tests that dereference the result directly rely on the collider existing.
std::optional<physics::NativeColliderState> native_collider(Graph& graph, Handle<Node> handle) {
  return native_of(graph).collider(node_as<Collider>(graph, handle).native());
}

TEST(Collider2D, DefaultsRegistryEntryReflectionAndSavedForm) {
  EXPECT_EQ(Collider::kTypeUuid.to_string(), "2b1659ea-a116-4224-bcd4-7931e3ae3b40");
  Collider blank;
  ASSERT_NE(blank.shape().as<ColliderShape::Ball>(), nullptr);
  EXPECT_EQ(blank.shape().as<ColliderShape::Ball>()->value.radius, 0.5f);
  EXPECT_TRUE(blank.shape_variable().is_modified());

  GraphNodeConstructor<Node, Graph> entry = Collider::constructor();
  EXPECT_EQ(entry.group, "Physics 2D");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Collider");
  Graph graph = make_graph();
  Node made = std::move(entry.variants[0].constructor(graph)).into_owned();
  EXPECT_EQ(made.name(), "Collider 2D");
  const Collider* collider = made.cast<Collider>();
  ASSERT_NE(collider, nullptr);
  // The registry variant starts as a unit square, unlike the default-constructed collider above,
  // which is a ball of radius 0.5. The node is also called "Collider 2D" although the variant is
  // listed as "Collider".
  EXPECT_EQ(collider->shape(), ColliderShape::cuboid({0.5f, 0.5f}));
  // The node has not been added to the graph, so its summary shows the handle 0:0.
  EXPECT_EQ(made->summary(), "0:0 Collider 2D<dim2::collider::Collider>");

  const ReflectRef view = ReflectRef::of(*collider);
  EXPECT_EQ(view.type_name(), "torvu_impl::scene::dim2::collider::Collider");
  EXPECT_EQ(view.doc(),
            " Collider is a geometric entity that can be attached to a rigid body to allow to participate in "
            "contact "
            "generation, collision response and proximity queries.");
  std::vector<std::string> display_names;
  view.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) display_names.emplace_back(f.descriptor->display_name);
  });
  EXPECT_EQ(display_names, (std::vector<std::string>{"Base", "Shape", "Friction", "Density", "Restitution",
                                                     "Is Sensor", "Collision Groups", "Solver Groups",
                                                     "Friction Combine Rule", "Restitution Combine Rule"}));

  // Setting a field by name marks it for synchronisation.
  Collider target(BaseBuilder().build_base());
  ReflectMut::of(target).set_field("friction", make_reflect_box<f32>(0.75f), [](SetFieldResult r) {
    ASSERT_TRUE(r);
    // On success the callback receives the value that was replaced, here the default friction of
    // 0. The new value is visible only through the node.
    EXPECT_EQ(*r->get().as_any_raw().downcast<f32>(), 0.0f);
  });
  EXPECT_EQ(target.friction(), 0.75f);

  target.set_density(2.0f);
  target.set_collision_groups(InteractionGroups{BitMask{1}, BitMask{2}});
  const std::string text = saved_text(target);
  // What comes before the Shape region belongs to the base and is left out of the comparison. From
  // here to the end the text must match exactly, including the order of the properties.
  const usize properties = text.find("\t\tShape[");
  ASSERT_NE(properties, std::string::npos) << text;
  EXPECT_EQ(text.substr(properties),
            "\t\tShape[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:1>]\n\t\t\t{\n\t\t\t\t0[HalfExtents<vec2f32:0."
            "5; 0.5>]{}\n"
            "\t\t\t}\n\t\t}\n"
            "\t\tFriction[Value<f32:0.75>Flags<u8:1>]{}\n"
            "\t\tDensity[Flags<u8:1>]\n\t\t{\n\t\t\tValue[IsSome<u8:1>Data<f32:2>]{}\n\t\t}\n"
            "\t\tRestitution[Value<f32:0>Flags<u8:1>]{}\n"
            "\t\tIsSensor[Value<bool:false>Flags<u8:1>]{}\n"
            "\t\tCollisionGroups[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Memberships<u32:1>Filter<u32:2>]{}\n\t\t}\n"
            "\t\tSolverGroups[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Memberships<u32:4294967295>Filter<u32:"
            "4294967295>]{}\n"
            "\t\t}\n"
            "\t\tFrictionCombineRule[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:0>]{}\n\t\t}\n"
            "\t\tRestitutionCombineRule[Flags<u8:1>]\n\t\t{\n\t\t\tValue[Id<u32:0>]{}\n\t\t}\n"
            "\t}\n}\n");

  Collider loaded;
  ASSERT_TRUE(read_back(text, loaded));
  EXPECT_EQ(loaded.shape(), target.shape());
  EXPECT_EQ(loaded.density(), std::optional<f32>(2.0f));
  EXPECT_EQ(loaded.collision_groups(), target.collision_groups());

  // A file without "Shape" leaves the default ball, which then follows its prefab.
  std::string no_shape = text;
  const usize shape_end = no_shape.find("\t\tFriction[");
  // The Shape region ends where Friction begins, so erasing the characters between the two
  // positions removes exactly one property and leaves the text well formed.
  no_shape.erase(properties, shape_end - properties);
  Collider without;
  ASSERT_TRUE(read_back(no_shape, without));
  EXPECT_EQ(without.shape(), ColliderShape::ball(0.5f));
  // Loading leaves the flag cleared although the property was missing, whereas a collider fresh
  // from its constructor has it set. Were it still set, the default ball would count as an
  // override of the prefab's shape.
  EXPECT_FALSE(without.shape_variable().is_modified());
}

TEST(Collider2D, GetsItsNativeColliderOnceTheBodyHasOne) {
  Graph graph = make_graph();
  // The collider comes first in pool order, before its body exists natively.
  Collider collider(BaseBuilder().with_name("Collider 2D").build_base());
  const Handle<Node> handle = graph.add_node(Node(std::move(collider)));
  const Handle<Node> body = add_body(graph, "Body");
  ASSERT_TRUE(graph.link_nodes(handle, body));
  // The collider is updated first and finds no native body to attach to, so this step creates only
  // the body. The collider has to try again on the next step, without anything on it having
  // changed in between.
  std::vector<Logged> logged = logged_during([&] { step(graph); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native rigid body was created for node Body"});
  logged = logged_during([&] { step(graph); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native collider was created for node Collider 2D"});
  const physics::NativeColliderState state = *native_collider(graph, handle);
  ASSERT_NE(state.desc.shape->as<physics::NativeShape::Cuboid>(), nullptr);
  EXPECT_EQ(state.desc.shape->as<physics::NativeShape::Cuboid>()->half_extents, glm::vec2(0.5f));
  // An unset density reaches the native collider as 1, so the body still gets mass from it.
  EXPECT_EQ(state.desc.density, 1.0f);
  EXPECT_EQ(state.desc.friction, 0.0f);
  EXPECT_EQ(state.desc.owner, handle);
  EXPECT_EQ(state.body, node_as<RigidBody>(graph, body).native());

  // Under a pivot it never gets one.
  const Handle<Node> pivot = scene_testing::add_pivot(graph, "Pivot");
  const Handle<Node> stray = add_collider(graph, "Stray", pivot);
  step(graph, 2);
  EXPECT_FALSE(node_as<Collider>(graph, stray).native().is_valid());
}

// Covers changes to a collider that already exists natively: plain properties, the local position,
// another shape and finally a shape that cannot be converted.
TEST(Collider2D, PushesChangesInPlaceAndFollowsItsShape) {
  Graph graph = make_graph();
  const Handle<Node> body = add_body(graph, "Body");
  const Handle<Node> handle =
      add_collider(graph, "Box", body, ColliderShape::cuboid({0.5f, 0.5f}), {1, 2, 0});
  step(graph, 2);
  Collider& collider = node_as<Collider>(graph, handle);
  // Kept to tell an update in place from a removal followed by a new collider, which would give
  // the node another handle.
  const NativeHandle first = collider.native();
  EXPECT_EQ(native_collider(graph, handle)->desc.local_pose.translation, glm::vec2(1, 2));

  collider.set_friction(0.5f);
  collider.set_collision_groups(InteractionGroups{BitMask{1}, BitMask{1}});
  collider.set_is_sensor(true);
  collider.set_restitution_combine_rule(CoefficientCombineRule::Max);
  collider.set_density(3.0f);
  step(graph);
  physics::NativeColliderState state = *native_collider(graph, handle);
  EXPECT_EQ(collider.native(), first);
  EXPECT_EQ(state.desc.friction, 0.5f);
  EXPECT_EQ(state.desc.collision_groups, (InteractionGroups{BitMask{1}, BitMask{1}}));
  EXPECT_TRUE(state.desc.is_sensor);
  EXPECT_EQ(state.desc.restitution_combine_rule, CoefficientCombineRule::Max);
  // The density reaches the existing collider, and with it the body's mass.
  EXPECT_EQ(state.desc.density, 3.0f);
  // The box measures 1 by 1, so its area of 1 times the density of 3 adds 3 to the mass. The other
  // 1 is the body's own mass.
  EXPECT_NEAR(native_of(graph).body(node_as<RigidBody>(graph, body).native())->mass, 3.0f + 1.0f, 1e-3f);

  collider.base.local_transform_mut().set_position({-1, 0, 0});
  step(graph);
  // Only x and y of the node's position reach the native pose. The new position replaces the
  // earlier (1, 2) instead of being added to it.
  EXPECT_EQ(native_collider(graph, handle)->desc.local_pose.translation, glm::vec2(-1, 0));

  collider.set_shape(ColliderShape::ball(0.25f));
  step(graph);
  ASSERT_NE(native_collider(graph, handle)->desc.shape->as<physics::NativeShape::Ball>(), nullptr);

  // A shape that no longer converts removes the native collider; later updates make none.
  collider.set_shape(ColliderShape::trimesh({}));
  std::vector<Logged> logged = logged_during([&] { step(graph, 3); });
  EXPECT_FALSE(collider.native().is_valid());
  EXPECT_FALSE(native_of(graph).contains_collider(first));
  // Removal during an update writes no log line, unlike removal of the node itself. Three steps
  // also show that the failed conversion is not reported again on each update.
  EXPECT_TRUE(logged.empty());
}

TEST(Collider2D, FollowsItsBodyItsEnabledFlagAndTheGraph) {
  Graph graph = make_graph();
  const Handle<Node> a = add_body(graph, "A");
  const Handle<Node> b = add_body(graph, "B", {5, 0, 0});
  const Handle<Node> handle = add_collider(graph, "Box", a);
  step(graph, 2);
  const NativeHandle on_a = node_as<Collider>(graph, handle).native();
  ASSERT_TRUE(native_of(graph).contains_collider(on_a));

  // Moved under another body, it follows at the next update.
  ASSERT_TRUE(graph.link_nodes(handle, b));
  // Linking to another parent removes the native collider at once, before any step. Otherwise it
  // would go on colliding as part of the old body until the next update.
  EXPECT_FALSE(native_of(graph).contains_collider(on_a));
  // One step is enough here because the new parent already has its native body.
  step(graph);
  EXPECT_EQ(native_collider(graph, handle)->body, node_as<RigidBody>(graph, b).native());

  graph.node_mut(handle).base_mut().set_enabled(false);
  // Disabling and enabling take effect in the step, not in set_enabled(). The node gives up its
  // handle while disabled and gets a native collider again afterwards.
  step(graph);
  EXPECT_FALSE(node_as<Collider>(graph, handle).native().is_valid());
  graph.node_mut(handle).base_mut().set_enabled(true);
  step(graph);
  EXPECT_TRUE(node_as<Collider>(graph, handle).native().is_valid());

  // A copy has none of its own.
  EXPECT_FALSE(Collider(node_as<Collider>(graph, handle)).native().is_valid());

  std::vector<Logged> logged = logged_during([&] { graph.remove_node(handle); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native collider 2D was removed for node: Box"});
  // Logged also without a native collider.
  const Handle<Node> stray = add_collider(graph, "Stray", {});
  logged = logged_during([&] { graph.remove_node(stray); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native collider 2D was removed for node: Stray"});
}

TEST(Collider2D, MeshesAndHeightFieldsNeverSimulateTileMapsWaitForTheirLayer) {
  Graph graph = make_graph();
  const Handle<Node> body = add_body(graph, "Body", {0, 0, 0}, RigidBodyType::Static);
  // Both shapes refer to a node that exists, so it is the kind of shape that keeps them from
  // simulating, not a dead handle.
  const Handle<Node> mesh = add_collider(graph, "Mesh", body, ColliderShape::trimesh({GeometrySource{body}}));
  const Handle<Node> field = add_collider(graph, "Field", body, ColliderShape::heightfield(body));
  const tilemap::TileSetResource set =
      tilemap::TileSetResource::new_embedded(tilemap::testing::rectangle_tile_set());
  const Handle<Node> tiles = graph.add_node(Node(tilemap::testing::tile_map_with(set, {{0, 0}, {1, 0}})));
  const Handle<Node> walls =
      add_collider(graph, "Walls", body, ColliderShape::tile_map(tiles, ImmutableString("Roof")));
  // The map has no layer called Roof, so the third collider cannot be converted either. None of
  // the three failures is logged, which leaves the body's line as the only one over three steps.
  const std::vector<Logged> logged = logged_during([&] { step(graph, 3); });
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            std::vector<std::string>{"Native rigid body was created for node Body"});
  for (const Handle<Node> h : {mesh, field, walls})
    EXPECT_FALSE(node_as<Collider>(graph, h).native().is_valid());

  // Setting the shape makes the next step try the conversion again. The body has existed since the
  // first step, so a single step is enough.
  node_as<Collider>(graph, walls).set_shape(ColliderShape::tile_map(tiles, ImmutableString("Walls")));
  step(graph);
  const std::optional<physics::NativeColliderState> state = native_collider(graph, walls);
  ASSERT_TRUE(state);
  // Two tiles with two triangles each make 4. Neighbouring tiles are not merged into one
  // rectangle.
  EXPECT_EQ(state->desc.shape->as<physics::NativeShape::TriMesh>()->triangles.size(), 4u);
}

TEST(Collider2D, ValidationListsEveryProblemInOrder) {
  struct Case {
    const char* what;
    bool under_body;
    ColliderShape shape;
    std::string expected;
  };
  // validate() takes the whole scene, so the graph used here must be the one inside it, held by
  // reference. Nothing is stepped, since validation looks only at nodes and handles.
  Scene scene = Scene::make_new();
  Graph& graph = scene.graph;
  const Handle<Node> body = add_body(graph, "Body");
  const Handle<Node> pivot = scene_testing::add_pivot(graph, "Pivot");
  // The indices lie far above the few slots this test fills, so the handles stay dead even though
  // each row adds another collider to the graph. The differing generations show that the message
  // prints index and generation, as in 41:3.
  const Handle<Node> dead_a(40, 1);
  const Handle<Node> dead_b(41, 3);
  // The third row fixes the order: the parent problem comes first, then the dead sources in list
  // order. The pivot between them is alive and is not reported, although a mesh shape would never
  // simulate.
  const Case cases[] = {
      {"a box under a body", true, ColliderShape::cuboid({1, 1}), ""},
      {"a box under a pivot", false, ColliderShape::cuboid({1, 1}), kParentMessage},
      {"dead mesh sources under a pivot", false,
       ColliderShape::trimesh({GeometrySource{dead_a}, GeometrySource{pivot}, GeometrySource{dead_b}}),
       kParentMessage +
           "Trimesh shape data handle 40:1 is invalid!Trimesh shape data handle 41:3 is invalid!"},
      {"a dead height field", true, ColliderShape::heightfield(dead_a),
       "Heightfield shape data handle 40:1 is invalid!"},
      {"a dead tile map", true, ColliderShape::tile_map(dead_b, ImmutableString()),
       "Tile map shape data handle 41:3 is invalid!"},
  };
  for (const Case& c : cases) {
    const Handle<Node> handle = add_collider(graph, "Collider", c.under_body ? body : pivot, c.shape);
    const std::expected<void, std::string> result = graph.node(handle)->validate(scene);
    // An empty expected text stands for a collider that passes, since a failure always carries at
    // least one message here.
    if (c.expected.empty()) {
      EXPECT_TRUE(result) << c.what;
    } else {
      ASSERT_FALSE(result) << c.what;
      EXPECT_EQ(result.error(), c.expected) << c.what;
    }
  }
}

}  // namespace
}  // namespace torvu::dim2::collider_test
