/*
 * Exercises the type-erased view that reflection gives of an unordered_map from strings to f32:
 * inserting, looking up, walking by position, removing, and printing. Most tests go through
 * with_map, which opens the view and hands it to the test body in a callback, so the body can
 * compare the view's answers with the same map read directly. Addresses are compared where
 * possible, which shows that the view answers with the map's own entries and not with copies. The
 * longest test walks to a position, changes the map in one of several ways and walks on, using
 * key_at, position_of and key_filed_after to pick keys that shift the iteration order.
 */
#include "torvu-core/reflect/hash_map.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "fixtures.hpp"

namespace hash_map_test {
using namespace torvu;
using namespace reflect_fixtures;

using Map = std::unordered_map<std::string, f32>;

// Counting the calls matters because the checks live inside a callback: if it never ran, the test
// would pass without checking anything. ASSERT_TRUE leaves only the lambda, so a missing view
// skips `f` but the calling test goes on.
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
    // An empty answer means either a new key or a refusal, so these two lines prove nothing alone;
    // the length staying at 1 shows that neither entry was added.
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
    // Same text as the stored key but another type, so it must miss: no conversion between string
    // types takes place.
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
    // A miss also calls its callback, with an empty optional, so all three lookups count.
    EXPECT_EQ(calls, 3);
  });
}

TEST(HashMapReflection, PositionsFollowIterationOrder) {
  Map map{{"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}};
  with_map(map, [&](ReflectHashMapMut view) {
    usize i = 0;
    // The order of an unordered map is unspecified, so the expected entries come from iterating it
    // and not from the order written above.
    for (auto& [key, value] : map) {
      EXPECT_EQ(view.reflect_get_nth_value_ref(i)->data(), &value);
      EXPECT_EQ(view.reflect_get_nth_value_mut(i)->data(), &value);
      auto entry = view.reflect_get_at(i);
      ASSERT_TRUE(entry);
      EXPECT_EQ(entry->first.data(), &key);
      EXPECT_EQ(view.reflect_get_at_mut(i)->second.data(), &value);
      ++i;
    }
    // Position 3 equals the length, the first one out of range, and is answered with an empty
    // optional.
    EXPECT_FALSE(view.reflect_get_nth_value_ref(3));
    EXPECT_FALSE(view.reflect_get_at(3));
  });
}

// The key at a position of the map's own iteration.
const std::string& key_at(const Map& map, usize position) {
  // `position` must be below the map's size, since end() may not be dereferenced. The reference
  // points into the entry, so a caller about to remove that entry has to copy the key first.
  return std::next(map.begin(), static_cast<std::ptrdiff_t>(position))->first;
}

// A key that is not in the map gives the map's size, the distance to end().
usize position_of(const Map& map, const std::string& key) {
  return static_cast<usize>(std::distance(map.begin(), map.find(key)));
}

// A new key filed among entries already there, after `position`, and not in `other_bucket`: added
// with one removal before, it leaves the length, the first entry and the buckets as they were,
// yet moves every entry from `position` on.
std::string key_filed_after(const Map& map, usize position, usize other_bucket) {
  // Has no limit of its own: it ends only if some bucket has its first entry beyond `position` +
  // 1. For position 10 that means position 12 or later, which is still behind 10 once an earlier
  // entry has gone.
  for (int n = 0;; ++n) {
    std::string key = "moved " + std::to_string(n);
    const usize bucket = map.bucket(key);
    // The size is tested first because the last condition dereferences the bucket's first entry,
    // which an empty bucket lacks.
    if (map.bucket_size(bucket) > 0 && bucket != other_bucket &&
        position_of(map, map.begin(bucket)->first) > position + 1)
      return key;
  }
}

// Each of the four positional reads answers the entry the map's own iteration has there.
void expect_entry_at(ReflectHashMapMut& view, const Map& map, usize position) {
  SCOPED_TRACE(position);
  const auto it = std::next(map.begin(), static_cast<std::ptrdiff_t>(position));
  // Neighbouring positions use different reads, so a walk passes from one method to the next and
  // whatever the view remembers must hold for all four. Position 10, for example, goes to
  // reflect_get_nth_value_mut.
  switch (position % 4) {
    case 0:
      EXPECT_EQ(view.reflect_get_at(position)->first.data(), &it->first);
      break;
    case 1:
      EXPECT_EQ(view.reflect_get_nth_value_ref(position)->data(), &it->second);
      break;
    case 2:
      EXPECT_EQ(view.reflect_get_nth_value_mut(position)->data(), &it->second);
      break;
    default:
      EXPECT_EQ(view.reflect_get_at_mut(position)->second.data(), &it->second);
      break;
  }
}

TEST(HashMapReflection, AWalkByPositionFollowsTheMapAsItChanges) {
  // A view walks on from the entry it answered last; every change below must send it back to the
  // first entry, or the positions after it would name other entries (or freed ones).
  struct Change {
    const char* what;
    // Receives both the map and the view, so a change can be made through the view or behind its
    // back.
    std::function<void(Map&, ReflectHashMapMut&)> apply;
  };
  constexpr usize kLast = 10;  // the position answered just before each change
  const Change changes[] = {
      {"none", [](Map&, ReflectHashMapMut&) {}},
      {"an insertion through the view",
       [](Map&, ReflectHashMapMut& view) {
         view.reflect_insert(make_reflect_box<std::string>("added"), make_reflect_box<f32>(1.0f));
       }},
      {"a removal and an insertion through the view, the length kept",
       [](Map& map, ReflectHashMapMut& view) {
         // Removing position 5 moves the entry at 11 down to 10, and the new key lands behind it.
         // The size goes 40, 39, 40, so comparing lengths would not reveal the change.
         const std::string removed = key_at(map, 5);
         // Bucket numbers end at bucket_count() - 1, so this argument excludes no bucket.
         const std::string added = key_filed_after(map, kLast, map.bucket_count());
         view.reflect_remove(ReflectRef::of(removed), [](std::optional<ReflectBox>) {});
         view.reflect_insert(make_reflect_box(added), make_reflect_box<f32>(2.0f));
       }},
      {"a removal and an insertion through another view",
       [](Map& map, ReflectHashMapMut&) {
         const std::string removed = key_at(map, 3);
         const std::string added = key_filed_after(map, kLast, map.bucket_count());
         // The second view changes the map while the first is still in use, and the first takes no
         // part in the change.
         with_map(map, [&](ReflectHashMapMut other) {
           other.reflect_remove(ReflectRef::of(removed), [](std::optional<ReflectBox>) {});
           other.reflect_insert(make_reflect_box(added), make_reflect_box<f32>(3.0f));
         });
       }},
      {"the entry answered last replaced by typed code, the length kept",
       [](Map& map, ReflectHashMapMut&) {
         const std::string removed = key_at(map, kLast);
         const std::string added = key_filed_after(map, kLast, map.bucket(removed));
         // Frees the very entry the view answered last, so walking on from it would read freed
         // memory.
         map.erase(removed);
         map.emplace(added, 4.0f);
       }},
      {"a rehash by typed code", [](Map& map, ReflectHashMapMut&) { map.rehash(map.bucket_count() * 4); }},
      {"the whole map replaced through reflection",
       [](Map& map, ReflectHashMapMut& view) {
         // The map object stays where it is while its content is exchanged, and it shrinks from 40
         // entries to 30, still more than kLast.
         Map other;
         for (int i = 0; i < 30; ++i) other.emplace("other " + std::to_string(i), f32(i));
         ASSERT_TRUE(view.set(make_reflect_box(std::move(other))).has_value());
         EXPECT_EQ(map.size(), 30u);
       }},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    Map map;
    for (int i = 0; i < 40; ++i) map.emplace("key " + std::to_string(i), f32(i));
    with_map(map, [&](ReflectHashMapMut view) {
      for (usize i = 0; i <= kLast; ++i) expect_entry_at(view, map, i);
      change.apply(map, view);
      // Starts at kLast again, not after it, so the position answered just before the change is
      // asked for once more.
      for (usize i = kLast; i < map.size(); ++i) expect_entry_at(view, map, i);
      // Backwards and by jumps, too.
      for (usize i = map.size(); i-- > 0;) expect_entry_at(view, map, i);
      // Steps of 7 give positions 0, 7, 14 and 21, whose remainders by 4 are 0, 3, 2 and 1, so the
      // jumps reach all four reads.
      for (usize i = 0; i < map.size(); i += 7) expect_entry_at(view, map, i);
      EXPECT_FALSE(view.reflect_get_at(map.size()));
    });
  }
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
    // The same key again: the first call took the entry out, so this one gets an empty optional.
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
