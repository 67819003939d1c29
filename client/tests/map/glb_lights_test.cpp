/*
 * Checks how the lights of a glTF map file are read, how one directional light becomes the sun,
 * and how the result is turned into engine nodes. Most tests write a document made in memory, or
 * handwritten JSON, to a temporary folder and read it back with read_map_lights. The resulting
 * list goes to choose_sun, and both the list and the sun go to build_map_lights, which adds nodes
 * to a graph. Log text is part of the checked behaviour, so a CaptureSink has to exist before the
 * call whose lines a test looks for.
 */
#include "client/map/glb_lights.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include <fmt/format.h>

#include <glm/gtc/quaternion.hpp>

#include "game/log.hpp"
#include "game/scalars.hpp"
#include "map/map_test_support.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "varlen-tools/gltf_builder.hpp"

namespace varlen::client::glb_lights_test {
namespace {

using game::f32;
using game::u8;
using game::u32;
using game::usize;

using namespace glb_lights;
using tools::GltfDocument;
using tools::GltfLight;
using tools::GltfNode;
using Type = GltfLight::Type;

// Owns a folder named after the process id, so test processes running side by side do not share
// files. Two objects alive in one process would share the folder, and the first to be destroyed
// would delete it for both.
class TempDir {
 public:
  TempDir()
      : path_(std::filesystem::temp_directory_path() / ("varlen-lights-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  std::string write(const std::string& name, const std::vector<u8>& bytes) const {
    const auto file = path_ / name;
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before its path is returned.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }
  std::string write_text(const std::string& name, std::string_view text) const {
    return write(name, std::vector<u8>(text.begin(), text.end()));
  }

 private:
  std::filesystem::path path_;
};

// A failed conversion is recorded as a test failure but does not stop the test; an empty file is
// written, and the caller still gets a path.
std::string glb(const TempDir& dir, const std::string& name, const GltfDocument& document) {
  auto bytes = tools::to_glb(document);
  EXPECT_TRUE(bytes) << (bytes ? "" : bytes.error());
  return dir.write(name, bytes ? *bytes : std::vector<u8>{});
}

glm::quat about_x(f32 radians) { return glm::angleAxis(radians, glm::vec3(1, 0, 0)); }

// Two suns, three point lights and a spot, one of them under a scaled parent.
GltfDocument every_light_kind() {
  // Nodes refer to lights and children by their position in the lists, so inserting an entry in
  // the middle shifts the indices after it. Tests also depend on the order and on the total of
  // six.
  GltfDocument d;
  d.lights = {
      {.name = "sun", .type = Type::Directional, .intensity = 683.0f},
      {.name = "sun2", .type = Type::Directional, .intensity = 1366.0f},
      {.name = "p", .type = Type::Point, .color = {1.5f, -0.2f, 0.5f}, .intensity = 100.0f},
      {.name = "p8", .type = Type::Point, .intensity = 100.0f, .range = 8.0f},
      {.name = "p40", .type = Type::Point, .intensity = 100.0f, .range = 40.0f},
      {.name = "s", .type = Type::Spot, .intensity = 50.0f, .inner_cone = 0.3f, .outer_cone = 0.5f},
  };
  // A light shines along the -Z axis of its node, so the quarter turn of -90° about X makes the
  // first sun point down -Y. The zero Z scale of "flat" leaves that node without a usable
  // direction.
  d.nodes = {
      {.name = "sun_node", .rotation = about_x(-std::numbers::pi_v<f32> / 2), .light = 0, .sun_angle = 0.01f},
      {.name = "sun2_node", .light = 1},
      {.name = "p_node", .translation = {1, 2, 3}, .light = 2},
      {.name = "holder", .translation = {10, 0, 0}, .children = {4, 5}},
      {.name = "p8_node", .translation = {0, 1, 0}, .light = 3},
      {.name = "flat", .scale = {1, 1, 0}, .light = 4},
      {.name = "spot_node", .light = 5},
  };
  // Nodes 4 and 5 are left out because they are reached through "holder", node 3.
  d.roots = {0, 1, 2, 3, 6};
  return d;
}

TEST(MapLights, ReadsEveryLightWithItsWorldPlacementInWalkOrder) {
  TempDir dir;
  const auto lights = read_map_lights(glb(dir, "lights.glb", every_light_kind()));
  ASSERT_EQ(lights.size(), 6u);
  // The walk is depth first: "holder" carries no light and adds no entry, but its children come
  // before the next root, "spot_node".
  const std::vector<std::string> names = {lights[0].name, lights[1].name, lights[2].name,
                                          lights[3].name, lights[4].name, lights[5].name};
  EXPECT_EQ(names,
            (std::vector<std::string>{"sun_node", "sun2_node", "p_node", "p8_node", "flat", "spot_node"}));
  // -Z turned down by the quarter turn about X.
  EXPECT_NEAR(lights[0].direction.y, -1.0f, 1e-6f);
  EXPECT_EQ(lights[0].kind.tag, LightKindTag::Directional);
  EXPECT_FLOAT_EQ(lights[0].sun_angle, 0.01f);
  // The second sun sets no angle and so gets the default.
  EXPECT_FLOAT_EQ(lights[1].sun_angle, kDefaultSunAngle);
  EXPECT_EQ(lights[1].direction, glm::vec3(0, 0, -1));
  EXPECT_EQ(lights[2].position, glm::vec3(1, 2, 3));
  EXPECT_EQ(lights[2].color, glm::vec3(1.5f, -0.2f, 0.5f));
  EXPECT_EQ(lights[3].position, glm::vec3(10, 1, 0));  // under its translated parent
  // Range absent → 15, 8 stays, 40 is capped.
  EXPECT_EQ(lights[2].range, 15.0f);
  EXPECT_EQ(lights[3].range, 8.0f);
  EXPECT_EQ(lights[4].range, 15.0f);
  // A Z axis scaled to nothing points straight down.
  EXPECT_EQ(lights[4].direction, glm::vec3(0, -1, 0));
  EXPECT_EQ(lights[5].kind.tag, LightKindTag::Spot);
  EXPECT_FLOAT_EQ(lights[5].kind.inner_cone_angle, 0.3f);
  EXPECT_FLOAT_EQ(lights[5].kind.outer_cone_angle, 0.5f);
}

TEST(MapLights, TheFirstDirectionalLightIsTheSunAndTheSecondIsNamedInAWarning) {
  TempDir dir;
  game::log::CaptureSink log;
  const auto lights = read_map_lights(glb(dir, "lights.glb", every_light_kind()));
  // With two directional lights in the list the first wins. Intensity is scaled by 683, so 683
  // gives 1 and 1366 gives 2.
  const MapSun sun = choose_sun(lights);
  ASSERT_TRUE(sun.chosen);
  EXPECT_FLOAT_EQ(sun.intensity, 1.0f);                      // 683 lux
  EXPECT_FLOAT_EQ(choose_sun({lights[1]}).intensity, 2.0f);  // 1366 lux
  EXPECT_TRUE(log.contains("[MAP] 6 KHR_lights_punctual lights found in "));
  EXPECT_TRUE(log.contains("angle=0.0100 rad"));
  // The whole list of warnings is compared, so the choice from lights[1] alone must add none: one
  // directional light is nothing to warn about.
  EXPECT_EQ(log.messages(game::log::Level::Warn, "client::game_map_load"),
            std::vector<std::string>{
                "[MAP] multiple directional lights in GLB; keeping the first, ignoring 'sun2_node'"});
}

TEST(MapLights, ExtrasGiveTheSunAngleOnlyAsANumberMember) {
  TempDir dir;
  // Reads a one-light file with the given extras and returns its sun angle, or -1 when the file
  // does not give exactly one light. Doubled braces are literal braces for fmt; the single pair is
  // where the extras go. The node has no name, hence "<unnamed>".
  const auto with_extras = [&](std::string_view extras) {
    const std::string text = fmt::format(
        R"({{"asset": {{"version": "2.0"}}, "extensionsUsed": ["KHR_lights_punctual"],
            "extensions": {{"KHR_lights_punctual": {{"lights": [{{"type": "directional"}}]}}}},
            "scenes": [{{"nodes": [0]}}],
            "nodes": [{{"extensions": {{"KHR_lights_punctual": {{"light": 0}}}}, "extras": {}}}]}})",
        extras);
    const auto lights = read_map_lights(dir.write_text("extras.gltf", text));
    EXPECT_EQ(lights.size() == 1 ? lights[0].name : "", "<unnamed>");
    return lights.size() == 1 ? lights[0].sun_angle : -1.0f;
  };
  EXPECT_FLOAT_EQ(with_extras(R"({"sun_angle": 0.01})"), 0.01f);
  // A JSON integer counts as a number too. The cases below fall back to the default: a string, an
  // array in place of an object, and an object without the member.
  EXPECT_FLOAT_EQ(with_extras(R"({"sun_angle": 1})"), 1.0f);
  EXPECT_FLOAT_EQ(with_extras(R"({"sun_angle": "0.01"})"), kDefaultSunAngle);
  EXPECT_FLOAT_EQ(with_extras(R"([0.01])"), kDefaultSunAngle);
  EXPECT_FLOAT_EQ(with_extras(R"({"other": 2})"), kDefaultSunAngle);
}

TEST(MapLights, LightsOfASecondSceneFollowThoseOfTheFirst) {
  TempDir dir;
  // The first scene lists node 1 and the second node 0, so the result a, b can only come from
  // scene order, not from the order of the node array.
  const std::string text = R"({"asset": {"version": "2.0"}, "extensionsUsed": ["KHR_lights_punctual"],
      "extensions": {"KHR_lights_punctual": {"lights": [{"type": "point"}, {"type": "spot"}]}},
      "scenes": [{"nodes": [1]}, {"nodes": [0]}],
      "nodes": [{"name": "b", "extensions": {"KHR_lights_punctual": {"light": 0}}},
                {"name": "a", "extensions": {"KHR_lights_punctual": {"light": 1}}}]})";
  const auto lights = read_map_lights(dir.write_text("scenes.gltf", text));
  ASSERT_EQ(lights.size(), 2u);
  EXPECT_EQ(lights[0].name, "a");
  EXPECT_EQ(lights[1].name, "b");
  EXPECT_FLOAT_EQ(lights[0].kind.outer_cone_angle, 0.7853982f);  // the standard's default
}

TEST(MapLights, AnUnreadableFileOrADeepChainGivesTheWarningAndNoLights) {
  TempDir dir;
  // Each of the 3000 nodes has the next as its only child, and the last, n2999, points at index
  // 3000, the leaf with the light. The document is well formed; its depth alone makes the reader
  // refuse it.
  GltfDocument chain;
  chain.lights = {{.name = "deep", .type = Type::Point}};
  for (usize i = 0; i < 3000; ++i)
    chain.nodes.push_back({.name = fmt::format("n{}", i), .children = {i + 1}});
  chain.nodes.push_back({.name = "leaf", .light = 0});
  chain.roots = {0};
  const std::string deep = glb(dir, "deep.glb", chain);
  // Five bytes: the right magic, but far short of the 12-byte GLB header.
  const std::string garbage = dir.write_text("garbage.glb", "glTF\x02");
  const struct {
    std::string path;
    std::string_view reason;
  } cases[] = {{(std::filesystem::path(deep).parent_path() / "absent.glb").string(), "cannot open the file"},
               {garbage, "GLB container"},
               {deep, "glTF: "}};
  for (const auto& c : cases) {
    // A new sink for each case, so the count of one warning covers that file alone.
    game::log::CaptureSink log;
    EXPECT_TRUE(read_map_lights(c.path).empty()) << c.path;
    const auto warnings = log.messages(game::log::Level::Warn, "client::glb_lights");
    ASSERT_EQ(warnings.size(), 1u) << c.path;
    EXPECT_TRUE(
        warnings[0].starts_with("[GLB-LIGHTS] failed to re-open " + c.path + " for light extraction: "));
    EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
  }
}

TEST(MapLights, TheBinaryChunkIsNeverRead) {
  TempDir dir;
  auto bytes = tools::to_glb(every_light_kind());
  ASSERT_TRUE(bytes);
  // Cut the file right after the JSON chunk: the header still announces the binary chunk.
  const u32 json_length = (*bytes)[12] | (*bytes)[13] << 8 | (*bytes)[14] << 16 | (*bytes)[15] << 24;
  // A GLB file has a 12-byte header, then the chunk's length and type in 4 bytes each, so the JSON
  // starts at byte 20. Its length is the little-endian number in bytes 12 to 15.
  bytes->resize(20 + json_length);
  EXPECT_EQ(read_map_lights(dir.write("cut.glb", *bytes)).size(), 6u);
}

TEST(MapLights, ConversionsOfColourIntensityAndRotation) {
  // The product is cut, not rounded: 0.5 × 255 = 127.5 gives 127. Values outside 0 to 1 are
  // clamped, and NaN becomes 0.
  EXPECT_EQ(color_byte(0.5f), 127);
  EXPECT_EQ(color_byte(1.5f), 255);
  EXPECT_EQ(color_byte(-0.2f), 0);
  EXPECT_EQ(color_byte(std::nanf("")), 0);
  // 4π × 100 / 683 comes to 1.8399.
  EXPECT_NEAR(runtime_intensity(100.0f), 1.8399f, 1e-4f);
  const glm::vec3 t = glm::normalize(glm::vec3(1, 1, 0));
  // The rotation must carry +Y onto the target; the length of the difference tests all three
  // components at once.
  EXPECT_NEAR(glm::length(rotation_from_y(t) * glm::vec3(0, 1, 0) - t), 0.0f, 1e-6f);
  // Straight up needs no turn. Straight down and the zero vector give the identity as well, so the
  // result does not tell these three inputs apart.
  EXPECT_EQ(rotation_from_y({0, 1, 0}), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(rotation_from_y({0, -1, 0}), glm::quat(1, 0, 0, 0));
  EXPECT_EQ(rotation_from_y({0, 0, 0}), glm::quat(1, 0, 0, 0));
}

TEST(MapLights, BuildsTheSunAndTheRuntimeLightsUnderTheRoot) {
  TempDir dir;
  const auto lights = read_map_lights(glb(dir, "lights.glb", every_light_kind()));
  torvu::Graph graph = map_test::rooted_graph();
  game::log::CaptureSink log;
  auto built = build_map_lights(graph, lights, choose_sun(lights));
  ASSERT_TRUE(built) << built.error().message;
  // The list of built lights holds the three point lights and then the spot. Neither directional
  // light is in it, so p is at index 0 here, not 2 as in the list that was read.
  EXPECT_EQ(built->point_count, 3u);
  EXPECT_EQ(built->spot_count, 1u);
  const auto* sun = graph.try_get_as<torvu::DirectionalLight>(built->sun);
  ASSERT_NE(sun, nullptr);
  EXPECT_EQ(sun->base_light.base.name_str(), "SunLight");
  EXPECT_EQ(sun->base_light.base.parent(), graph.root());
  EXPECT_FLOAT_EQ(sun->base_light.intensity.get(), 1.0f);
  EXPECT_EQ(sun->csm_options.get().split_options,
            torvu::FrustumSplitOptions::absolute({15.0f, 50.0f, 100.0f}));
  EXPECT_FLOAT_EQ(sun->csm_options.get().shadow_bias, 0.00025f);
  EXPECT_NEAR(built->sun_dir.y, -1.0f, 1e-6f);

  const auto* p = graph.try_get_as<torvu::PointLight>(built->lights[0]);
  ASSERT_NE(p, nullptr);
  // The colour (1.5, -0.2, 0.5) becomes 255, 0 and 127 with full alpha.
  EXPECT_EQ(p->base_light.color.get(), (torvu::Color{255, 0, 127, 255}));
  EXPECT_NEAR(p->base_light.intensity.get(), 1.8399f, 1e-4f);
  EXPECT_FLOAT_EQ(p->radius.get(), 15.0f);
  EXPECT_FLOAT_EQ(p->shadow_bias.get(), 0.025f);
  EXPECT_TRUE(log.contains("blender_energy≈1.84 → runtime=1.84"));

  const auto* s = graph.try_get_as<torvu::SpotLight>(built->lights[3]);
  ASSERT_NE(s, nullptr);
  // The file's cone angle is measured from the axis and the engine's hotspot is the full angle:
  // 0.3 doubles to 0.6 rad, logged as 34.4°.
  EXPECT_FLOAT_EQ(s->hotspot_cone_angle.get(), 0.6f);
  EXPECT_FLOAT_EQ(s->falloff_angle_delta.get(), 1.0f);
  EXPECT_FLOAT_EQ(s->distance.get(), 15.0f);
  EXPECT_TRUE(log.contains("hotspot=34.4° outer=57.3°"));
  EXPECT_TRUE(log.contains("[MAP] runtime lights instantiated: 3 point, 1 spot (sun is the directional)"));
}

TEST(MapLights, WithoutADirectionalLightTheDefaultSunShinesStraightDown) {
  torvu::Graph graph = map_test::rooted_graph();
  game::log::CaptureSink log;
  // An empty list with a MapSun that was never chosen selects the default direction and colour.
  auto built = build_map_lights(graph, {}, MapSun{});
  ASSERT_TRUE(built);
  EXPECT_EQ(built->sun_dir, glm::vec3(0, -1, 0));
  EXPECT_EQ(built->sun_color, (std::array<u8, 3>{252, 211, 192}));
  // The identity rotation goes with a sun pointing straight down, so a light node that is not
  // turned already shines along -Y.
  EXPECT_EQ(graph[built->sun].base().local_transform().rotation().get(), glm::quat(1, 0, 0, 0));
  EXPECT_TRUE(built->lights.empty());
  EXPECT_TRUE(log.contains("No sun_config found in map, using default directional light"));
  EXPECT_FALSE(log.contains("runtime lights instantiated"));
}

TEST(MapLights, ANonFiniteSunIsAMapErrorAndBuildsNothing) {
  torvu::Graph graph = map_test::rooted_graph();
  const u32 before = graph.node_count();
  MapSun sun;
  // Marks the sun as coming from the map; otherwise the default would be used and the bad
  // direction would not be looked at.
  sun.chosen = true;
  // Normalizing cannot repair a NaN: the length is NaN too, and so is every component divided by
  // it.
  sun.direction = glm::vec3(std::nanf(""), 0.0f, 0.0f);
  auto built = build_map_lights(graph, {}, sun);
  ASSERT_FALSE(built);
  EXPECT_TRUE(built.error().message.starts_with("sun_dir not unit after normalize: "));
  EXPECT_NE(built.error().message.find("map sun_config produced a degenerate vector"), std::string::npos);
  // An unchanged node count shows that the failed build left no half-made light in the graph.
  EXPECT_EQ(graph.node_count(), before);
}

}  // namespace
}  // namespace varlen::client::glb_lights_test
