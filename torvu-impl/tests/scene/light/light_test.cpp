/*
 * Checks point, spot and directional light nodes: default values, bounding boxes, reflection,
 * component queries, debug lines and saved text. Lights are built by nesting builders, from the
 * node base through the base light to the concrete type; build_node() yields a free node, while
 * build(graph) places it in a graph. World boxes and debug lines are read after graph.update().
 * The save tests turn a light into text with light_text() and compare that, either cut down by
 * own_part() or whole after a round trip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"

namespace torvu::light_test {

std::string light_text(NodeTrait& light) {
  Visitor writer;
  EXPECT_TRUE(light.visit("Light", writer).has_value());
  return writer.save_ascii_to_string();
}

// The saved text after the light's "BaseLight" region: what the light type itself adds.
std::string own_part(const std::string& text) {
  // The closing brace is matched with its exact two tabs, so the braces of regions nested deeper
  // in BaseLight, which have more tabs, are passed over.
  const usize base_end = text.find("\n\t\t}\n", text.find("\t\tBaseLight["));
  // The pattern is 5 characters long (newline, two tabs, brace, newline), so the result starts at
  // the first line after the region.
  return text.substr(base_end + 5);
}

// The outcome arrives through a callback; stored starts out false, so a callback that never runs
// also counts as a refusal.
bool set_by_name(NodeTrait& node, std::string_view name, ReflectBox value) {
  bool stored = false;
  node.reflect_mut().set_field(name, std::move(value), [&](SetFieldResult r) { stored = r.has_value(); });
  return stored;
}

TEST(LightNodes, DefaultsAndLocalBoxes) {
  Node point = PointLightBuilder(BaseLightBuilder(BaseBuilder())).build_node();
  const auto& p = *point.cast<PointLight>();
  EXPECT_EQ(p.radius.get(), 10.0f);
  EXPECT_EQ(p.shadow_bias.get(), 0.025f);
  EXPECT_EQ(p.base_light.color.get(), (Color{255, 255, 255, 255}));
  EXPECT_EQ(p.base_light.scatter.get(), glm::vec3(0.03f));
  EXPECT_TRUE(p.base_light.scatter_enabled.get() && p.base_light.intensity.get() == 1.0f);
  EXPECT_TRUE(p.radius.is_modified() && p.base_light.intensity.is_modified());
  EXPECT_EQ(p.local_bounding_box(), (AxisAlignedBoundingBox{glm::vec3(-10.0f), glm::vec3(10.0f)}));

  // The box is a cube around the whole reach, 4 to every side, although the cone itself points
  // along -Y.
  Node spot = SpotLightBuilder(BaseLightBuilder(BaseBuilder())).with_distance(4.0f).build_node();
  EXPECT_EQ(spot->local_bounding_box(), (AxisAlignedBoundingBox{glm::vec3(-4.0f), glm::vec3(4.0f)}));
  // The full angle is the hotspot angle plus the falloff delta, about 0.8203 radians; the debug
  // drawing test uses half of it.
  EXPECT_FLOAT_EQ(spot.cast<SpotLight>()->full_cone_angle(), 0.7853982f + 0.034906585f);

  Node sun = DirectionalLightBuilder(BaseLightBuilder(BaseBuilder())).build_node();
  EXPECT_EQ(sun->local_bounding_box(), AxisAlignedBoundingBox::empty());
  EXPECT_EQ(sun.cast<DirectionalLight>()->csm_options.get().split_options,
            FrustumSplitOptions::absolute({5.0f, 25.0f, 64.0f}));
}

// A light's reach never follows its node's scale; a directional light is never culled.
TEST(LightNodes, WorldBoxesIgnoreScale) {
  // Each call has its own graph and returns the box by value, so the result outlives the graph.
  // The transform is set while the lambda still holds the light, before the node is moved into the
  // graph.
  auto world_box = [](Node light, glm::vec3 scale, f32 turn_y) {
    Graph graph;
    light->base_mut().local_transform_mut().set_position({1.0f, 2.0f, 3.0f});
    light->base_mut().local_transform_mut().set_scale(scale);
    light->base_mut().local_transform_mut().set_rotation(glm::angleAxis(turn_y, glm::vec3(0, 1, 0)));
    const Handle<Node> h = graph.add_node(std::move(light));
    graph.update({1, 1}, 0.0f, {});
    return graph.node(h)->world_bounding_box();
  };
  auto point = [] { return PointLightBuilder(BaseLightBuilder(BaseBuilder())).build_node(); };
  const glm::vec3 at(1, 2, 3);
  // Radius 10 at x = 1 gives -9 to 11 even with scale 3; a box that followed the scale would reach
  // from -29 to 31.
  const AxisAlignedBoundingBox a = world_box(point(), glm::vec3(3.0f), 0.0f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a.min[i], at[i] - 10.0f, 1e-4f);
    EXPECT_NEAR(a.max[i], at[i] + 10.0f, 1e-4f);
  }
  // Turning the cube by 45 degrees about Y brings its corners onto the axes: sqrt(10 * 10 + 10 *
  // 10) is about 14.142 in x and z, while y stays at 10.
  const AxisAlignedBoundingBox b = world_box(point(), glm::vec3(1.0f), glm::quarter_pi<f32>());
  EXPECT_NEAR(b.max.x - at.x, 10.0f * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(b.max.z - at.z, 10.0f * std::sqrt(2.0f), 1e-3f);
  EXPECT_NEAR(b.max.y - at.y, 10.0f, 1e-4f);

  const AxisAlignedBoundingBox c =
      world_box(DirectionalLightBuilder(BaseLightBuilder(BaseBuilder())).build_node(), glm::vec3(2.0f),
                glm::quarter_pi<f32>());
  // The bound 3.0e38 lies under the largest finite f32, about 3.4e38, so both that limit and
  // infinity pass.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(c.min[i] <= -3.0e38f && c.max[i] >= 3.0e38f) << i;
}

// The radius, the distance and the hotspot angle lose their sign when set by name, so -4 becomes
// 4, whereas the shadow bias and the falloff delta keep theirs.
TEST(LightNodes, ReflectionStoresAbsoluteReachesOnly) {
  Node point = PointLightBuilder(BaseLightBuilder(BaseBuilder())).build_node();
  Node spot = SpotLightBuilder(BaseLightBuilder(BaseBuilder())).build_node();
  PointLight& p = *point.cast<PointLight>();
  SpotLight& s = *spot.cast<SpotLight>();
  struct Case {
    Node* node;
    const char* field;
    f32 given, stored;
    const InheritableVariable<f32>* variable;
  };
  const Case cases[] = {
      {&point, "radius", -4.0f, 4.0f, &p.radius},
      {&point, "shadow_bias", -0.5f, -0.5f, &p.shadow_bias},
      {&spot, "distance", -3.0f, 3.0f, &s.distance},
      {&spot, "hotspot_cone_angle", -0.5f, 0.5f, &s.hotspot_cone_angle},
      {&spot, "falloff_angle_delta", -0.1f, -0.1f, &s.falloff_angle_delta},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(set_by_name(c.node->object(), c.field, make_reflect_box<f32>(c.given))) << c.field;
    EXPECT_EQ(c.variable->get(), c.stored) << c.field;
    EXPECT_TRUE(c.variable->is_modified()) << c.field;
  }
  // A value of the wrong type is refused and leaves the 4 that the first table row stored.
  EXPECT_FALSE(set_by_name(point.object(), "radius", make_reflect_box<bool>(true)));
  EXPECT_EQ(p.radius.get(), 4.0f);
}

TEST(LightNodes, ComponentsAnswerForTheLightAndItsBase) {
  Node spot = SpotLightBuilder(BaseLightBuilder(BaseBuilder())).build_node();
  const auto base_light = spot->query_component_ref(TypeId::of<BaseLight>());
  ASSERT_TRUE(base_light.has_value());
  // Comparing addresses proves that the query hands out the light's own base_light member and not
  // a copy.
  EXPECT_EQ(base_light->ptr, &spot.cast<SpotLight>()->base_light);
  EXPECT_TRUE(spot->query_component_ref(TypeId::of<SpotLight>()).has_value());
  EXPECT_FALSE(spot->query_component_ref(TypeId::of<PointLight>()).has_value());
}

TEST(LightNodes, DebugDrawings) {
  Graph graph;
  const Handle<Node> point = PointLightBuilder(BaseLightBuilder(BaseBuilder())).with_radius(2.0f).build(graph);
  const Handle<Node> spot = SpotLightBuilder(BaseLightBuilder(BaseBuilder())).build(graph);
  graph.update({1, 1}, 0.0f, {});

  SceneDrawingContext circles;
  graph.node_mut(point)->debug_draw(circles);
  ASSERT_EQ(circles.lines.size(), 90u);
  for (const auto& line : circles.lines) {
    // The light stands at the origin, so the length of a line's begin point is its distance from
    // the light and must equal the radius 2.
    EXPECT_NEAR(glm::length(line.begin), 2.0f, 1e-5f);
    EXPECT_EQ(line.color, (Color{0, 255, 0, 255}));
  }

  SceneDrawingContext cone;
  graph.node_mut(spot)->debug_draw(cone);
  ASSERT_EQ(cone.lines.size(), 48u);
  f32 rim = 0.0f, lowest = 0.0f;
  for (const auto& line : cone.lines) {
    for (const glm::vec3& p : {line.begin, line.end}) {
      rim = std::max(rim, std::hypot(p.x, p.z));
      lowest = std::min(lowest, p.y);
    }
  }
  // The rim radius is the distance, 10 by default, times the tangent of the half angle, 0.8203 / 2
  // = 0.41015.
  EXPECT_NEAR(rim, 10.0f * std::tan(0.41015f), 1e-3f);  // about 4.3481
  EXPECT_NEAR(lowest, -10.0f, 1e-4f);                    // the rim lies along -Y, the apex at the light
}

TEST(LightVisit, GoldenTextsOfTheOwnKeys) {
  Node point = PointLightBuilder(BaseLightBuilder(BaseBuilder())).with_radius(2.5f).build_node();
  Node spot = SpotLightBuilder(BaseLightBuilder(BaseBuilder()).with_color(Color{1, 2, 3, 4})).build_node();
  Node sun = DirectionalLightBuilder(BaseLightBuilder(BaseBuilder()))
                 .with_csm_options(CsmOptions{FrustumSplitOptions::relative({0.1f, 0.3f, 0.6f}), 0.001f})
                 .build_node();
  EXPECT_EQ(own_part(light_text(point.object())),
            "\t\tShadowBias[Value<f32:0.025>Flags<u8:1>]{}\n\t\tRadius[Value<f32:2.5>Flags<u8:1>]{}\n\t}\n}\n");
  EXPECT_EQ(own_part(light_text(spot.object())),
            "\t\tHotspotConeAngle[Value<f32:0.7853982>Flags<u8:1>]{}\n"
            "\t\tFalloffAngleDelta[Value<f32:0.034906585>Flags<u8:1>]{}\n"
            "\t\tShadowBias[Value<f32:0.00005>Flags<u8:1>]{}\n"
            "\t\tDistance[Value<f32:10>Flags<u8:1>]{}\n"
            "\t\tCookieTexture[Flags<u8:1>]\n\t\t{\n\t\t\tValue[IsSome<u8:0>]{}\n\t\t}\n\t}\n}\n");
  // Relative splits are saved with Id 1 and their fractions as numbered items; the last test swaps
  // this Id for an unknown one.
  EXPECT_EQ(own_part(light_text(sun.object())),
            "\t\tCsmOptions[Flags<u8:1>]\n\t\t{\n\t\t\tValue[ShadowBias<f32:0.001>]\n\t\t\t{\n"
            "\t\t\t\tSplitOptions[Id<u32:1>]\n\t\t\t\t{\n\t\t\t\t\tFractions[Length<u32:3>]\n\t\t\t\t\t{\n"
            "\t\t\t\t\t\tItem0[ItemData<f32:0.1>]{}\n\t\t\t\t\t\tItem1[ItemData<f32:0.3>]{}\n"
            "\t\t\t\t\t\tItem2[ItemData<f32:0.6>]{}\n\t\t\t\t\t}\n\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
  // The colour lives in the base light's region.
  EXPECT_NE(light_text(spot.object()).find("Color[Flags<u8:1>]"), std::string::npos);
}

TEST(LightVisit, RoundTripInBothEncodings) {
  Node saved = DirectionalLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Sun")).with_intensity(3.0f))
                   .with_csm_options(CsmOptions{FrustumSplitOptions::relative({0.1f, 0.3f, 0.6f}), 0.001f})
                   .build_node();
  Node spot_saved = SpotLightBuilder(BaseLightBuilder(BaseBuilder())).with_distance(7.0f).build_node();
  for (const bool binary : {false, true}) {
    for (Node* node : {&saved, &spot_saved}) {
      Visitor writer;
      ASSERT_TRUE((*node)->visit("Light", writer).has_value());
      auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(*writer.save_binary_to_vec()))
                           : Visitor::load_from_memory(writer.save_ascii_to_string());
      ASSERT_TRUE(reader.has_value());
      // The blank light must have the same concrete type as the saved one. It starts with default
      // values, so the changed distance, intensity and splits can reach the compared text only
      // through the reader.
      std::unique_ptr<NodeTrait> blank = node == &saved ? std::unique_ptr<NodeTrait>(new DirectionalLight())
                                                        : std::unique_ptr<NodeTrait>(new SpotLight());
      ASSERT_TRUE(blank->visit("Light", *reader).has_value());
      EXPECT_EQ(light_text(*blank), light_text(node->object())) << binary;
    }
  }
}

// An unknown split id is refused; the inheritable value's reader then keeps the light's options.
TEST(LightVisit, UnknownSplitIdKeepsTheOptions) {
  Node sun = DirectionalLightBuilder(BaseLightBuilder(BaseBuilder()))
                 .with_csm_options(CsmOptions{FrustumSplitOptions::relative({0.1f, 0.3f, 0.6f}), 0.001f})
                 .build_node();
  std::string text = light_text(sun.object());
  const usize id = text.find("SplitOptions[Id<u32:1>");
  ASSERT_NE(id, std::string::npos) << text;
  // Both strings are 22 characters long, so only the digit of the Id changes and the rest of the
  // text stays in place.
  text.replace(id, 22, "SplitOptions[Id<u32:2>");
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader.has_value());
  DirectionalLight read;
  (void)read.visit("Light", *reader);
  EXPECT_EQ(read.csm_options.get(), CsmOptions{});

  auto direct = Visitor::load_from_memory(
      "QXTN:0;\n__ROOT__[]\n{\n\tData[Id<u32:2>]\n\t{\n\t\tFarPlanes[Length<u32:3>]{}\n\t}\n}\n");
  ASSERT_TRUE(direct.has_value());
  // Read directly, without the inheritable value around it, the error reaches the caller. The
  // starting fractions show that a failed read leaves the object unchanged.
  FrustumSplitOptions options = FrustumSplitOptions::relative({0.1f, 0.2f, 0.3f});
  const auto result = options.visit("Data", *direct);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `FrustumSplitOptions`: `2`"), std::string::npos);
  EXPECT_EQ(options, FrustumSplitOptions::relative({0.1f, 0.2f, 0.3f}));
}

}  // namespace torvu::light_test
