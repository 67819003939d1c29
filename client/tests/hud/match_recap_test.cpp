// The recap's table and awards.
#include "client/hud/match_recap.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/scalars.hpp"

namespace varlen::client {
namespace {

using game::f32;
using game::u32;
using game::usize;

using game::Team;
using game::protocol::MatchStatLine;

// Fields not passed here keep the defaults of MatchStatLine. The tests lean on that: a line
// without a career rating prints "-" under ±CAREER, and a line without kills cannot become Top
// Fragger.
MatchStatLine line(std::string name, Team team, f32 rating, u32 kills = 0) {
  MatchStatLine l;
  l.name = std::move(name);
  l.team = team;
  l.rating = rating;
  l.kills = kills;
  return l;
}

TEST(MatchRecap, HeaderHeadingAndTheMvpLine) {
  MatchStatLine rookie = line("rookie", Team::Red, 1.45f, 24);
  rookie.deaths = 12, rookie.assists = 5, rookie.adr = 95.3f, rookie.kast = 0.8f, rookie.hs_pct = 0.5f;
  // The ±CAREER column is the match rating less this one: 1.45 - 1.33 = +0.12.
  rookie.career_rating = 1.33f;
  // The blue line comes first on purpose, since the table must still print RED above BLUE. Its
  // name is longer than the column and is cut to 16 characters.
  const std::vector<MatchStatLine> lines{line("a_very_long_player_name", Team::Blue, 0.9f, 3), rookie,
                                         line("spec", Team::Spectator, 0.9f)};
  const std::string text = format_match_recap(lines, Team::Blue, 7, 13);
  EXPECT_TRUE(text.starts_with("MATCH OVER  -  BLUE WINS   7 - 13\n\n"
                               "  PLAYER             RAT    K    D    A   ADR  KAST    HS  ±CAREER\n"
                               "\nRED\n"
                               "★ rookie            1.45   24   12    5    95   80%   50%    +0.12  MVP\n"
                               "\nBLUE\n"
                               "  a_very_long_play  0.90    3    0    0     0    0%    0%        -  Top Fragger\n"))
      << text;
  EXPECT_EQ(text.find("spec "), std::string::npos) << "spectators are not listed";
  EXPECT_EQ(format_match_recap({}, Team::Spectator, 0, 0).substr(0, 23), "MATCH OVER  -  DRAW   0");
}

TEST(MatchRecap, AwardsGoOncePerPlayerInTableOrder) {
  struct Case {
    std::string_view what;
    std::vector<MatchStatLine> lines;
    std::vector<std::string_view> want;
  };
  // sharp has exactly the five kills needed, while lucky has the better headshot share but one
  // kill too few, so the title passes over lucky.
  MatchStatLine sharp = line("sharp", Team::Red, 1.0f, 5);
  sharp.hs_pct = 0.4f;
  MatchStatLine lucky = line("lucky", Team::Red, 1.1f, 4);
  lucky.hs_pct = 0.9f;
  // A rating of 0.5 would also qualify for Bottom Fragger, so this line shows that the ace is
  // awarded first.
  MatchStatLine ace = line("ace", Team::Blue, 0.5f);
  ace.had_ace = true;
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const std::vector<Case> cases{
      {"the MVP keeps one title; the next best gets the kills",
       {line("top", Team::Red, 2.0f, 30), line("next", Team::Red, 1.0f, 10)},
       {"MVP", "Top Fragger"}},
      {"equal metrics: the earlier line", {line("a", Team::Red, 1.0f), line("b", Team::Red, 1.0f)}, {"MVP", ""}},
      {"the good shot needs five kills",
       {line("mvp", Team::Red, 3.0f), line("killer", Team::Blue, 1.2f, 30), lucky, sharp},
       {"MVP", "Top Fragger", "", "The Good Shot"}},
      {"the ace before the kills", {line("mvp", Team::Red, 3.0f, 40), ace}, {"MVP", "The Ace in a Hole"}},
      {"bottom fragger at 0.85 or less", {line("m", Team::Red, 3.0f), line("low", Team::Red, 0.85f)}, {"MVP", "Bottom Fragger"}},
      {"nobody at the bottom above 0.85", {line("m", Team::Red, 3.0f), line("ok", Team::Red, 0.9f)}, {"MVP", ""}},
      {"a NaN rating never qualifies", {line("n", Team::Red, nan), line("r", Team::Red, 0.1f)}, {"", "MVP"}},
  };
  // Titles come back by position, one for each input line, with an empty string for a line that
  // won nothing.
  for (const Case& c : cases) EXPECT_EQ(match_award_titles(c.lines), c.want) << c.what;
}

TEST(MatchRecap, NotANumberRatingsSortLastWithinTheirSide) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  std::vector<MatchStatLine> lines;
  // Every fourth line, from p00 to p20, is NaN. The others rise from 0.1 to 2.3, so p23 must lead
  // the table and p01 must be the last real number.
  for (int i = 0; i < 24; ++i) lines.push_back(line(fmt::format("p{:02}", i), Team::Red, i % 4 ? i * 0.1f : nan));
  const std::string text = format_match_recap(lines, Team::Red, 13, 0);
  const usize last_number = text.find("p01 "), first_nan = text.find("p00 ");
  // A missing name would give npos, the largest usize, and the "less than" check against first_nan
  // below would then pass for the wrong reason.
  ASSERT_NE(first_nan, std::string::npos);
  EXPECT_LT(text.find("p23 "), last_number);
  EXPECT_LT(last_number, first_nan);
  EXPECT_LT(text.find("p00 "), text.find("p04 ")) << "NaN lines keep their list order";
}

}  // namespace
}  // namespace varlen::client
