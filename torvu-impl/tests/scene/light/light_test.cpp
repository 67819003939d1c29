#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/graph.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene_drawing.hpp"

namespace torvu {
namespace {

TEST(LightNodes, DefaultsAndComponents) {
  Graph graph;
  const Handle<Node> h = PointLightBuilder(BaseLightBuilder(BaseBuilder())).build(graph);
  const auto* light = graph.try_get_as<PointLight>(h);
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->radius.get(), 10.0f);
  EXPECT_EQ(light->shadow_bias.get(), 0.025f);
  EXPECT_EQ(light->base_light.scatter.get(), glm::vec3(0.03f));
  EXPECT_TRUE(light->base_light.scatter_enabled.get());
  EXPECT_EQ(light->local_bounding_box().max, glm::vec3(10.0f));
  EXPECT_TRUE(graph.node(h).query_component_ref(TypeId::of<BaseLight>()).has_value());
  EXPECT_FALSE(graph.node(h).query_component_ref(TypeId::of<SpotLight>()).has_value());
}

TEST(LightNodes, WorldBoxesIgnoreScaleAndFollowRotation) {
  Graph graph;
  const Handle<Node> scaled = PointLightBuilder(BaseLightBuilder(BaseBuilder().with_local_transform(
                                                    TransformBuilder().with_local_scale(glm::vec3(3.0f)).build())))
                                  .with_radius(2.0f)
                                  .build(graph);
  const Handle<Node> turned =
      PointLightBuilder(BaseLightBuilder(BaseBuilder().with_local_transform(
                            TransformBuilder().with_local_rotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 1, 0))).build())))
          .with_radius(2.0f)
          .build(graph);
  const Handle<Node> sun = DirectionalLightBuilder(BaseLightBuilder(BaseBuilder())).build(graph);
  graph.update({1.0f, 1.0f}, 0.0f, {});
  EXPECT_NEAR(graph.node(scaled)->world_bounding_box().max.x, 2.0f, 1e-5f);
  EXPECT_NEAR(graph.node(turned)->world_bounding_box().max.x, 2.0f * std::sqrt(2.0f), 1e-4f);
  EXPECT_NEAR(graph.node(turned)->world_bounding_box().max.y, 2.0f, 1e-5f);
  // The empty box of a directional light transforms into an unbounded one: never culled.
  const Frustum frustum;
  EXPECT_TRUE(frustum.is_intersects_aabb(graph.node(sun)->world_bounding_box()));
}

TEST(LightNodes, SettersStoreAbsoluteValues) {
  PointLight point;
  point.set_radius(-4.0f);
  EXPECT_EQ(point.radius.get(), 4.0f);
  SpotLight spot;
  spot.set_distance(-3.0f);
  spot.set_hotspot_cone_angle(-0.5f);
  spot.falloff_angle_delta.replace_and_mark(-0.1f);
  EXPECT_EQ(spot.distance.get(), 3.0f);
  EXPECT_EQ(spot.hotspot_cone_angle.get(), 0.5f);
  EXPECT_EQ(spot.falloff_angle_delta.get(), -0.1f);
}

TEST(LightNodes, DebugDrawing) {
  SceneDrawingContext context;
  PointLight point;
  point.debug_draw(context);
  EXPECT_EQ(context.lines.size(), 90u);
  context.clear_lines();
  SpotLight spot;
  spot.debug_draw(context);
  EXPECT_EQ(context.lines.size(), 48u);
}

TEST(LightVisit, CsmOptionsSavedForm) {
  CsmOptions options{FrustumSplitOptions::relative({0.1f, 0.3f, 0.6f}), 0.5f};
  Visitor writer;
  ASSERT_TRUE(options.visit("Data", writer).has_value());
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tData[ShadowBias<f32:0.5>]\n\t{\n\t\tSplitOptions[Id<u32:1>]\n\t\t{\n"
            "\t\t\tFractions[Length<u32:3>]\n\t\t\t{\n\t\t\t\tItem0[ItemData<f32:0.1>]{}\n"
            "\t\t\t\tItem1[ItemData<f32:0.3>]{}\n\t\t\t\tItem2[ItemData<f32:0.6>]{}\n\t\t\t}\n\t\t}\n\t}\n}\n");
}

TEST(LightVisit, RoundTripsInBothEncodings) {
  Node point = PointLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Lamp")).with_color({10, 20, 30, 255}))
                   .with_radius(3.5f)
                   .build_node();
  Node spot = SpotLightBuilder(BaseLightBuilder(BaseBuilder()).with_intensity(2.0f)).with_distance(7.0f).build_node();
  Node sun = DirectionalLightBuilder(BaseLightBuilder(BaseBuilder()))
                 .with_csm_options({FrustumSplitOptions::relative({0.1f, 0.3f, 0.6f}), 0.001f})
                 .build_node();
  for (Node* node : {&point, &spot, &sun}) {
    Visitor writer;
    ASSERT_TRUE(node->visit("Light", writer).has_value());
    const auto binary = writer.save_binary_to_vec();
    ASSERT_TRUE(binary.has_value());
    for (const bool use_binary : {false, true}) {
      auto reader = use_binary ? Visitor::load_from_memory(std::span<const u8>(*binary))
                               : Visitor::load_from_memory(writer.save_ascii_to_string());
      ASSERT_TRUE(reader.has_value());
      Node loaded = node->clone_box();
      if (auto* p = loaded.cast<PointLight>()) *p = PointLight();
      if (auto* s = loaded.cast<SpotLight>()) *s = SpotLight();
      if (auto* d = loaded.cast<DirectionalLight>()) *d = DirectionalLight();
      ASSERT_TRUE(loaded.visit("Light", *reader).has_value());
      EXPECT_EQ(loaded.debug(), node->debug());
    }
  }
}

TEST(LightVisit, UnknownSplitIdFailsAndKeepsTheOptions) {
  const std::string text =
      "QXTN:0;\n__ROOT__[]\n{\n\tData[]\n\t{\n\t\tSplitOptions[Id<u32:2>]\n\t\t{\n"
      "\t\t\tFractions[Length<u32:3>]\n\t\t\t{\n\t\t\t\tItem0[ItemData<f32:0.1>]{}\n"
      "\t\t\t\tItem1[ItemData<f32:0.3>]{}\n\t\t\t\tItem2[ItemData<f32:0.6>]{}\n\t\t\t}\n\t\t}\n\t}\n}\n";
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader.has_value());
  CsmOptions options;
  const auto read = options.visit("Data", *reader);
  ASSERT_FALSE(read.has_value());
  EXPECT_NE(read.error().to_string().find("Unknown ID for type `FrustumSplitOptions`: `2`"), std::string::npos);
  EXPECT_EQ(options, CsmOptions{});
}

}  // namespace
}  // namespace torvu
