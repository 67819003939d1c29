/*
 * Tests reflected hash maps through their erased views: lookup, insertion, removal, access by
 * position, replacement, cloning and iteration order. Two helpers carry much of the work: one
 * opens the mutable map view and the other turns a callback lookup into an address, so a hit can
 * be compared with the element in the real map. Keys and values are matched by exact type, and a
 * refusal shows as an empty answer or an unchanged length. The last two tests work as a pair, one
 * running the other in child processes to compare orders.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace hash_map_members_test {
using namespace torvu;
using namespace reflect_conformance;

// Has no fields; it serves as the type argument of the Handle key below.
struct Tag {
  TORVU_REFLECT(Tag, "test::Tag", "game")
};

// The member of this library (the client's probe times) and one map over each key type the
// engine's members use, under the hasher those members use. The members of engine records are
// checked by the libraries that own them; the game record's two player-number logs and its probe
// times by the client's tests. Pending, with the issue that brings their types: the tile set's
// pages, the two tile grids, the tile map's chunks (2-component i32 vector keys) and a tile's
// colliders and properties (UUID keys: tile maps).
using Maps =
    TypeList<KeyedMap<std::string, f32>, EngineMap<Uuid, f32>, EngineMap<ImmutableString, std::string>,
             EngineMap<glm::ivec2, u32>, EngineMap<Handle<Tag>, std::vector<u32>>>;

TEST(HashMapMembers, EveryMemberConforms) {
  check_family(Family::Map, Maps{});
  // The hasher is part of the type.
  expect_distinct(
      {{TypeId::of<EngineMap<Uuid, f32>>(), type_name_v<EngineMap<Uuid, f32>>},
       {TypeId::of<std::unordered_map<Uuid, f32>>(), type_name_v<std::unordered_map<Uuid, f32>>}});
  EXPECT_EQ((type_name_v<KeyedMap<std::string, f32>>),
            "std::unordered_map<std::string, f32, std::hash::SipHasher13>");
  EXPECT_EQ((type_name_v<EngineMap<Uuid, f32>>),
            "std::unordered_map<torvu_core::uuid::Uuid, f32, torvu_core::hash::EngineHasher>");
}

// Runs f inside the callback with the view already unwrapped. The count goes up before the
// assertion, so a call that brings no view still counts as a call.
template <class M, class F>
void with_map(M& map, F f) {
  expect_called_once("as_hash_map_mut", [&](int& calls) {
    ReflectMut::of(map).as_hash_map_mut([&](std::optional<ReflectHashMapMut> view) {
      ++calls;
      ASSERT_TRUE(view);
      f(*view);
    });
  });
}

// What a lookup through the callback found: the value's address, or null.
const void* looked_up(ReflectHashMapRef map, ReflectRef key) {
  // Stays null when the callback gets no value, so null means a miss and anything else is the
  // address of the stored value.
  const void* found = nullptr;
  expect_called_once("reflect_get", [&](int& calls) {
    map.reflect_get(key, [&](std::optional<ReflectRef> value) {
      ++calls;
      if (value) found = value->data();
    });
  });
  return found;
}

TEST(HashMapMembers, EmptyMapAnswersNothing) {
  KeyedMap<std::string, f32> map;
  with_map(map, [&](ReflectHashMapMut view) {
    EXPECT_EQ(view.reflect_len(), 0u);
    // Position 0 is already past the end when the length is 0.
    EXPECT_FALSE(view.reflect_get_at(0));
    EXPECT_FALSE(view.reflect_get_nth_value_ref(0));
    const std::string key = "any";
    EXPECT_EQ(looked_up(view, ReflectRef::of(key)), nullptr);
  });
}

TEST(HashMapMembers, ThreeEntriesByPosition) {
  EngineMap<Uuid, f32> map;
  // The ids differ in their first byte, which gives three separate keys.
  for (u8 i = 1; i <= 3; ++i) map.emplace(Uuid(Uuid::Bytes{i}), f32(i));
  with_map(map, [&](ReflectHashMapMut view) {
    std::vector<const void*> seen;
    for (usize i = 0; i < 3; ++i) {
      const auto at = view.reflect_get_at(i);
      ASSERT_TRUE(at);
      // The accessors by position must agree on what position i is, down to the address, whether
      // they are the reading or the mutable ones.
      EXPECT_EQ(view.reflect_get_nth_value_ref(i)->data(), at->second.data());
      EXPECT_EQ(view.reflect_get_nth_value_mut(i)->data(), at->second.data());
      EXPECT_EQ(view.reflect_get_at_mut(i)->first.data(), at->first.data());
      // The key is the stored one and finds its own value.
      EXPECT_EQ(looked_up(view, at->first), at->second.data());
      seen.push_back(at->second.data());
    }
    // std::unique drops neighbouring repeats only, hence the sort; getting the end back means that
    // the three positions led to three different values.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_FALSE(view.reflect_get_at(3));
    EXPECT_FALSE(view.reflect_get_nth_value_ref(3));
    EXPECT_FALSE(view.reflect_get_at_mut(3));
  });
}

TEST(HashMapMembers, InsertionsAndRemovals) {
  KeyedMap<std::string, f32> map;
  with_map(map, [&](ReflectHashMapMut view) {
    // A new key has no previous value to return, so the answer is empty; the second insertion
    // under "k" returns the replaced 1.0.
    EXPECT_FALSE(view.reflect_insert(make_reflect_box<std::string>("k"), make_reflect_box<f32>(1.0f)));
    EXPECT_EQ(view.reflect_len(), 1u);
    std::optional<ReflectBox> previous =
        view.reflect_insert(make_reflect_box<std::string>("k"), make_reflect_box<f32>(2.0f));
    ASSERT_TRUE(previous);
    EXPECT_EQ(held<f32>(*previous), 1.0f);
    EXPECT_EQ(view.reflect_len(), 1u);

    // Refused keys and values are released and answer like an addition: only the length tells.
    struct Refused {
      const char* what;
      ReflectBox key;
      ReflectBox value;
    };
    // Each pair has one part of the wrong type. The key "n" is not in the map, so an accepted
    // insertion would raise the length to 2.
    Refused refused[] = {
        {"u32 key", make_reflect_box<u32>(1), make_reflect_box<f32>(3.0f)},
        {"f64 value", make_reflect_box<std::string>("n"), make_reflect_box<f64>(3.0)},
        {"interned key", make_reflect_box(ImmutableString("n")), make_reflect_box<f32>(3.0f)}};
    for (Refused& r : refused) {
      EXPECT_FALSE(view.reflect_insert(std::move(r.key), std::move(r.value))) << r.what;
      EXPECT_EQ(view.reflect_len(), 1u) << r.what;
    }

    const std::string k = "k";
    const ImmutableString interned("k");
    // The text is equal but the key type is not, so the lookup misses; the std::string after it
    // finds the entry.
    EXPECT_EQ(looked_up(view, ReflectRef::of(interned)), nullptr);
    EXPECT_EQ(looked_up(view, ReflectRef::of(k)), &map.at("k"));
    EXPECT_EQ(map.at("k"), 2.0f);
    // The same removal twice: the first hands back the stored 2.0, the second finds the key gone
    // and gets an empty answer.
    for (const bool present : {true, false}) {
      expect_called_once("reflect_remove", [&](int& calls) {
        view.reflect_remove(ReflectRef::of(k), [&](std::optional<ReflectBox> removed) {
          ++calls;
          ASSERT_EQ(removed.has_value(), present);
          if (removed) {
            EXPECT_EQ(held<f32>(*removed), 2.0f);
          }
        });
      });
    }
    EXPECT_EQ(view.reflect_len(), 0u);
  });
}

TEST(HashMapMembers, VectorKeysCompareBothComponents) {
  // The keys hold the same two numbers in opposite order, so a comparison that ignored order or
  // looked at one component too few would be noticed.
  EngineMap<glm::ivec2, u32> grid{{{1, 2}, 12}, {{2, 1}, 21}};
  with_map(grid, [&](ReflectHashMapMut view) {
    EXPECT_EQ(view.reflect_len(), 2u);
    const glm::ivec2 a(1, 2), b(2, 1);
    // Begins with the components of the first key but is a different type.
    const glm::ivec3 wrong(1, 2, 0);
    EXPECT_EQ(looked_up(view, ReflectRef::of(a)), &grid.at(a));
    EXPECT_EQ(looked_up(view, ReflectRef::of(b)), &grid.at(b));
    EXPECT_EQ(looked_up(view, ReflectRef::of(wrong)), nullptr);
  });
}

// Two texts interned under one hash are still two keys: equality goes by entry.
TEST(HashMapMembers, CollidingInternedTextsAreDistinctKeys) {
  const ImmutableString first = ImmutableStringStorage::intern_with_key_for_testing("collision: first", 42);
  const ImmutableString second = ImmutableStringStorage::intern_with_key_for_testing("collision: second", 42);
  // Precondition of the test: without equal hash keys there would be no collision to examine.
  ASSERT_EQ(first.key(), second.key());
  EXPECT_NE(first, second);
  EngineMap<ImmutableString, std::string> map;
  with_map(map, [&](ReflectHashMapMut view) {
    EXPECT_FALSE(view.reflect_insert(make_reflect_box(first), make_reflect_box<std::string>("1")));
    EXPECT_FALSE(view.reflect_insert(make_reflect_box(second), make_reflect_box<std::string>("2")));
    EXPECT_EQ(view.reflect_len(), 2u);
    EXPECT_EQ(looked_up(view, ReflectRef::of(second)), &map.at(second));
    // This text is interned the ordinary way and not under the forced key 42, so it is another
    // entry than first and is not found.
    EXPECT_EQ(looked_up(view, ReflectRef::of(ImmutableString("collision: first"))), nullptr);
  });
  EXPECT_EQ(map.at(first), "1");
  // The same text interned again is the same entry and the same key.
  EXPECT_EQ(ImmutableString("equal text"), ImmutableString(std::string("equal text")));
}

TEST(HashMapMembers, SetTakesOnlyAMapOfTheSameType) {
  KeyedMap<std::string, f32> map{{"a", 1.0f}};
  // The strangers differ in value type, in hasher, and in not being a map at all.
  ReflectBox strangers[] = {make_reflect_box(KeyedMap<std::string, f64>{{"b", 2.0}}),
                            make_reflect_box(std::unordered_map<std::string, f32>{{"b", 2.0f}}),
                            make_reflect_box<f32>(2.0f)};
  for (ReflectBox& stranger : strangers) {
    const void* at = stranger->data();
    SetResult refused = ReflectMut::of(map).set(std::move(stranger));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error()->data(), at);
  }
  EXPECT_EQ(map.size(), 1u);

  KeyedMap<std::string, f32> offered{{"b", 2.0f}};
  // Read before offered is moved into the box. The hasher keys have to travel with the entries,
  // because lookups in the replaced map hash with them.
  const SipKeys offered_keys = offered.hash_function().keys();
  SetResult replaced = ReflectMut::of(map).set(make_reflect_box(std::move(offered)));
  ASSERT_TRUE(replaced);
  EXPECT_EQ(map.count("b"), 1u);
  EXPECT_EQ(map.hash_function().keys().k0, offered_keys.k0);  // the offered hasher keys came along
  EXPECT_EQ((held<KeyedMap<std::string, f32>>(*replaced).count("a")), 1u);
}

TEST(HashMapMembers, OnlySelfIsAName) {
  EngineMap<ImmutableString, std::string> map{{ImmutableString("key"), "v"}};
  // "key" is an entry of the map, which does not make it a field name; "Self" shows that case
  // matters.
  for (std::string_view name : {"Self", "", "key"}) {
    expect_missing_field(ReflectMut::of(map), name, make_reflect_box<u8>(1));
  }
  // Once the name is right the type is examined, and the error names the map's own type.
  expect_wrong_value_type(ReflectMut::of(map), "self", make_reflect_box<u8>(1),
                          ReflectRef::of(map).type_name());
  bool replaced = false;
  ReflectMut::of(map).set_field("self", make_reflect_box(EngineMap<ImmutableString, std::string>{}),
                                [&](SetFieldResult r) { replaced = r.has_value(); });
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(map.empty());
}

TEST(HashMapMembers, ClonesKeepPositionsAndKeys) {
  KeyedMap<std::string, f32> map;
  for (int i = 0; i < 40; ++i) map.emplace("entry " + std::to_string(i), f32(i));
  // Removes entries 0, 3, up to 39, which is 14 of 40 and leaves 26. Erasing does not shrink the
  // table, so the bucket count still reflects the larger size and the clone has to reproduce it.
  for (int i = 0; i < 40; i += 3) map.erase("entry " + std::to_string(i));
  std::optional<ReflectBox> copy = ReflectRef::of(map).try_clone_box();
  ASSERT_TRUE(copy);
  const auto& copied = held<KeyedMap<std::string, f32>>(*copy);
  EXPECT_EQ(copied.hash_function().keys().k0, map.hash_function().keys().k0);
  EXPECT_EQ(copied.hash_function().keys().k1, map.hash_function().keys().k1);
  EXPECT_EQ(copied.bucket_count(), map.bucket_count());
  copy->get_mut().as_hash_map([&](std::optional<ReflectHashMapRef> copy_view) {
    ReflectRef::of(map).as_hash_map([&](std::optional<ReflectHashMapRef> view) {
      ASSERT_EQ(copy_view->reflect_len(), view->reflect_len());
      for (usize i = 0; i < view->reflect_len(); ++i) {
        // Equal text at the same position shows the order was kept; different addresses show that
        // the clone has keys of its own.
        EXPECT_EQ(copy_view->reflect_get_at(i)->first.debug(), view->reflect_get_at(i)->first.debug()) << i;
        EXPECT_NE(copy_view->reflect_get_at(i)->first.data(), view->reflect_get_at(i)->first.data());
      }
    });
  });
}

// The default hasher has no seed: one history gives one order in every process.
constexpr const char* kOrderFileVariable = "TORVU_MAP_ORDER_FILE";

// Plays a fixed series of insertions and removals and writes the values in iteration order. 51 of
// 64 texts and 32 ids remain, so the result is 83 numbers on a single line.
std::string replayed_order() {
  EngineMap<ImmutableString, u32> map;
  for (u32 i = 0; i < 64; ++i) map.emplace(ImmutableString("order " + std::to_string(i)), i);
  for (u32 i = 0; i < 64; i += 5) map.erase(ImmutableString("order " + std::to_string(i)));
  EngineMap<Uuid, u32> ids;
  for (u8 i = 0; i < 32; ++i) ids.emplace(Uuid(Uuid::Bytes{i, u8(i * 7), 3}), i);
  std::ostringstream out;
  for (const auto& [key, value] : map) out << value << ' ';
  for (const auto& [key, value] : ids) out << value << ' ';
  return out.str();
}

TEST(HashMapMembers, ReplayInChildProcess) {
  const char* file = std::getenv(kOrderFileVariable);
  // In an ordinary run the variable is unset and the test skips itself; the parent test sets it to
  // the output path.
  if (file == nullptr) GTEST_SKIP() << "run by OneOrderInEveryRun";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // process exits.
  std::ofstream(file) << replayed_order();
}

TEST(HashMapMembers, OneOrderInEveryRun) {
  char self[4096] = {};
  // readlink adds no terminator; the zeroed buffer and the one byte held back supply it.
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  const std::string dir = ::testing::TempDir();
  std::string orders[2];
  for (int run = 0; run < 2; ++run) {
    // The process id keeps simultaneous test runs apart, the run number the two children.
    const std::string file = dir + "/map_order_" + std::to_string(getpid()) + "_" + std::to_string(run);
    // The variable is set for the child alone, and the filter limits it to the replay; without the
    // filter the child would reach this test and start children of its own.
    const std::string command = std::string(kOrderFileVariable) + "='" + file + "' '" + self +
                                "' --gtest_filter=HashMapMembers.ReplayInChildProcess > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(file);
    std::getline(in, orders[run]);
    std::remove(file.c_str());
  }
  // Two files that could not be read would leave two empty, equal strings, so emptiness is ruled
  // out first.
  EXPECT_FALSE(orders[0].empty());
  EXPECT_EQ(orders[0], orders[1]);
  EXPECT_EQ(orders[0], replayed_order());
}

}  // namespace hash_map_members_test
