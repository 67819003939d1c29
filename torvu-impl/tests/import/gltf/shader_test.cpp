/*
 * Checks the two built-in glTF shaders, the standard one and the foliage one, against tables of
 * expected values. Both run through the same tests by way of one list, and a foliage flag in that
 * list says where their results must part. The tests start at the shared resource itself, then go
 * into its parsed definition: textures and property groups, property defaults, and the state and
 * source text of each pass. Order matters throughout, because resources, properties and passes are
 * compared by index with their table rows.
 */
#include "torvu-impl/import/gltf/shader.hpp"

#include <gtest/gtest.h>

namespace torvu::gltf::shader_test {
namespace {

// One row for each shader. The getter is kept as a function pointer rather than as a reference, so
// that a test can call it twice and compare the addresses it returns.
struct Expected {
  const BuiltInResource<Shader>& (*get)();
  std::string_view name;
  std::string_view id;
  Uuid uuid;
  // Selects the expected differences: eight more sway properties, no face culling, sway calls in
  // the vertex shaders and a gl_FrontFacing test in the first pass.
  bool foliage;
};

const Expected kShaders[] = {
    {gltf_shader, "GLTFShader", "GltfShader", kGltfShaderUuid, false},
    {gltf_foliage_shader, "GLTFFoliageShader", "GltfFoliageShader", kGltfFoliageShaderUuid, true},
};

TEST(GltfShaders, AreSharedLoadedExternalResourcesMadeFromTheirText) {
  for (const Expected& e : kShaders) {
    const BuiltInResource<Shader>& shader = e.get();
    // Both calls must return the very same object, so the addresses are compared and not the
    // contents.
    EXPECT_EQ(&shader, &e.get()) << e.name;
    EXPECT_EQ(shader.id, std::filesystem::path(e.id));
    // The two checks that follow differ in need: data_source is dereferenced on the next line, so
    // a null one has to end the test here.
    ASSERT_TRUE(shader.data_source);
    EXPECT_EQ(shader.data_source->extension_text(), "shader");
    EXPECT_TRUE(shader.resource.is_ok());
    EXPECT_EQ(shader.resource.kind(), ResourceKind::External);
    EXPECT_EQ(shader.resource.resource_uuid(), e.uuid);
    EXPECT_EQ(shader.resource.data_ref()->definition.name, e.name);
  }
}

TEST(GltfShaders, DeclareTheirResourcesInBindingOrder) {
  struct Texture {
    std::string_view name;
    SamplerKind kind;
    SamplerFallback fallback;
  };
  const Texture textures[] = {
      {"diffuseTexture", SamplerKind::Sampler2D, SamplerFallback::White},
      {"normalTexture", SamplerKind::Sampler2D, SamplerFallback::Normal},
      {"metallicRoughnessTexture", SamplerKind::Sampler2D, SamplerFallback::White},
      {"heightTexture", SamplerKind::Sampler2D, SamplerFallback::Black},
      {"emissionTexture", SamplerKind::Sampler2D, SamplerFallback::White},
      {"lightmapTexture", SamplerKind::Sampler2D, SamplerFallback::Black},
      {"aoTexture", SamplerKind::Sampler2D, SamplerFallback::White},
      {"blendShapesStorage", SamplerKind::Sampler3D, SamplerFallback::Volume},
  };
  const std::string_view groups[] = {"properties",         "torvu_instanceData",
                                     "torvu_boneMatrices", "torvu_graphicsSettings",
                                     "torvu_cameraData",   "torvu_lightData"};
  for (const Expected& e : kShaders) {
    const ShaderDefinition& definition = e.get().resource.data_ref()->definition;
    // The 14 resources are 8 textures followed by 6 property groups. The size is asserted first
    // because both loops below index without a check of their own.
    ASSERT_EQ(definition.resources.size(), 14u) << e.name;
    for (usize i = 0; i < 8; ++i) {
      const ShaderResourceDefinition& resource = definition.resources[i];
      EXPECT_EQ(resource.name, textures[i].name);
      // Textures and property groups are numbered separately. Textures take bindings 0 to 7, and
      // the groups start again at 0, so the resource at index 8 has binding 0.
      EXPECT_EQ(resource.binding, i);
      ASSERT_NE(resource.kind.as_texture(), nullptr) << resource.name.as_str();
      EXPECT_EQ(resource.kind.as_texture()->kind, textures[i].kind) << resource.name.as_str();
      EXPECT_EQ(resource.kind.as_texture()->fallback, textures[i].fallback) << resource.name.as_str();
    }
    for (usize i = 0; i < 6; ++i) {
      // Groups follow the textures, so group i sits at index 8 + i: torvu_lightData, with i = 5,
      // is the last at index 13.
      const ShaderResourceDefinition& resource = definition.resources[8 + i];
      EXPECT_EQ(resource.name, groups[i]);
      EXPECT_EQ(resource.binding, i);
      ASSERT_NE(resource.kind.as_property_group(), nullptr);
      // The engine's own groups get their fixed members when read, whatever the file lists.
      if (i > 0) {
        EXPECT_FALSE(resource.kind.as_property_group()->properties.empty()) << resource.name.as_str();
      }
    }
  }
}

TEST(GltfShaders, PropertiesCarryTheirDefaultsAndOnlyFoliageSways) {
  using V = ShaderPropertyKind::Value;
  using K = ShaderPropertyKind;
  // The value carries its kind as well as its number: layerIndex expects a UInt of 0, while
  // parallaxCenter expects a Float of 0.
  struct Property {
    std::string_view name;
    V value;
    bool foliage_only;
  };
  const Property properties[] = {
      {"texCoordScale", K::Vector2{glm::vec2(1, 1)}, false},
      {"layerIndex", K::UInt{0u}, false},
      {"emissionStrength", K::Vector3{glm::vec3(2, 2, 2)}, false},
      {"diffuseColor", K::Color{255, 255, 255, 255}, false},
      {"parallaxCenter", K::Float{0.0f}, false},
      {"parallaxScale", K::Float{0.08f}, false},
      {"metallicFactor", K::Float{1.0f}, false},
      {"roughnessFactor", K::Float{1.0f}, false},
      {"swayAmplitude", K::Float{0.08f}, true},
      {"swayFrequency", K::Float{1.3f}, true},
      {"swayFlutterAmp", K::Float{0.03f}, true},
      {"swayFlutterFreq", K::Float{3.1f}, true},
      {"swayMaskGamma", K::Float{1.0f}, true},
      {"swayWaveHeight", K::Float{0.4f}, true},
      {"swayTime", K::Float{0.0f}, true},
      {"swayWindDir", K::Vector2{glm::vec2(1, 0)}, true},
  };
  for (const Expected& e : kShaders) {
    const ShaderDefinition& definition = e.get().resource.data_ref()->definition;
    const auto& group = definition.find_resource("properties")->kind.as_property_group()->properties;
    // Position in the shader's own list, which falls behind the table when foliage rows are
    // skipped. It ends at 8 for the standard shader and at 16 for the foliage one.
    usize at = 0;
    for (const Property& p : properties) {
      if (p.foliage_only && !e.foliage) continue;
      // A shader with too few properties stops here, before group[at] would read past the end.
      ASSERT_LT(at, group.size()) << e.name;
      EXPECT_EQ(group[at].name, p.name) << e.name;
      EXPECT_EQ(group[at].kind.value, p.value) << e.name << " " << p.name;
      ++at;
    }
    // Catches properties that the table does not list, which the loop above would never reach.
    EXPECT_EQ(at, group.size()) << e.name;
  }
}

TEST(GltfShaders, PassesCullAndBlendAsTheirUseNeeds) {
  struct Pass {
    std::string_view name;
    // Applies to the standard shader alone. The foliage shader must draw both faces in every pass,
    // whatever this column says.
    bool standard_culls;
    bool writes_color;
    bool blends;
    bool foliage_sways;
  };
  const Pass passes[] = {
      {"GBuffer", true, true, false, true},
      {"Forward", true, true, true, false},
      {"DirectionalShadow", false, false, false, true},
      {"SpotShadow", false, false, false, true},
      {"PointShadow", false, true, false, true},
  };
  for (const Expected& e : kShaders) {
    const ShaderDefinition& definition = e.get().resource.data_ref()->definition;
    ASSERT_EQ(definition.passes.size(), 5u);
    for (usize i = 0; i < 5; ++i) {
      const RenderPassDefinition& pass = definition.passes[i];
      const Pass& p = passes[i];
      EXPECT_EQ(pass.name, p.name);
      const DrawParameters& state = pass.draw_parameters;
      // An empty optional means that no face is culled. For GBuffer the standard shader expects
      // Back and the foliage shader nothing; for the shadow passes both expect nothing.
      const std::optional<CullFace> cull =
          p.standard_culls && !e.foliage ? std::optional(CullFace::Back) : std::nullopt;
      EXPECT_EQ(state.cull_face, cull) << e.name << " " << p.name;
      EXPECT_EQ(state.color_write, ColorMask::all(p.writes_color)) << p.name;
      EXPECT_TRUE(state.depth_write);
      EXPECT_EQ(state.depth_test, CompareFunc::Less);
      EXPECT_EQ(state.stencil_test, std::nullopt);
      EXPECT_EQ(state.stencil_op, StencilOp{});
      EXPECT_EQ(state.scissor_box, std::nullopt);
      if (p.blends) {
        // The blend state is optional and is dereferenced below, so its presence is asserted
        // first.
        ASSERT_TRUE(state.blend);
        EXPECT_EQ(state.blend->func, (BlendFunc{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha,
                                                BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha}));
        EXPECT_EQ(state.blend->equation, BlendEquation{});
      } else {
        EXPECT_EQ(state.blend, std::nullopt);
      }
      // Looks for the call in the shader's source text, so renaming the function or its first
      // argument breaks this check even if the motion stays the same.
      const bool sways = pass.vertex_shader.find("Sway(localPosition") != std::string::npos;
      // Checked in both directions: the call must be missing from the standard shader, and from
      // the Forward pass of the foliage shader too.
      EXPECT_EQ(sways, e.foliage && p.foliage_sways) << e.name << " " << p.name;
      // Shadows test the texture's alpha alone, so a faded material still casts them.
      if (p.name.ends_with("Shadow")) {
        EXPECT_EQ(pass.fragment_shader.find("diffuseColor"), std::string::npos);
      }
    }
    // Only pass 0, GBuffer, is searched. Foliage shows its back faces because nothing is culled,
    // and its fragment shader must tell the two sides apart; the standard shader must not mention
    // gl_FrontFacing there.
    const bool flips_back_faces =
        definition.passes[0].fragment_shader.find("gl_FrontFacing") != std::string::npos;
    EXPECT_EQ(flips_back_faces, e.foliage);
  }
}

}  // namespace
}  // namespace torvu::gltf::shader_test
