#pragma once

// The end-of-match checks of one mode: repeat abandoners are banned; a player whose aim
// statistics of the newest match lie far beyond the mode's population gets a rage verdict (a
// ban once the population is large enough, a shadow flag before); and the summed recent
// history of every player of the match gives a closet score that raises a flag.
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "stats_db.hpp"

namespace varlen::stats {

inline constexpr i64 kAbandonWindowSecs = 604'800;
inline constexpr i64 kAbandonBanCount = 3;
inline constexpr i64 kPopulationMinPlayers = 200;
inline constexpr i64 kPopulationMinRows = 5'000;
inline constexpr i64 kBaselineRows = 5'000;
inline constexpr usize kBaselineMinRows = 30;
inline constexpr usize kMedianMadMinValues = 30;
inline constexpr f64 kMadScale = 1.4826;
inline constexpr f64 kRageZ = 6.0;
inline constexpr usize kRageMinMetrics = 3;
inline constexpr i64 kRageShadowCooldownSecs = 3'600;
inline constexpr i64 kClosetMatches = 20;
inline constexpr usize kClosetMinMatches = 10;
inline constexpr f64 kClosetZCap = 6.0;
inline constexpr f64 kClosetFlagScore = 12.0;
inline constexpr i64 kClosetFlagCooldownSecs = 86'400;
inline constexpr std::array<f64, 6> kClosetWeights{1.0, 2.0, 2.0, 1.5, 0.5, 1.0};

// One match line (or the sum of several) reduced to the columns of the suspicion metrics.
// Counts are 64-bit so that sums of many lines cannot wrap.
struct MetricRow {
  i64 user_id = 0;
  u64 kills = 0;
  f64 preaim_deg_sum = 0.0;
  u64 preaim_samples = 0;
  f64 ttd_offangle_ms_sum = 0.0;
  u64 ttd_offangle_samples = 0;
  u64 wallaim_ticks = 0;
  u64 occluded_ticks = 0;
  u64 kills_while_blind = 0;
  u64 hits_head = 0;
  u64 hits_body = 0;
  u64 hits_limb = 0;
  u64 fast_stop_shots = 0;
  u64 shots_set = 0;

  MetricRow& operator+=(const MetricRow& other);
};

// Six metrics, larger = more suspicious; absent when their sample gate fails: neg_preaim_deg,
// neg_offangle_reaction_ms, wallaim_ratio, blind_kill_ratio, head_hit_ratio, fast_stop_ratio.
using SuspicionMetrics = std::array<std::optional<f64>, 6>;
SuspicionMetrics suspicion_metrics(const MetricRow& row);

struct MetricBaseline {
  f64 median = 0.0;
  f64 mad = 0.0;  // scaled median absolute deviation
};

// Median (the upper middle for an even count) and scaled MAD; none with fewer than 30 values or
// a MAD not above the machine epsilon. Values that are not finite are left out.
std::optional<MetricBaseline> median_mad(std::span<const f64> values);

using MetricBaselines = std::array<std::optional<MetricBaseline>, 6>;

// "rage verdict: 3 metrics at robust-z ≥ 6 (zs: [7.0, -0.4, 6.0])" when at least three metrics
// of one match lie at a robust z-score of 6 or more; metrics without a value or a baseline are
// left out.
std::optional<std::string> rage_verdict(const SuspicionMetrics& metrics, const MetricBaselines& baselines);

// The weighted sum of the metrics' z-scores, each clamped to [0, 6], over a player's summed lines.
f64 closet_score(const MetricRow& sums, const MetricBaselines& baselines);

Fallible<std::vector<AutoBan>> check_autobans(StatsDb& db, std::string_view mode);

}  // namespace varlen::stats
