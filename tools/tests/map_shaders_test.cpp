/*
 * Checks the map shader definitions at two levels, both starting from parsed_shader. One test
 * needs only the parsed text and compares pass, texture and property names and draw state, while
 * the other builds each pass into a program on a GL context. Names are looked up as strings, so
 * renaming one in a definition shows up here.
 */
#include "varlen-tools/map_shaders.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <optional>

#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-material/shader_definition.hpp"

namespace varlen::tools {
namespace {

// Failures are recorded without stopping, because the fatal assertions of GoogleTest can't be used
// in a function that returns a value. The caller then gets an empty definition, so it has to
// assert that a pass exists before using it.
torvu::ShaderDefinition parsed_shader(std::string_view stem) {
  for (const MapShader& s : map_shaders()) {
    if (s.stem != stem) continue;
    auto definition = torvu::ShaderDefinition::from_str(s.text);
    EXPECT_TRUE(definition) << stem << ": " << (definition ? "" : definition.error().to_string());
    return definition ? *definition : torvu::ShaderDefinition{};
  }
  ADD_FAILURE() << "no shader " << stem;
  return {};
}

// Each definition parses and names the passes, textures and properties the client binds.
TEST(MapShaders, DeclareWhatTheClientBinds) {
  ASSERT_EQ(map_shaders().size(), 3u);
  EXPECT_EQ(map_shader_path("map_default"), "shaders/map_default.shaderdef");
  EXPECT_NE(kMapShaderExtension, ".shader");

  const torvu::ShaderDefinition map = parsed_shader("map_default");
  EXPECT_EQ(map.name, "map_default");
  ASSERT_NE(map.find_pass("Forward"), nullptr);
  EXPECT_TRUE(map.is_pass_disabled("GBuffer"));
  for (std::string_view texture : {"diffuseTexture", "lightmapTexture", "normalTexture", "metallicRoughnessTexture"})
    EXPECT_NE(map.find_resource(texture), nullptr) << texture;
  for (std::string_view property : {"diffuseColor", "sunDirection", "sunColor", "specStrength", "metallicFactor",
                                    "roughnessFactor", "normalScale"})
    EXPECT_NE(map.find_property("properties", property), nullptr) << property;
  // The lightmap is read with the second texture coordinates, at the location where imported
  // static meshes deliver them.
  std::optional<unsigned> second_location;
  // Takes the location from the engine's own vertex layout instead of a fixed number, so moving
  // the attribute there makes a stale shader fail. Without a TexCoord1 entry the optional stays
  // empty and the test stops before reading it.
  for (const torvu::VertexAttributeDescriptor& a : torvu::StaticVertex::layout())
    if (a.usage == torvu::VertexAttributeUsage::TexCoord1) second_location = a.shader_location;
  ASSERT_TRUE(second_location);
  // This is a plain text search: at location 6 the source must contain "layout(location = 6) in
  // vec2 vertexSecondTexCoord;" with the same spacing, even though GLSL would accept other
  // spacing.
  EXPECT_NE(map.find_pass("Forward")->vertex_shader.find(
                fmt::format("layout(location = {}) in vec2 vertexSecondTexCoord;", *second_location)),
            std::string::npos);

  const torvu::ShaderDefinition blocker = parsed_shader("shadow_blocker");
  for (std::string_view pass : {"Forward", "DirectionalShadow", "SpotShadow", "PointShadow"})
    ASSERT_NE(blocker.find_pass(pass), nullptr) << pass;
  // With colour off and depth on, the blocker doesn't show in the image but still fills the depth
  // buffer.
  EXPECT_FALSE(blocker.find_pass("Forward")->draw_parameters.color_write.red);
  EXPECT_TRUE(blocker.find_pass("Forward")->draw_parameters.depth_write);

  const torvu::ShaderDefinition glass = parsed_shader("glass_window");
  ASSERT_NE(glass.find_pass("Forward"), nullptr);
  // Only the presence of a blend state is checked, not its factors.
  EXPECT_TRUE(glass.find_pass("Forward")->draw_parameters.blend.has_value());
  EXPECT_NE(glass.find_property("properties", "diffuseColor"), nullptr);
}

class MapShadersGl : public torvu::test::GlTest {};

// Every pass compiles and links on the real context (desktop GL, and ES with TORVU_TEST_GL=es).
TEST_F(MapShadersGl, EveryPassCompilesAndLinks) {
  for (const MapShader& s : map_shaders()) {
    const torvu::ShaderDefinition definition = parsed_shader(s.stem);
    for (const torvu::RenderPassDefinition& pass : definition.passes) {
      auto program = server->create_program(std::string(s.stem) + "_" + pass.name, pass.vertex_shader,
                                            pass.vertex_shader_line - 1, pass.fragment_shader,
                                            pass.fragment_shader_line - 1, definition.resources);
      EXPECT_TRUE(program) << s.stem << " " << pass.name << ": " << (program ? "" : program.error().to_string());
    }
  }
}

}  // namespace
}  // namespace varlen::tools
