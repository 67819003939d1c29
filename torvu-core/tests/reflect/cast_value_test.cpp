// Typed reads of field records.
#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace cast_value_test {
using namespace torvu;
using namespace reflect_fixtures;

// Two fields wrap an `f32`, which lets the tests tell a wrapper from its content; the others cover
// a plain number and an array.
struct Fields {
  InheritableVariable<f32> inheritable{1.0f};
  std::optional<f32> optional;
  u32 count = 3;
  std::array<u32, 3> triple{};
  f32 pose_twist_log = 0.0f;
  TORVU_REFLECT(Fields, "test::Fields", "game", TORVU_FIELD(inheritable), TORVU_FIELD(optional),
                TORVU_FIELD(count), TORVU_FIELD(triple), TORVU_FIELD(pose_twist_log))
};

// Runs `f` on the field record named `name`.
template <class F>
void with_field(const Fields& fields, std::string_view name, F f) {
  // The records are used only inside the callback that receives them. If no field has the given
  // name, `f` is not called at all.
  ReflectRef::of(fields).fields_ref([&](std::span<const FieldRef> list) {
    for (const FieldRef& field : list) {
      if (field.name() == name) f(field);
    }
  });
}

// False means either that the type differs or that no field has this name, so a name used for a
// negative check must be a real one.
template <class T>
bool reads_as(const Fields& fields, std::string_view name) {
  bool ok = false;
  with_field(fields, name, [&](const FieldRef& field) { ok = field.cast_value<T>().has_value(); });
  return ok;
}

TEST(CastValue, OnlyTheExactDeclaredTypeMatches) {
  Fields fields;
  EXPECT_TRUE(reads_as<InheritableVariable<f32>>(fields, "inheritable"));
  EXPECT_FALSE(reads_as<f32>(fields, "inheritable"));
  EXPECT_TRUE(reads_as<std::optional<f32>>(fields, "optional"));
  EXPECT_FALSE(reads_as<f32>(fields, "optional"));
  // Filling the optional changes its value, not the declared type, so the answer stays the same as
  // when it was empty.
  fields.optional = 2.0f;
  EXPECT_TRUE(reads_as<std::optional<f32>>(fields, "optional"));
  EXPECT_TRUE(reads_as<u32>(fields, "count"));
  // Neither equal size with another sign nor a wider type is accepted: there is no numeric
  // conversion.
  EXPECT_FALSE(reads_as<i32>(fields, "count"));
  EXPECT_FALSE(reads_as<u64>(fields, "count"));
  EXPECT_FALSE((reads_as<std::array<u32, 4>>(fields, "triple")));
  EXPECT_TRUE((reads_as<std::array<u32, 3>>(fields, "triple")));
}

TEST(CastValue, SuccessIsTheFieldItself) {
  Fields fields;
  with_field(fields, "inheritable", [&](const FieldRef& field) {
    auto first = field.cast_value<InheritableVariable<f32>>();
    auto second = field.cast_value<InheritableVariable<f32>>();
    ASSERT_TRUE(first && second);
    // The read yields a pointer to the member inside `fields`, so repeated reads agree and nothing
    // is copied.
    EXPECT_EQ(*first, &fields.inheritable);
    EXPECT_EQ(*second, *first);
  });
}

TEST(CastValue, MismatchNamesTheFieldAndBothTypes) {
  // Declared outside the inner block so that the error is examined after `fields` is destroyed.
  // The error must therefore not depend on the object it came from.
  std::optional<CastError> kept;
  {
    Fields fields;
    with_field(fields, "inheritable", [&](const FieldRef& field) { kept = field.cast_value<f32>().error(); });
  }
  ASSERT_TRUE(kept);  // outlives the object and its records
  EXPECT_EQ(kept->property_name, "inheritable");
  // "Expected" is the type the caller asked for, and "actual" is the one the field was declared
  // with.
  EXPECT_EQ(kept->expected_type_id, TypeId::of<f32>());
  EXPECT_EQ(kept->actual_type_id, TypeId::of<InheritableVariable<f32>>());

  Rgba color;
  ReflectRef::of(color).fields_ref([](std::span<const FieldRef> list) {
    EXPECT_EQ(list[1].cast_value<f32>().error().property_name, "g");  // never the display name
  });
}

TEST(CastValue, DebugTextOfTheMismatch) {
  Fields fields;
  with_field(fields, "pose_twist_log", [&](const FieldRef& field) {
    const CastError error = field.cast_value<f64>().error();
    // The id texts are taken from `TypeId` at run time, so the comparisons below fix only the
    // layout around them; the form of an id is checked separately at the end.
    const std::string expected = TypeId::of<f64>().debug();
    const std::string actual = TypeId::of<f32>().debug();
    EXPECT_EQ(error.debug(), "TypeMismatch { property_name: \"pose_twist_log\", expected_type_id: " +
                                 expected + ", actual_type_id: " + actual + " }");
    // The alternate form puts each member on its own line, indented by four spaces and ended with
    // a comma, the last one included.
    EXPECT_EQ(error.debug(true),
              "TypeMismatch {\n    property_name: \"pose_twist_log\",\n    expected_type_id: " + expected +
                  ",\n    actual_type_id: " + actual + ",\n}");
    EXPECT_TRUE(is_type_id_text(expected)) << expected;
  });
}

}  // namespace cast_value_test
