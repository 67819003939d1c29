/*
 * Formats career statistics as fixed-width text blocks for the menu: summary, overview, weapon
 * usage, map performance and the rank toggle label. Each function works only from its arguments
 * and keeps no state. Columns line up through padded format fields, so a header and its rows must
 * use the same total widths. Values that are missing or zero are mostly shown as "-", and the
 * divisions are guarded against a zero count.
 */
#include "client/menu/career_text.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "client/menu/menu_lines.hpp"

namespace varlen::client {

namespace career_text_cpp {

using game::f32;
using game::f64;
using game::u32;
using game::u64;
using game::usize;
using game::protocol::ModeRank;
using game::protocol::PlayerRanks;

// The rank paired with the word that rank_line prints after it.
struct ShownRank {
  ModeRank rank;
  std::string_view mode;
};

// An explicit mode returns its rank even when that is 0, meaning unranked; only Auto looks
// further, taking competitive before casual. With comp 0 and casual 3, Auto shows casual #3, while
// Competitive shows "unranked".
std::optional<ShownRank> chosen_rank(const PlayerRanks& ranks, HomeRankMode mode) {
  switch (mode) {
    case HomeRankMode::Competitive:
      return ShownRank{ranks.comp, "competitive"};
    case HomeRankMode::Casual:
      return ShownRank{ranks.casual, "casual"};
    case HomeRankMode::Auto:
      break;
  }
  if (ranks.comp.rank != 0) return ShownRank{ranks.comp, "competitive"};
  if (ranks.casual.rank != 0) return ShownRank{ranks.casual, "casual"};
  return std::nullopt;
}

// "WORLD RANK{gap}#3 of 40 (casual)\n" or "WORLD RANK{gap}unranked (need 5)\n".
std::string rank_line(const PlayerRanks& ranks, HomeRankMode mode, std::string_view gap) {
  const std::optional<ShownRank> shown = chosen_rank(ranks, mode);
  // Both tests are needed: Auto yields nothing when neither mode is ranked, while an explicit mode
  // yields a rank that may be 0.
  if (shown && shown->rank.rank != 0)
    return fmt::format("WORLD RANK{}#{} of {} ({})\n", gap, shown->rank.rank, shown->rank.total, shown->mode);
  return fmt::format("WORLD RANK{}unranked (need 5)\n", gap);
}

// History runs from oldest to newest. A point without a career rating above 0 falls back to its
// match rating, the same rule the chart points use.
f32 newest_rating(const std::vector<RatingPoint>& history) {
  if (history.empty()) return 0.0f;
  const RatingPoint& last = history.back();
  return last.career_rating > 0.0f ? last.career_rating : last.match_rating;
}

// The value in `format` when it is above 0, else "-".
std::string positive(f32 value, std::string_view format) {
  // The format arrives at run time, so fmt cannot check it during compilation; a malformed one
  // throws. NaN fails the comparison and also gives "-".
  return value > 0.0f ? fmt::format(fmt::runtime(format), value) : std::string("-");
}

// `whole` must not be 0; callers test for that first. 3 of 4 gives 75.
f32 ratio_percent(u64 part, u64 whole) { return static_cast<f32>(part) / static_cast<f32>(whole) * 100.0f; }

}  // namespace career_text_cpp

std::vector<ChartPoint> rating_chart_points(const std::vector<RatingPoint>& history) {
  // Keeps the newest kChartPoints entries, still oldest first. Comparing before subtracting
  // matters because the sizes are unsigned: a short history would otherwise wrap to a huge start
  // index.
  const game::usize first = history.size() > kChartPoints ? history.size() - kChartPoints : 0;
  std::vector<ChartPoint> points;
  points.reserve(history.size() - first);
  for (game::usize i = first; i < history.size(); ++i) {
    const RatingPoint& p = history[i];
    points.push_back({p.career_rating > 0.0f ? p.career_rating : p.match_rating, p.ts_unix});
  }
  return points;
}

// Asks toggled_rank_mode for the target, so the label names the mode a press leads to, not the one
// on show.
std::string rank_toggle_text(const game::protocol::PlayerRanks& ranks, HomeRankMode mode) {
  return toggled_rank_mode(ranks, mode) == HomeRankMode::Competitive ? "[ Switch to Competitive ]"
                                                                     : "[ Switch to Casual ]";
}

HomeRankMode toggled_rank_mode(const game::protocol::PlayerRanks& ranks, HomeRankMode mode) {
  switch (mode) {
    case HomeRankMode::Casual:
      return HomeRankMode::Competitive;
    case HomeRankMode::Competitive:
      return HomeRankMode::Casual;
    case HomeRankMode::Auto:
      break;
  }
  // Auto displays competitive when that rank exists, so the toggle goes to casual; otherwise it
  // goes to competitive. Auto is never returned, so one toggle leaves it behind.
  return ranks.comp.rank != 0 ? HomeRankMode::Casual : HomeRankMode::Competitive;
}

// Ranks play no part: a player with a rank but no matches, last match or history still counts as
// empty.
bool career_is_empty(const LocalStats& stats) {
  return stats.career.matches == 0 && !stats.last_match && stats.rating_history.empty();
}

std::string career_summary_text(const LocalStats& stats, HomeRankMode mode) {
  using namespace career_text_cpp;
  if (career_is_empty(stats)) return "YOUR STATS\n----------\nPlay a match to start\ntracking your stats.";
  const game::protocol::CareerCard& c = stats.career;
  std::string text = "YOUR STATS\n----------\n";
  text += rank_line(stats.ranks, mode, "  ");
  // Widened before adding so that the sum cannot wrap at 32 bits. 12 opening kills and 8 deaths
  // make 20 openings and show as 60.0%.
  const u64 openings = u64{c.opening_kills} + c.opening_deaths;
  const f32 opening = openings == 0 ? 0.0f : ratio_percent(c.opening_kills, openings);
  const f32 clutch = c.clutch_attempts == 0 ? 0.0f : ratio_percent(c.clutch_wins, c.clutch_attempts);
  // Win rate is "-" only without matches, so a player who lost them all sees 0%. The rows built
  // with positive, clutch and opening among them, show "-" for a true zero too. The fractions such
  // as kast are stored as 0..1 and scaled to percent here.
  const std::pair<std::string_view, std::string> rows[] = {
      {"RATING", positive(newest_rating(stats.rating_history), "{:.2f}")},
      {"WIN RATE", c.matches == 0 ? "-" : fmt::format("{:.0f}%", ratio_percent(c.wins, c.matches))},
      {"K/D", positive(c.kd, "{:.2f}")},
      {"ADR", positive(c.adr, "{:.1f}")},
      {"KAST", positive(c.kast * 100.0f, "{:.1f}%")},
      {"HS%", positive(c.hs_pct * 100.0f, "{:.1f}%")},
      {"HEAD ACC", positive(c.head_acc * 100.0f, "{:.1f}%")},
      {"ACCURACY", positive(c.accuracy * 100.0f, "{:.1f}%")},
      {"PREAIM", positive(c.preaim_deg, "{:.1f} deg")},
      {"REACTION", positive(c.reaction_ms, "{:.0f}ms")},
      {"TTD", positive(c.ttd_ms, "{:.0f}ms")},
      {"OPENING", positive(opening, "{:.1f}%")},
      {"CLUTCH", positive(clutch, "{:.1f}%")},
      {"MATCHES", std::to_string(c.matches)},
  };
  for (const auto& [label, value] : rows) text += fmt::format("{:<10}{}\n", label, value);
  if (stats.last_match) {
    const game::protocol::MatchStatLine& m = *stats.last_match;
    text += "\nLAST MATCH\n----------\n";
    text += fmt::format("{}-{}   {:.2f} rtg\n", m.kills, m.deaths, m.rating);
    text += fmt::format("ADR {:.0f}   KAST {:.0f}%\n", m.adr, m.kast * 100.0f);
  }
  return text;
}

// Has no empty-career text: without data, the positive rows and the win rate show "-", and
// openings read "0 / 0".
std::string career_overview_text(const LocalStats& stats, HomeRankMode mode) {
  using namespace career_text_cpp;
  const game::protocol::CareerCard& c = stats.career;
  std::string text = "OVERVIEW\n--------\n";
  // "WORLD RANK" is ten characters, so a one-space gap starts its value in the same column as the
  // 11-wide labels below.
  text += rank_line(stats.ranks, mode, " ");
  // Reuses the chart's points, so the rating shown equals the last point drawn.
  const std::vector<ChartPoint> points = rating_chart_points(stats.rating_history);
  const std::pair<std::string_view, std::string> rows[] = {
      {"RATING", positive(points.empty() ? 0.0f : points.back().value, "{:.2f}")},
      {"WIN RATE", c.matches == 0 ? "-" : fmt::format("{:.0f}%", ratio_percent(c.wins, c.matches))},
      {"K/D", positive(c.kd, "{:.2f}")},
      {"ADR", positive(c.adr, "{:.1f}")},
      {"KAST", positive(c.kast * 100.0f, "{:.1f}%")},
      {"HS%", positive(c.hs_pct * 100.0f, "{:.1f}%")},
      {"HEAD ACC", positive(c.head_acc * 100.0f, "{:.1f}%")},
      {"ACCURACY", positive(c.accuracy * 100.0f, "{:.1f}%")},
      {"CROSSHAIR", positive(c.crosshair_deg, "{:.1f} deg")},
      {"PREAIM", positive(c.preaim_deg, "{:.1f} deg")},
      {"REACTION", positive(c.reaction_ms, "{:.0f}ms")},
      {"TTD", positive(c.ttd_ms, "{:.0f}ms")},
      {"FLICK", positive(c.flick_deg, "{:.1f} deg")},
      {"OPENING", fmt::format("{} / {}", c.opening_kills, c.opening_deaths)},
      {"MATCHES", std::to_string(c.matches)},
  };
  for (const auto& [label, value] : rows) text += fmt::format("{:<11}{}\n", label, value);
  return text;
}

// The id is the index into the table, so the names must stay in id order. Ids from 12 up give "?".
std::string_view weapon_display_name(game::u8 weapon_id) {
  static constexpr std::string_view kNames[] = {"Knife", "Pistol",    "BigPistol", "SMG",     "Shotgun",    "Rifle",
                                                "Sniper", "Flashbang", "Smoke",     "Molotov", "HE Grenade", "C4 Bomb"};
  return weapon_id < std::size(kNames) ? kNames[weapon_id] : std::string_view("?");
}

std::string weapon_usage_text(const std::vector<game::protocol::WeaponCareer>& weapons) {
  using namespace career_text_cpp;
  if (weapons.empty()) return "WEAPON USAGE\n------------\nNo weapon data yet.";
  // Twelve counts near the u32 limit would wrap a 32-bit sum.
  u64 total = 0;
  for (const auto& w : weapons) total += w.kills;
  // With no kills at all, a total of 1 avoids dividing by zero and every share comes out as 0%.
  if (total == 0) total = 1;
  std::vector<game::protocol::WeaponCareer> sorted = weapons;
  // Weapons with equal kills keep their given order, so rows do not trade places between redraws
  // of the same data.
  std::ranges::stable_sort(sorted, [](const auto& a, const auto& b) { return a.kills > b.kills; });
  std::string text = "WEAPON USAGE\n------------\n";
  text += fmt::format("{:<10}{:>5}{:>7}{:>8}{:>6}\n", "WEAPON", "USE%", "KILLS", "DMG", "HS%");
  // At most nine rows are printed, but the total covers all weapons, so the shares shown can add
  // up to less than 100%. 30 kills out of 120 read as 25%.
  for (usize i = 0; i < sorted.size() && i < 9; ++i) {
    const auto& w = sorted[i];
    const f64 use = static_cast<f64>(w.kills) / static_cast<f64>(total) * 100.0;
    const f64 hs = w.kills == 0 ? 0.0 : static_cast<f64>(w.headshots) / static_cast<f64>(w.kills) * 100.0;
    // The .10 cuts a longer name to the column width. Each percent column gives one character of
    // its header's width to the sign, as in 4 plus "%" under the 5-wide USE%.
    text += fmt::format("{:<10.10}{:>4.0f}%{:>7}{:>8.0f}{:>5.0f}%\n", weapon_display_name(w.weapon_id), use, w.kills,
                        w.damage, hs);
  }
  return text;
}

// Lists up to eight maps, most played first, ties in the given order.
std::string map_performance_text(const std::vector<MapStat>& maps) {
  using namespace career_text_cpp;
  if (maps.empty()) return "MAP PERFORMANCE\n---------------\nNo map data yet.";
  std::vector<MapStat> sorted = maps;
  std::ranges::stable_sort(sorted, [](const MapStat& a, const MapStat& b) { return a.matches > b.matches; });
  std::string text = "MAP PERFORMANCE\n---------------\n";
  text += fmt::format("{:<12}{:>3}{:>6}{:>6}{:>6}{:>7}\n", "MAP", "N", "WR", "K/D", "HS%", "ADR");
  for (usize i = 0; i < sorted.size() && i < 8; ++i) {
    const MapStat& m = sorted[i];
    const f32 n = static_cast<f32>(m.matches);
    const f32 wr = m.matches == 0 ? 0.0f : static_cast<f32>(m.wins) / n * 100.0f;
    // Deaths count as at least 1, so 7 kills without a death give 7.00 instead of a division by
    // zero.
    const f32 kd = static_cast<f32>(m.kills) / static_cast<f32>(std::max<u32>(m.deaths, 1));
    // The stored figures are sums over matches, so they are divided by the match count: over 3
    // matches, an hs_sum of 1.2 gives 40% and an adr_sum of 240 gives 80.0.
    const f32 hs = m.matches == 0 ? 0.0f : m.hs_sum / n * 100.0f;
    const f32 adr = m.matches == 0 ? 0.0f : m.adr_sum / n;
    // The stored name came from a server: one line, whatever it holds.
    text += fmt::format("{:<12.12}{:>3}{:>5.0f}%{:>6.2f}{:>5.0f}%{:>7.1f}\n", outside_text_line(m.map), m.matches,
                        wr, kd, hs, adr);
  }
  return text;
}

}  // namespace varlen::client
