/*
 * Judges the newest match of one mode and writes bans and flags from what it finds.
 * `check_autobans` first lets `repeat_abandon_bans` start the ban list, then `statistical_checks`
 * appends to that same list. Match lines travel as `MetricRow`s through `suspicion_metrics`;
 * `median_mad` turns the population's values into one baseline per metric, and `rage_verdict` and
 * `closet_score` measure a player against those baselines. The six metric positions must agree
 * between values, baselines and weights. Database errors travel up as `Fallible` until
 * `check_autobans` either returns or logs them.
 */
#include "autobans.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "bans.hpp"
#include "torvu-core/log.hpp"

namespace varlen::stats {

namespace {

// `load_metric_rows` reads these columns by position, so a change of order here needs the same
// change there. The trailing space lets a WHERE clause be appended directly.
constexpr std::string_view kMetricColumns =
    "SELECT mp.user_id, mp.kills, mp.preaim_deg_sum, mp.preaim_samples, mp.ttd_offangle_ms_sum,"
    " mp.ttd_offangle_samples, mp.wallaim_ticks, mp.occluded_ticks, mp.kills_while_blind, mp.hits_head,"
    " mp.hits_body, mp.hits_limb, mp.fast_stop_shots, mp.shots_set"
    " FROM match_players mp JOIN matches m ON m.id = mp.match_id ";

enum class MetricQuery { Baseline, Newest, History };

const std::string& metric_query(MetricQuery query) {
  // Three fixed conditions; each text is built once and its statement cached by the connection.
  static const std::string baseline = std::string(kMetricColumns) +
                                      "WHERE m.mode = ?1 AND mp.won IS NOT NULL ORDER BY mp.match_id DESC LIMIT ?2";
  // Unlike the other two conditions, this one keeps lines whose `won` is NULL: such a player is
  // still judged, though the line itself enters neither the baseline nor the history. A mode
  // without matches gives MAX(id) = NULL, which equals nothing, so no rows come back.
  static const std::string newest = std::string(kMetricColumns) +
                                    "WHERE m.mode = ?1 AND mp.match_id = (SELECT MAX(id) FROM matches WHERE mode = ?1)";
  // The descending order makes the limit keep the player's latest matches rather than the
  // earliest.
  static const std::string history =
      std::string(kMetricColumns) +
      "WHERE m.mode = ?1 AND mp.user_id = ?2 AND mp.won IS NOT NULL ORDER BY mp.match_id DESC LIMIT ?3";
  switch (query) {
    case MetricQuery::Baseline: return baseline;
    case MetricQuery::Newest: return newest;
    case MetricQuery::History: return history;
  }
  return history;
}

// The arguments fill ?1, ?2 and ?3 in the order given, so they must follow the numbering of the
// chosen text. An error in the middle of the result discards the rows read so far.
template <class... Args>
Fallible<std::vector<MetricRow>> load_metric_rows(StatsDb& db, const std::string& text, const Args&... args) {
  auto statement = db.query(text, "stats: metric query prepare failed", args...);
  if (!statement) return std::unexpected(std::move(statement.error()));
  std::vector<MetricRow> rows;
  while (true) {
    auto row = StatsDb::next_row(*statement, "stats: metric row failed");
    if (!row) return std::unexpected(std::move(row.error()));
    // A false value is the normal end of the result; a failed step has already returned above.
    if (!*row) break;
    const sql::Statement& s = **statement;
    MetricRow r;
    r.user_id = s.column_i64(0);
    r.kills = s.column_u32(1);
    r.preaim_deg_sum = s.column_f64(2);
    r.preaim_samples = s.column_u32(3);
    r.ttd_offangle_ms_sum = s.column_f64(4);
    r.ttd_offangle_samples = s.column_u32(5);
    r.wallaim_ticks = s.column_u32(6);
    r.occluded_ticks = s.column_u32(7);
    r.kills_while_blind = s.column_u32(8);
    r.hits_head = s.column_u32(9);
    r.hits_body = s.column_u32(10);
    r.hits_limb = s.column_u32(11);
    r.fast_stop_shots = s.column_u32(12);
    r.shots_set = s.column_u32(13);
    rows.push_back(r);
  }
  return rows;
}

// Returns the client id first and the name second. A missing user counts as an error here, not as
// an empty answer.
Fallible<std::pair<std::string, std::string>> client_id_and_name(StatsDb& db, i64 user) {
  constexpr std::string_view kContext = "stats: user lookup failed";
  auto statement = db.query("SELECT client_id, name FROM users WHERE id = ?1", kContext, user);
  if (!statement) return std::unexpected(std::move(statement.error()));
  auto row = StatsDb::next_row(*statement, kContext);
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected(std::string(kContext) + ": query returned no rows");
  return std::pair{(*statement)->column_text(0), (*statement)->column_text(1)};
}

// Shortest text of a double with at least one decimal digit: 7.0, -0.4, 12.5.
std::string decimal_text(f64 value) {
  std::string text = fmt::format("{}", value);
  // 7.0 is formatted as "7" and gains ".0". Text with a point or an exponent stays as it is, and
  // the "n" in the search set also spares "nan" and "inf".
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

Fallible<std::vector<AutoBan>> repeat_abandon_bans(StatsDb& db, std::string_view mode, i64 now) {
  std::vector<i64> abandoners;
  {
    // The ids are collected first so that this statement is gone, at the end of the block, before
    // the loop below starts writing bans.
    auto statement = db.query(
        "SELECT DISTINCT user_id FROM match_players WHERE abandoned = 1"
        " AND match_id = (SELECT MAX(id) FROM matches WHERE mode = ?1)",
        "stats: abandoner query prepare failed", mode);
    if (!statement) return std::unexpected(std::move(statement.error()));
    while (true) {
      auto row = StatsDb::next_row(*statement, "stats: abandoner row failed");
      if (!row) return std::unexpected(std::move(row.error()));
      if (!*row) break;
      abandoners.push_back((*statement)->column_i64(0));
    }
  }
  std::vector<AutoBan> bans;
  // 604,800 seconds are 7 days; a match that ended exactly at this moment still counts.
  const i64 since = now - kAbandonWindowSecs;
  for (const i64 user : abandoners) {
    // Abandons in any mode count.
    auto count = db.query_i64(
        "SELECT COUNT(*) FROM match_players mp JOIN matches m ON m.id = mp.match_id"
        " WHERE mp.user_id = ?1 AND mp.abandoned = 1 AND m.ended_at >= ?2",
        "stats: abandon count query failed", user, since);
    if (!count) return std::unexpected(std::move(count.error()));
    // Being an abandoner of the newest match only selects the player; the ban needs three abandons
    // inside the window.
    if (*count < kAbandonBanCount) continue;
    auto banned = user_has_ban(db, user);
    if (!banned) return std::unexpected(std::move(banned.error()));
    // Skipping players who already have a ban keeps them from being banned and announced again at
    // the end of each further match.
    if (*banned) continue;
    // With three abandons this reads "repeat abandon: 3 abandons in 7 days".
    const std::string reason = fmt::format("repeat abandon: {} abandons in {} days", *count, kAbandonWindowSecs / 86'400);
    if (auto ban = ban_user(db, user, reason); !ban) return std::unexpected(std::move(ban.error()));
    auto who = client_id_and_name(db, user);
    if (!who) return std::unexpected(std::move(who.error()));
    bans.push_back(AutoBan{who->first, who->second, reason, true});
  }
  return bans;
}

}  // namespace

// `user_id` is deliberately not part of the sum. Adding numerators and denominators separately
// means a later ratio weighs each match by its samples instead of averaging the matches' ratios.
MetricRow& MetricRow::operator+=(const MetricRow& other) {
  kills += other.kills;
  preaim_deg_sum += other.preaim_deg_sum;
  preaim_samples += other.preaim_samples;
  ttd_offangle_ms_sum += other.ttd_offangle_ms_sum;
  ttd_offangle_samples += other.ttd_offangle_samples;
  wallaim_ticks += other.wallaim_ticks;
  occluded_ticks += other.occluded_ticks;
  kills_while_blind += other.kills_while_blind;
  hits_head += other.hits_head;
  hits_body += other.hits_body;
  hits_limb += other.hits_limb;
  fast_stop_shots += other.fast_stop_shots;
  shots_set += other.shots_set;
  return *this;
}

// Angle and reaction averages are negated so that smaller ones rank higher: 40 degrees over 8
// samples gives -5.0, 16 degrees over 8 gives -2.0, the more suspicious value. Each gate also
// keeps its divisor above zero.
SuspicionMetrics suspicion_metrics(const MetricRow& r) {
  SuspicionMetrics m;
  // Converting before the division matters: both counts are integers, and 3 / 4 would otherwise
  // give 0.
  const auto f = [](u64 v) { return static_cast<f64>(v); };
  if (r.preaim_samples >= 8) m[0] = -(r.preaim_deg_sum / f(r.preaim_samples));
  if (r.ttd_offangle_samples >= 4) m[1] = -(r.ttd_offangle_ms_sum / f(r.ttd_offangle_samples));
  if (r.occluded_ticks >= 200) m[2] = f(r.wallaim_ticks) / f(r.occluded_ticks);
  if (r.kills >= 3) m[3] = f(r.kills_while_blind) / f(r.kills);
  const u64 hits = r.hits_head + r.hits_body + r.hits_limb;
  if (hits >= 15) m[4] = f(r.hits_head) / f(hits);
  if (r.shots_set >= 15) m[5] = f(r.fast_stop_shots) / f(r.shots_set);
  return m;
}

std::optional<MetricBaseline> median_mad(std::span<const f64> values) {
  std::vector<f64> sorted;
  sorted.reserve(values.size());
  for (const f64 v : values) {
    // A NaN has no place in the ordering `std::sort` requires, so it must be dropped before
    // sorting, and before the minimum count is checked.
    if (std::isfinite(v)) sorted.push_back(v);
  }
  if (sorted.size() < kMedianMadMinValues) return std::nullopt;
  std::sort(sorted.begin(), sorted.end());
  const f64 median = sorted[sorted.size() / 2];
  // The buffer is reused for the distances from the median, which need a sort of their own: the
  // old order does not hold for them.
  for (f64& v : sorted) v = std::abs(v - median);
  std::sort(sorted.begin(), sorted.end());
  // The factor makes the MAD comparable to a standard deviation for normally distributed values.
  const f64 mad = sorted[sorted.size() / 2] * kMadScale;
  // When more than half the values are equal the MAD is 0. Callers divide by it, so such a metric
  // gets no baseline at all.
  if (!(mad > std::numeric_limits<f64>::epsilon())) return std::nullopt;
  return MetricBaseline{median, mad};
}

std::optional<std::string> rage_verdict(const SuspicionMetrics& metrics, const MetricBaselines& baselines) {
  std::vector<f64> zs;
  for (usize i = 0; i < metrics.size(); ++i) {
    // With a median of 10 and a MAD of 2, a value of 24 gives z = 7.0.
    if (metrics[i] && baselines[i]) zs.push_back((*metrics[i] - baselines[i]->median) / baselines[i]->mad);
  }
  // The unrounded scores are compared, so 5.96 does not count although the list below shows it as
  // 6.0.
  const auto hits = std::count_if(zs.begin(), zs.end(), [](f64 z) { return z >= kRageZ; });
  if (static_cast<usize>(hits) < kRageMinMetrics) return std::nullopt;
  std::string list;
  // Every score goes into the list, including those under the threshold.
  for (const f64 z : zs) {
    if (!list.empty()) list += ", ";
    list += decimal_text(std::round(z * 10.0) / 10.0);
  }
  return fmt::format("rage verdict: {} metrics at robust-z ≥ {} (zs: [{}])", hits, kRageZ, list);
}

f64 closet_score(const MetricRow& sums, const MetricBaselines& baselines) {
  const SuspicionMetrics metrics = suspicion_metrics(sums);
  f64 score = 0.0;
  for (usize i = 0; i < metrics.size(); ++i) {
    if (!metrics[i] || !baselines[i]) continue;
    // The lower bound of 0 stops a harmless metric from offsetting a suspicious one, and the cap
    // stops one extreme metric from dominating. Two metrics of weight 2.0 at z = 3 give 12,
    // exactly the flag threshold; the highest possible score is 48.
    const f64 z = std::clamp((*metrics[i] - baselines[i]->median) / baselines[i]->mad, 0.0, kClosetZCap);
    score += kClosetWeights[i] * z;
  }
  return score;
}

namespace {

// Rules 2 and 3 over the newest match: appends the rage bans it writes to `bans`.
Fallible<void> statistical_checks(StatsDb& db, std::string_view mode, i64 now, std::vector<AutoBan>& bans) {
  // Statistical verdicts ban only once the mode's population is large enough to judge by.
  bool enforcing = false;
  {
    constexpr std::string_view kContext = "stats: population query failed";
    auto population = db.query(
        "SELECT COUNT(DISTINCT mp.user_id), COUNT(*) FROM match_players mp JOIN matches m ON m.id = mp.match_id"
        " WHERE m.mode = ?1 AND mp.won IS NOT NULL",
        kContext, mode);
    if (!population) return std::unexpected(std::move(population.error()));
    auto row = StatsDb::next_row(*population, kContext);
    if (!row) return std::unexpected(std::move(row.error()));
    // Both minimums must hold: enough distinct players and enough match lines. Without them the
    // checks still run, but a rage verdict leads to a flag instead of a ban.
    enforcing = *row && (*population)->column_i64(0) >= kPopulationMinPlayers &&
                (*population)->column_i64(1) >= kPopulationMinRows;
  }

  auto baseline_rows = load_metric_rows(db, metric_query(MetricQuery::Baseline), mode, kBaselineRows);
  if (!baseline_rows) return std::unexpected(std::move(baseline_rows.error()));
  // Too little data is a normal outcome, not an error; `median_mad` could not build a baseline
  // from so few lines either.
  if (baseline_rows->size() < kBaselineMinRows) return {};
  std::array<std::vector<f64>, 6> values;
  for (const MetricRow& row : *baseline_rows) {
    const SuspicionMetrics metrics = suspicion_metrics(row);
    for (usize i = 0; i < 6; ++i) {
      // Lines that miss a sample gate add nothing for that metric, so one metric can end up
      // without a baseline while the others have theirs.
      if (metrics[i]) values[i].push_back(*metrics[i]);
    }
  }
  MetricBaselines baselines;
  for (usize i = 0; i < 6; ++i) baselines[i] = median_mad(values[i]);

  auto newest = load_metric_rows(db, metric_query(MetricQuery::Newest), mode);
  if (!newest) return std::unexpected(std::move(newest.error()));
  for (const MetricRow& row : *newest) {
    // Rage verdict on this match alone.
    if (const std::optional<std::string> verdict = rage_verdict(suspicion_metrics(row), baselines)) {
      auto banned = user_has_ban(db, row.user_id);
      if (!banned) return std::unexpected(std::move(banned.error()));
      if (enforcing && !*banned) {
        // The stored reason carries the "anticheat: " prefix; the returned `AutoBan` holds the
        // bare verdict.
        if (auto ban = ban_user(db, row.user_id, fmt::format("anticheat: {}", *verdict)); !ban) {
          return std::unexpected(std::move(ban.error()));
        }
        auto who = client_id_and_name(db, row.user_id);
        if (!who) return std::unexpected(std::move(who.error()));
        bans.push_back(AutoBan{who->first, who->second, *verdict, false});
      } else {
        // Reached before the population is large enough and also for players already banned. The
        // cooldown allows one such flag per player and hour.
        auto recent = has_recent_flag(db, row.user_id, "rage_shadow", now - kRageShadowCooldownSecs);
        if (!recent) return std::unexpected(std::move(recent.error()));
        if (!*recent) {
          if (auto flag = insert_flag(db, row.user_id, "rage_shadow", *verdict); !flag) {
            return std::unexpected(std::move(flag.error()));
          }
        }
      }
    }

    // Closet score over the player's recent history.
    auto history = load_metric_rows(db, metric_query(MetricQuery::History), mode, row.user_id, kClosetMatches);
    if (!history) return std::unexpected(std::move(history.error()));
    // Only the closet check is skipped; the rage verdict above needs no history.
    if (history->size() < kClosetMinMatches) continue;
    MetricRow sums;
    for (const MetricRow& past : *history) sums += past;
    const f64 score = closet_score(sums, baselines);
    if (score >= kClosetFlagScore) {
      // This score never bans. It raises at most one flag per player within a day, however many
      // matches end in between.
      auto recent = has_recent_flag(db, row.user_id, "closet", now - kClosetFlagCooldownSecs);
      if (!recent) return std::unexpected(std::move(recent.error()));
      if (!*recent) {
        if (auto flag = insert_flag(db, row.user_id, "closet",
                                    fmt::format("closet score {:.1f} over last {} matches", score, history->size()));
            !flag) {
          return std::unexpected(std::move(flag.error()));
        }
      }
    }
  }
  return {};
}

}  // namespace

Fallible<std::vector<AutoBan>> check_autobans(StatsDb& db, std::string_view mode) {
  // One reading of the time serves all checks, so the abandon window and both flag cooldowns are
  // measured from the same moment.
  auto now = db.now_unix_secs();
  if (!now) return std::unexpected(std::move(now.error()));
  auto bans = repeat_abandon_bans(db, mode, *now);
  if (!bans) return std::unexpected(std::move(bans.error()));
  // The bans already written are answered even when a later check fails, so that the server
  // still announces them and removes the players.
  if (auto checked = statistical_checks(db, mode, *now, *bans); !checked) torvu::Log::err(checked.error());
  return bans;
}

}  // namespace varlen::stats
