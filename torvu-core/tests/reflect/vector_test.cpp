#include "torvu-core/reflect/vector.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace vector_test {
using namespace torvu;
using namespace reflect_fixtures;

template <class F>
void with_list(std::vector<u32>& v, F f) {
  reflect_conformance::with_list_mut(ReflectMut::of(v), f);
}

u32 value_of(const ReflectBox& box) { return *static_cast<const u32*>(box->data()); }

TEST(VectorReflection, IndexesItsElementsInPlace) {
  std::vector<u32> v{10, 20, 30};
  ReflectMut::of(v).as_array_mut([&](std::optional<ReflectArrayMut> array) {
    ASSERT_TRUE(array);
    EXPECT_EQ(array->reflect_len(), 3u);
    EXPECT_EQ(array->reflect_index(1)->data(), &v[1]);
    EXPECT_EQ(array->reflect_index_mut(2)->data(), &v[2]);
    EXPECT_FALSE(array->reflect_index(3));
    EXPECT_FALSE(array->reflect_index_mut(usize(-1)));
  });
}

TEST(VectorReflection, PushPopRemoveAndInsertTakeOnlyTheElementType) {
  std::vector<u32> v{1, 2, 3};
  with_list(v, [&](ReflectListMut list) {
    EXPECT_TRUE(list.reflect_push(make_reflect_box<u32>(4)));
    auto refused = list.reflect_push(make_reflect_box<u64>(5));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().type_id(), TypeId::of<u64>());

    auto popped = list.reflect_pop();
    ASSERT_TRUE(popped);
    EXPECT_EQ(value_of(*popped), 4u);

    auto removed = list.reflect_remove(0);
    ASSERT_TRUE(removed);
    EXPECT_EQ(value_of(*removed), 1u);
    EXPECT_FALSE(list.reflect_remove(2));

    EXPECT_TRUE(list.reflect_insert(1, make_reflect_box<u32>(9)));
    EXPECT_TRUE(list.reflect_insert(3, make_reflect_box<u32>(8)));  // at the end
    EXPECT_FALSE(list.reflect_insert(0, make_reflect_box<i32>(7)));
  });
  EXPECT_EQ(v, (std::vector<u32>{2, 9, 3, 8}));
}

TEST(VectorReflection, InsertPastTheEndHandsTheValueBack) {
  std::vector<u32> v{1};
  with_list(v, [&](ReflectListMut list) {
    auto refused = list.reflect_insert(2, make_reflect_box<u32>(5));
    ASSERT_FALSE(refused);
    EXPECT_EQ(value_of(refused.error()), 5u);
  });
  EXPECT_EQ(v, (std::vector<u32>{1}));
}

TEST(VectorReflection, EmptyListPopsNothing) {
  std::vector<u32> v;
  with_list(v, [&](ReflectListMut list) {
    EXPECT_FALSE(list.reflect_pop());
    EXPECT_FALSE(list.reflect_remove(0));
    EXPECT_EQ(list.reflect_len(), 0u);
  });
}

TEST(VectorReflection, DebugText) {
  std::vector<u32> v{1, 2};
  EXPECT_EQ(ReflectRef::of(v).debug(), "[1, 2]");
  EXPECT_EQ(ReflectRef::of(v).debug(true), "[\n    1,\n    2,\n]");
  std::vector<std::string> texts{"a\"b"};
  EXPECT_EQ(ReflectRef::of(texts).debug(), "[\"a\\\"b\"]");
}

}  // namespace vector_test
