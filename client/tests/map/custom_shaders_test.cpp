/*
 * Checks how nodes named with a shader prefix get a custom shader, from the name down to the
 * values written each update. A name yields a stem, the stem yields a definition path under
 * data/shaders, and CustomShaderSystem::load gives matching meshes new materials, which it lists
 * in animated. The tests build a small graph in memory, run the load, then read the materials back
 * from the graph and the messages from a log capture. ShaderFolder is created before the shaders
 * are loaded and stays alive until the test ends.
 */
#include "client/map/custom_shaders.hpp"

#include <gtest/gtest.h>

#include "game/log.hpp"
#include "map/map_test_support.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-material/built_in_shader.hpp"

namespace varlen::client::custom_shaders_test {
namespace {

using game::f32;
using game::u32;
using game::u8;
using game::usize;
using map_test::add_mesh;
using map_test::embedded;
using map_test::read_material;
using map_test::ShaderFolder;
using map_test::surface_material;

// The prefix may stand anywhere in the name and case is ignored, so "Shader_Bake_Water.001" loses
// its copy suffix and gives "water".
TEST(CustomShaders, TheStemFollowsTheFirstPrefixOfHighestPrecedence) {
  const struct {
    std::string_view name;
    // Empty and absent differ: "shader_bake_.001" has text after the prefix, which the suffix
    // removal reduces to "", while "shader_bake_" has nothing after it and gives no stem.
    std::optional<std::string> stem;
  } cases[] = {
      {"shader_bake_water", "water"},
      {"Shader_Bake_Water.001", "water"},
      {"wall_shader_dynamic_glow", "glow"},
      {"shader_bake_x_shader_no_shadow_fog", "fog"},  // the higher prefix wins wherever it stands
      {"shader_bake_a.12", "a.12"},                   // only a full stop and three digits are a copy suffix
      {"shader_bake_.001", ""},
      {"shader_bake_", std::nullopt},
      {"plain_wall", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(custom_shader_stem(c.name), c.stem) << c.name;
  EXPECT_EQ(custom_shader_path("water"), "data/shaders/water.shaderdef");
}

TEST(CustomShaders, LoadingAShaderReadsItsDefinitionOrSaysWhy) {
  ShaderFolder folder;
  auto map_default = load_shader_resource("map_default");
  ASSERT_TRUE(map_default) << map_default.error().message;
  auto again = load_shader_resource("map_default");
  ASSERT_TRUE(again);
  EXPECT_NE(map_default->untyped, again->untyped);  // uncached: two resources

  // The whole message is compared, including the system's text for error 2, so a change in wording
  // on either side fails here.
  auto missing = load_shader_resource("nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(
      missing.error().message,
      "FATAL: custom shader 'nope' missing. Expected data/shaders/nope.shaderdef. IO error: No such file or "
      "directory (os error 2)");

  // The record breaks off inside its list of passes. Only the start of the message is compared,
  // because the parser's own detail follows it.
  folder.write("data/shaders/broken.shaderdef", "(name: \"broken\", passes: [");
  auto broken = load_shader_resource("broken");
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().message.starts_with(
      "FATAL: custom shader 'broken' failed to parse record notation at data/shaders/broken.shaderdef: "))
      << broken.error().message;
}

TEST(CustomShaders, PrefixedMeshesGetTheirShaderOnceWithTheImportedBindings) {
  ShaderFolder folder;
  folder.copy_shader("map_default", "water");
  torvu::Graph graph = map_test::rooted_graph();
  torvu::Material imported = torvu::Material::standard();
  imported.set_property("diffuseColor", torvu::MaterialProperty(glm::vec4(1, 0, 0, 1)));
  const auto first = add_mesh(graph, "shader_bake_water", {embedded(imported), embedded(imported)});
  const auto copy = add_mesh(graph, "Shader_Bake_Water.001", {torvu::UntypedResource()});  // not loaded
  const auto plain = add_mesh(graph, "wall", {embedded(imported)});
  add_mesh(graph, "shader_dynamic_", {embedded(imported)});  // nothing after the prefix: ignored
  game::log::CaptureSink log;
  auto system = CustomShaderSystem::load(graph, graph.root());
  ASSERT_TRUE(system) << system.error().message;
  // Equality with a one-element list also proves that the second node with the stem "water" did
  // not compile or log again.
  EXPECT_EQ(log.messages(game::log::Level::Info, "client::custom_shaders"),
            std::vector<std::string>{"CUSTOM_SHADER: 'water' compiled"});
  // Two surfaces of the first mesh and one of the copy make three; the plain wall and the bare
  // prefix add none.
  ASSERT_EQ(system->animated.size(), 3u);
  EXPECT_EQ(system->shaders_by_stem.size(), 1u);
  const auto* mesh = graph.try_get_as<torvu::Mesh>(first);
  EXPECT_EQ(mesh->render_path.get(), torvu::RenderPath::Forward);
  EXPECT_TRUE(mesh->render_path.is_modified());
  EXPECT_TRUE(mesh->base.cast_shadows());  // left as imported
  EXPECT_NE(surface_material(graph, first, 0),
            surface_material(graph, first, 1));  // one material per surface
  read_material(surface_material(graph, first), [&](const torvu::Material& m) {
    EXPECT_EQ(m.shader(), system->shaders_by_stem.at("water"));
    // Guards the dereference below; inside a lambda a failed ASSERT leaves only the lambda, not
    // the test.
    ASSERT_NE(m.property("diffuseColor"), nullptr);
    EXPECT_EQ(*m.property("diffuseColor"), torvu::MaterialProperty(glm::vec4(1, 0, 0, 1)));
  });
  read_material(surface_material(graph, copy), [&](const torvu::Material& m) {
    EXPECT_EQ(m.shader(), system->shaders_by_stem.at("water"));
    // A surface whose material was not loaded still gets the shader, but has no bindings to carry
    // over.
    EXPECT_TRUE(m.bindings().empty());
  });
  read_material(surface_material(graph, plain),
                [&](const torvu::Material& m) { EXPECT_EQ(m.shader(), torvu::standard_shader().resource); });

  // The cache: the same shader twice, a new one logged once.
  auto water = system->get_or_load_shader("water");
  ASSERT_TRUE(water);
  EXPECT_EQ(*water, system->shaders_by_stem.at("water"));
  auto blocker = system->get_or_load_shader("shadow_blocker");
  ASSERT_TRUE(blocker);
  EXPECT_EQ(*system->get_or_load_shader("shadow_blocker"), *blocker);
  EXPECT_TRUE(log.contains("CUSTOM_SHADER: 'shadow_blocker' compiled (registered for hot reload)"));
}

TEST(CustomShaders, AMapWithoutPrefixedNodesStillGetsASystem) {
  ShaderFolder folder;
  torvu::Graph graph = map_test::rooted_graph();
  add_mesh(graph, "wall", {embedded(torvu::Material::standard())});
  game::log::CaptureSink log;
  auto system = CustomShaderSystem::load(graph, graph.root());
  ASSERT_TRUE(system);
  EXPECT_TRUE(system->animated.empty());
  EXPECT_EQ(system->frame_counter, 0u);
  EXPECT_TRUE(log.contains("CUSTOM_SHADER: no shader_* meshes in map"));
}

TEST(CustomShaders, RefusedNodesAreMapErrors) {
  ShaderFolder folder;
  const struct {
    std::string_view name;
    bool mesh;
    std::string message;
  } cases[] = {
      {"shader_bake_water", false,
       "FATAL: node matched shader_* substring but is not a Mesh: node name 'shader_bake_water'. Only mesh "
       "nodes can "
       "carry a surface material; rename the node or fix the export."},
      {"shader_bake_../../x", true,
       "FATAL: custom shader stem '../../x' from node 'shader_bake_../../x' is not a plain file name"},
      {"shader_bake_.hidden", true,
       "FATAL: custom shader stem '.hidden' from node 'shader_bake_.hidden' is not a plain file name"},
      {"shader_bake_a\\b", true,
       "FATAL: custom shader stem 'a\\b' from node 'shader_bake_a\\b' is not a plain file name"},
  };
  // A definition at the traversal target that must never be read.
  folder.write("x.shaderdef", "never read");
  // With a valid "water" definition present, the first case can fail only because its node is a
  // pivot, not for want of a shader file.
  folder.copy_shader("map_default", "water");
  for (const auto& c : cases) {
    torvu::Graph graph = map_test::rooted_graph();
    if (c.mesh)
      add_mesh(graph, c.name, {embedded(torvu::Material::standard())});
    else
      graph.add_node(torvu::Node(torvu::Pivot(torvu::BaseBuilder().with_name(c.name).build_base())));
    game::log::CaptureSink log;
    auto system = CustomShaderSystem::load(graph, graph.root());
    ASSERT_FALSE(system) << c.name;
    EXPECT_EQ(system.error().message, c.message);
    // Joined unchecked, data/shaders/../../x.shaderdef would lead to the file written above, whose
    // text is no valid record. A parse failure in the log would therefore show that it had been
    // opened.
    EXPECT_FALSE(log.contains("failed to parse"));
  }
}

TEST(CustomShaders, PerFrameValuesWrapAtAnHourAndTheCounterAt2To32) {
  using Clock = CustomShaderSystem::Clock;
  CustomShaderSystem system;
  // A fixed start keeps the results independent of the real clock.
  system.start = Clock::time_point(std::chrono::hours(10));
  system.animated.emplace_back(embedded(torvu::Material::standard()));
  system.animated.emplace_back(torvu::UntypedResource());  // not loaded: skipped
  system.frame_counter = 0xFFFF'FFFFu;
  // Each call is one full update, so it also advances frame_counter by one. The initial -1 is a
  // value the time never takes, which exposes a read that did not happen.
  auto time_after = [&](Clock::duration since) {
    system.update_per_frame(system.start + since);
    f32 t = -1.0f;
    read_material(system.animated[0].untyped,
                  [&](const torvu::Material& m) { t = *m.property("time")->as<f32>(); });
    return t;
  };
  EXPECT_FLOAT_EQ(time_after(std::chrono::milliseconds(1500)), 1.5f);
  // The material receives the counter as it was before the increment; only then does the field
  // wrap from 0xFFFFFFFF to 0.
  read_material(system.animated[0].untyped, [&](const torvu::Material& m) {
    EXPECT_EQ(*m.property("frameCounter")->as<u32>(), 0xFFFF'FFFFu);
  });
  EXPECT_EQ(system.frame_counter, 0u);
  // 3602 seconds less one hour leaves 2. The tolerance allows for rounding, as neighbouring f32
  // values near 3602 lie about 0.00024 apart.
  EXPECT_NEAR(time_after(std::chrono::seconds(3602)), 2.0f, 1e-3f);
  // Negative elapsed time is clamped to 0, not wrapped round to 3595.
  EXPECT_FLOAT_EQ(time_after(-std::chrono::seconds(5)), 0.0f);  // a clock before the start
  // Three updates have run: 0xFFFFFFFF to 0, then 1, then 2.
  EXPECT_EQ(system.frame_counter, 2u);
  // The counter advances even when there is no material to write to.
  CustomShaderSystem empty;
  empty.update_per_frame(Clock::now());
  EXPECT_EQ(empty.frame_counter, 1u);
}

}  // namespace
}  // namespace varlen::client::custom_shaders_test
