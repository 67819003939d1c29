/*
 * Estimates crosshair, wallbang, clutch and weapon figures of a match line from its other
 * counters, using fixed shares and no database. Clutch attempts must be computed before wins,
 * which are capped by them.
 */
#include "backfill.hpp"

#include <algorithm>
#include <cmath>

#include "weapon_stats.hpp"

namespace varlen::stats {

u32 round_to_u32(f64 value) {
  if (!(value > 0.0)) return 0;  // also NaN
  const f64 rounded = std::round(value);
  // Converting a double beyond the u32 range is undefined, so large values saturate first.
  if (rounded >= 4294967295.0) return 4294967295U;
  return static_cast<u32>(rounded);
}

BackfillOutput backfill_row(const BackfillInput& in) {
  BackfillOutput out;
  // Widening to 64 bits keeps the product from wrapping before the cap. 24 rounds give 1,200
  // samples; zero rounds count as one.
  out.crosshair_samples = static_cast<u32>(std::min<u64>(u64{std::max(in.rounds_played, 1U)} * 50, 4294967295ULL));
  f64 average = in.preaim_samples > 0 ? 0.6 * in.preaim_deg_sum / in.preaim_samples : 3.6;
  average = std::min(std::max(average, 1.5), 12.0);
  out.crosshair_deg_sum = out.crosshair_samples * average;
  out.wallbang_kills = round_to_u32(std::round(static_cast<f32>(in.kills) * 0.039f));

  const f64 attempts = in.clutch_attempts;
  const std::array<f64, 4> attempt_shares{0.25, 0.15, 0.07, 0.03};
  u64 sized_attempts = 0;
  for (usize i = 0; i < 4; ++i) {
    out.clutch_att[i + 1] = round_to_u32(attempts * attempt_shares[i]);
    sized_attempts += out.clutch_att[i + 1];
  }
  // The first slot takes the remainder: 20 attempts give 5, 3, 1 and 1, leaving 10. Rounding up
  // could exceed the total, hence the guard against unsigned wrap.
  out.clutch_att[0] = sized_attempts > in.clutch_attempts ? 0 : static_cast<u32>(in.clutch_attempts - sized_attempts);

  const f64 wins = in.clutch_wins;
  const std::array<f64, 4> win_shares{0.25, 0.10, 0.04, 0.01};
  std::array<u32, 5> won{};
  u64 sized_wins = 0;
  for (usize i = 0; i < 4; ++i) {
    won[i + 1] = round_to_u32(wins * win_shares[i]);
    sized_wins += won[i + 1];
  }
  // The 1v1 share comes from the uncapped larger sizes.
  won[0] = sized_wins > in.clutch_wins ? 0 : static_cast<u32>(in.clutch_wins - sized_wins);
  for (usize i = 0; i < 5; ++i) out.clutch_won[i] = std::min(won[i], out.clutch_att[i]);

  // If no weapon statistics can be derived, the input's are kept unchanged.
  out.weapon_stats = backfill_weapon_stats(in.weapon_stats, in.damage_dealt, in.headshots, in.kills)
                         .value_or(in.weapon_stats);
  return out;
}

}  // namespace varlen::stats
