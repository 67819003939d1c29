// The reflected names and documentation of the shader and material types, as the inspector and
// reflection paths see them.
#include <gtest/gtest.h>

#include "torvu-material/material.hpp"
#include "torvu-material/shader.hpp"

namespace torvu::material_reflection_test {
namespace {

// The fields reach the caller only inside the callback, so the names are copied into strings that
// outlive it. Their order is kept, and the vector comparisons below therefore check order and
// count too.
std::vector<std::string> field_names(ReflectRef value) {
  std::vector<std::string> names;
  value.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) names.emplace_back(field.name());
  });
  return names;
}

TEST(MaterialReflection, TypeNamesAndFields) {
  Material material;
  EXPECT_EQ(ReflectRef::of(material).type_name(), "torvu_material::Material");
  EXPECT_EQ(field_names(ReflectRef::of(material)), (std::vector<std::string>{"shader", "resource_bindings"}));
  // The braces matter: with `MaterialTextureBinding()` this line would declare a function instead
  // of a variable.
  const MaterialResourceBinding texture(MaterialTextureBinding{});
  EXPECT_EQ(ReflectRef::of(texture).type_name(), "torvu_material::MaterialResourceBinding");
  // A variant shows the payload of the case it holds, named as case and position, so a texture
  // binding gives "Texture@0" and a property group "PropertyGroup@0".
  EXPECT_EQ(field_names(ReflectRef::of(texture)), std::vector<std::string>{"Texture@0"});
  EXPECT_EQ(field_names(ReflectRef::of(MaterialResourceBinding(MaterialPropertyGroup{}))),
            std::vector<std::string>{"PropertyGroup@0"});
  EXPECT_EQ(field_names(ReflectRef::of(MaterialProperty(Color{}))), std::vector<std::string>{"Color@0"});
  // The leading space belongs to the documentation text and is compared with it.
  EXPECT_EQ(ReflectRef::of(MaterialProperty()).doc(), " A set of possible material property types.");
  EXPECT_EQ(ReflectRef::of(MaterialTextureBinding{}).doc(), " A texture binding.");

  Shader shader;
  EXPECT_EQ(field_names(ReflectRef::of(shader)), std::vector<std::string>{"definition"});
  // An added, removed or reordered field of the definition has to be matched here.
  EXPECT_EQ(field_names(ReflectRef::of(shader.definition)),
            (std::vector<std::string>{"name", "passes", "resources", "disabled_passes"}));
  // The line numbers are computed, not edited.
  EXPECT_EQ(field_names(ReflectRef::of(RenderPassDefinition{})),
            (std::vector<std::string>{"name", "draw_parameters", "vertex_shader", "fragment_shader"}));
}

}  // namespace
}  // namespace torvu::material_reflection_test
