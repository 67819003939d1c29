/*
 * Adds up a player's rated match lines in one mode, into a summary and into per-weapon lines. Both
 * queries end in kCareerRows and so select by the same conditions. The summary query is generated
 * from kCareerColumns, and the same array later gives the position of a column in the result,
 * which keeps the query and its reading in step. The weapon texts are not summed in SQL but handed
 * one by one to add_weapon_stats, which gathers them in a map by weapon id.
 */
#include "career.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "torvu-core/log.hpp"
#include "weapon_stats.hpp"

namespace varlen::stats {

namespace {

// The rated lines of one player in one mode.
constexpr std::string_view kCareerRows =
    " FROM match_players mp JOIN matches m ON m.id = mp.match_id"
    " WHERE mp.user_id = (SELECT id FROM users WHERE client_id = ?1) AND m.mode = ?2 AND mp.won IS NOT NULL";

// Summed columns, in reading order. REAL columns are read as doubles, the rest as counts.
constexpr std::string_view kCareerColumns[] = {
    "won", "duration_secs", "rounds_played", "kills", "deaths", "headshots", "damage_dealt", "shots_fired",
    "shots_hit", "hits_head", "hits_body", "hits_limb", "shots_spray", "hits_spray", "preaim_deg_sum",
    "preaim_samples", "ttd_ms_sum", "ttd_samples", "ttd_offangle_ms_sum", "ttd_offangle_samples", "flick_deg_sum",
    "flick_samples", "kast_rounds", "opening_kills", "first_deaths", "clutch_wins", "clutch_attempts",
    "trade_kills", "trade_deaths", "utility_damage", "flash_assists", "awp_kills", "kill_isolation_sum",
    "kill_isolation_kills", "deagle_kills", "smg_kills", "shotgun_kills", "bait_kills", "crosshair_deg_sum",
    "crosshair_samples", "clutch_1v1_att", "clutch_1v2_att", "clutch_1v3_att", "clutch_1v4_att",
    "clutch_1v5_att", "clutch_1v1_won", "clutch_1v2_won", "clutch_1v3_won", "clutch_1v4_won", "clutch_1v5_won"};
constexpr usize kCareerColumnCount = std::size(kCareerColumns);

// Built on the first call and reused afterwards. It begins "SELECT COUNT(*), COALESCE(SUM(mp.won),
// 0)"; the COALESCE is needed because SUM over no rows is NULL, and a player without rated lines
// should read as zeros.
const std::string& career_statement_text() {
  static const std::string text = [] {
    std::string select = "SELECT COUNT(*)";
    for (std::string_view column : kCareerColumns) select += fmt::format(", COALESCE(SUM(mp.{}), 0)", column);
    return select + std::string(kCareerRows);
  }();
  return text;
}

// No samples give 0 instead of a division by zero, so a 0 in the summary can also mean that there
// was nothing to measure. The division runs in f64 and is narrowed last.
f32 ratio(f64 numerator, f64 divisor) { return divisor == 0.0 ? 0.0f : static_cast<f32>(numerator / divisor); }

}  // namespace

// Averages are ratios of the career sums, not means of per-match ratios, so matches with more
// samples weigh more: 10 hits of 20 shots and 0 of 80 give an accuracy of 0.1, not 0.25.
Fallible<CareerSummary> query_career(StatsDb& db, std::string_view client_id, std::string_view mode) {
  constexpr std::string_view kContext = "stats: career query failed";
  auto statement = db.query(career_statement_text(), kContext, client_id, mode);
  if (!statement) return std::unexpected(std::move(statement.error()));
  auto row = StatsDb::next_row(*statement, kContext);
  if (!row) return std::unexpected(std::move(row.error()));
  // An aggregate without GROUP BY yields a row even when nothing matches, so an unknown player
  // does not end here but gets a summary of zeros.
  if (!*row) return std::unexpected(std::string(kContext) + ": query returned no rows");

  // Column 0 is the row count; the sums follow in kCareerColumns order.
  std::map<std::string_view, f64> sum;
  for (usize i = 0; i < kCareerColumnCount; ++i) {
    sum[kCareerColumns[i]] = (*statement)->column_f64(static_cast<int>(i + 1));
  }
  // Looks the position up by name and adds 1 for the leading COUNT(*): "won" has index 0 and is
  // read from column 1. The name must be in kCareerColumns, otherwise the index lands one past the
  // last sum.
  auto count = [&](std::string_view column) -> u32 {
    return (*statement)->column_u32(static_cast<int>(std::find(std::begin(kCareerColumns), std::end(kCareerColumns),
                                                               column) - std::begin(kCareerColumns) + 1));
  };
  // at() throws for a name missing from kCareerColumns, where operator[] would quietly add a 0.
  auto real = [&](std::string_view column) { return sum.at(column); };
  auto counted = [&](std::string_view column) { return static_cast<f64>(count(column)); };

  CareerSummary c;
  c.matches = (*statement)->column_u32(0);
  c.wins = count("won");
  c.hours = static_cast<f32>(real("duration_secs")) / 3600.0f;
  c.preaim_deg = ratio(real("preaim_deg_sum"), counted("preaim_samples"));
  c.reaction_ms = ratio(real("ttd_offangle_ms_sum"), counted("ttd_offangle_samples"));
  c.ttd_ms = ratio(real("ttd_ms_sum"), counted("ttd_samples"));
  c.flick_deg = ratio(real("flick_deg_sum"), counted("flick_samples"));
  c.accuracy = ratio(counted("shots_hit"), counted("shots_fired"));
  c.spray_acc = ratio(counted("hits_spray"), counted("shots_spray"));
  // The share of head hits among hits with a body region: 20 head, 70 body and 10 limb hits give
  // 0.2.
  c.head_acc = ratio(counted("hits_head"), counted("hits_head") + counted("hits_body") + counted("hits_limb"));
  const f64 kills = counted("kills");
  const f64 rounds = counted("rounds_played");
  // A fraction in spite of the name: 30 headshots in 60 kills give 0.5.
  c.hs_pct = ratio(counted("headshots"), kills);
  c.adr = ratio(real("damage_dealt"), rounds);
  c.kast = ratio(counted("kast_rounds"), rounds);
  // Deaths count as at least 1, so 12 kills without a death give 12, where ratio would give 0.
  c.kd = static_cast<f32>(kills / std::max(counted("deaths"), 1.0));
  c.opening_kills = count("opening_kills");
  c.opening_deaths = count("first_deaths");
  c.clutch_wins = count("clutch_wins");
  c.clutch_attempts = count("clutch_attempts");
  c.crosshair_deg = ratio(real("crosshair_deg_sum"), counted("crosshair_samples"));
  // Index 0 holds the 1v1 figures and index 4 the 1v5 figures, hence n + 1 in the column names.
  for (usize n = 0; n < 5; ++n) {
    c.clutch_won_by[n] = count(fmt::format("clutch_1v{}_won", n + 1));
    c.clutch_att_by[n] = count(fmt::format("clutch_1v{}_att", n + 1));
  }
  c.awp_share = ratio(counted("awp_kills"), kills);
  c.utility_damage_pr = ratio(real("utility_damage"), rounds);
  c.flash_assists_pr = ratio(counted("flash_assists"), rounds);
  c.trade_kills_pr = ratio(counted("trade_kills"), rounds);
  c.trade_deaths_pr = ratio(counted("trade_deaths"), rounds);
  c.kill_isolation = ratio(real("kill_isolation_sum"), counted("kill_isolation_kills"));
  c.deagle_share = ratio(counted("deagle_kills"), kills);
  c.smg_share = ratio(counted("smg_kills"), kills);
  c.shotgun_share = ratio(counted("shotgun_kills"), kills);
  c.bait_share = ratio(counted("bait_kills"), kills);
  return c;
}

Fallible<std::vector<WeaponAgg>> query_career_weapons(StatsDb& db, std::string_view client_id,
                                                      std::string_view mode) {
  static const std::string kText = "SELECT mp.weapon_stats" + std::string(kCareerRows);
  auto statement = db.query(kText, "stats: career_weapons query failed", client_id, mode);
  if (!statement) return std::unexpected(std::move(statement.error()));
  std::map<u8, WeaponAgg> lines;
  std::vector<std::string> problems;
  while (true) {
    auto row = StatsDb::next_row(*statement, "stats: career_weapons row read failed");
    if (!row) return std::unexpected(std::move(row.error()));
    if (!*row) break;
    add_weapon_stats((*statement)->column_text(0), lines, problems);
  }
  // A broken stored text costs its own numbers only.
  for (const std::string& problem : problems) torvu::Log::err(fmt::format("{} (player {}, {})", problem, client_id, mode));
  std::vector<WeaponAgg> result;
  result.reserve(lines.size());
  for (const auto& [id, line] : lines) result.push_back(line);
  // The map hands the lines over by ascending weapon id, and the stable sort keeps that order
  // among equal kills. std::sort would not promise it.
  std::stable_sort(result.begin(), result.end(), [](const WeaponAgg& a, const WeaponAgg& b) { return a.kills > b.kills; });
  return result;
}

}  // namespace varlen::stats
