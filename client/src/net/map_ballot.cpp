/*
 * Derives a bot's list of approved map indices from its seed, the map list and the current map
 * alone, so equal inputs give equal ballots.
 */
#include "client/net/map_ballot.hpp"

#include <algorithm>

#include "game/weapon/spread.hpp"

namespace varlen::client {

using game::u32;
using game::u8;
using game::usize;

namespace {

// The finaliser of MurmurHash3 after a step of the golden ratio.
u32 next(u32 x) { return game::spread_mix(x + game::kGoldenRatio32); }

}  // namespace

std::vector<u8> bot_map_ballot(game::u64 personality_seed, std::span<const std::string> maps,
                               std::optional<std::string_view> current_map) {
  // Ballot entries are u8, so only the first 256 maps can be chosen.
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
  // An index already on the ballot is not added twice, so the cap on draws ends an unlucky run:
  // with 3 maps at most 12 draws are made, and the ballot may stay shorter than `count`.
  for (u32 draws = 0; approved.size() < count && draws < 4 * n; ++draws) {
    r = next(r);
    const auto index = static_cast<u8>(r % n);
    if (std::ranges::find(approved, index) == approved.end()) approved.push_back(index);
  }
  return approved;
}

}  // namespace varlen::client
