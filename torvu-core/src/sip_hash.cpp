#include "torvu-core/sip_hash.hpp"

#include <sys/random.h>

#include <bit>
#include <cerrno>
#include <random>

namespace torvu {
namespace sip_hash_cpp {

struct Generator {
  SipKeys keys;
  bool seeded = false;

  void seed() {
    u64 words[2] = {0, 0};
    auto* bytes = reinterpret_cast<u8*>(words);
    usize filled = 0;
    while (filled < sizeof(words)) {
      const ssize_t n = getrandom(bytes + filled, sizeof(words) - filled, 0);
      if (n > 0) {
        filled += static_cast<usize>(n);
      } else if (n < 0 && errno != EINTR) {
        std::random_device device;
        for (usize i = filled; i < sizeof(words); ++i) bytes[i] = static_cast<u8>(device());
        filled = sizeof(words);
      }
    }
    keys = SipKeys{words[0], words[1]};
    seeded = true;
  }
};

thread_local Generator generator;

inline u64 read_le(const u8* bytes) {
  u64 word = 0;
  for (usize i = 0; i < 8; ++i) word |= static_cast<u64>(bytes[i]) << (8 * i);
  return word;
}

inline void sip_round(u64& v0, u64& v1, u64& v2, u64& v3) {
  v0 += v1;
  v1 = std::rotl(v1, 13);
  v1 ^= v0;
  v0 = std::rotl(v0, 32);
  v2 += v3;
  v3 = std::rotl(v3, 16);
  v3 ^= v2;
  v0 += v3;
  v3 = std::rotl(v3, 21);
  v3 ^= v0;
  v2 += v1;
  v1 = std::rotl(v1, 17);
  v1 ^= v2;
  v2 = std::rotl(v2, 32);
}

template <int C>
inline void compress(u64& v0, u64& v1, u64& v2, u64& v3, u64 m) {
  v3 ^= m;
  for (int i = 0; i < C; ++i) sip_round(v0, v1, v2, v3);
  v0 ^= m;
}

}  // namespace sip_hash_cpp

// One map after another takes the next keys: the first from the operating system, each later
// one the previous first key plus one (the second key stays), as cheap as a counter.
SipKeys SipKeys::next() {
  auto& g = sip_hash_cpp::generator;
  if (!g.seeded) g.seed();
  const SipKeys keys = g.keys;
  ++g.keys.k0;
  return keys;
}

template <int C, int D>
SipHasher<C, D>::SipHasher(SipKeys keys)
    : v0_(keys.k0 ^ 0x736f6d6570736575ull),
      v1_(keys.k1 ^ 0x646f72616e646f6dull),
      v2_(keys.k0 ^ 0x6c7967656e657261ull),
      v3_(keys.k1 ^ 0x7465646279746573ull) {}

template <int C, int D>
SipHasher<C, D>& SipHasher<C, D>::write(std::span<const u8> bytes) {
  usize at = 0;
  const usize pending = length_ % 8;
  length_ += bytes.size();
  if (pending != 0) {
    // Complete the word left open by the previous write.
    usize i = pending;
    for (; i < 8 && at < bytes.size(); ++i, ++at) tail_ |= static_cast<u64>(bytes[at]) << (8 * i);
    if (i < 8) return *this;
    sip_hash_cpp::compress<C>(v0_, v1_, v2_, v3_, tail_);
    tail_ = 0;
  }
  for (; at + 8 <= bytes.size(); at += 8)
    sip_hash_cpp::compress<C>(v0_, v1_, v2_, v3_, sip_hash_cpp::read_le(&bytes[at]));
  for (usize i = 0; at < bytes.size(); ++i, ++at) tail_ |= static_cast<u64>(bytes[at]) << (8 * i);
  return *this;
}

template <int C, int D>
u64 SipHasher<C, D>::finish() const {
  u64 v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  const u64 last = (static_cast<u64>(length_ & 0xff) << 56) | tail_;
  sip_hash_cpp::compress<C>(v0, v1, v2, v3, last);
  v2 ^= 0xff;
  for (int i = 0; i < D; ++i) sip_hash_cpp::sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

template class SipHasher<1, 3>;
template class SipHasher<2, 4>;

}  // namespace torvu
