#pragma once

// The one-time derivation of the newer per-player columns from the older ones, for the rows a
// database held before those columns existed.
#include <array>
#include <string>

#include "stats/types.hpp"

namespace varlen::stats {

struct BackfillInput {
  i64 match_id = 0;
  i64 user_id = 0;
  u32 kills = 0;
  u32 headshots = 0;
  f64 damage_dealt = 0.0;
  u32 clutch_attempts = 0;
  u32 clutch_wins = 0;
  f64 preaim_deg_sum = 0.0;
  u32 preaim_samples = 0;
  u32 rounds_played = 0;
  std::string weapon_stats;
};

struct BackfillOutput {
  f64 crosshair_deg_sum = 0.0;
  u32 crosshair_samples = 0;
  u32 wallbang_kills = 0;
  std::array<u32, 5> clutch_att{};  // 1v1 ... 1v5
  std::array<u32, 5> clutch_won{};
  std::string weapon_stats;  // rewritten, or the stored text when it is not a JSON object
};

BackfillOutput backfill_row(const BackfillInput& in);

// Nearest integer, halves away from zero, clamped to 0 ... 4294967295 (NaN gives 0).
u32 round_to_u32(f64 value);

}  // namespace varlen::stats
