#pragma once

// The engine's unseeded hash: every word w a key feeds turns the state (starting at 0) into
// (rotl(state, 5) ^ w) * 0x517cc1b727220a95, wrapping at 64 bits. The same history gives the
// same maps in every run, which keeps saved orders and test expectations stable.
//
// A key type says which words it feeds with a `HashWords<K>` specialisation:
//   template <> struct HashWords<Tile> { static void feed(const Tile& t, EngineHasher& h) {
//   h.write_word(t.id); } };
// and `EngineMap<K, V>` is the map of the engine's records over it.
#include <bit>
#include <cstring>
#include <glm/vec2.hpp>
#include <span>
#include <unordered_map>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/uuid.hpp"

namespace torvu {

class EngineHasher {
 public:
  static constexpr u64 kMultiplier = 0x517cc1b727220a95ull;

  constexpr EngineHasher() = default;
  // Goes on from an earlier hash, as if its words had been fed here.
  constexpr explicit EngineHasher(u64 state) : state_(state) {}

  constexpr EngineHasher& write_word(u64 word) {
    state_ = (std::rotl(state_, 5) ^ word) * kMultiplier;
    return *this;
  }
  // Whole groups of 8 bytes as little-endian words, then 4 bytes as one word if at least 4
  // remain, then each remaining byte as a word.
  EngineHasher& write_bytes(std::span<const u8> bytes);
  constexpr u64 finish() const { return state_; }

 private:
  u64 state_ = 0;
};

template <class K>
struct HashWords;

template <class T>
struct HashWords<Handle<T>> {
  static constexpr void feed(const Handle<T>& h, EngineHasher& hasher) {
    hasher.write_word(h.index()).write_word(h.generation());
  }
};

template <>
struct HashWords<Uuid> {
  // Bytes 0-7, then 8-15, each as one little-endian word.
  static void feed(const Uuid& id, EngineHasher& hasher) {
    const auto& b = id.as_bytes();
    hasher.write_word(little_endian_word(b.data())).write_word(little_endian_word(b.data() + 8));
  }
  static u64 little_endian_word(const u8* bytes) {
    u64 word;
    std::memcpy(&word, bytes, sizeof(word));
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    return word;
  }
};

// The interned text's cached hash alone: the characters are not read again.
template <>
struct HashWords<ImmutableString> {
  static void feed(const ImmutableString& s, EngineHasher& hasher) { hasher.write_word(s.key()); }
};

// The vector's row and column counts, then its components, each as an unsigned 32-bit value.
template <>
struct HashWords<glm::ivec2> {
  static constexpr void feed(const glm::ivec2& v, EngineHasher& hasher) {
    hasher.write_word(2).write_word(1);
    hasher.write_word(static_cast<u32>(v.x)).write_word(static_cast<u32>(v.y));
  }
};

template <class K>
struct EngineHash {
  usize operator()(const K& key) const noexcept {
    EngineHasher hasher;
    HashWords<K>::feed(key, hasher);
    return static_cast<usize>(hasher.finish());
  }
};

// The hash of one key on its own, as an engine map computes it.
template <class K>
u64 engine_hash(const K& key) {
  return EngineHash<K>{}(key);
}

template <class K, class V>
using EngineMap = std::unordered_map<K, V, EngineHash<K>>;

}  // namespace torvu
