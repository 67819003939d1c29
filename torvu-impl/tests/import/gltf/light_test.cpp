#include "torvu-impl/import/gltf/light.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "import/gltf/pipeline_test_support.hpp"
#include "torvu-impl/import/gltf/pipeline.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu::gltf_light_test {
namespace {

using namespace gltf;
using gltf_test::GltfBuilder;
using NodeHandle = Handle<torvu::Node>;

std::expected<torvu::Scene, GltfLoadError> import_bytes(std::span<const u8> bytes) {
  torvu::Scene scene = torvu::Scene::make_new();
  ImportContext context{"lights.glb", {}, std::make_shared<FsResourceIo>(), std::nullopt, true};
  auto imported = block_on(import_from_slice(bytes, context, scene.graph));
  if (!imported) return std::unexpected(imported.error());
  scene.graph.update_hierarchical_data_for_descendants(scene.graph.root());
  return scene;
}

NodeHandle find(const Graph& graph, std::string_view name) {
  auto found = graph.find(graph.root(), [&](const torvu::Node& node) { return node.name() == name; });
  return found ? found->first : NodeHandle::NONE;
}

// Where a light shines in the world: its node's -Y axis.
glm::vec3 shine_direction(const Graph& graph, NodeHandle light) {
  return glm::normalize(glm::vec3(graph.node(light).base().global_transform() * glm::vec4(0, -1, 0, 0)));
}

void expect_near(glm::vec3 actual, glm::vec3 expected, const char* what) {
  EXPECT_LT(glm::length(actual - expected), 1e-4f) << what << ": (" << actual.x << ", " << actual.y << ", "
                                                     << actual.z << ")";
}

// A sun, a lamp, a cone light and a lit crate, each light under a node placed and turned its own way.
GltfBuilder lit_map() {
  GltfBuilder b;
  const usize p = b.floats(gltf_test::kTrianglePositions, "VEC3");
  b.add("meshes", fmt::format(R"({{"primitives":[{{"attributes":{{"POSITION":{}}}}}]}})", p));
  // Turned 90 degrees about X: -Z becomes -Y, straight down.
  b.add("nodes", R"({"name":"SunNode","rotation":[-0.7071068,0,0,0.7071068],"extensions":{"KHR_lights_punctual":{"light":0}}})");
  b.add("nodes", R"({"name":"LampNode","translation":[1,2,3],"extensions":{"KHR_lights_punctual":{"light":1}}})");
  // Turned 90 degrees about Y: -Z becomes -X.
  b.add("nodes", R"({"name":"ConeNode","translation":[4,0,0],"rotation":[0,0.7071068,0,0.7071068],)"
                 R"("extensions":{"KHR_lights_punctual":{"light":2}}})");
  b.add("nodes", R"({"name":"Crate","mesh":0,"extensions":{"KHR_lights_punctual":{"light":3}}})");
  b.member(R"("extensionsUsed":["KHR_lights_punctual"])");
  b.member(R"("extensions":{"KHR_lights_punctual":{"lights":[)"
           R"({"name":"Sun","type":"directional","color":[1,0.5,0],"intensity":1366},)"
           R"({"name":"Lamp","type":"point","color":[2,-1,0.5],"intensity":54.35,"range":7},)"
           R"({"name":"Cone","type":"spot","spot":{"innerConeAngle":0.2,"outerConeAngle":0.5}},)"
           R"({"type":"point"}]}})");
  return b;
}

TEST(GltfLights, PunctualLightsBecomeLightNodesUnderTheirNodes) {
  auto scene = import_bytes(lit_map().glb());
  ASSERT_TRUE(scene) << scene.error().to_string();
  const Graph& graph = scene->graph;

  const NodeHandle sun = find(graph, "Sun");
  ASSERT_TRUE(sun.is_some());
  EXPECT_EQ(graph.node(sun).parent(), find(graph, "SunNode"));
  const auto* directional = graph.try_get_as<DirectionalLight>(sun);
  ASSERT_NE(directional, nullptr);
  // Lux per engine unit; colours clamped and truncated into bytes.
  EXPECT_NEAR(directional->base_light.intensity.get(), 2.0f, 1e-5f);
  EXPECT_EQ(directional->base_light.color.get(), (Color{255, 127, 0, 255}));
  expect_near(shine_direction(graph, sun), glm::vec3(0, -1, 0), "sun");

  const NodeHandle lamp = find(graph, "Lamp");
  ASSERT_TRUE(lamp.is_some());
  const auto* point = graph.try_get_as<PointLight>(lamp);
  ASSERT_NE(point, nullptr);
  EXPECT_EQ(point->radius.get(), 7.0f);
  // Candela times 4π per 683 lumens.
  EXPECT_NEAR(point->base_light.intensity.get(), 54.35f * 12.566371f / 683.0f, 1e-4f);
  EXPECT_EQ(point->base_light.color.get(), (Color{255, 0, 127, 255}));
  expect_near(graph.node(lamp).base().global_position(), glm::vec3(1, 2, 3), "lamp position");

  const NodeHandle cone = find(graph, "Cone");
  ASSERT_TRUE(cone.is_some());
  const auto* spot = graph.try_get_as<SpotLight>(cone);
  ASSERT_NE(spot, nullptr);
  // The glTF angles are half-angles of the cone; the engine's are full angles.
  EXPECT_NEAR(spot->hotspot_cone_angle.get(), 0.4f, 1e-6f);
  EXPECT_NEAR(spot->full_cone_angle(), 1.0f, 1e-6f);
  // No range: glTF's unbounded light gets the builder's distance; absent colour and intensity
  // are white and one candela.
  EXPECT_EQ(spot->distance.get(), SpotLight().distance.get());
  EXPECT_EQ(spot->base_light.color.get(), (Color{255, 255, 255, 255}));
  EXPECT_NEAR(spot->base_light.intensity.get(), 12.566371f / 683.0f, 1e-6f);
  expect_near(shine_direction(graph, cone), glm::vec3(-1, 0, 0), "cone");
  expect_near(graph.node(cone).base().global_position(), glm::vec3(4, 0, 0), "cone position");

  // A mesh node keeps its mesh and gets the light as a child; an unnamed light takes its node's
  // name, told apart from it by the model's name rule.
  const NodeHandle crate = find(graph, "Crate");
  ASSERT_NE(graph.try_get_as<torvu::Mesh>(crate), nullptr);
  const auto children = graph.node(crate).children();
  ASSERT_EQ(children.size(), 1u);
  EXPECT_NE(graph.try_get_as<PointLight>(children[0]), nullptr);
}

TEST(GltfLights, LightsOfUnknownTypeAndOddValuesAreHandledSafely) {
  struct Case {
    const char* what;
    Light light;
    bool made;
  };
  Light unknown;
  unknown.type = LightType::Unknown;
  Light hostile;
  hostile.type = LightType::Spot;
  hostile.intensity = -5.0f;
  hostile.range = -1.0f;
  hostile.color = glm::vec3(NAN, 0.5f, 1.0f);
  hostile.inner_cone_angle = 0.6f;  // wider than the outer cone
  hostile.outer_cone_angle = 0.3f;
  const Case cases[] = {{"unknown type", unknown, false}, {"hostile spot", hostile, true}};
  for (const auto& c : cases) {
    const std::optional<torvu::Node> node = import_light(c.light, "L");
    ASSERT_EQ(node.has_value(), c.made) << c.what;
    if (!node) continue;
    const auto* spot = dynamic_cast<const SpotLight*>(&node->object());
    ASSERT_NE(spot, nullptr) << c.what;
    EXPECT_EQ(spot->base_light.intensity.get(), 0.0f);
    EXPECT_EQ(spot->base_light.color.get(), (Color{0, 127, 255, 255}));
    EXPECT_EQ(spot->distance.get(), SpotLight().distance.get());
    EXPECT_NEAR(spot->hotspot_cone_angle.get(), 1.2f, 1e-6f);
    EXPECT_EQ(spot->falloff_angle_delta.get(), 0.0f);
  }
}

}  // namespace
}  // namespace torvu::gltf_light_test
