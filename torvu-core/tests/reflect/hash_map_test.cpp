#include "torvu-core/reflect/hash_map.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"

namespace hash_map_test {
using namespace torvu;
using namespace reflect_fixtures;

using Map = std::unordered_map<std::string, f32>;

template <class F>
void with_map(Map& map, F f) {
  int calls = 0;
  ReflectMut::of(map).as_hash_map_mut([&](std::optional<ReflectHashMapMut> view) {
    ++calls;
    ASSERT_TRUE(view);
    f(*view);
  });
  EXPECT_EQ(calls, 1);
}

TEST(HashMapReflection, InsertReturnsThePreviousValueAndRefusesOtherTypes) {
  Map map;
  with_map(map, [&](ReflectHashMapMut view) {
    EXPECT_FALSE(view.reflect_insert(make_reflect_box<std::string>("a"), make_reflect_box<f32>(1.0f)));
    auto previous = view.reflect_insert(make_reflect_box<std::string>("a"), make_reflect_box<f32>(2.0f));
    ASSERT_TRUE(previous);
    EXPECT_EQ(*static_cast<const f32*>((*previous)->data()), 1.0f);
    EXPECT_FALSE(view.reflect_insert(make_reflect_box<std::string>("b"), make_reflect_box<f64>(3.0)));
    EXPECT_FALSE(view.reflect_insert(make_reflect_box<u32>(1), make_reflect_box<f32>(3.0f)));
    EXPECT_EQ(view.reflect_len(), 1u);
  });
  EXPECT_EQ(map, (Map{{"a", 2.0f}}));
}

TEST(HashMapReflection, LookupNeedsTheExactKeyType) {
  Map map{{"key", 1.0f}};
  with_map(map, [&](ReflectHashMapMut view) {
    const std::string key = "key";
    const std::string other_case = "Key";
    const ImmutableString interned("key");
    int calls = 0;
    view.reflect_get(ReflectRef::of(key), [&](std::optional<ReflectRef> v) {
      ++calls;
      ASSERT_TRUE(v);
      EXPECT_EQ(v->data(), &map.at("key"));
    });
    view.reflect_get_mut(ReflectRef::of(other_case), [&](std::optional<ReflectMut> v) {
      ++calls;
      EXPECT_FALSE(v);
    });
    view.reflect_get(ReflectRef::of(interned), [&](std::optional<ReflectRef> v) {
      ++calls;
      EXPECT_FALSE(v);
    });
    EXPECT_EQ(calls, 3);
  });
}

TEST(HashMapReflection, PositionsFollowIterationOrder) {
  Map map{{"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}};
  with_map(map, [&](ReflectHashMapMut view) {
    usize i = 0;
    for (auto& [key, value] : map) {
      EXPECT_EQ(view.reflect_get_nth_value_ref(i)->data(), &value);
      EXPECT_EQ(view.reflect_get_nth_value_mut(i)->data(), &value);
      auto entry = view.reflect_get_at(i);
      ASSERT_TRUE(entry);
      EXPECT_EQ(entry->first.data(), &key);
      EXPECT_EQ(view.reflect_get_at_mut(i)->second.data(), &value);
      ++i;
    }
    EXPECT_FALSE(view.reflect_get_nth_value_ref(3));
    EXPECT_FALSE(view.reflect_get_at(3));
  });
}

TEST(HashMapReflection, RemoveGivesTheValueOnce) {
  Map map{{"a", 1.0f}, {"b", 2.0f}};
  with_map(map, [&](ReflectHashMapMut view) {
    int calls = 0;
    const std::string a = "a";
    view.reflect_remove(ReflectRef::of(a), [&](std::optional<ReflectBox> removed) {
      ++calls;
      ASSERT_TRUE(removed);
      EXPECT_EQ(*static_cast<const f32*>((*removed)->data()), 1.0f);
    });
    view.reflect_remove(ReflectRef::of(a), [&](std::optional<ReflectBox> removed) {
      ++calls;
      EXPECT_FALSE(removed);
    });
    const u32 wrong = 1;
    view.reflect_remove(ReflectRef::of(wrong), [&](std::optional<ReflectBox> removed) {
      ++calls;
      EXPECT_FALSE(removed);
    });
    EXPECT_EQ(calls, 3);
  });
  EXPECT_EQ(map, (Map{{"b", 2.0f}}));
}

TEST(HashMapReflection, SelfAndDebugText) {
  Map map{{"a", 1.5f}};
  EXPECT_EQ(field_address(ReflectRef::of(map), "self"), &map);
  EXPECT_EQ(ReflectRef::of(map).debug(), "{\"a\": 1.5}");
}

}  // namespace hash_map_test
