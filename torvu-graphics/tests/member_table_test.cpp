// The member tables of the draw state and the shader declarations: the names each answers by
// name, in order, one row per case of the enumerations.
#include <gtest/gtest.h>

#include <string>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-graphics/draw_parameters.hpp"
#include "torvu-graphics/gpu_program.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::graphics_member_table_test {
namespace {
using namespace field_rows;

TEST(GraphicsMemberTables, DrawStateConforms) {
  // A row gives the type name, a function that makes an object, the field names it answers to and,
  // last, names it must refuse. The refused names are near misses: red belongs to the ColorMask
  // inside DrawParameters and not to DrawParameters itself, and CullFace is a type and not a
  // field.
  std::vector<TypeRow> rows = {
      {"DrawParameters",
       &make<DrawParameters>,
       {{"cull_face"},
        {"color_write"},
        {"depth_write"},
        {"stencil_test"},
        {"depth_test"},
        {"blend"},
        {"stencil_op"},
        {"scissor_box"}},
       {},
       {"red", "func", "CullFace"}},
      {"BlendParameters", &make<BlendParameters>, {{"func"}, {"equation"}}, {}, {"sfactor", "rgb"}},
      {"BlendFunc",
       &make<BlendFunc>,
       {{"sfactor"}, {"dfactor"}, {"alpha_sfactor"}, {"alpha_dfactor"}},
       {},
       {"func", "rgb"}},
      {"BlendEquation", &make<BlendEquation>, {{"rgb"}, {"alpha"}}, {}, {"sfactor", "r"}},
      // The colour mask spells its channels out, unlike a colour.
      {"ColorMask", &make<ColorMask>, {{"red"}, {"green"}, {"blue"}, {"alpha"}}, {}, {"r", "g", "a"}},
      {"StencilFunc", &make<StencilFunc>, {{"func"}, {"ref_value"}, {"mask"}}, {}, {"fail", "write_mask"}},
      {"StencilOp",
       &make<StencilOp>,
       {{"fail"}, {"zfail"}, {"zpass"}, {"write_mask"}},
       {},
       {"func", "mask", "ref_value"}},
      {"ScissorBox", &make<ScissorBox>, {{"x"}, {"y"}, {"width"}, {"height"}}, {}, {"w", "cull_face"}},
  };
  // The enumerations bring one row per case, 19 and 3 here, and join the records so that a single
  // check covers them all.
  for (TypeRow& row : enum_case_rows<BlendFactor, 19>("BlendFactor", {"0", "Zero"})) rows.push_back(row);
  for (TypeRow& row : enum_case_rows<PolygonFillMode, 3>("PolygonFillMode", {"Fill", "0"})) rows.push_back(row);
  check_rows(rows);
}

// The names of every case of ShaderPropertyKind, in case order.
struct KindCase {
  std::string name;
  std::vector<std::string> fields;
};

std::vector<KindCase> property_kind_cases() {
  std::vector<KindCase> cases;
  // Adds a kind and then its array twin, in that order. Float gives Float@value, followed by
  // FloatArray@value and FloatArray@max_len.
  const auto with_array = [&](const std::string& scalar) {
    cases.push_back({scalar, {scalar + "@value"}});
    const std::string array = scalar + "Array";
    cases.push_back({array, {array + "@value", array + "@max_len"}});
  };
  for (const char* scalar : {"Float", "Int", "UInt"}) with_array(scalar);
  // Bool and Color have no array twin, so they are added by hand at their places. The order
  // matters: this list is matched by index with the table of makers.
  cases.push_back({"Bool", {"Bool@value"}});
  for (const char* scalar : {"Vector2", "Vector3", "Vector4", "Matrix2", "Matrix3", "Matrix4"}) with_array(scalar);
  cases.push_back({"Color", {"Color@r", "Color@g", "Color@b", "Color@a"}});
  return cases;
}

// Boxes a kind that holds a default Case. It takes no arguments, so one function pointer type fits
// all instances in the table of makers.
template <class Case>
ReflectBox property_kind() {
  return make_reflect_box(ShaderPropertyKind(Case{}));
}

TEST(GraphicsMemberTables, EveryCaseOfAPropertyKindAnswersOnlyItsOwnNames) {
  using K = ShaderPropertyKind;
  ReflectBox (*const makers[])() = {
      &property_kind<K::Float>,        &property_kind<K::FloatArray>,   &property_kind<K::Int>,
      &property_kind<K::IntArray>,     &property_kind<K::UInt>,         &property_kind<K::UIntArray>,
      &property_kind<K::Bool>,         &property_kind<K::Vector2>,      &property_kind<K::Vector2Array>,
      &property_kind<K::Vector3>,      &property_kind<K::Vector3Array>, &property_kind<K::Vector4>,
      &property_kind<K::Vector4Array>, &property_kind<K::Matrix2>,      &property_kind<K::Matrix2Array>,
      &property_kind<K::Matrix3>,      &property_kind<K::Matrix3Array>, &property_kind<K::Matrix4>,
      &property_kind<K::Matrix4Array>, &property_kind<K::Color>};
  const std::vector<KindCase> cases = property_kind_cases();
  // Must hold before the loop, which uses an index into cases to reach into makers. The second
  // check notices a case added to the type but not here: 3 * 2 + 1 + 6 * 2 + 1 is 20.
  ASSERT_EQ(cases.size(), std::size(makers));
  ASSERT_EQ(cases.size(), K::kVariantCount);

  std::vector<TypeRow> rows;
  for (usize i = 0; i < cases.size(); ++i) {
    // The bare names value and max_len are refused by every kind, as a name counts only with its
    // case in front. Color@0 is refused too, since the channels go by name and not by position.
    TypeRow row{"ShaderPropertyKind", makers[i], {}, {}, {"value", "max_len", "Color@0"}};
    for (const std::string& name : cases[i].fields) row.fields.push_back({name});
    // The names of all the other cases are foreign to this one, so a Float must not answer to
    // FloatArray@value, nor a FloatArray to Float@value.
    for (usize j = 0; j < cases.size(); ++j)
      if (j != i)
        for (const std::string& name : cases[j].fields) row.foreign.push_back(name);
    rows.push_back(std::move(row));
  }
  check_rows(rows);
}

TEST(GraphicsMemberTables, ShaderDeclarationsConform) {
  using RK = ShaderResourceKind;
  // ShaderResourceKind has a row for each of its two cases, because the names it answers to depend
  // on the case it holds. The group's list goes by position, PropertyGroup@0, and the name
  // properties is refused.
  const TypeRow rows[] = {
      {"ShaderProperty", &make<ShaderProperty>, {{"name"}, {"kind"}}, {}, {"Float@value", "binding"}},
      {"ShaderResourceDefinition",
       &make<ShaderResourceDefinition>,
       {{"name"}, {"kind"}, {"binding"}},
       {},
       {"PropertyGroup@0", "fallback"}},
      {"ShaderResourceKind",
       &made<[] { return RK(RK::Texture{}); }>,
       {{"Texture@kind"}, {"Texture@fallback"}},
       {},
       {"PropertyGroup@0", "kind", "Texture@0"}},
      {"ShaderResourceKind",
       &made<[] { return RK(RK::PropertyGroup{{ShaderProperty{}}}); }>,
       {{"PropertyGroup@0"}},
       {},
       {"Texture@kind", "Texture@fallback", "PropertyGroup@properties"}},
  };
  check_rows(rows);
}

// Set by name, a draw-state field takes exactly its own type and leaves its neighbours alone.
TEST(GraphicsMemberTables, SettingADrawStateFieldChangesThatFieldOnly) {
  DrawParameters params;
  ReflectMut::of(params).set_field("depth_write", make_reflect_box(false), [](SetFieldResult result) {
    ASSERT_TRUE(result);
    // A successful set hands back the value it replaced, here the default true and not the new
    // false.
    EXPECT_TRUE(*static_cast<const bool*>((*result)->data()));
  });
  // Comparing with a default object changed in one field also shows that no other field moved.
  DrawParameters expected;
  expected.depth_write = false;
  EXPECT_EQ(params, expected);

  ColorMask mask;
  ReflectMut::of(mask).set_field("red", make_reflect_box(false), [](SetFieldResult result) { ASSERT_TRUE(result); });
  EXPECT_EQ(mask, (ColorMask{false, true, true, true}));
}

}  // namespace
}  // namespace torvu::graphics_member_table_test
