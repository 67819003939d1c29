/*
 * Checks the built-in shaders without drawing them. A table of expected identities is held against
 * the shared resources and the definitions parsed from their texts, two tests look closer at the
 * standard and viewmodel shaders, and the last one compiles all passes on a real context. The
 * definitions belong to shared resources, so a test that wants to alter one works on a copy.
 */
#include "torvu-material/built_in_shader.hpp"

#include <gtest/gtest.h>

#include "torvu-graphics-gl-test/egl_context.hpp"

namespace torvu::built_in_shader_test {
namespace {

// One row of the table: the name is the one written in the shader's text, while the id is the path
// it is requested by.
struct Expected {
  const BuiltInResource<Shader>* shader;
  std::string_view name;
  std::string_view id;
  Uuid uuid;
  // In the order of the definition, because the names are compared by index.
  std::vector<std::string_view> passes;
  // Whether the shader is expected to disable the G-buffer pass and all three shadow passes; the
  // test asks for the same answer from all four.
  bool disables_deferred;
};

// The 2D and tile shaders share the name "Standard2DShader", so a name does not identify a shader;
// the id and the UUID do.
std::vector<Expected> expected_shaders() {
  const std::vector<std::string_view> lit{"GBuffer",
                                          "GBufferUntextured",
                                          "GBufferUntexturedRigid",
                                          "Forward",
                                          "DirectionalShadow",
                                          "DirectionalShadowUntextured",
                                          "DirectionalShadowUntexturedRigid",
                                          "SpotShadow",
                                          "SpotShadowUntextured",
                                          "SpotShadowUntexturedRigid",
                                          "PointShadow",
                                          "PointShadowUntextured",
                                          "PointShadowUntexturedRigid"};
  // The terrain shader lists SpotShadow before DirectionalShadow, the other way round from the lit
  // shaders.
  const std::vector<std::string_view> terrain{"GBuffer", "Forward", "SpotShadow", "DirectionalShadow",
                                              "PointShadow"};
  return {
      {&standard_shader(), "StandardShader", "Default Shader", uuid_literal("87195f6e-cba4-4c27-9f89-d0bf726db965"),
       lit, false},
      {&standard_two_sides_shader(), "StandardTwoSidesShader", "Two Sides Shader",
       uuid_literal("f7979409-5185-4e1c-a644-d53cea64af8f"), lit, false},
      {&standard_terrain_shader(), "StandardTerrainShader", "Terrain Shader",
       uuid_literal("4911aafe-9bb1-4115-a958-25b57b87b51e"), terrain, false},
      {&standard_2d_shader(), "Standard2DShader", "2D Shader", uuid_literal("55fa05b0-3c25-4e46-bae7-65f093185b75"),
       {"Forward"}, true},
      {&standard_tile_shader(), "Standard2DShader", "Tile Shader",
       uuid_literal("5f29dd3a-ea99-480c-bb02-d2c6420843b1"), {"Forward"}, true},
      {&standard_sprite_shader(), "StandardSpriteShader", "Sprite Shader",
       uuid_literal("a135826a-4c1b-46d5-ba1f-0c9a226aa52c"), {"Forward"}, true},
      {&standard_widget_shader(), "Widget", "Widget Shader", uuid_literal("f5908aa4-e187-42a8-95d2-dc6577f6def4"),
       {"Forward", "Clip"}, true},
      {&standard_particle_system_shader(), "StandardParticleSystemShader", "Particle System Shader",
       uuid_literal("eb474445-6a25-4481-bca9-f919699c300f"), {"Forward"}, true},
  };
}

TEST(BuiltInShader, EachIsOneLoadedExternalResourceWithItsIdentityAndPasses) {
  for (const Expected& e : expected_shaders()) {
    const BuiltInResource<Shader>& built_in = *e.shader;
    EXPECT_EQ(built_in.id, std::filesystem::path(e.id));
    // Fatal, since the source is dereferenced next; it ends the whole test, so shaders further
    // down the table are then not checked.
    ASSERT_TRUE(built_in.data_source) << e.id;
    EXPECT_EQ(built_in.data_source->extension_text(), "shader");
    // The resource is ready as soon as it is obtained, with no manager and no waiting involved.
    EXPECT_TRUE(built_in.resource.is_ok());
    EXPECT_EQ(built_in.resource.kind(), ResourceKind::External);
    EXPECT_EQ(built_in.resource.resource_uuid(), e.uuid) << e.id;
    const ShaderDefinition& definition = built_in.resource.data_ref()->definition;
    EXPECT_EQ(definition.name, e.name);
    // The lengths must agree before the loop below may index both lists.
    ASSERT_EQ(definition.passes.size(), e.passes.size()) << e.id;
    for (usize i = 0; i < e.passes.size(); ++i) EXPECT_EQ(definition.passes[i].name, e.passes[i]) << e.id;
    for (const std::string_view pass : {"GBuffer", "DirectionalShadow", "PointShadow", "SpotShadow"}) {
      // Asked by name, whether or not the shader has such a pass: the widget shader has none of
      // the four and must still report them as disabled.
      EXPECT_EQ(definition.is_pass_disabled(pass), e.disables_deferred) << e.id << " " << pass;
    }
    // The data source is the text the resource was parsed from.
    const std::span<const u8> bytes = built_in.data_source->byte_view();
    // The size is passed along, so the bytes need no terminating zero.
    auto reparsed = ShaderDefinition::from_str(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(reparsed);
    EXPECT_EQ(*reparsed, definition);
  }
  const auto order = built_in_shaders();
  // Compares addresses, so the list must point at the very objects the functions return. These
  // three positions are fixed; code that uses them as indices may rely on it.
  EXPECT_EQ(order[0], &standard_shader());
  EXPECT_EQ(order[1], &standard_2d_shader());
  EXPECT_EQ(order[7], &standard_widget_shader());
}

TEST(BuiltInShader, StandardResourcesAndItsTwoSidedCopyDifferOnlyInNameAndCulling) {
  const ShaderDefinition& standard = standard_shader().resource.data_ref()->definition;
  // Textures and property groups are numbered separately: diffuseTexture and properties both have
  // binding 0. Nine textures take 0 to 8 and six groups take 0 to 5, so a new resource continues
  // the numbers of its own sort.
  const std::vector<std::pair<std::string_view, u64>> resources{
      {"diffuseTexture", 0},     {"normalTexture", 1},      {"metallicTexture", 2},   {"roughnessTexture", 3},
      {"heightTexture", 4},      {"emissionTexture", 5},    {"lightmapTexture", 6},   {"aoTexture", 7},
      {"blendShapesStorage", 8}, {"properties", 0},         {"torvu_instanceData", 1}, {"torvu_boneMatrices", 2},
      {"torvu_graphicsSettings", 3}, {"torvu_cameraData", 4}, {"torvu_lightData", 5}};
  ASSERT_EQ(standard.resources.size(), resources.size());
  for (usize i = 0; i < resources.size(); ++i) {
    EXPECT_EQ(standard.resources[i].name.as_str(), resources[i].first);
    EXPECT_EQ(standard.resources[i].binding, resources[i].second) << resources[i].first;
  }
  EXPECT_EQ(standard.find_property("properties", "parallaxScale")->kind,
            ShaderPropertyKind(ShaderPropertyKind::Float{0.08f}));
  EXPECT_EQ(standard.find_property("torvu_cameraData", "zRange")->kind, ShaderPropertyKind(ShaderPropertyKind::Float{}));
  // The directional shadow pass leaves depth alone behind, while the point shadow pass also writes
  // colour. That is why the render test can compare the latter directly.
  EXPECT_EQ(standard.find_pass("DirectionalShadow")->draw_parameters.color_write, ColorMask::all(false));
  EXPECT_EQ(standard.find_pass("PointShadow")->draw_parameters.color_write, ColorMask::all(true));

  // A copy, because the loop below changes it and the original is shared.
  ShaderDefinition two_sided = standard_two_sides_shader().resource.data_ref()->definition;
  for (RenderPassDefinition& pass : two_sided.passes) {
    EXPECT_EQ(pass.draw_parameters.cull_face, std::nullopt) << pass.name;
    // Once the missing culling has been checked, it is set to the standard shader's value. With
    // the name also evened out, the final comparison of whole definitions fails on any other
    // difference, such as an edit made to one of the two texts alone.
    pass.draw_parameters.cull_face = CullFace::Back;
  }
  two_sided.name = standard.name;
  EXPECT_EQ(two_sided, standard);
}

TEST(BuiltInShader, TheViewmodelShaderIsSharedAndUnregistered) {
  const Resource<Shader> first = viewmodel_pbr_shader();
  // A second call must give the same resource, not a newly parsed one with equal content.
  EXPECT_EQ(first, viewmodel_pbr_shader());
  EXPECT_EQ(first.resource_uuid(), uuid_literal("4f9a2b14-7c83-4f1e-9e0a-2d3a8b6e5c11"));
  EXPECT_EQ(first.kind(), ResourceKind::External);
  const ShaderDefinition& definition = first.data_ref()->definition;
  EXPECT_EQ(definition.name, "ViewmodelPbr");
  // It has no G-buffer pass and yet lists no pass as disabled: a pass being absent and a pass
  // being disabled are separate things.
  EXPECT_EQ(definition.find_pass("GBuffer"), nullptr);
  EXPECT_TRUE(definition.disabled_passes.empty());
  // The groups the parser does not fill keep their written members.
  ASSERT_NE(definition.find_property("torvu_csmData", "lightViewProjMatrices"), nullptr);
  // Declared with a length of 3 but no values. The length must survive parsing, since it decides
  // how much room the array takes in the block.
  EXPECT_EQ(definition.find_property("torvu_csmData", "cascadeDistances")->kind,
            ShaderPropertyKind(ShaderPropertyKind::FloatArray{{}, 3}));
  EXPECT_EQ(definition.find_resource("torvu_iblData")->kind.as_property_group()->properties.size(), 2u);
}

// Adds nothing to its base; it gives the GL tests a suite name of their own, apart from the tests
// that need no context.
class BuiltInShaderGl : public test::GlTest {};

// Every pass of every built-in shader compiles and links, on desktop GL and (TORVU_TEST_GL=es) ES.
TEST_F(BuiltInShaderGl, EveryPassCompilesAndLinks) {
  std::vector<std::pair<std::string, Resource<Shader>>> shaders;
  for (const BuiltInResource<Shader>* built_in : built_in_shaders()) {
    shaders.emplace_back(built_in->id.string(), built_in->resource);
  }
  // Added by hand because the viewmodel shader is not among the registered built-ins.
  shaders.emplace_back("ViewmodelPbr", viewmodel_pbr_shader());
  for (const auto& [id, resource] : shaders) {
    const ShaderDefinition& definition = resource.data_ref()->definition;
    for (const RenderPassDefinition& pass : definition.passes) {
      // The same arguments as in the render test, including the definition's resources. Shader
      // name and pass name together tell the programs apart.
      auto program = server->create_program(id + "_" + pass.name, pass.vertex_shader, pass.vertex_shader_line - 1,
                                            pass.fragment_shader, pass.fragment_shader_line - 1, definition.resources);
      // Not fatal, so one run reports all the passes that fail.
      EXPECT_TRUE(program) << id << " " << pass.name << ": " << (program ? "" : program.error().to_string());
    }
  }
}

}  // namespace
}  // namespace torvu::built_in_shader_test
