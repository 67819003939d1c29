#pragma once

// The sound-variation picker: the next variant of a sound family, never the same one twice in a
// row.
#include <optional>

#include "game/scalars.hpp"

namespace varlen::client {

using game::u32;
using game::u8;
using game::usize;

struct ShuffleBag {
  constexpr ShuffleBag() = default;
  constexpr explicit ShuffleBag(u32 seed) : rng(seed) {}

  u32 rng = 0;
  std::optional<u8> last;

  // The next of `n` variants (two or more): the state advances by the golden-ratio step through
  // the 32-bit MurmurHash3 finaliser; with a previous pick the draw skips over it.
  usize pick(usize n);

  friend bool operator==(const ShuffleBag&, const ShuffleBag&) = default;
};

// The 32-bit finaliser of MurmurHash3.
constexpr u32 fmix32(u32 h) {
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

}  // namespace varlen::client
