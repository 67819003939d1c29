/*
 * Turns the final stat lines of a match into a plain-text recap with fixed-width columns.
 * match_award_titles first gives out the titles over both teams together. format_match_recap then
 * takes each team in turn, sorts its players by rating and prints one row each. Titles are stored
 * by index into the given lines, so the sorting works on indices and leaves the lines where they
 * are.
 */
#include "client/hud/match_recap.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "client/hud/scoreboard.hpp"

namespace varlen::client {

namespace {

using game::f32;
using game::usize;
using game::protocol::MatchStatLine;
using scoreboard::fit_left;
using scoreboard::fit_right;

// One title and its rule: the player with the highest metric wins, provided it reaches the
// minimum. Metrics are plain function pointers, so their lambdas cannot capture anything.
struct MatchAward {
  std::string_view title;
  f32 (*metric)(const MatchStatLine&);
  f32 minimum;
};

f32 count(game::u32 value) { return static_cast<f32>(value); }

// The order is the priority, since a player who has won a title is passed over for later ones.
// With fewer players than awards, some titles go to nobody. Fewer than 5 kills gives The Good
// Shot's metric -1, below its minimum. Bottom Fragger negates the rating, so the lowest rating
// wins, and only if it is 0.85 or less.
constexpr std::array<MatchAward, 14> kAwards{{
    {"MVP", [](const MatchStatLine& l) { return l.rating; }, std::numeric_limits<f32>::lowest()},
    {"The Ace in a Hole", [](const MatchStatLine& l) { return l.had_ace ? 1.0f : 0.0f; }, 1.0f},
    {"The Clutch King", [](const MatchStatLine& l) { return count(l.clutch_wins); }, 1.0f},
    {"The Entry Fragger", [](const MatchStatLine& l) { return count(l.opening_kills); }, 1.0f},
    {"The Trifecta", [](const MatchStatLine& l) { return count(l.triple_kills); }, 1.0f},
    {"Top Fragger", [](const MatchStatLine& l) { return count(l.kills); }, 1.0f},
    {"The Workhorse", [](const MatchStatLine& l) { return l.adr; }, 1.0f},
    {"The Good Shot", [](const MatchStatLine& l) { return l.kills >= 5 ? l.hs_pct : -1.0f; }, 0.01f},
    {"The Tenderizer", [](const MatchStatLine& l) { return count(l.assists); }, 1.0f},
    {"The Flash", [](const MatchStatLine& l) { return count(l.enemies_flashed); }, 1.0f},
    {"The Fearless", [](const MatchStatLine& l) { return count(l.deaths); }, 1.0f},
    {"Team Flasher", [](const MatchStatLine& l) { return count(l.team_flashes); }, 1.0f},
    {"First to Die", [](const MatchStatLine& l) { return count(l.first_deaths); }, 1.0f},
    {"Bottom Fragger", [](const MatchStatLine& l) { return -l.rating; }, -0.85f},
}};

// Headings and player rows both go through here so that their columns line up. The line end is
// left to the caller.
std::string recap_line(std::string_view marker, std::string_view name, std::string_view rating, std::string_view k,
                       std::string_view d, std::string_view a, std::string_view adr, std::string_view kast,
                       std::string_view hs, std::string_view career) {
  return fit_left(marker, 2) + fit_left(name, 16) + fit_right(rating, 6) + fit_right(k, 5) + fit_right(d, 5) +
         fit_right(a, 5) + fit_right(adr, 6) + fit_right(kast, 6) + fit_right(hs, 6) + fit_right(career, 9);
}

}  // namespace

std::vector<std::string_view> match_award_titles(std::span<const MatchStatLine> lines) {
  // An empty title means no award. The views point to the string literals in kAwards, so they
  // outlive the call.
  std::vector<std::string_view> titles(lines.size());
  std::vector<bool> awarded(lines.size(), false);
  for (const MatchAward& award : kAwards) {
    std::optional<usize> kept;
    f32 best = 0.0f;
    for (usize i = 0; i < lines.size(); ++i) {
      if (awarded[i]) continue;
      const f32 metric = award.metric(lines[i]);
      if (!(metric >= award.minimum)) continue;  // NaN never qualifies
      // Testing kept first lets a negative metric win, which MVP and Bottom Fragger need because
      // best starts at 0. On a tie the earlier line stays.
      if (!kept || metric > best) kept = i, best = metric;
    }
    if (kept) titles[*kept] = award.title, awarded[*kept] = true;
  }
  return titles;
}

std::string format_match_recap(std::span<const MatchStatLine> lines, game::Team winner, game::u32 final_red,
                               game::u32 final_blue) {
  const std::vector<std::string_view> titles = match_award_titles(lines);
  const std::string_view result = winner == game::Team::Red    ? "RED WINS"
                                  : winner == game::Team::Blue ? "BLUE WINS"
                                                               : "DRAW";
  std::string text = fmt::format("MATCH OVER  -  {}   {} - {}\n\n", result, final_red, final_blue);
  text += recap_line("", "PLAYER", "RAT", "K", "D", "A", "ADR", "KAST", "HS", "±CAREER") + "\n";
  for (const game::Team side : {game::Team::Red, game::Team::Blue}) {
    std::vector<usize> order;
    // Players whose team is neither red nor blue get no row, though they can still take a title.
    for (usize i = 0; i < lines.size(); ++i)
      if (lines[i].team == side) order.push_back(i);
    if (order.empty()) continue;
    const auto key = [&](usize i) {
      // NaN would break the ordering that the sort requires; as minus infinity it goes to the
      // bottom.
      return std::isnan(lines[i].rating) ? -std::numeric_limits<f32>::infinity() : lines[i].rating;
    };
    std::ranges::stable_sort(order, [&](usize a, usize b) { return key(a) > key(b); });
    text += side == game::Team::Red ? "\nRED\n" : "\nBLUE\n";
    for (const usize i : order) {
      const MatchStatLine& l = lines[i];
      // A rating of 1.20 against a career 1.05 shows +0.15. A career rating of zero or less counts
      // as none and shows a dash.
      const std::string career =
          l.career_rating > 0.0f ? fmt::format("{:+.2f}", l.rating - l.career_rating) : std::string("-");
      text += recap_line(titles[i] == "MVP" ? "★ " : "", l.name, fmt::format("{:.2f}", l.rating),
                         fmt::format("{}", l.kills), fmt::format("{}", l.deaths), fmt::format("{}", l.assists),
                         fmt::format("{:.0f}", l.adr), fmt::format("{:.0f}%", l.kast * 100.0f),
                         fmt::format("{:.0f}%", l.hs_pct * 100.0f), career);
      text += fmt::format("  {}\n", titles[i]);
    }
  }
  return text;
}

}  // namespace varlen::client
