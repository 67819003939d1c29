#include "torvu-core/reflect/optional.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace optional_test {
using namespace torvu;
using namespace reflect_fixtures;

TEST(OptionalReflection, OneFieldWhilePresent) {
  std::optional<f32> value;
  int calls = 0;
  ReflectRef::of(value).fields_ref([&](std::span<const FieldRef> fields) {
    ++calls;
    EXPECT_TRUE(fields.empty());
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(field_address(ReflectRef::of(value), "Some@0"), nullptr);

  value = 2.0f;
  ReflectRef::of(value).fields_ref([&](std::span<const FieldRef> fields) {
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].descriptor->name, "Some@0");
    EXPECT_EQ(fields[0].descriptor->display_name, "0");
    EXPECT_EQ(fields[0].value.type_name(), "f32");
  });
  EXPECT_EQ(field_address(ReflectRef::of(value), "Some@0"), &*value);
  EXPECT_EQ(field_address(ReflectRef::of(value), "0"), nullptr);
  EXPECT_EQ(field_address(ReflectRef::of(value), "self"), nullptr);
}

TEST(OptionalReflection, FieldMutReachesTheContainedValue) {
  std::optional<Rgba> value = Rgba{};
  ReflectMut::of(value).field_mut("Some@0", [&](std::optional<ReflectMut> inner) {
    ASSERT_TRUE(inner);
    inner->set_field("r", make_reflect_box<u8>(1), [](SetFieldResult r) { EXPECT_TRUE(r); });
  });
  EXPECT_EQ(value->r, 1);
}

TEST(OptionalReflection, DebugText) {
  std::optional<f32> value;
  EXPECT_EQ(ReflectRef::of(value).debug(), "None");
  value = 2.5f;
  EXPECT_EQ(ReflectRef::of(value).debug(), "Some(2.5)");
}

}  // namespace optional_test
