#pragma once

// Readers and the backfill writer of a match line's `weapon_stats` text: a JSON object whose keys
// are weapon ids 0 ... 255 and whose values are objects of numeric members "f" (shots), "h"
// (hits), "k" (kills), "d" (damage) and "hs" (headshot kills). The JSON library stays in the
// source file.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stats/records.hpp"

namespace varlen::stats {

// Adds one row's numbers to the per-weapon lines. Whatever cannot be read is left out and
// described in `problems` (a text that is not a JSON object drops the whole row, a bad key or a
// value that is not an object drops that entry).
void add_weapon_stats(std::string_view text, std::map<u8, WeaponAgg>& lines, std::vector<std::string>& problems);

// The backfilled text: "d" and "hs" of every weapon derived from its "h" and "k", written
// compact with keys in byte order at every level; none when the text is not a JSON object.
std::optional<std::string> backfill_weapon_stats(std::string_view text, f64 damage_dealt, u32 headshots,
                                                 u32 kills);

}  // namespace varlen::stats
