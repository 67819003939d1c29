// The member tables of materials and shaders.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>

#include "torvu-material/material.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::material_member_table_test {
namespace {
using namespace field_rows;

// Rows pair a type name and a maker with the member names the type answers to. The last list holds
// foreign names, many of them near misses such as "shader_" beside "shader". Where typed is used,
// the row also fixes the member's type name.
TEST(MaterialMemberTables, MaterialsAndShadersConform) {
  const TypeRow rows[] = {
      {"Material", &make<Material>, {{"shader"}, {"resource_bindings"}}, {}, {"shader_", "bindings", "definition"}},
      {"Shader", &make<Shader>, {{"definition"}}, {}, {"shader", "name", "passes"}},
      {"ShaderDefinition", &make<ShaderDefinition>,
       {typed("name", type_name_v<std::string>), {"passes"}, {"resources"}, {"disabled_passes"}}, {},
       {"definition", "vertex_shader"}, false, false, false},
      {"RenderPassDefinition", &make<RenderPassDefinition>,
       {typed("name", type_name_v<std::string>), typed("draw_parameters", type_name_v<DrawParameters>),
        typed("vertex_shader", type_name_v<ShaderSourceCode>), typed("fragment_shader", type_name_v<ShaderSourceCode>)},
       {}, {"vertex_shader_line", "fragment_shader_line", "passes"}, false, false, false},
      {"ShaderSourceCode", &make<ShaderSourceCode>, {typed("0", type_name_v<std::string>)}, {}, {"value", "source"}},
  };
  check_rows(rows);
}

// Every case of a material property answers only "<Case>@0", in the order of its cases.
constexpr std::string_view kPropertyCases[] = {
    "Float@0",   "FloatArray@0",   "Int@0",     "IntArray@0",     "UInt@0",    "UIntArray@0",   "Vector2@0",
    "Vector2Array@0", "Vector3@0", "Vector3Array@0", "Vector4@0", "Vector4Array@0", "Matrix2@0", "Matrix2Array@0",
    "Matrix3@0", "Matrix3Array@0", "Matrix4@0", "Matrix4Array@0", "Bool@0",    "Color@0"};
static_assert(std::size(kPropertyCases) == MaterialProperty::kCaseCount);

template <usize I>
ReflectBox property_case() {
  MaterialProperty property;
  property.value = MaterialProperty::Value(std::in_place_index<I>);
  return make_reflect_box(std::move(property));
}

// Builds one row per case. The comma fold runs left to right, so rows[I] belongs to case I, which
// the fixed positions further down rely on.
std::vector<TypeRow> property_rows() {
  std::vector<TypeRow> rows;
  [&]<usize... I>(std::index_sequence<I...>) {
    (rows.push_back(TypeRow{"MaterialProperty", &property_case<I>, {{kPropertyCases[I]}}, {}, {"0", "value"}, false,
                            false, false}),
     ...);
  }(std::make_index_sequence<MaterialProperty::kCaseCount>());
  // A property answers for the case it holds, so the other 19 names join "0" and "value" as
  // foreign, 21 in a row. The Float row, for one, lists "Int@0" as foreign.
  for (TypeRow& row : rows)
    for (std::string_view other : kPropertyCases)
      if (other != row.fields[0].name) row.foreign.push_back(other);
  // Positions 0, 2, 4 and 18 are Float, Int, UInt and Bool; a case inserted ahead of them would
  // shift these.
  rows[0].fields[0].type = "f32";
  rows[2].fields[0].type = "i32";
  rows[4].fields[0].type = "u32";
  rows[18].fields[0].type = "bool";
  return rows;
}

TEST(MaterialMemberTables, EveryPropertyCaseAndBindingConforms) {
  std::vector<TypeRow> rows = property_rows();
  rows.push_back({"MaterialTextureBinding", &make<MaterialTextureBinding>, {{"value"}}, {}, {"0", "binding"}, false,
                  true, false});
  rows.push_back({"MaterialPropertyGroup", &make<MaterialPropertyGroup>, {{"properties"}}, {}, {"0"}, false, true,
                  false});
  // A binding needs a row per case because its member name follows the case held: with a texture
  // it answers "Texture@0" and "PropertyGroup@0" is foreign, and the next row has it the other way
  // round.
  rows.push_back({"MaterialResourceBinding", &made<[] { return MaterialResourceBinding(MaterialTextureBinding{}); }>,
                  {typed("Texture@0", type_name_v<MaterialTextureBinding>)}, {}, {"PropertyGroup@0", "value"}, false,
                  false, false});
  rows.push_back({"MaterialResourceBinding", &made<[] { return MaterialResourceBinding(MaterialPropertyGroup{}); }>,
                  {typed("PropertyGroup@0", type_name_v<MaterialPropertyGroup>)}, {}, {"Texture@0", "properties"},
                  false, false, false});
  rows.push_back({"Resource<Texture>", &make<Resource<Texture>>, {typed("untyped", type_name_v<UntypedResource>)},
                  {}, {"0", "uuid", "state"}, false, false, false});
  check_rows(rows);

  // A float refuses a double as "f32".
  ReflectBox property = make_reflect_box(MaterialProperty(1.0f));
  // The literal 2.0 boxes a double. Types are compared without numeric conversion, so the set is
  // refused, and the error carries the type that was expected, not the one given.
  property.get_mut().set_field("Float@0", make_reflect_box(2.0), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(result.error().error).type_name, "f32");
  });

  // "untyped" exchanges the handle for any untyped one and refuses a typed handle.
  Resource<Texture> texture;
  // Kept before the exchange, since a successful set hands the old value back in its result and
  // the test recognises it by uuid.
  const UntypedResource previous = texture.untyped;
  const UntypedResource other = UntypedResource::new_embedded(std::make_unique<Texture>());
  ReflectMut::of(texture).set_field("untyped", make_reflect_box(other), [&](SetFieldResult result) {
    ASSERT_TRUE(result);
    EXPECT_EQ((*result)->as_any_raw().downcast<UntypedResource>()->resource_uuid(), previous.resource_uuid());
  });
  EXPECT_EQ(texture.untyped.resource_uuid(), other.resource_uuid());
  // Resource<Texture> contains an UntypedResource, but the box holds the outer type and is not
  // unwrapped, so the set fails as a wrong type.
  ReflectMut::of(texture).set_field("untyped", make_reflect_box(Resource<Texture>()), [](SetFieldResult result) {
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().is_wrong_value_type());
  });
}

}  // namespace
}  // namespace torvu::material_member_table_test
