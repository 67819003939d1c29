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

}  // namespace sip_hash_cpp

namespace sip_hash_cpp {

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

inline u64 load_le64(const u8* p) {
  u64 word = 0;
  for (int i = 7; i >= 0; --i) word = (word << 8) | p[i];
  return word;
}

}  // namespace sip_hash_cpp

template <int C, int D>
SipHasher<C, D>::SipHasher(SipKeys keys)
    : v0_(keys.k0 ^ 0x736f6d6570736575ULL),
      v1_(keys.k1 ^ 0x646f72616e646f6dULL),
      v2_(keys.k0 ^ 0x6c7967656e657261ULL),
      v3_(keys.k1 ^ 0x7465646279746573ULL) {}

template <int C, int D>
SipHasher<C, D>& SipHasher<C, D>::write(std::span<const u8> bytes) {
  using namespace sip_hash_cpp;
  usize i = 0;
  const usize n = bytes.size();
  // Fill the incomplete word first.
  usize fill = length_ % 8;
  while (fill != 0 && i < n) {
    tail_ |= static_cast<u64>(bytes[i]) << (8 * fill);
    ++i;
    fill = (fill + 1) % 8;
    if (fill == 0) {
      v3_ ^= tail_;
      for (int r = 0; r < C; ++r) sip_round(v0_, v1_, v2_, v3_);
      v0_ ^= tail_;
      tail_ = 0;
    }
  }
  for (; i + 8 <= n; i += 8) {
    const u64 m = load_le64(bytes.data() + i);
    v3_ ^= m;
    for (int r = 0; r < C; ++r) sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
  }
  for (usize k = 0; i < n; ++i, ++k) tail_ |= static_cast<u64>(bytes[i]) << (8 * k);
  length_ += n;
  return *this;
}

template <int C, int D>
u64 SipHasher<C, D>::finish() const {
  using namespace sip_hash_cpp;
  u64 v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
  const u64 b = tail_ | (static_cast<u64>(length_ & 0xff) << 56);
  v3 ^= b;
  for (int r = 0; r < C; ++r) sip_round(v0, v1, v2, v3);
  v0 ^= b;
  v2 ^= 0xff;
  for (int r = 0; r < D; ++r) sip_round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

template class SipHasher<1, 3>;
template class SipHasher<2, 4>;

// One map after another takes the next keys: the first from the operating system, each later
// one the previous first key plus one (the second key stays), as cheap as a counter.
SipKeys SipKeys::next() {
  auto& g = sip_hash_cpp::generator;
  if (!g.seeded) g.seed();
  const SipKeys keys = g.keys;
  ++g.keys.k0;
  return keys;
}

}  // namespace torvu
