/*
 * Checks the player identifier as text, through reflection, through the save format and as the key
 * of a reflected map. The common thread is strictness: a bare number is never accepted where a
 * PlayerId is expected, even when the values agree. The type name, the field name "0" and the
 * stored u32 are pinned because saved or reflected data is looked up by them.
 */
#include "game/player_id.hpp"

#include "game/player_id_reflect.hpp"

#include <gtest/gtest.h>

#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-test/reflect_conformance.hpp"

namespace varlen::game {
namespace player_id_test {

TEST(PlayerId, Texts) {
  EXPECT_EQ(PlayerId(1).to_string(), "#1");
  EXPECT_EQ(PlayerId(7).debug(), "PlayerId(7)");
  EXPECT_EQ(kNoPlayer.to_string(), "#?");
  // One below the largest u32, and still printed as an ordinary number, unlike kNoPlayer.
  EXPECT_EQ(PlayerId(4294967294u).to_string(), "#4294967294");
}

TEST(PlayerId, ReflectsOneFieldNamedZero) {
  PlayerId id(9);
  const torvu::ReflectRef ref = torvu::ReflectRef::of(id);
  EXPECT_EQ(ref.type_name(), "game::player_id::PlayerId");
  EXPECT_EQ(ref.assembly_name(), "game");
  // Names are copied into strings because the fields are only handed to the callback.
  std::vector<std::string> names;
  ref.fields_ref([&](std::span<const torvu::FieldRef> fields) {
    for (const auto& f : fields) {
      names.emplace_back(f.descriptor->name);
      EXPECT_EQ(f.descriptor->display_name, "0");
    }
  });
  EXPECT_EQ(names, std::vector<std::string>{"0"});
}

TEST(PlayerId, SetTakesOnlyAnotherPlayerId) {
  PlayerId id(1);
  const torvu::ReflectMut mut = torvu::ReflectMut::of(id);
  auto swapped = mut.set(torvu::ReflectBox::make<PlayerId>(PlayerId(5)));
  ASSERT_TRUE(swapped);
  EXPECT_EQ(id, PlayerId(5));
  // A u32 is the type the number is saved as, yet it is refused, and the earlier value 5 survives
  // the failed call.
  auto refused = mut.set(torvu::ReflectBox::make<torvu::u32>(7u));
  EXPECT_FALSE(refused);
  EXPECT_EQ(id, PlayerId(5));
}

TEST(PlayerId, SavesTheNumberUnderZeroAndReadsItBack) {
  torvu::Visitor writer;
  PlayerId id(42);
  ASSERT_TRUE(torvu::visit("Key", id, writer));
  auto bytes = writer.save_binary_to_vec();
  ASSERT_TRUE(bytes);
  auto reader = torvu::Visitor::load_from_memory(*bytes);
  ASSERT_TRUE(reader);
  // Starts from a default value, so equality with 42 shows that the number was really read.
  PlayerId back;
  ASSERT_TRUE(torvu::visit("Key", back, *reader));
  EXPECT_EQ(back, id);
  // The number sits in a u32 field "0" of the region.
  auto region = reader->enter_region("Key");
  // Opens the same region by hand, which checks the stored layout independently of PlayerId's own
  // visiting code.
  ASSERT_TRUE(region);
  torvu::u32 raw = 0;
  ASSERT_TRUE(torvu::visit("0", raw, region->visitor()));
  EXPECT_EQ(raw, 42u);
}

}  // namespace player_id_test
}  // namespace varlen::game

namespace varlen::game {
namespace player_id_test {

using PoseLog = torvu::KeyedMap<PlayerId, f32>;

// The client's per-player logs: a keyed map that takes exactly a PlayerId and an f32.
TEST(PlayerIdMap, KeyedLogConformsAndTakesOnlyItsTypes) {
  torvu::reflect_conformance::check_family(torvu::reflect_conformance::Family::Map,
                                           torvu::TypeList<PoseLog>{});
  PoseLog log;
  log.emplace(PlayerId(1), 0.5f);
  // The callback receives an empty optional if the value is not a map. A failing ASSERT inside the
  // lambda leaves only the lambda, not the test.
  torvu::ReflectMut::of(log).as_hash_map_mut([&](std::optional<torvu::ReflectHashMapMut> map) {
    ASSERT_TRUE(map);
    // First a wrong key with a right value, then a right key with a wrong value: each type is
    // checked on its own, and the length stays 1.
    EXPECT_FALSE(
        map->reflect_insert(torvu::make_reflect_box<torvu::u32>(2), torvu::make_reflect_box<f32>(1.0f)));
    EXPECT_FALSE(
        map->reflect_insert(torvu::make_reflect_box(PlayerId(2)), torvu::make_reflect_box<f64>(1.0)));
    EXPECT_EQ(map->reflect_len(), 1u);
    // Equal in number to the stored key, but of another type, so the lookup finds nothing.
    const torvu::u32 bare = 1;
    map->reflect_get(torvu::ReflectRef::of(bare),
                     [](std::optional<torvu::ReflectRef> v) { EXPECT_FALSE(v); });
    const PlayerId one(1);
    map->reflect_get(torvu::ReflectRef::of(one), [&](std::optional<torvu::ReflectRef> v) {
      ASSERT_TRUE(v);
      // Compares addresses: the lookup must refer to the value inside the map, not to a copy.
      EXPECT_EQ(v->data(), &log.at(one));
    });
  });
  // Every log hashes under keys of its own.
  EXPECT_NE(PoseLog().hash_function()(PlayerId(7)), PoseLog().hash_function()(PlayerId(7)));
}

}  // namespace player_id_test
}  // namespace varlen::game
