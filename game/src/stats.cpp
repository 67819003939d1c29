/*
 * Condenses a player's match counters into one rating, a weighted sum of per-round averages plus a
 * constant, with separate weights for casual play.
 */
#include "game/stats.hpp"

namespace varlen::game {

f32 skill_rating(const PlayerMatchStats& s, bool casual) {
  // Every term below divides by the round count, so an unplayed match rates 0.
  if (s.rounds_played == 0) return 0.0f;
  const f32 r = static_cast<f32>(s.rounds_played);
  // Converts the count before dividing, which avoids integer truncation.
  auto per_round = [r](auto count) { return static_cast<f32>(count) / r; };
  const f32 impact = static_cast<f32>(s.multi_3k) + 0.5f * static_cast<f32>(s.multi_2k) +
                     1.5f * static_cast<f32>(s.multi_4k) + 2.0f * static_cast<f32>(s.multi_5k) +
                     0.5f * static_cast<f32>(s.opening_kills) + static_cast<f32>(s.clutch_wins);
  // A percentage, unlike the other averages: 7 of 10 rounds gives 70, worth 0.35 in casual and
  // 0.511 otherwise.
  const f32 kast = per_round(s.kast_rounds) * 100.0f;
  if (casual) {
    return -0.35f * per_round(s.deaths) + 0.45f * per_round(s.weighted_kills) + 0.15f * (impact / r) +
           0.005f * kast + 0.004f * per_round(s.damage_dealt) + 0.2f * per_round(s.flash_assists) +
           0.1f * per_round(s.trade_kills) + 0.16f;
  }
  // Plants and defuses count only here. The sum isn't clamped: one death per round and nothing
  // else gives -0.37.
  return -0.53f * per_round(s.deaths) + 0.35f * per_round(s.weighted_kills) + 0.24f * (impact / r) +
         0.0073f * kast + 0.0032f * per_round(s.damage_dealt) + 0.3f * per_round(s.flash_assists) +
         0.15f * per_round(s.trade_kills) + 0.45f * per_round(s.plants) + 0.7f * per_round(s.defuses) + 0.16f;
}

}  // namespace varlen::game
