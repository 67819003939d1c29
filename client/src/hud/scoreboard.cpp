/*
 * Turns player rows and match state into the scoreboard's text, and computes where its parts go on
 * screen. Rows are sorted first, then each becomes one line of fixed-width cells that has to line
 * up with the column header and with the cell ranges used for the column tooltips. Widths are
 * counted in code points, not bytes, because names and markers contain non-ASCII characters. The
 * layout functions build on each other: the blue section's position feeds the panel height, which
 * feeds the position of the observers line. Timers and scores are guarded against NaN and against
 * values too large for an integer cast.
 */
#include "client/hud/scoreboard.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <variant>

#include <fmt/format.h>

namespace varlen::client::scoreboard {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; every other byte starts a code point.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The byte length of the first `n` code points of `text`.
usize prefix_bytes(std::string_view text, usize n) {
  usize at = 0;
  for (usize seen = 0; at < text.size(); ++at) {
    // Stops at the first byte of code point n + 1, so a multi-byte character is never split. For
    // "héllo" and n = 2 the result is 3, as "é" takes two bytes.
    if (!is_continuation(text[at]) && seen++ == n) break;
  }
  return at;
}

// NaN below every number, so that the order stays a strict weak one.
f32 total_key(f32 value) { return std::isnan(value) ? -std::numeric_limits<f32>::infinity() : value; }

// Seconds of a timer, at least 0, saturated to u32.
u32 whole_seconds(f32 seconds, bool round_up) {
  // Negated so that NaN gives 0 as well.
  if (!(seconds > 0.0f)) return 0;
  const double v =
      round_up ? std::ceil(static_cast<double>(seconds)) : std::trunc(static_cast<double>(seconds));
  // Casting a double beyond the range of u32 is undefined, hence the check before the cast. The
  // comparison is made in double because f32 cannot hold 4294967295 exactly.
  return v >= 4294967295.0 ? std::numeric_limits<u32>::max() : static_cast<u32>(v);
}

std::string optional_figure(const std::optional<u32>& value, std::string_view format) {
  // The format is chosen at run time by the caller, so fmt cannot check it while compiling and
  // needs fmt::runtime.
  return value ? fmt::format(fmt::runtime(format), *value) : std::string("--");
}

}  // namespace

usize code_point_count(std::string_view text) {
  return static_cast<usize>(std::ranges::count_if(text, [](char c) { return !is_continuation(c); }));
}

// Cuts or pads to exactly width code points. The inner std::min keeps the unsigned subtraction
// from wrapping.
std::string fit_left(std::string_view text, usize width) {
  std::string out(text.substr(0, prefix_bytes(text, width)));
  out.append(width - std::min(width, code_point_count(out)), ' ');
  return out;
}

// Pads on the left but, unlike fit_left, never cuts: a figure wider than its column stays whole
// and pushes the rest of the line to the right.
std::string fit_right(std::string_view text, usize width) {
  const usize n = code_point_count(text);
  return std::string(width - std::min(width, n), ' ') + std::string(text);
}

// The widths here must stay equal to those in row_line and to the ranges in kColumnHelp, or
// headings, figures and tooltips drift apart.
std::string column_header() {
  std::string line = " " + fit_left("PLAYER", kNameCells) + fit_right("SCORE", 7);
  for (const std::string_view head : {"K", "A", "FA", "EF", "TF", "D"}) line += fit_right(head, 5);
  return line + fit_right("$", 9) + fit_right("PING", 7) + fit_right("SKILL", 6);
}

void sort_rows(std::vector<ScoreRow>& rows) {
  std::ranges::stable_sort(rows, [](const ScoreRow& a, const ScoreRow& b) {
    const f32 sa = total_key(a.score), sb = total_key(b.score);
    // Score and kills are swapped between the two sides to sort them descending, while deaths and
    // name ascend. At equal score and kills, the player with 3 deaths comes before the one with 5.
    return std::tie(sb, b.kills, a.deaths, a.name) < std::tie(sa, a.kills, b.deaths, b.name);
  });
}

std::string shown_name(std::string_view name) {
  if (name.empty()) return "???";
  // A name of 18 code points is kept whole; a longer one becomes 15 plus three dots, which is 18
  // again.
  if (code_point_count(name) > 18) return std::string(name.substr(0, prefix_bytes(name, 15))) + "...";
  return std::string(name);
}

// During a short start, being ready is not enough for the tick: a ready player who has not
// consented to the smaller match gets the dot instead.
std::string_view ready_marker(bool comp_warmup, bool short_start, bool ready, bool consenting) {
  if (!comp_warmup) return "";
  if (!ready) return " ";
  if (!short_start) return "✓ ";
  return consenting ? "✓ " : "· ";
}

std::string voice_suffix(bool muted, f32 volume) {
  if (muted) return " [MUTED]";
  // Volumes within 0.001 of normal show nothing, which hides small rounding differences. NaN fails
  // the comparison and shows nothing too.
  if (!(std::abs(volume - 1.0f) > 0.001f)) return "";
  const double percent = std::round(static_cast<double>(volume) * 100.0);
  // Brings the value into the range of i32 before the cast, which would be undefined outside it.
  const double clamped = std::isnan(percent) ? 0.0 : std::clamp(percent, -2147483648.0, 2147483647.0);
  return fmt::format(" [{}% voice volume]", static_cast<game::i32>(clamped));
}

// Rank 0 means unranked and shows a dash. Otherwise the result is the share of players at or below
// this rank: rank 5 of 200 gives 196 / 200, or 98.0%.
std::string skill_text(game::protocol::ModeRank rank, u32 own_total) {
  if (rank.rank == 1) return "100%";
  if (rank.rank == 0) return "—";
  // Taking at least the rank itself as the total keeps the share above 0 when own_total is
  // smaller: rank 10 with a total of 0 gives 1 / 10, or 10.0%.
  const double r = rank.rank, t = std::max(rank.rank, own_total);
  // The cap keeps 100% for rank 1. Rank 2 of 5000 would be 99.98, which one decimal rounds up to
  // 100.0.
  return fmt::format("{:.1f}%", std::min((t - r + 1.0) / t * 100.0, 99.9));
}

std::string row_line(const ScoreRow& row, const RowMarks& marks, bool comp, u32 own_total) {
  const std::string name = shown_name(row.name);
  const std::string_view bomb = marks.bomb ? " [C4]" : "";
  // The local player's own row carries "(you)" and leaves out the followed, voice and reported
  // marks.
  const std::string cell =
      row.is_local ? fmt::format("{}{} (you){}", marks.ready, name, bomb)
                   : fmt::format("{}{}{}{}{}{}", marks.ready, marks.followed ? "◉ " : "", name, marks.voice,
                                 marks.reported ? " [reported]" : "", bomb);
  std::string line = row.talking ? "● " : " ";
  // The markers share the name's cell, so a long set of them is cut here and the figures keep
  // their columns.
  line += fit_left(cell, kNameCells);
  line += fit_right(fmt::format("{:.2f}", row.score), 7);
  for (const u32 figure :
       {row.kills, row.assists, row.flash_assists, row.enemies_flashed, row.team_flashes, row.deaths})
    line += fit_right(fmt::format("{}", figure), 5);
  line += fit_right(optional_figure(row.money, "${}"), 9);
  line += fit_right(optional_figure(row.ping_ms, "{}ms"), 7);
  line += fit_right(skill_text(comp ? row.ranks.comp : row.ranks.casual, own_total), 6);
  return line;
}

std::string clock_text(bool bomb_planted, f32 bomb_timer, f32 phase_timer) {
  // The bomb timer rounds up and the phase timer rounds down: with 0.4 s left the bomb shows 0:01
  // and the phase 0:00.
  const u32 secs = bomb_planted ? whole_seconds(bomb_timer, true) : whole_seconds(phase_timer, false);
  const std::string clock = fmt::format("{}:{:02}", secs / 60, secs % 60);
  return bomb_planted ? "BOMB " + clock : clock;
}

std::string recap_header(const std::optional<std::string>& void_message, Verdict verdict, u32 red, u32 blue,
                         f32 timer) {
  const f32 left = timer > 0.0f ? timer : 0.0f;
  if (void_message)
    return fmt::format("MATCH VOIDED · {} · no rank change · vote opens in {:.0f}s", *void_message, left);
  // Indexed by the numeric value of the verdict, so the words must stay in the order of the enum.
  constexpr std::array<std::string_view, 5> kWords{"MATCH DRAW", "VICTORY", "DEFEAT", "RED WINS",
                                                   "BLUE WINS"};
  return fmt::format("MATCH OVER · {} · RED {} : {} BLUE · vote opens in {:.0f}s",
                     kWords[static_cast<usize>(verdict)], red, blue, left);
}

std::string phase_text(const PhaseLine& p) {
  switch (p.phase) {
    case Phase::Warmup:
      // Checked before the mode and the roster, so a lone player sees this text in every kind of
      // warmup.
      if (p.total_players < 2) return fmt::format("{} · WAITING FOR PLAYERS", p.match);
      if (!p.comp) {
        const f32 t = p.phase_timer > 0.0f ? std::ceil(p.phase_timer) : 0.0f;
        // The largest i64 is about 9.22e18. Anything from 9.2e18 up is saturated, as the cast
        // would be undefined beyond the range.
        const game::i64 secs =
            t >= 9.2e18f ? std::numeric_limits<game::i64>::max() : static_cast<game::i64>(t);
        return fmt::format("{} · WARMUP · starting in {}s · {}", p.match, secs, p.rounds);
      }
      if (std::holds_alternative<RosterFull>(p.roster))
        return fmt::format("{} · WARMUP · press F1 to accept teams · {}", p.match, p.rounds);
      if (const auto* short_start = std::get_if<RosterShortStart>(&p.roster))
        return fmt::format("{0} · WARMUP · Shift+F1 to start {1}v{1} unranked ({2}/{3}) · {4}", p.match,
                           short_start->players, p.short_consent_players, p.total_players, p.rounds);
      return fmt::format("{} · WARMUP · {} · {}", p.match, std::get<RosterWaiting>(p.roster).message,
                         p.rounds);
    case Phase::BuyPhase:
      return fmt::format("{} · BUY PHASE · {} · {}", p.match, p.clock, p.rounds);
    case Phase::Playing:
      return fmt::format("{} · ROUND {} · {} · {}", p.match, p.round_number, p.clock, p.rounds);
    case Phase::RoundEnd:
      return fmt::format("{} · ROUND END · {} · {}", p.match, p.clock, p.rounds);
  }
  // Reached only when the phase is none of the cases above.
  return p.match;
}

// Both counts are in half votes: 3 of 5 is shown as "1.5/2.5". Integer division drops the half,
// which the ".5" puts back.
std::string kick_caption(game::u16 votes, game::u16 needed) {
  const auto half = [](game::u16 v) {
    return v % 2 == 0 ? fmt::format("{}", v / 2) : fmt::format("{}.5", v / 2);
  };
  return half(votes) + "/" + half(needed);
}

// Leaves room for the red rows, 20 units each and at most kSlots. With top 0, scale 1 and three
// rows the result is 162 + 60 + 28 = 250.
f32 blue_section_y(f32 top, f32 scale, usize red_rows) {
  return top + 162.0f * scale + 20.0f * scale * static_cast<f32>(std::min(red_rows, kSlots)) + 28.0f * scale;
}

f32 panel_height(f32 top, f32 blue_y, f32 scale, usize blue_rows, bool observers) {
  // An empty blue team still takes the height of one row.
  const f32 shown = static_cast<f32>(std::clamp<usize>(blue_rows, 1, kSlots));
  const f32 rows_bottom = blue_y + 50.0f * scale + 20.0f * scale * shown;
  // The observers line goes under the last row, keeping its distance to the panel's bottom.
  const f32 below = observers ? kObserversGap * scale + kObserversFromBottom * scale : 20.0f * scale;
  const f32 height = rows_bottom + below - top;
  // The panel never gets lower than 260 units. With top 0, blue_y 250, scale 1, three blue rows
  // and no observers it is 250 + 50 + 60 + 20 = 380.
  return std::isnan(height) ? 260.0f * scale : std::max(260.0f * scale, height);
}

// Uses the same kObserversFromBottom that panel_height reserved, so the line lands kObserversGap
// below the last row unless the minimum height applies.
f32 observers_line_y(f32 top, f32 height, f32 scale) { return top + height - kObserversFromBottom * scale; }

// A colour follows from the position of the id among the sorted distinct ids, not from the row
// order, so sorting the scoreboard by score does not change it. Colours repeat once there are more
// ids than palette entries.
void assign_teammate_colors(TeammateColors& colors, std::span<const ScoreRow> rows) {
  std::vector<game::PlayerId> ids;
  for (const ScoreRow& row : rows) ids.push_back(row.id);
  std::ranges::sort(ids);
  const auto [first, last] = std::ranges::unique(ids);
  ids.erase(first, last);
  for (usize k = 0; k < ids.size(); ++k) colors[ids[k]] = k % kTeammatePalette.size();
}

// Must number ids just as assign_teammate_colors does. The list is taken by value because it is
// sorted here: for ids 40, 7 and 19, id 19 is at position 1. An id that is not in the list gives
// nothing.
std::optional<usize> teammate_color_index(std::vector<game::PlayerId> ids, game::PlayerId id) {
  std::ranges::sort(ids);
  const auto [first, last] = std::ranges::unique(ids);
  ids.erase(first, last);
  const auto found = std::ranges::lower_bound(ids, id);
  if (found == ids.end() || *found != id) return std::nullopt;
  return static_cast<usize>(found - ids.begin()) % kTeammatePalette.size();
}

namespace {

// A half-open range of cells: a pointer at exactly 33 belongs to "Kills" and not to the score.
struct ColumnHelp {
  f32 from, to;
  std::string_view text;
};
constexpr std::array<ColumnHelp, 11> kColumnHelp{{
    {2, 26, "Player name"},
    {26, 33, "Score — value-weighted match contribution"},
    {33, 38, "Kills"},
    {38, 43, "Assists"},
    {43, 48, "Flash assists — enemy killed while blinded by your flash"},
    {48, 53, "Enemies flashed"},
    {53, 58, "Teammates flashed"},
    {58, 63, "Deaths"},
    {63, 72, "Money"},
    {72, 79, "Ping — network latency"},
    {79, 85, "Skill percentile — 100% = best player in the world"},
}};

// "{:<8}{:<8}" twice, trailing spaces dropped.
std::string format_stat_pair(std::string_view l, const std::string& lv, std::string_view r,
                             const std::string& rv) {
  // Each part takes eight code points and a longer value is cut.
  std::string line = fit_left(l, 8) + fit_left(lv, 8) + fit_left(r, 8) + fit_left(rv, 8);
  while (line.ends_with(' ')) line.pop_back();
  return line;
}

// The figure, or "—" when the stored value is not above 0.
std::string figure(f32 stored, std::string_view format, f32 shown) {
  // Stored and shown differ for percentages: an accuracy of 0.25 is tested as it is and shown as
  // 25.
  return stored > 0.0f ? fmt::format(fmt::runtime(format), shown) : std::string("—");
}

}  // namespace

std::optional<std::string_view> column_help(f32 cell) {
  for (const ColumnHelp& c : kColumnHelp)
    if (c.from <= cell && cell < c.to) return c.text;
  return std::nullopt;
}

// The first bound that is met wins, so the table must stay in descending order. A value below 5,
// or NaN, falls through to the last tier.
std::string_view rank_tier(double p) {
  constexpr std::array<std::pair<double, std::string_view>, 8> kTiers{{{99.5, "Grandmaster"},
                                                                       {97.5, "Master"},
                                                                       {90, "Diamond"},
                                                                       {75, "Platinum"},
                                                                       {50, "Gold"},
                                                                       {25, "Silver"},
                                                                       {15, "Bronze"},
                                                                       {5, "Iron"}}};
  for (const auto& [least, tier] : kTiers)
    if (p >= least) return tier;
  return "Wood";
}

std::string player_card(const ScoreRow& row, bool comp, game::Role role) {
  const game::protocol::ModeRank rank = comp ? row.ranks.comp : row.ranks.casual;
  std::string rank_text = "unranked";
  if (rank.rank != 0) {
    // Same formula as skill_text but with the total from the rank itself and without the cap: rank
    // 5 of 200 gives 98.0 and the tier "Master".
    const double r = rank.rank, t = std::max(rank.rank, rank.total);
    rank_text =
        fmt::format("#{} of {} · {}", rank.rank, static_cast<u32>(t), rank_tier((t - r + 1.0) / t * 100.0));
  }
  std::vector<std::string> lines{row.name,
                                 fmt::format("Rank {} ({})", rank_text, comp ? "Competitive" : "Casual")};
  const game::protocol::CareerCard& c = row.career;
  // Returning to a short card here also keeps the win rate below from dividing by zero.
  if (c.matches == 0) {
    lines.emplace_back("No ranked matches yet");
  } else {
    lines.push_back(fmt::format("{} matches · {:.0f}% win · {:.1f}h", c.matches,
                                static_cast<double>(c.wins) / c.matches * 100.0, c.hours));
    std::vector<std::string_view> tags;
    std::optional<std::pair<std::string_view, f32>> weapon;
    // At most one weapon tag is given: the largest share of at least 0.25. On a tie the later
    // entry wins because of the >=.
    for (const auto& [tag, share] : {std::pair<std::string_view, f32>{"deagle", c.deagle_share},
                                     {"smg", c.smg_share},
                                     {"shotgun", c.shotgun_share}})
      if (share >= 0.25f && (!weapon || share >= weapon->second)) weapon = {tag, share};
    if (weapon) tags.push_back(weapon->first);
    if (c.bait_share >= 0.3f) tags.emplace_back("baiter");
    const std::string suffix = tags.empty() ? std::string() : fmt::format(" ({})", fmt::join(tags, ", "));
    lines.push_back(fmt::format("Role  {}{}", game::role_label(role), suffix));
    lines.emplace_back(game::role_description(role));
    lines.emplace_back("");
    lines.emplace_back("──  Aim  ──");
    lines.push_back(format_stat_pair("Preaim", figure(c.preaim_deg, "{:.1f}°", c.preaim_deg), "React",
                              figure(c.reaction_ms, "{:.0f}ms", c.reaction_ms)));
    lines.push_back(format_stat_pair("TTD", figure(c.ttd_ms, "{:.0f}ms", c.ttd_ms), "Flick",
                              figure(c.flick_deg, "{:.1f}°", c.flick_deg)));
    lines.push_back(format_stat_pair("Acc", figure(c.accuracy, "{:.0f}%", c.accuracy * 100), "Spray",
                              figure(c.spray_acc, "{:.0f}%", c.spray_acc * 100)));
    lines.push_back(format_stat_pair("HeadAcc", figure(c.head_acc, "{:.0f}%", c.head_acc * 100), "HS",
                              figure(c.hs_pct, "{:.0f}%", c.hs_pct * 100)));
    lines.emplace_back("");
    lines.emplace_back("──  Impact  ──");
    lines.push_back(format_stat_pair("ADR", figure(c.adr, "{:.0f}", c.adr), "KAST",
                                     figure(c.kast, "{:.0f}%", c.kast * 100)));
    lines.push_back(format_stat_pair("K/D", figure(c.kd, "{:.2f}", c.kd), "OD",
                              fmt::format("{}-{}", c.opening_kills, c.opening_deaths)));
    const std::string clutch =
        c.clutch_attempts == 0
            ? std::string("—")
            : fmt::format("{:.0f}% ({}/{})", static_cast<double>(c.clutch_wins) / c.clutch_attempts * 100.0,
                          c.clutch_wins, c.clutch_attempts);
    // Built by hand because format_stat_pair would cut the value to eight code points, and "50%
    // (10/20)" has eleven.
    lines.push_back(fit_left("Clutch", 8) + clutch);
  }
  return fmt::format("{}", fmt::join(lines, "\n"));
}

// Sizes the box from the longest line and the line count, then places it beside the pointer. Ten
// code points at cw 8 and scale 1 give a width of 80 + 18 = 98.
TooltipBox tooltip_box(std::string_view text, f32 cw, f32 scale, f32 mx, f32 my, f32 screen_w, f32 screen_h) {
  usize lines = 0, widest = 0;
  while (!text.empty()) {
    const usize end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    widest = std::max(widest, code_point_count(line));
    ++lines;
    // A newline at the very end adds no further line, as the loop stops once the rest is empty.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  lines = std::max<usize>(lines, 1);
  const f32 pad = 9.0f * scale;
  TooltipBox box;
  box.w = static_cast<f32>(widest) * cw + 2 * pad;
  box.h = static_cast<f32>(lines) * 20.0f * scale + 2 * pad;
  // Limits the far edge first and 0 last, so a box larger than the screen starts at 0 and its
  // beginning stays visible. With scale 1, a pointer at 1900, a width of 200 and a screen of 1920,
  // 1914 becomes 1720.
  const auto place = [](f32 candidate, f32 bound) {
    const f32 v = std::isnan(candidate) ? bound : std::min(candidate, bound);
    return std::isnan(v) || v < 0.0f ? 0.0f : v;
  };
  box.x = place(mx + 14.0f * scale, screen_w - box.w);
  box.y = place(my + 18.0f * scale, screen_h - box.h);
  return box;
}

}  // namespace varlen::client::scoreboard
