#include "client/net/map_ballot.hpp"

#include <algorithm>

namespace varlen::client {

using game::u32;
using game::u8;
using game::usize;

namespace {

// The 32-bit finaliser of MurmurHash3.
u32 mix(u32 v) {
  v ^= v >> 16;
  v *= 0x85EBCA6Bu;
  v ^= v >> 13;
  v *= 0xC2B2AE35u;
  v ^= v >> 16;
  return v;
}
u32 next(u32 x) { return mix(x + 0x9E3779B9u); }

}  // namespace

std::vector<u8> bot_map_ballot(game::u64 personality_seed, std::span<const std::string> maps,
                               std::optional<std::string_view> current_map) {
  const u32 n = static_cast<u32>(std::min<usize>(maps.size(), 256));
  std::vector<u8> approved;
  if (n == 0) return approved;
  std::optional<u32> current;
  if (current_map)
    for (u32 i = 0; i < n; ++i)
      if (maps[i] == *current_map) {
        current = i;
        break;
      }
  u32 r = next(static_cast<u32>(personality_seed) | 1u);
  if (current) {
    r = next(r);
    if (r % 10 == 0) approved.push_back(static_cast<u8>(*current));
  }
  r = next(r);
  const usize count = std::min<usize>(n, r % 3 + 1);
  for (u32 draws = 0; approved.size() < count && draws < 4 * n; ++draws) {
    r = next(r);
    const auto index = static_cast<u8>(r % n);
    if (std::ranges::find(approved, index) == approved.end()) approved.push_back(index);
  }
  return approved;
}

}  // namespace varlen::client
