/*
 * Checks how a material keeps its bindings by name, copies itself and passes through the visitor's
 * text form. Plain properties live together in one group bound as "properties", next to textures
 * bound under their own names. Reading tests send text through read_back, which sets up a manager
 * and returns either the material or the visit error. The text comes from a real material's visit
 * or from tree_with, which writes the nodes by hand so that identifiers and counts can be wrong.
 */
#include "torvu-material/material.hpp"

#include <gtest/gtest.h>

#include "torvu-material/built_in_shader.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::material_test {
namespace {

Resource<Texture> a_texture() {
  // One RGBA8 pixel takes 1 x 1 x 4 = 4 bytes, the length of the list given. The texture is
  // embedded, so it has no file and its bytes travel inside the saved tree.
  return Resource<Texture>::new_embedded(
      *Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8, {1, 2, 3, 4}));
}

std::shared_ptr<ResourceManager> a_manager() {
  auto manager = std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  // Registering the built-in shader lets a material that is read back end up with the same shader
  // handle as Material::standard().
  manager->add_built_in(standard_shader());
  manager->add_constructor<Texture>();
  manager->add_constructor<Shader>();
  return manager;
}

std::expected<Material, VisitError> read_back(const std::string& tree) {
  auto reader = Visitor::load_from_memory(tree);
  if (!reader) return std::unexpected(reader.error());
  // Has to come before the visit, which reaches the manager through the blackboard.
  reader->blackboard().register_object(a_manager());
  Material read;
  if (auto result = read.visit("Material", *reader); !result) return std::unexpected(result.error());
  return read;
}

TEST(Material, BindingsReplaceEachOtherByName) {
  Material material = Material::standard();
  EXPECT_EQ(material.shader(), standard_shader().resource);
  EXPECT_TRUE(material.bindings().empty());
  material.set_property("roughness", 0.5f);
  ASSERT_NE(material.binding_ref("properties"), nullptr);
  EXPECT_NE(material.binding_ref("properties")->as_property_group(), nullptr);
  // Setting a name again replaces value and type together: "roughness" goes from a float to a
  // Vector3, after which as<f32>() yields null instead of converting.
  material.set_property("roughness", glm::vec3(1, 2, 3));
  ASSERT_NE(material.property("roughness"), nullptr);
  EXPECT_EQ(material.property("roughness")->variant_name(), "Vector3");
  EXPECT_EQ(*material.property("roughness")->as<glm::vec3>(), glm::vec3(1, 2, 3));
  EXPECT_EQ(material.property("roughness")->as<f32>(), nullptr);
  // Two set_property calls, one binding: both went into the "properties" group.
  EXPECT_EQ(material.bindings().size(), 1u);

  const Resource<Texture> texture = a_texture();
  material.bind("diffuseTexture", MaterialPropertyGroup{});
  material.bind("diffuseTexture", texture);
  EXPECT_EQ(material.texture("diffuseTexture"), texture);
  material.bind("diffuseTexture", MaterialPropertyGroup{});
  EXPECT_EQ(material.texture("diffuseTexture"), std::nullopt);
  // A texture slot may be bound yet empty. texture() gives nullopt for an empty slot, a property
  // group and an unknown name alike; binding_ref tells the bound ones from the unknown.
  material.bind("normalTexture", std::optional<Resource<Texture>>());
  EXPECT_NE(material.binding_ref("normalTexture"), nullptr);
  EXPECT_EQ(material.texture("normalTexture"), std::nullopt);
  EXPECT_EQ(material.texture("nothing"), std::nullopt);

  // Once a texture takes the name "properties", set_property has no group to write to and panics
  // rather than replace the texture.
  material.bind("properties", texture);
  EXPECT_PANIC(material.set_property("x", 1.0f), "There's already a material resource binding with properties!");
}

TEST(Material, CopiesShareShaderAndTexturesButNotBindings) {
  Material material = Material::standard();
  material.bind("diffuseTexture", a_texture());
  material.set_property("a", 1.0f);
  // The clone has its own binding map and property values but keeps the same shader and texture
  // handles: "a" stays 1 in the source after being set to 2 in the copy.
  const auto copy_box = material.try_clone_box();
  Material& copy = static_cast<Material&>(*copy_box);
  copy.set_property("a", 2.0f);
  copy.bind("extra", MaterialPropertyGroup{});
  EXPECT_EQ(*material.property("a")->as<f32>(), 1.0f);
  EXPECT_EQ(material.binding_ref("extra"), nullptr);
  EXPECT_EQ(copy.shader(), material.shader());
  EXPECT_EQ(copy.texture("diffuseTexture"), material.texture("diffuseTexture"));
  // Two standard materials are independent values with one shader.
  Material a = Material::standard(), b = Material::standard();
  a.set_property("x", 1.0f);
  EXPECT_TRUE(b.bindings().empty());
  EXPECT_EQ(a.shader(), b.shader());
}

TEST(Material, ValuesOfEveryKindReadBackInTheFileForm) {
  Material material = Material::standard();
  // Listed in the order of the variant's cases, so element i must have index i. The index matters
  // because it is also the identifier stored in the tree: Bool is element 18 and is read from
  // identifier 18. Empty lists are included to cover arrays with no entries.
  const std::vector<MaterialProperty> values{
      0.25f, std::vector<f32>{}, i32(-3), std::vector<i32>{1, 2}, u32(7), std::vector<u32>{9},
      glm::vec2(1, 2), std::vector<glm::vec2>{{1, 2}, {3, 4}}, glm::vec3(1, 2, 3), std::vector<glm::vec3>{{1, 2, 3}},
      glm::vec4(1, 2, 3, 4), std::vector<glm::vec4>{}, glm::mat2(2.0f), std::vector<glm::mat2>{glm::mat2(1.0f)},
      glm::mat3(3.0f), std::vector<glm::mat3>{}, glm::mat4(4.0f), std::vector<glm::mat4>{glm::mat4(1.0f)}, true,
      Color{1, 2, 3, 4}};
  ASSERT_EQ(values.size(), 20u);
  for (usize i = 0; i < values.size(); ++i) {
    EXPECT_EQ(values[i].value.index(), i);
    material.set_property("p" + std::to_string(i), values[i]);
  }
  material.bind("emptyTexture", std::optional<Resource<Texture>>());
  material.bind("texture", a_texture());
  Visitor writer;
  ASSERT_TRUE(material.visit("Material", writer));
  const std::string tree = writer.save_ascii_to_string();
  // Looks for node names in the text itself, because a round trip alone would still pass if writer
  // and reader were renamed together.
  for (const char* node : {"ResourceBindings", "Count", "Item0", "Key", "Value", "IsSome", "Properties"}) {
    EXPECT_NE(tree.find(node), std::string::npos) << node;
  }
  auto read = read_back(tree);
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->shader(), material.shader());
  // Compares the whole group at once, so p0 to p19 must match in both case and value.
  EXPECT_EQ(*read->binding_ref("properties"), *material.binding_ref("properties"));
  EXPECT_EQ(read->texture("emptyTexture"), std::nullopt);
  ASSERT_TRUE(read->texture("texture"));
  EXPECT_EQ(read->texture("texture")->data_ref()->bytes, (std::vector<u8>{1, 2, 3, 4}));

  // A material with no bindings, and reading into a material that had some.
  Visitor empty_writer;
  Material empty = Material::standard();
  ASSERT_TRUE(empty.visit("Material", empty_writer));
  auto reader = Visitor::load_from_memory(empty_writer.save_ascii_to_string());
  reader->blackboard().register_object(a_manager());
  // The material still holds "properties", "emptyTexture" and "texture"; reading replaces the map
  // instead of adding to it, so three bindings become none.
  ASSERT_TRUE(material.visit("Material", *reader));
  EXPECT_TRUE(material.bindings().empty());
}

// A tree of one binding "properties" holding one property, with the identifiers given; both
// maps declare `declared` entries.
std::string tree_with(u32 binding_id, u32 property_id, u32 declared = 1) {
  // Regions last as long as the locals that hold them and nest in the order they are entered; the
  // inner block ends them before the text is produced.
  Visitor writer;
  {
    auto root = writer.enter_region("Material");
    Resource<Shader> shader = standard_shader().resource;
    (void)shader.visit("Shader", writer);
    auto bindings = writer.enter_region("ResourceBindings");
    u32 count = declared;
    (void)torvu::visit("Count", count, writer);
    auto item = writer.enter_region("Item0");
    std::string key = "properties";
    (void)torvu::visit("Key", key, writer);
    auto value = writer.enter_region("Value");
    (void)torvu::visit("Id", binding_id, writer);
    auto content = writer.enter_region("0");
    // Identifier 0 gets an empty texture slot (IsSome 0). Any other value, 2 included, gets
    // property-group content, so with 2 the identifier is the thing wrong with the tree.
    if (binding_id == 0) {
      auto texture = writer.enter_region("Value");
      u8 none = 0;
      (void)torvu::visit("IsSome", none, writer);
    } else {
      auto properties = writer.enter_region("Properties");
      (void)torvu::visit("Count", count, writer);
      auto property_item = writer.enter_region("Item0");
      std::string name = "flag";
      (void)torvu::visit("Key", name, writer);
      auto property = writer.enter_region("Value");
      (void)torvu::visit("Id", property_id, writer);
      // Stored as a bool whatever property_id says: with 18 the two agree, with 6 the identifier
      // promises a Vector2 and the read fails.
      bool flag = true;
      (void)torvu::visit("0", flag, writer);
    }
  }
  return writer.save_ascii_to_string();
}

TEST(Material, ReadingChecksIdentifiersAndRefusesATextureInPlaceOfTheProperties) {
  auto read = read_back(tree_with(1, 18));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(*read->property("flag")->as<bool>(), true);  // 18 is Bool in the material's order
  struct Case {
    u32 binding_id, property_id;
    std::string message;
  };
  // Valid identifiers end at 1 for bindings and 19 for properties, so 2 and 20 are the first past
  // the end. The last case has a valid identifier but puts a texture slot under the name that
  // belongs to the group.
  const Case cases[] = {
      {2, 0, "Unknown ID for type `MaterialResourceBinding`: `2`"},
      {1, 20, "Unknown ID for type `MaterialProperty`: `20`"},
      {1, 6, "Vector2"},  // a bool stored where the identifier says Vector2
      {0, 0, "must be a property group"},
  };
  for (const Case& c : cases) {
    auto refused = read_back(tree_with(c.binding_id, c.property_id));
    ASSERT_FALSE(refused) << c.message;
    // For identifier 6 the refusal itself is enough; its message serves as the label of a failed
    // assertion.
    if (c.property_id != 6) {
      EXPECT_NE(refused.error().to_string().find(c.message), std::string::npos) << refused.error().to_string();
    }
  }
}

// Maps grow by the entries found, never by the count a file declares: a count past them fails
// at the first missing entry, however large.
TEST(Material, ADeclaredCountPastTheStoredEntriesFailsAtTheFirstMissingOne) {
  // Both counts exceed the one stored entry: Item0 is there, Item1 is not. The second value would
  // ask for a huge allocation if the count were used to reserve space.
  for (const u32 declared : {2u, 4'000'000'000u}) {
    auto refused = read_back(tree_with(1, 18, declared));
    ASSERT_FALSE(refused) << declared;
    EXPECT_NE(refused.error().to_string().find("Item1"), std::string::npos) << refused.error().to_string();
  }
}

TEST(Material, PropertyRefsViewTheSameCase) {
  // The view refers to the property's own storage, by span for a list and by pointer for a colour,
  // so the property has to outlive it.
  const MaterialProperty list = std::vector<f32>{1, 2, 3};
  const MaterialPropertyRef view = MaterialPropertyRef::of(list);
  EXPECT_EQ(view.variant_name(), "FloatArray");
  EXPECT_EQ(std::get<std::span<const f32>>(view.value).size(), 3u);
  const MaterialProperty colour = Color{1, 2, 3, 4};
  EXPECT_EQ(*std::get<const Color*>(MaterialPropertyRef::of(colour).value), (Color{1, 2, 3, 4}));
  // A default property holds the first case, Float.
  MaterialProperty read;
  EXPECT_EQ(read.variant_name(), "Float");
}

}  // namespace
}  // namespace torvu::material_test
