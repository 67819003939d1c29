#include "torvu-material/material.hpp"

#include <gtest/gtest.h>

#include "torvu-material/built_in_shader.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::material_test {
namespace {

Resource<Texture> a_texture() {
  return Resource<Texture>::new_embedded(
      *Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8, {1, 2, 3, 4}));
}

TEST(Material, BindingsReplaceEachOtherByName) {
  Material material = Material::from_shader(standard_shader().resource);
  EXPECT_TRUE(material.bindings().empty());
  material.set_property("roughness", 0.5f);
  material.set_property("roughness", glm::vec3(1, 2, 3));
  ASSERT_NE(material.property("roughness"), nullptr);
  EXPECT_EQ(material.property("roughness")->variant_name(), "Vector3");
  EXPECT_EQ(material.bindings().size(), 1u);

  const Resource<Texture> texture = a_texture();
  material.bind("diffuseTexture", texture);
  EXPECT_EQ(material.texture("diffuseTexture"), texture);
  material.bind("diffuseTexture", MaterialPropertyGroup{});
  EXPECT_EQ(material.texture("diffuseTexture"), std::nullopt);
  material.bind("normalTexture", std::optional<Resource<Texture>>());
  EXPECT_NE(material.binding_ref("normalTexture"), nullptr);
  EXPECT_EQ(material.texture("normalTexture"), std::nullopt);
  EXPECT_EQ(material.texture("nothing"), std::nullopt);

  material.bind("properties", texture);
  EXPECT_PANIC(material.set_property("x", 1.0f), "There's already a material resource binding with properties!");
}

TEST(Material, CopiesShareShaderAndTexturesButNotBindings) {
  Material material = Material::from_shader(standard_shader().resource);
  material.bind("diffuseTexture", a_texture());
  material.set_property("a", 1.0f);
  const auto copy_box = material.try_clone_box();
  Material& copy = static_cast<Material&>(*copy_box);
  copy.set_property("a", 2.0f);
  copy.bind("extra", MaterialPropertyGroup{});
  EXPECT_EQ(*material.property("a")->as<f32>(), 1.0f);
  EXPECT_EQ(material.binding_ref("extra"), nullptr);
  EXPECT_EQ(copy.shader(), material.shader());
  EXPECT_EQ(copy.texture("diffuseTexture"), material.texture("diffuseTexture"));
}

TEST(Material, SavedFormReadsBack) {
  Material material = Material::from_shader(standard_shader().resource);
  material.set_property("f", 0.25f);
  material.set_property("c", Color{1, 2, 3, 4});
  material.set_property("m", glm::mat4(2.0f));
  material.set_property("list", std::vector<glm::vec2>{{1, 2}, {3, 4}});
  material.bind("emptyTexture", std::optional<Resource<Texture>>());
  Visitor writer;
  ASSERT_TRUE(material.visit("Material", writer));
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  ASSERT_TRUE(reader);
  // References are read through the manager, which knows the built-in shader.
  auto manager = std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  manager->add_built_in(standard_shader());
  reader->blackboard().register_object(manager);
  Material read;
  ASSERT_TRUE(read.visit("Material", *reader));
  EXPECT_EQ(read.shader(), material.shader());
  ASSERT_NE(read.binding_ref("properties"), nullptr);
  EXPECT_EQ(*read.binding_ref("properties"), *material.binding_ref("properties"));
  ASSERT_NE(read.binding_ref("emptyTexture"), nullptr);
  EXPECT_EQ(read.texture("emptyTexture"), std::nullopt);
}

}  // namespace
}  // namespace torvu::material_test
