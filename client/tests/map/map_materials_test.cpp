/*
 * Checks how materials from a loaded map are rebuilt for the renderer: ordinary meshes, sky domes,
 * shadow blockers, foliage and the sun values pushed into them. Each graph test adds meshes with
 * embedded materials, runs a conversion and reads the surfaces back. Materials are told apart by
 * their resource and not by their content, so a source shared by several surfaces is converted,
 * collected or updated once.
 */
#include "client/map/map_materials.hpp"

#include <gtest/gtest.h>

#include "client/map/custom_shaders.hpp"
#include "game/log.hpp"
#include "map/map_test_support.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client::map_materials_test {
namespace {

using game::f32;
using game::u32;
using game::u8;
using game::usize;
using namespace map_materials;
using map_test::add_mesh;
using map_test::embedded;
using map_test::read_material;
using map_test::ShaderFolder;
using map_test::surface_material;
using torvu::Material;
using torvu::MaterialProperty;
using TextureRes = torvu::Resource<torvu::Texture>;

// Each call makes a new resource. Its texel differs from the generated ones, so a source texture
// cannot be mistaken for a generated one.
TextureRes texture() { return one_texel_texture({1, 2, 3, 4}); }

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A missing texture
// records a failure and gives four zeros, which keeps the later lines from reading an empty
// optional.
std::array<u8, 4> texel_of(const std::optional<TextureRes>& t) {
  EXPECT_TRUE(t.has_value());
  if (!t) return {};
  auto data = t->data_ref();
  const auto& bytes = data->bytes;
  EXPECT_EQ(bytes.size(), 4u);
  return {bytes[0], bytes[1], bytes[2], bytes[3]};
}

// Returns -1 when the property is missing or has another type. The factors in these tests are
// never negative, so either case fails the comparison.
f32 float_property(const Material& m, std::string_view name) {
  const MaterialProperty* p = m.property(name);
  return p && p->as<f32>() ? *p->as<f32>() : -1.0f;
}

// Members are built in the order they are declared, so `folder` has to stay first: it exists
// before the two shaders are loaded and is destroyed after them.
struct Shaders {
  ShaderFolder folder;
  torvu::Resource<torvu::Shader> map_default = *load_shader_resource("map_default");
  torvu::Resource<torvu::Shader> shadow_blocker = *load_shader_resource("shadow_blocker");
};

// The colour is in bytes and the last value multiplies it: (255, 0, 51) / 255 * 2 gives (2.0, 0.0,
// 0.4), the sunColor expected below.
const SunValues kSun{glm::vec3(0, -1, 0), {255, 0, 51}, 2.0f};

// The arguments are metallic, then roughness; green holds roughness and blue metallic. Metallic is
// capped at 0.5, so 0.9 and 1.0 both give 128. Roughness 0.1 is raised to 0.3: 0.3 * 255 = 76.5,
// which rounds to 77. Red and alpha are the same in all three cases.
TEST(MapMaterials, GeneratedTexelsFollowTheClampedFactors) {
  EXPECT_EQ(metallic_roughness_texel(0.9f, 0.1f), (std::array<u8, 4>{128, 77, 128, 255}));
  EXPECT_EQ(metallic_roughness_texel(1.0f, 1.0f), (std::array<u8, 4>{128, 255, 128, 255}));
  EXPECT_EQ(metallic_roughness_texel(0.0f, 0.5f), (std::array<u8, 4>{128, 128, 0, 255}));  // 127.5 rounds up
  EXPECT_EQ(texel_of(one_texel_texture(kFlatNormalTexel)), kFlatNormalTexel);
}

TEST(MapMaterials, ConversionBuildsOneMapDefaultMaterialPerSourceWithItsTexturesAndSun) {
  Shaders shaders;
  torvu::Graph graph = map_test::rooted_graph();
  // Source 1: no metallic-roughness texture, factors 0.9 / 0.1, an emission texture and a colour.
  Material bare = Material::standard();
  bare.bind("emissionTexture", texture());
  bare.set_property("diffuseColor", MaterialProperty(glm::vec4(0.5f)));
  bare.set_property("metallicFactor", MaterialProperty(0.9f));
  bare.set_property("roughnessFactor", MaterialProperty(0.1f));
  // Source 2: a metallic-roughness texture without a normal texture.
  Material textured = Material::standard();
  textured.bind("metallicRoughnessTexture", texture());
  textured.set_property("metallicFactor", MaterialProperty(0.25f));
  textured.set_property("roughnessFactor", MaterialProperty(0.75f));
  // One resource for surfaces of two meshes. Calling embedded(bare) twice would make two sources
  // and so two converted materials.
  const torvu::UntypedResource shared = embedded(bare);
  const auto a = add_mesh(graph, "material_concrete_a", {shared, embedded(textured)});
  const auto b = add_mesh(graph, "material_concrete_b", {shared});
  // The empty resource stands for a material that did not load. The mesh is still converted, using
  // default values.
  const auto c = add_mesh(graph, "props_no_col_chair", {torvu::UntypedResource()});  // not loaded
  game::log::CaptureSink log;
  // The handle (99, 1) names no node in this graph and is skipped, so three meshes are counted.
  // Materials are listed in the order their sources are first met: shared, textured, then the
  // empty one.
  const MapConversion conversion =
      convert_map_meshes(graph, {a, b, torvu::Handle<torvu::Node>(99, 1)}, {c}, shaders.map_default, kSun);
  EXPECT_EQ(conversion.meshes, 3u);
  ASSERT_EQ(conversion.materials.size(), 3u);
  EXPECT_TRUE(log.contains("Map mesh conversion: 3 meshes → Deferred/map_default (3 unique materials)"));
  // Surfaces that shared a source share its conversion.
  EXPECT_EQ(surface_material(graph, a, 0), surface_material(graph, b, 0));
  EXPECT_EQ(surface_material(graph, a, 0), conversion.materials[0].untyped);
  const auto* mesh = graph.try_get_as<torvu::Mesh>(a);
  // The mesh ends up on the forward path even though the log line names a Deferred shader.
  EXPECT_EQ(mesh->render_path.get(), torvu::RenderPath::Forward);
  EXPECT_FALSE(mesh->base.cast_shadows());
  EXPECT_TRUE(mesh->surfaces.get()[0].material.is_modified());

  // This source had no metallic-roughness texture, so its factors 0.9 and 0.1 are clamped into a
  // generated texel. The factor properties then become 1.0, so that the factors are not counted
  // twice. The emission texture is not carried over, while the colour is.
  read_material(conversion.materials[0].untyped, [&](const Material& m) {
    EXPECT_EQ(m.shader(), shaders.map_default);
    EXPECT_EQ(texel_of(m.texture("metallicRoughnessTexture")), (std::array<u8, 4>{128, 77, 128, 255}));
    EXPECT_EQ(texel_of(m.texture("normalTexture")), kFlatNormalTexel);
    EXPECT_TRUE(m.texture("lightmapTexture").has_value());
    EXPECT_EQ(m.binding_ref("emissionTexture"), nullptr);
    EXPECT_EQ(m.binding_ref("diffuseTexture"), nullptr);
    EXPECT_EQ(float_property(m, "metallicFactor"), 1.0f);
    EXPECT_EQ(float_property(m, "roughnessFactor"), 1.0f);
    EXPECT_EQ(float_property(m, "specStrength"), 1.0f);
    EXPECT_EQ(*m.property("diffuseColor"), MaterialProperty(glm::vec4(0.5f)));
    // The direction is negated on its way in: kSun points down along the light, and the property
    // points up towards the sun.
    EXPECT_EQ(*m.property("sunDirection"), MaterialProperty(glm::vec3(0, 1, 0)));
    EXPECT_EQ(*m.property("sunColor"), MaterialProperty(glm::vec3(2.0f, 0.0f, 0.4f)));
  });
  // A source with its own metallic-roughness texture keeps its factors as they were and gets no
  // flat normal texture. Its specStrength is 0, against 1 for the generated texel.
  read_material(conversion.materials[1].untyped, [&](const Material& m) {
    EXPECT_EQ(m.binding_ref("normalTexture"), nullptr);
    EXPECT_EQ(float_property(m, "specStrength"), 0.0f);
    EXPECT_EQ(float_property(m, "metallicFactor"), 0.25f);
    EXPECT_EQ(float_property(m, "roughnessFactor"), 0.75f);
  });
  // Without a readable source both factors count as 1, which gives 255 for roughness and the
  // capped 128 for metallic. No diffuseColor is made up for it.
  read_material(conversion.materials[2].untyped, [&](const Material& m) {
    EXPECT_EQ(texel_of(m.texture("metallicRoughnessTexture")), (std::array<u8, 4>{128, 255, 128, 255}));
    EXPECT_EQ(texel_of(m.texture("normalTexture")), kFlatNormalTexel);
    EXPECT_EQ(m.property("diffuseColor"), nullptr);
  });
}

TEST(MapMaterials, SkyDomesShadowBlockersAndFoliage) {
  Shaders shaders;
  torvu::Graph graph = map_test::rooted_graph();
  Material sky_source = Material::standard();
  sky_source.bind("diffuseTexture", texture());
  sky_source.bind("normalTexture", texture());
  sky_source.set_property("diffuseColor", MaterialProperty(glm::vec4(0.2f)));
  const auto sky = add_mesh(graph, "Sky_Dome", {embedded(sky_source)});
  // This material does not use the standard shader, which is what makes convert_sky_domes keep it.
  const torvu::UntypedResource custom = embedded(Material::from_shader(shaders.map_default));
  const auto custom_sky = add_mesh(graph, "sky_dome_shader_bake_x", {custom});
  const auto blocker1 = add_mesh(graph, "mid_shadow_blocker_roof", {embedded(Material::standard())});
  // Two surfaces on one mesh: the count below goes up by one for the mesh, but both surfaces get
  // the blocker material.
  const auto blocker2 =
      add_mesh(graph, "shadow_blocker_b", {embedded(Material::standard()), embedded(Material::standard())});
  // Differs from the blocker names only in case. The match is case-sensitive, though the words may
  // stand anywhere in the name, as in 'mid_shadow_blocker_roof'.
  const auto not_blocker = add_mesh(graph, "Shadow_Blocker_c", {embedded(Material::standard())});

  convert_sky_domes(graph, {sky, custom_sky});
  // The sky material is rebuilt and not edited: the diffuse texture and colour are carried over,
  // and the normal texture is dropped.
  read_material(surface_material(graph, sky), [&](const Material& m) {
    EXPECT_EQ(m.shader(), torvu::standard_shader().resource);
    EXPECT_TRUE(m.texture("diffuseTexture").has_value());
    EXPECT_EQ(m.binding_ref("normalTexture"), nullptr);
    EXPECT_EQ(*m.property("diffuseColor"), MaterialProperty(glm::vec4(0.2f)));
  });
  // The custom material stays the same resource, but the mesh still gets the forward path and
  // loses its shadow.
  EXPECT_EQ(surface_material(graph, custom_sky), custom);
  EXPECT_EQ(graph.try_get_as<torvu::Mesh>(custom_sky)->render_path.get(), torvu::RenderPath::Forward);
  EXPECT_FALSE(graph[custom_sky].base().cast_shadows());

  game::log::CaptureSink log;
  EXPECT_EQ(configure_shadow_blockers(graph, graph.root(), shaders.shadow_blocker), 2u);
  EXPECT_TRUE(
      log.contains("Map: configured 2 shadow_blocker_* meshes (depth-only forward, cast_shadows=true)"));
  // All blocker surfaces share one material, across meshes as well as within one.
  EXPECT_EQ(surface_material(graph, blocker1), surface_material(graph, blocker2, 1));
  EXPECT_TRUE(graph[blocker2].base().cast_shadows());
  read_material(surface_material(graph, not_blocker),
                [&](const Material& m) { EXPECT_EQ(m.shader(), torvu::standard_shader().resource); });

  // Foliage: the shader's name must be exactly "GLTFFoliageShader"; a shared material once.
  torvu::ShaderDefinition foliage_definition;
  foliage_definition.name = "GLTFFoliageShader";
  const auto foliage_shader = torvu::Resource<torvu::Shader>::new_embedded(torvu::Shader(foliage_definition));
  // This one resource sits on three surfaces of two meshes, so collecting per surface would give
  // three entries where one is expected.
  const torvu::UntypedResource leaves = embedded(Material::from_shader(foliage_shader));
  add_mesh(graph, "tree_a", {leaves, leaves});
  add_mesh(graph, "tree_b", {leaves});
  const auto collected = collect_foliage_materials(graph, graph.root());
  ASSERT_EQ(collected.size(), 1u);
  EXPECT_EQ(collected[0].untyped, leaves);
  EXPECT_TRUE(log.contains("Collected 1 foliage materials for per-frame sway updates"));
}

// Three distinct materials are in the graph: one with both properties, one with only the colour
// and one with neither. That gives 1 for the direction and 2 for the colour. Counting surfaces
// would give 2 and 3, because the first material is used twice.
TEST(MapMaterials, TheSunPushSetsOnlyPropertiesThatAreThere) {
  torvu::Graph graph = map_test::rooted_graph();
  Material both = Material::standard();
  both.set_property("sunDirection", MaterialProperty(glm::vec3(0)));
  both.set_property("sunColor", MaterialProperty(glm::vec3(0)));
  Material colour_only = Material::standard();
  colour_only.set_property("sunColor", MaterialProperty(glm::vec3(0)));
  const torvu::UntypedResource shared = embedded(both);
  add_mesh(graph, "a", {shared, embedded(colour_only)});
  add_mesh(graph, "b", {shared, embedded(Material::standard())});
  game::log::CaptureSink log;
  push_sun(graph, kSun);
  // Negating the direction (0, -1, 0) turns its zeros into negative zeros, which are printed as
  // '-0'.
  EXPECT_TRUE(
      log.contains("Sun push: 1 materials took sunDirection=[-0, 1, -0], 2 took sunColor=[2, 0, 0.4]"))
      << log.lines().back().message;
}

}  // namespace
}  // namespace varlen::client::map_materials_test
