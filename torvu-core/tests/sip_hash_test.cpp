#include "torvu-core/sip_hash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace sip_hash_test {
using namespace torvu;

std::vector<u8> counting_bytes(usize n) {
  std::vector<u8> bytes(n);
  for (usize i = 0; i < n; ++i) bytes[i] = static_cast<u8>(i);
  return bytes;
}

constexpr SipKeys kCountingKey{0x0706050403020100ull, 0x0f0e0d0c0b0a0908ull};

// The reference vectors of SipHash-2-4: key 00..0f, message 00..(n-1); the rounds and the
// finalisation are those of SipHash-1-3 with other counts.
TEST(SipHash, PublishedVectorsOfSipHash24) {
  constexpr std::array<u64, 16> expected{
      0x726fdb47dd0e0e31ull, 0x74f839c593dc67fdull, 0x0d6c8009d9a94f5aull, 0x85676696d7fb7e2dull,
      0xcf2794e0277187b7ull, 0x18765564cd99a68dull, 0xcbc9466e58fee3ceull, 0xab0200f58b01d137ull,
      0x93f5f5799a932462ull, 0x9e0082df0ba9e4b0ull, 0x7a5dbbc594ddb9f3ull, 0xf4b32f46226bada7ull,
      0x751e8fbc860ee5fbull, 0x14ea5627c0843d90ull, 0xf723ca908e7af2eeull, 0xa129ca6149be45e5ull};
  for (usize n = 0; n < expected.size(); ++n) {
    EXPECT_EQ(SipHasher24(kCountingKey).write(counting_bytes(n)).finish(), expected[n]) << n << " bytes";
  }
}

TEST(SipHash, PiecewiseWritesEqualOneWrite) {
  const std::vector<u8> bytes = counting_bytes(23);
  const u64 whole = SipHasher13(kCountingKey).write(bytes).finish();
  for (usize split = 0; split <= bytes.size(); ++split) {
    SipHasher13 hasher(kCountingKey);
    hasher.write(std::span(bytes).first(split)).write(std::span(bytes).subspan(split));
    EXPECT_EQ(hasher.finish(), whole) << split;
  }
  EXPECT_NE(SipHasher13(kCountingKey).write(counting_bytes(16)).finish(),
            SipHasher24(kCountingKey).write(counting_bytes(16)).finish());
}

TEST(SipHash, EveryMapDrawsItsOwnKeysAndCopiesKeepThem) {
  const KeyedHash<std::string> first;
  const KeyedHash<std::string> second;
  EXPECT_FALSE(first.keys().k0 == second.keys().k0 && first.keys().k1 == second.keys().k1);
  EXPECT_NE(first("text"), second("text"));

  KeyedMap<std::string, f32> map;
  map.emplace("a", 1.0f);
  const KeyedMap<std::string, f32> copy = map;
  EXPECT_EQ(copy.hash_function().keys().k0, map.hash_function().keys().k0);
  EXPECT_EQ(copy.hash_function().keys().k1, map.hash_function().keys().k1);

  // Another thread's generator is seeded on its own.
  SipKeys other{};
  std::thread([&] { other = SipKeys::next(); }).join();
  const SipKeys here = SipKeys::next();
  EXPECT_FALSE(other.k0 == here.k0 && other.k1 == here.k1);
}

TEST(SipHash, TextEndsWithAMarker) {
  SipHasher13 split(kCountingKey);
  SipHashBytes<std::string>::feed("ab", split);
  SipHashBytes<std::string>::feed("c", split);
  SipHasher13 other(kCountingKey);
  SipHashBytes<std::string>::feed("a", other);
  SipHashBytes<std::string>::feed("bc", other);
  EXPECT_NE(split.finish(), other.finish());
}

}  // namespace sip_hash_test
