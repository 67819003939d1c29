#include "torvu-core/engine_hash.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <initializer_list>

namespace engine_hash_test {
using namespace torvu;

struct Tag;

// The steps written out once more, over the words each key type is meant to feed.
u64 hash_of_words(std::initializer_list<u64> words) {
  u64 state = 0;
  for (const u64 w : words) state = (std::rotl(state, 5) ^ w) * 0x517cc1b727220a95ull;
  return state;
}

TEST(EngineHash, EachKeyTypeFeedsItsWords) {
  Uuid::Bytes bytes{};
  for (usize i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i);
  const ImmutableString text("engine hash: interned");
  struct Case {
    const char* what;
    u64 actual;
    u64 expected;
  };
  const Case cases[] = {
      {"handle: index, generation", engine_hash(Handle<Tag>(3, 7)), 0x9060753713d10dedull},
      {"handle words", engine_hash(Handle<Tag>(3, 7)), hash_of_words({3, 7})},
      {"uuid: two little-endian halves", engine_hash(Uuid(bytes)), 0x516d18eccf93a50bull},
      {"uuid words", engine_hash(Uuid(bytes)), hash_of_words({0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull})},
      {"interned text: its cached hash", engine_hash(text), hash_of_words({text.key()})},
      {"ivec2: 2, 1, then x and y as u32", engine_hash(glm::ivec2(-1, 5)), 0x9cad5e0061da414full},
      {"ivec2 words", engine_hash(glm::ivec2(-1, 5)), hash_of_words({2, 1, 0xffffffffull, 5})},
      {"none handle", engine_hash(Handle<Tag>()), hash_of_words({0, 0})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  EXPECT_NE(engine_hash(glm::ivec2(1, 2)), engine_hash(glm::ivec2(2, 1)));
}

TEST(EngineHash, BytesGoAsWordsThenAHalfThenSingles) {
  const u8 data[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  EngineHasher hasher;
  hasher.write_bytes(data);
  EXPECT_EQ(hasher.finish(), hash_of_words({0x0807060504030201ull, 0x0c0b0a09ull, 13, 14, 15}));
  // Going on from a state is the same as having fed its words.
  EXPECT_EQ(EngineHasher(hash_of_words({1})).write_word(2).finish(), hash_of_words({1, 2}));
  // The interning hash is the same scheme closed by an end marker.
  EXPECT_EQ(interning_hash("ab"), hash_of_words({'a', 'b', 0xFF}));
}

}  // namespace engine_hash_test
