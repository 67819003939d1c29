/*
 * Tests what scene nodes do through their common interface: the one-line summary, the decision to
 * render, bounding boxes, the choice of shadow casters, and reflection with deep copies. The cases
 * are mostly tables whose rows change one condition at a time, so a failing row points at one
 * rule. The render and bounding box cases set the global state directly on a lone pivot, while the
 * summary cases need a graph because handles and child counts come from it.
 */
#include "torvu-impl/scene/node.hpp"

#include <gtest/gtest.h>

#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "scene/scene_test_support.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/render_data.hpp"

namespace torvu::node_test {
namespace {

using namespace scene_testing;

constexpr Uuid kFixedUuid = uuid_literal("0a0b0c0d-0e0f-4a1b-8c2d-3e4f5a6b7c8d");

TEST(NodeSummary, NamesHandleTypeAndPrefabLink) {
  // Nodes get indices 0 to 5 in the order they are added, and the expected handles depend on it.
  // Those added without a parent after the first hang under the root: with "Only" and "Second"
  // given explicitly, that makes 4 children.
  Graph graph;
  const Handle<Node> root = add_pivot(graph, "SceneRoot");
  const Handle<Node> only = add_pivot(graph, "Only", root);
  add_pivot(graph, "Second", root);
  add_pivot(graph, "Leaf", only);
  const Handle<Node> unnamed = add_pivot(graph, "");
  graph.node_mut(unnamed).base_mut().add_script(counter_script());
  const Handle<Node> instance = add_pivot(graph, "Door");
  // The prefab link needs its parts together: the root flag, the handle in the source model and
  // the resource. Handle (0, 5) is printed as "0:5", index before generation.
  Base& base = graph.node_mut(instance).base_mut();
  base.set_is_resource_instance_root(true);
  base.set_original_handle_in_resource(Handle<Node>(0, 5));
  base.set_resource(ModelResource::new_ok(kFixedUuid, ResourceKind::External, Model()));

  struct Case {
    Handle<Node> handle;
    std::string expected;
  };
  // One child is written in the singular, but one script still reads "1 scripts". The unnamed node
  // keeps the space after its handle.
  const Case cases[] = {
      {root, "0:1 SceneRoot<pivot::Pivot> 4 children"},
      {only, "1:1 Only<pivot::Pivot> 1 child"},
      {unnamed, "4:1 <pivot::Pivot> 1 scripts"},
      {instance, "5:1 Door<pivot::Pivot> root from:0:5 " +
                     graph.node(instance).base().resource()->untyped.to_string()},
  };
  for (const Case& c : cases) EXPECT_EQ(graph.node(c.handle)->summary(), c.expected);
  (void)logged_during([&] { graph.node_mut(unnamed).base_mut().remove_script(0); });
}

TEST(NodeRenderTest, MasksFlagsThenFrustum) {
  const Frustum frustum;  // looks down -Z from the origin
  // The first row gives no frustum, so the mask alone must reject the node. The invisible and
  // disabled rows stand in full view, so only their flag can.
  struct Case {
    const char* what;
    BitMask node_mask;
    bool visible;
    bool enabled;
    bool culling;
    glm::vec3 position;
    bool with_frustum;
    bool expected;
  };
  const Case cases[] = {
      {"no shared bit", BitMask{1}, true, true, true, {0, 0, -10}, false, false},
      {"invisible", BitMask::all(), false, true, true, {0, 0, -10}, true, false},
      {"disabled", BitMask::all(), true, false, true, {0, 0, -10}, true, false},
      {"no frustum, anywhere", BitMask::all(), true, true, true, {0, 0, 1000}, false, true},
      {"culling off, behind", BitMask::all(), true, true, false, {0, 0, 1000}, true, true},
      {"in view", BitMask::all(), true, true, true, {0, 0, -10}, true, true},
      {"behind the camera", BitMask::all(), true, true, true, {0, 0, 1000}, true, false},
  };
  for (const Case& c : cases) {
    Pivot pivot;
    pivot.base.set_render_mask(c.node_mask);
    pivot.base.set_global_visibility(c.visible);
    pivot.base.set_global_enabled(c.enabled);
    pivot.base.set_frustum_culling(c.culling);
    pivot.base.set_global_transform(glm::translate(glm::mat4(1.0f), c.position));
    // Without a frustum no position is rejected, which is why a pivot at z = 1000, behind the
    // camera, still counts.
    const std::optional<Frustum> given = c.with_frustum ? std::optional<Frustum>(frustum) : std::nullopt;
    // The camera's mask is 2. A node mask of 1 shares no bit with it, and BitMask::all() does.
    EXPECT_EQ(pivot.should_be_rendered(given, BitMask{2}), c.expected) << c.what;
  }
}

TEST(NodeBoundingBox, TheUnitBoxMovedByTheGlobalTransform) {
  struct Case {
    glm::mat4 transform;
    glm::vec3 min;
    glm::vec3 max;
  };
  // The world box stays aligned to the axes and grows to hold the turned one. At 45 degrees the
  // half extent is 0.5 * (cos 45 + sin 45) = 0.7071 on x and y, and z stays at 0.5.
  const Case cases[] = {
      {glm::mat4(1.0f), {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {glm::scale(glm::mat4(1.0f), {2, 1, 1}), {-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}},
      {glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), {0, 0, 1}), {-0.70710678f, -0.70710678f, -0.5f},
       {0.70710678f, 0.70710678f, 0.5f}},
      {glm::translate(glm::mat4(1.0f), {10, 0, 0}), {9.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f}},
  };
  for (const Case& c : cases) {
    Pivot pivot;
    pivot.base.set_global_transform(c.transform);
    // The local box ignores the transform.
    EXPECT_EQ(pivot.local_bounding_box(), unit_bounding_box());
    const AxisAlignedBoundingBox box = pivot.world_bounding_box();
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(box.min[i], c.min[i], 1e-5f);
      EXPECT_NEAR(box.max[i], c.max[i], 1e-5f);
    }
  }
}

TEST(ShadowReceivers, ACasterCountsWhereItsShadowCanFallIntoTheView) {
  // The view looks along -z from the origin, 0.1 to 10 deep; the light shines straight down.
  const Frustum view = frustum_or_default(glm::perspective(1.0f, 1.0f, 0.1f, 10.0f));
  // A cube with sides of 1 centred on the given point.
  const auto cube = [](glm::vec3 at) { return AxisAlignedBoundingBox::from_min_max(at - 0.5f, at + 0.5f); };
  const AxisAlignedBoundingBox ground = AxisAlignedBoundingBox::from_min_max({-100, -3, -100}, {100, 40, 100});
  struct Case {
    const char* what;
    AxisAlignedBoundingBox caster;
    f32 margin;
    std::optional<AxisAlignedBoundingBox> bounds;
    bool counts;
  };
  // For the margin rows the cube at x = 3.7 begins at x = 3.2 and reaches back to z = -5.5, where
  // the view is 5.5 * tan(0.5) = 3.005 wide to each side. Its nearest corner is (3.2 - 3.005) *
  // cos(0.5) = 0.17 outside the side plane, which a margin of 0.3 covers and 0 does not.
  const Case cases[] = {
      {"in the view", cube({0, 0, -5}), 0.0f, std::nullopt, true},
      {"above the view, its shadow falls in", cube({0, 30, -5}), 0.0f, std::nullopt, true},
      {"above and beside the view", cube({30, 30, -5}), 0.0f, std::nullopt, false},
      {"below the view, its shadow falls away", cube({0, -30, -5}), 0.0f, std::nullopt, false},
      {"just beside the view, within the margin", cube({3.7f, 0, -5}), 0.3f, std::nullopt, true},
      {"just beside the view, beyond the margin", cube({3.7f, 0, -5}), 0.0f, std::nullopt, false},
      {"above the view, the ground above the view", cube({0, 30, -5}), 0.0f,
       AxisAlignedBoundingBox::from_min_max({-100, 20, -100}, {100, 40, 100}), false},
      {"above the view, the ground in the view", cube({0, 30, -5}), 0.0f, ground, true},
      {"beyond everything drawn", cube({0, -50, -5}), 0.0f, ground, false},
      {"an empty caster box", AxisAlignedBoundingBox{}, 0.0f, std::nullopt, true},
  };
  for (const Case& c : cases) {
    // The bounds cut the shadow off where nothing is drawn. With bounds down to y = 20 the shadow
    // from y = 30 ends above the view; with bounds down to -3 it passes through. An empty caster
    // box has no extent to test and is counted.
    const ShadowReceivers receivers{view, {0.0f, -1.0f, 0.0f}, 100.0f, c.margin, c.bounds};
    EXPECT_EQ(receivers.reached_from(c.caster), c.counts) << c.what;
  }
}

TEST(ShadowReceivers, ACasterUnderTheLeastSizeOnEveryAxisCastsNothing) {
  const Frustum view = frustum_or_default(glm::perspective(1.0f, 1.0f, 0.1f, 10.0f));
  const auto box = [](glm::vec3 size) { return AxisAlignedBoundingBox::from_min_max(-0.5f * size, 0.5f * size); };
  struct Case {
    const char* what;
    AxisAlignedBoundingBox caster;
    f32 least;
    bool too_small;
  };
  // One axis that reaches the least size is enough to keep a caster: the rifle's 0.8 does it
  // despite its 0.05. The comparison is strict, so exactly 0.2 is kept, and a least size of 0
  // rejects nothing. An empty box is kept as well.
  const Case cases[] = {
      {"a grenade, two texels of 0.1", box({0.08f, 0.13f, 0.08f}), 0.2f, true},
      {"a rifle lying along one axis", box({0.8f, 0.05f, 0.1f}), 0.2f, false},
      {"just the least size", box({0.2f, 0.1f, 0.1f}), 0.2f, false},
      {"no least size", box({0.01f, 0.01f, 0.01f}), 0.0f, false},
      {"an empty caster box", AxisAlignedBoundingBox{}, 0.2f, false},
  };
  for (const Case& c : cases) {
    ShadowReceivers receivers{view, {0.0f, -1.0f, 0.0f}, 100.0f, 0.0f, std::nullopt};
    // Set after construction, since the braces above leave this member at its default.
    receivers.least_caster_size = c.least;
    EXPECT_EQ(receivers.too_small_to_cast(c.caster), c.too_small) << c.what;
  }
}

TEST(Node, ReflectsAsItsObjectAndCopiesDeeply) {
  Node node(Linker(BaseBuilder().with_name("L").build_base()));
  node.cast<Linker>()->target = Handle<Node>(3, 1);
  const ReflectRef view = ReflectRef::of(node);
  // The node gives the name of the object it holds but its own type id. Code that goes by the id
  // therefore sees a Node, while names and debug text show the Linker.
  EXPECT_EQ(view.type_name(), "torvu_impl::scene::test::Linker");
  EXPECT_EQ(view.type_id(), TypeId::of<Node>());
  EXPECT_TRUE(view.query_derived_types().empty());
  EXPECT_EQ(node.debug(), "Node(" + node->reflect().debug() + ")");
  // The derived types are listed by the object itself, not by the Node around it.
  ASSERT_EQ(ReflectRef::of(*node.cast<Linker>()).query_derived_types().size(), 1u);
  EXPECT_EQ(ReflectRef::of(*node.cast<Linker>()).query_derived_types()[0], TypeId::of<Node>());
  EXPECT_EQ(node.cast<Pivot>(), nullptr);

  auto copy = view.try_clone_box();
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->type_id(), TypeId::of<Node>());
  // The cast from untyped data is valid only because the type id was asserted to be Node just
  // before.
  Node* copied = static_cast<Node*>(copy->get_mut().data());
  // Changing the copy's target must leave the original at (3, 1), which shows that the held object
  // was cloned and not shared.
  copied->cast<Linker>()->target = Handle<Node>(9, 9);
  EXPECT_EQ(node.cast<Linker>()->target, Handle<Node>(3, 1));

  // Turning the box into an AnyBox unwraps the node, so it holds a Linker and cannot be taken as a
  // Node. This consumes the box, and the pointer into it must not be used afterwards.
  AnyBox any = std::move(*copy).into_any();
  EXPECT_EQ(any.type_id(), TypeId::of<Linker>());
  EXPECT_FALSE(std::move(any).downcast<Node>());
}

}  // namespace
}  // namespace torvu::node_test
