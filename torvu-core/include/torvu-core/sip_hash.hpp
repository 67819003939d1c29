#pragma once

// SipHash with C compression and D finalisation rounds under a 128-bit key, and the keyed maps
// built on SipHash-1-3: each map draws its two keys when it is made, from a per-thread
// generator seeded from the operating system, so iteration orders differ from run to run and
// keys an outsider sends cannot be chosen to collide. Copies of a map keep its keys.
#include <algorithm>
#include <bit>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "torvu-core/types.hpp"

namespace torvu {

struct SipKeys {
  u64 k0 = 0;
  u64 k1 = 0;

  // The next keys of this thread's generator.
  static SipKeys next();
};

// Defined here, so that a map's short keys hash without a call and with their length known.
template <int C, int D>
class SipHasher {
 public:
  constexpr explicit SipHasher(SipKeys keys)
      : v0_(keys.k0 ^ 0x736f6d6570736575ULL),
        v1_(keys.k1 ^ 0x646f72616e646f6dULL),
        v2_(keys.k0 ^ 0x6c7967656e657261ULL),
        v3_(keys.k1 ^ 0x7465646279746573ULL) {}

  SipHasher& write(std::span<const u8> bytes) {
    const u8* p = bytes.data();
    usize n = bytes.size();
    const usize filled = length_ % 8;
    length_ += n;
    if (filled != 0) {
      // Complete the pending word first.
      const usize take = std::min(n, 8 - filled);
      tail_ |= load_partial(p, take) << (8 * filled);
      p += take;
      n -= take;
      if (filled + take < 8) return *this;
      compress(tail_);
    }
    for (; n >= 8; p += 8, n -= 8) compress(load_word(p));
    tail_ = load_partial(p, n);
    return *this;
  }
  SipHasher& write(std::string_view text) {
    return write({reinterpret_cast<const u8*>(text.data()), text.size()});
  }
  u64 finish() const {
    SipHasher last = *this;
    last.compress(tail_ | (static_cast<u64>(length_ & 0xff) << 56));
    last.v2_ ^= 0xff;
    for (int r = 0; r < D; ++r) last.round();
    return last.v0_ ^ last.v1_ ^ last.v2_ ^ last.v3_;
  }

 private:
  void round() {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = std::rotl(v2_, 32);
  }
  void compress(u64 m) {
    v3_ ^= m;
    for (int r = 0; r < C; ++r) round();
    v0_ ^= m;
  }
  static u64 load_word(const u8* p) {
    u64 word;
    std::memcpy(&word, p, sizeof(word));
    if constexpr (std::endian::native == std::endian::big) word = std::byteswap(word);
    return word;
  }
  // Fewer than 8 bytes, little-endian.
  static u64 load_partial(const u8* p, usize n) {
    u64 word = 0;
    usize i = 0;
    if (n >= 4) {
      u32 half;
      std::memcpy(&half, p, sizeof(half));
      if constexpr (std::endian::native == std::endian::big) half = std::byteswap(half);
      word = half;
      i = 4;
    }
    for (; i < n; ++i) word |= static_cast<u64>(p[i]) << (8 * i);
    return word;
  }

  u64 v0_, v1_, v2_, v3_;
  u64 tail_ = 0;  // the bytes of an incomplete word, little-endian
  usize length_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

// The bytes a key type feeds to the keyed hash: `static void feed(const K&, SipHasher13&)`.
template <class K>
struct SipHashBytes;

// A text feeds its bytes and then 0xFF, so that "ab", "c" and "a", "bc" differ when fed together.
template <>
struct SipHashBytes<std::string> {
  static void feed(const std::string& text, SipHasher13& hasher) {
    static constexpr u8 kEnd[] = {0xFF};
    hasher.write(std::string_view(text)).write(kEnd);
  }
};

template <class K>
class KeyedHash {
 public:
  KeyedHash() : keys_(SipKeys::next()) {}
  explicit KeyedHash(SipKeys keys) : keys_(keys) {}

  usize operator()(const K& key) const noexcept {
    SipHasher13 hasher(keys_);
    SipHashBytes<K>::feed(key, hasher);
    return static_cast<usize>(hasher.finish());
  }
  SipKeys keys() const { return keys_; }

 private:
  SipKeys keys_;
};

template <class K, class V>
using KeyedMap = std::unordered_map<K, V, KeyedHash<K>>;

}  // namespace torvu
