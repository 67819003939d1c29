/*
 * Checks shader reloading against definition files in a temporary folder that is the working
 * directory during a test. The main test loads four shaders, builds materials on one of them,
 * edits two definitions on disk and reloads, then compares what survived with handles and values
 * taken beforehand. The other two tests cover a call without a shader system and a definition that
 * can no longer be read, where the program stops with a message. The folder has to exist before a
 * shader is loaded or reloaded.
 */
#include "client/map/shader_reload.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "map/map_test_support.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client::shader_reload_test {
namespace {

using map_test::ShaderFolder;

// Binary mode keeps the bytes as they are on disk, so a definition that is read, changed and
// written back differs only in the replaced name.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stem's file once more, declaring another name.
void rename_definition(const ShaderFolder& folder, std::string_view stem, std::string_view name) {
  // The search text `name: "` is 7 characters long, so at + 7 is the first character of the name
  // and the next quote ends it. For `name: "water"` found at 1, the name starts at 8, the quote is
  // at 13 and 13 - 1 - 7 = 5 characters are replaced. Only the first match changes, and the
  // definition must contain one.
  const std::filesystem::path path = folder.root() / "data/shaders" / (std::string(stem) + ".shaderdef");
  std::string text = read_text(path);
  const auto at = text.find("name: \"");
  const auto end = text.find('"', at + 7);
  text.replace(at + 7, end - at - 7, name);
  folder.write(std::filesystem::path("data/shaders") / (std::string(stem) + ".shaderdef"), text);
}

std::string declared_name(const torvu::Resource<torvu::Shader>& shader) { return shader.data_ref()->definition.name; }

// One RGBA8 pixel takes exactly the four bytes given. Every call makes a new resource, so the
// bindings in a material can be told apart.
torvu::Resource<torvu::Texture> texel() {
  return torvu::Resource<torvu::Texture>::new_embedded(
      *torvu::Texture::from_bytes(torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8, {1, 2, 3, 4}));
}

TEST(ShaderReload, CustomShadersAreReadAgainInPlaceAndMaterialsRebuiltWithTheirValues) {
  ShaderFolder folder;
  folder.copy_shader("map_default", "water");
  folder.copy_shader("map_default", "lava");
  CustomShaderSystem system;
  // Four stems are loaded, which is where the count of 4 after the reload comes from.
  for (std::string_view stem : {"water", "lava", "map_default", "shadow_blocker"})
    ASSERT_TRUE(system.get_or_load_shader(stem));
  const torvu::Resource<torvu::Shader> water = system.shaders_by_stem.at("water");
  const torvu::Resource<torvu::Shader> map_default = system.shaders_by_stem.at("map_default");
  // The index is copied out before the reload; read later through the same resource it would
  // already be the new one.
  const auto water_cache = water.data_ref()->cache_index;

  // A material holding every carried binding and two that are not, and one without normalScale.
  const auto diffuse = texel(), lightmap = texel(), stray = texel();
  torvu::Material full = torvu::Material::from_shader(map_default);
  full.bind("diffuseTexture", torvu::MaterialResourceBinding(diffuse));
  full.bind("lightmapTexture", torvu::MaterialResourceBinding(lightmap));
  full.bind("strayTexture", torvu::MaterialResourceBinding(stray));
  full.set_property("sunDirection", torvu::MaterialProperty(glm::vec3(0.0f, -1.0f, 0.0f)));
  full.set_property("metallicFactor", torvu::MaterialProperty(0.25f));
  full.set_property("normalScale", torvu::MaterialProperty(0.5f));
  full.set_property("strayValue", torvu::MaterialProperty(7.0f));
  torvu::Material plain = torvu::Material::from_shader(map_default);
  plain.set_property("roughnessFactor", torvu::MaterialProperty(0.75f));
  // The third entry is a texture resource wrapped as a material resource. It has to be passed over
  // by its actual content, so 2 of the 3 entries count as rebuilt.
  const std::vector<torvu::Resource<torvu::Material>> materials = {
      torvu::Resource<torvu::Material>::new_embedded(std::move(full)),
      torvu::Resource<torvu::Material>::new_embedded(std::move(plain)),
      torvu::Resource<torvu::Material>(torvu::UntypedResource::new_embedded(std::make_unique<torvu::Texture>()))};
  const torvu::Uuid first_uuid = materials[0].resource_uuid();

  // Both files change on disk before the reload, while the loaded shaders still hold the old
  // names.
  rename_definition(folder, "water", "WaterEdited");
  rename_definition(folder, "map_default", "MapDefaultEdited");
  const auto [custom, rebuilt] = reload_map_shaders(&system, materials);
  EXPECT_EQ(custom, 4u);
  EXPECT_EQ(rebuilt, 2u);  // the texture is no material and is skipped
  EXPECT_EQ(system.shaders_by_stem.size(), 4u);
  EXPECT_EQ(declared_name(system.shaders_by_stem.at("water")), "WaterEdited");
  EXPECT_EQ(system.shaders_by_stem.at("water"), water);  // the same resource, read again
  // A new cache index goes with the new definition, though the resource itself stays the same.
  EXPECT_NE(water.data_ref()->cache_index, water_cache);

  EXPECT_EQ(materials[0].resource_uuid(), first_uuid);
  const auto rebuilt_full = materials[0].data_ref();
  EXPECT_EQ(rebuilt_full->shader(), map_default);
  EXPECT_EQ(declared_name(rebuilt_full->shader()), "MapDefaultEdited");
  EXPECT_EQ(rebuilt_full->texture("diffuseTexture"), diffuse);
  EXPECT_EQ(rebuilt_full->texture("lightmapTexture"), lightmap);
  // The two stray entries were set on the old material but are not carried into the rebuilt one.
  EXPECT_EQ(rebuilt_full->binding_ref("strayTexture"), nullptr);
  EXPECT_EQ(*rebuilt_full->property("metallicFactor"), torvu::MaterialProperty(0.25f));
  EXPECT_EQ(*rebuilt_full->property("normalScale"), torvu::MaterialProperty(0.5f));
  EXPECT_EQ(rebuilt_full->property("strayValue"), nullptr);
  const auto rebuilt_plain = materials[1].data_ref();
  EXPECT_EQ(rebuilt_plain->property("normalScale"), nullptr);  // no default invented
  EXPECT_EQ(*rebuilt_plain->property("roughnessFactor"), torvu::MaterialProperty(0.75f));
}

TEST(ShaderReload, BeforeAMapOnlyTheMapDefaultFileIsRead) {
  ShaderFolder folder;
  // Without a system and materials both counts are zero, even though map_default is read; the
  // broken file below proves the reading.
  EXPECT_EQ(reload_map_shaders(nullptr, {}), (std::pair<usize, usize>{0, 0}));
  folder.write("data/shaders/map_default.shaderdef", "(name: \"map_default\", passes: [");
  EXPECT_TRUE(map_test::panic_message([] { reload_map_shaders(nullptr, {}); })
                  .starts_with("FATAL: custom shader 'map_default' failed to parse record notation"));
}

TEST(ShaderReload, ASyntaxErrorAtReloadStopsTheHost) {
  ShaderFolder folder;
  CustomShaderSystem system;
  ASSERT_TRUE(system.get_or_load_shader("map_default"));
  // The shader is already loaded when its file goes, so the stop comes from the reload reading the
  // disk again and not from the first load.
  std::filesystem::remove(folder.root() / "data/shaders/map_default.shaderdef");
  EXPECT_TRUE(map_test::panic_message([&] { reload_map_shaders(&system, {}); })
                  .starts_with("FATAL: custom shader 'map_default' missing."));
}

}  // namespace
}  // namespace varlen::client::shader_reload_test
