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

template <int C, int D>
class SipHasher {
 public:
  explicit SipHasher(SipKeys keys);

  SipHasher& write(std::span<const u8> bytes);
  SipHasher& write(std::string_view text) {
    return write({reinterpret_cast<const u8*>(text.data()), text.size()});
  }
  u64 finish() const;

 private:
  u64 v0_, v1_, v2_, v3_;
  u64 tail_ = 0;  // the bytes of an incomplete word, little-endian
  usize length_ = 0;
};

using SipHasher13 = SipHasher<1, 3>;
using SipHasher24 = SipHasher<2, 4>;

extern template class SipHasher<1, 3>;
extern template class SipHasher<2, 4>;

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
