/*
 * Checks that a `std::array` can be indexed but offers no list view, and that its length is part
 * of its type.
 */
#include "torvu-core/reflect/array.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace array_test {
using namespace torvu;
using namespace reflect_fixtures;

TEST(ArrayReflection, IndexableButNotAList) {
  std::array<f32, 3> a{1.0f, 2.0f, 3.0f};
  // Starts as true so that the test also fails if the callback never runs.
  bool list_given = true;
  ReflectMut::of(a).as_list_mut([&](std::optional<ReflectListMut> list) { list_given = list.has_value(); });
  EXPECT_FALSE(list_given);
  ReflectMut::of(a).as_array_mut([&](std::optional<ReflectArrayMut> array) {
    ASSERT_TRUE(array);
    EXPECT_EQ(array->reflect_len(), 3u);
    EXPECT_EQ(array->reflect_index_mut(2)->data(), &a[2]);
    EXPECT_FALSE(array->reflect_index(3));
  });
}

TEST(ArrayReflection, SelfSetsTheWholeArrayAndLengthIsPartOfTheType) {
  std::array<f32, 3> a{};
  bool ok = false;
  ReflectMut::of(a).set_field("self", make_reflect_box(std::array<f32, 3>{4, 5, 6}),
                              [&](SetFieldResult r) { ok = r.has_value(); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(a, (std::array<f32, 3>{4, 5, 6}));
  // Four elements are refused for a three-element array even though the element type agrees,
  // because the two arrays have different type ids.
  EXPECT_FALSE(ReflectMut::of(a).set(make_reflect_box(std::array<f32, 4>{})));
  EXPECT_NE((TypeId::of<std::array<f32, 3>>()), (TypeId::of<std::array<f32, 4>>()));
  EXPECT_EQ((type_name_v<std::array<f32, 4>>), "[f32; 4]");
  EXPECT_EQ(ReflectRef::of(a).debug(), "[4.0, 5.0, 6.0]");
}

}  // namespace array_test
