// The scoreboard's texts, order and layout from plain values.
#include "client/hud/scoreboard.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace varlen::client::scoreboard {
namespace {

using game::PlayerId;

// The id, ranks, money, ping and career keep their defaults; tests that need them set them
// afterwards.
ScoreRow row(std::string name, f32 score, u32 kills = 0, u32 deaths = 0) {
  ScoreRow r;
  r.name = std::move(name);
  r.score = score;
  r.kills = kills;
  r.deaths = deaths;
  return r;
}

std::vector<std::string> names(const std::vector<ScoreRow>& rows) {
  std::vector<std::string> out;
  for (const ScoreRow& r : rows) out.push_back(r.name);
  return out;
}

TEST(ScoreboardOrder, ScoreThenKillsThenFewerDeathsThenBytes) {
  // Each row is placed by a different key: d by score, e by kills, c by fewer deaths. B and a tie
  // on all three, and "B" (0x42) comes before "a" (0x61) as bytes, so upper case goes first.
  std::vector<ScoreRow> rows{row("a", 10, 3, 5), row("B", 10, 3, 5), row("c", 10, 3, 2), row("d", 12, 0, 9),
                             row("e", 10, 4, 9)};
  sort_rows(rows);
  EXPECT_EQ(names(rows), (std::vector<std::string>{"d", "e", "c", "B", "a"}));
}

TEST(ScoreboardOrder, NotANumberSortsLastAndTheOrderStaysStrict) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  // Enough rows that the sort's merge paths run; with NaN counted as equal to every score the
  // comparison is no strict weak order and the result depended on the input order.
  std::vector<ScoreRow> rows;
  for (int i = 0; i < 40; ++i) rows.push_back(row(fmt::format("p{:02}", i), i % 3 == 0 ? nan : static_cast<f32>(i)));
  sort_rows(rows);
  for (usize i = 0; i + 1 < rows.size(); ++i) {
    const bool a_nan = std::isnan(rows[i].score), b_nan = std::isnan(rows[i + 1].score);
    // Checking neighbours is enough: if a NaN stood anywhere above a number, some adjacent pair
    // would show the change from NaN to number.
    EXPECT_FALSE(a_nan && !b_nan) << "NaN above a number at " << i;
    if (!a_nan && !b_nan) {
      EXPECT_GE(rows[i].score, rows[i + 1].score);
    }
    if (a_nan && b_nan) {
      // The names are zero-padded to two digits, so byte order is also numeric order.
      EXPECT_LT(rows[i].name, rows[i + 1].name) << "NaN rows by name";
    }
  }
}

TEST(ScoreboardText, HeaderIsEightyFourCells) {
  const std::string header = column_header();
  // Code points are counted rather than bytes because rows may hold marks such as "●" and "—",
  // which take several bytes but one cell.
  EXPECT_EQ(code_point_count(header), 84u);
  EXPECT_TRUE(header.starts_with(" PLAYER                    SCORE    K    A   FA   EF   TF    D        $   PING SKILL"));
}

TEST(ScoreboardText, NamesSkillAndVoice) {
  EXPECT_EQ(shown_name(""), "???");
  EXPECT_EQ(shown_name("abcdefghijklmnopqr"), "abcdefghijklmnopqr") << "18 stays whole";
  EXPECT_EQ(shown_name("abcdefghijklmnopqrs"), "abcdefghijklmno...") << "19 → 15 and dots";
  // Each letter here is two bytes, so a cut after 15 bytes would split the eighth letter and leave
  // invalid UTF-8.
  EXPECT_EQ(shown_name("ééééééééééééééééééé"), "ééééééééééééééé...") << "code points, not bytes";

  struct Skill {
    u32 rank, total, own;
    std::string_view want;
  };
  // The figure is (total - rank + 1) / total: rank 20 of 1000 gives 981 / 1000 = 98.1%. A total
  // smaller than the rank is raised to it, so rank 40 with totals of 0 and 10 gives 1 / 40 = 2.5%.
  // Rank 0 means unranked, and 100% loses its decimal.
  for (const Skill& c : {Skill{1, 0, 0, "100%"}, Skill{0, 50, 50, "—"}, Skill{20, 1000, 1000, "98.1%"},
                         Skill{2, 1000, 1000, "99.9%"}, Skill{4, 0, 0, "25.0%"}, Skill{40, 0, 10, "2.5%"}})
    EXPECT_EQ(skill_text({c.rank, c.total}, c.own), c.want) << c.rank << "/" << c.own;

  struct Voice {
    bool muted;
    f32 volume;
    std::string_view want;
  };
  // 1.0005 counts as unchanged volume, while 1.002 is shown although it rounds to 100%. Muting
  // hides the volume, and NaN shows nothing. 1e30 is held at the largest 32-bit int, because
  // converting an out-of-range float to an integer is undefined in C++.
  for (const Voice& c : {Voice{false, 1.0005f, ""}, Voice{false, 1.002f, " [100% voice volume]"},
                         Voice{false, 0.5f, " [50% voice volume]"}, Voice{true, 0.5f, " [MUTED]"},
                         Voice{false, std::numeric_limits<f32>::quiet_NaN(), ""},
                         Voice{false, 1e30f, " [2147483647% voice volume]"}})
    EXPECT_EQ(voice_suffix(c.muted, c.volume), c.want) << c.volume;
}

TEST(ScoreboardText, RowLinesLineUpWithTheHeader) {
  ScoreRow r = row("rookie", 12.345f, 7, 3);
  r.assists = 2;
  r.money = 4200;
  r.ping_ms = 31;
  r.ranks.comp = {1, 10};
  // The third argument picks the competitive rank over the casual one. Rank 1 of 10 gives the 100%
  // in the last column.
  const std::string quiet = row_line(r, {}, true, 10);
  EXPECT_EQ(quiet, " rookie                    12.35    7    2    0    0    0    3    $4200   31ms  100%");
  EXPECT_EQ(code_point_count(quiet), 84u);
  r.talking = true;
  // With no money or ping the cells show "--" at the same width, so the columns to their right do
  // not move.
  r.money.reset();
  r.ping_ms.reset();
  const std::string talking = row_line(r, {"✓ ", true, " [MUTED]", true, true}, true, 10);
  // A quiet row starts with one space; a talking row puts "● " there, which is two cells.
  EXPECT_EQ(code_point_count(talking), 85u) << "the talk marker takes one cell more";
  EXPECT_TRUE(talking.starts_with("● ✓ ◉ rookie [MUTED] [rep")) << talking;
  EXPECT_TRUE(talking.ends_with("      --     --  100%"));
  r.is_local = true;
  EXPECT_TRUE(row_line(r, {"", true, " [MUTED]", true, true}, false, 0).starts_with("● rookie (you) [C4]       "))
      << "no follow, voice or report marks on the own row; the casual rank is unranked";
  // The first argument switches the marker on: without it the result is empty even when the later
  // flags are set. Once it is on, a set second argument lets the fourth decide between "✓" and
  // "·", although the third is already true.
  EXPECT_EQ(ready_marker(false, false, true, true), "");
  EXPECT_EQ(ready_marker(true, false, false, false), " ");
  EXPECT_EQ(ready_marker(true, false, true, false), "✓ ");
  EXPECT_EQ(ready_marker(true, true, true, false), "· ");
  EXPECT_EQ(ready_marker(true, true, true, true), "✓ ");
}

TEST(ScoreboardText, ClockAndPhaseLines) {
  // With the bomb down its own timer is shown, rounded up (34.2 to 0:35), and the round time of 80
  // is ignored. The round time is rounded down instead, so 34.9 reads 0:34.
  EXPECT_EQ(clock_text(true, 34.2f, 80.0f), "BOMB 0:35");
  EXPECT_EQ(clock_text(false, 34.2f, 34.9f), "0:34");
  EXPECT_EQ(clock_text(false, 0.0f, -3.0f), "0:00");
  EXPECT_EQ(clock_text(false, 0.0f, std::numeric_limits<f32>::quiet_NaN()), "0:00");
  // 4294967295 s is 71582788 minutes and 15 seconds.
  EXPECT_EQ(clock_text(false, 0.0f, 1e12f), "71582788:15") << "saturated at the u32 maximum";

  // One object is changed step by step, so each expectation depends on the assignments above it.
  // The numbers are 6 players, 2 short-start consents, round 4 and 9.2 seconds left.
  PhaseLine p{"COMP (Yard)", "MR12", "1:05", Phase::Warmup, true, RosterShortStart{3}, 6, 2, 4, 9.2f};
  EXPECT_EQ(phase_text(p), "COMP (Yard) · WARMUP · Shift+F1 to start 3v3 unranked (2/6) · MR12");
  p.roster = RosterFull{};
  EXPECT_EQ(phase_text(p), "COMP (Yard) · WARMUP · press F1 to accept teams · MR12");
  p.roster = RosterWaiting{"need 5v5"};
  EXPECT_EQ(phase_text(p), "COMP (Yard) · WARMUP · need 5v5 · MR12");
  // Outside competitive play the roster is ignored and the countdown is shown, rounded up from 9.2
  // to 10.
  p.comp = false;
  EXPECT_EQ(phase_text(p), "COMP (Yard) · WARMUP · starting in 10s · MR12");
  // A lone player replaces the warmup text and drops the "MR12" part as well. The count stays at 1
  // for the phases below, which do not react to it.
  p.total_players = 1;
  EXPECT_EQ(phase_text(p), "COMP (Yard) · WAITING FOR PLAYERS");
  p.phase = Phase::Playing;
  EXPECT_EQ(phase_text(p), "COMP (Yard) · ROUND 4 · 1:05 · MR12");
  p.phase = Phase::BuyPhase;
  EXPECT_EQ(phase_text(p), "COMP (Yard) · BUY PHASE · 1:05 · MR12");
  p.phase = Phase::RoundEnd;
  EXPECT_EQ(phase_text(p), "COMP (Yard) · ROUND END · 1:05 · MR12");

  // 9.4 reads 9 here, unlike the warmup countdown, which rounds up. A void reason takes the place
  // of the verdict and score, and a negative time reads 0.
  EXPECT_EQ(recap_header(std::nullopt, Verdict::Victory, 13, 7, 9.4f),
            "MATCH OVER · VICTORY · RED 13 : 7 BLUE · vote opens in 9s");
  EXPECT_EQ(recap_header(std::string("host left"), Verdict::Draw, 0, 0, -1.0f),
            "MATCH VOIDED · host left · no rank change · vote opens in 0s");
}

TEST(ScoreboardLayout, BlueSectionFollowsThePaintedRedRows) {
  const f32 top = 210.0f, s = 1.0f;
  // Seven rows add 140, which is 20 for each row at scale 1.
  EXPECT_FLOAT_EQ(blue_section_y(top, s, 7) - blue_section_y(top, s, 0), 140.0f);
  // Twelve red players paint ten rows: the blue section and the panel follow the ten.
  EXPECT_FLOAT_EQ(blue_section_y(top, s, 12), blue_section_y(top, s, 10));
  const f32 y = blue_section_y(top, s, 10);
  EXPECT_FLOAT_EQ(panel_height(top, y, s, 12), panel_height(top, y, s, 10));
  EXPECT_FLOAT_EQ(panel_height(top, y, s, 0), panel_height(top, y, s, 1)) << "no blue rows: sized as one";
  // A blue section placed above the panel's top would give too small a height, so the minimum of
  // 260 times the scale applies. A NaN position ends at the same minimum: 2 · 260 = 520.
  EXPECT_FLOAT_EQ(panel_height(top, 0.0f, s, 1), 260.0f) << "at least 260 s";
  EXPECT_FLOAT_EQ(panel_height(top, std::numeric_limits<f32>::quiet_NaN(), 2.0f, 1), 520.0f);
}

TEST(ScoreboardColors, EachSideNumberedFromYellowByAscendingId) {
  std::vector<ScoreRow> red{row("x", 0), row("y", 0), row("z", 0)};
  // The repeated id 9 must take one colour, not two: the distinct ids in ascending order are 2 and
  // 9, which get indices 0 and 1.
  red[0].id = PlayerId(9), red[1].id = PlayerId(2), red[2].id = PlayerId(9);
  std::vector<ScoreRow> blue(6, row("b", 0));
  for (u32 i = 0; i < 6; ++i) blue[i].id = PlayerId(100 + i);
  TeammateColors colors;
  assign_teammate_colors(colors, red);
  // The second call adds to the same map and keeps the red entries. Numbering starts again at 0
  // for this side, and the sixth id, 105, gets 5 mod 5 = 0.
  assign_teammate_colors(colors, blue);
  EXPECT_EQ(colors.at(PlayerId(2)), 0u);
  EXPECT_EQ(colors.at(PlayerId(9)), 1u);
  EXPECT_EQ(colors.at(PlayerId(100)), 0u);
  EXPECT_EQ(colors.at(PlayerId(105)), 0u) << "the sixth wraps to yellow";
  EXPECT_EQ(teammate_color_index({PlayerId(5), PlayerId(3), PlayerId(5)}, PlayerId(5)), 1u);
  EXPECT_EQ(teammate_color_index({PlayerId(5)}, PlayerId(6)), std::nullopt);
}

TEST(ScoreboardTooltip, ColumnHelpTiersCardsAndPlacement) {
  // The argument is a horizontal position counted in character cells. Help starts at cell 2, and
  // the last column answers up to but not including 85.
  EXPECT_EQ(column_help(0.5f), std::nullopt);
  EXPECT_EQ(column_help(1.9f), std::nullopt) << "the marker and first name cells have no help";
  EXPECT_EQ(column_help(2.0f), "Player name");
  EXPECT_EQ(column_help(84.9f), "Skill percentile — 100% = best player in the world");
  EXPECT_EQ(column_help(85.0f), std::nullopt);
  EXPECT_EQ(rank_tier(100.0), "Grandmaster");
  EXPECT_EQ(rank_tier(98.1), "Master");
  EXPECT_EQ(rank_tier(4.99), "Wood");

  ScoreRow r = row("rookie", 0);
  // Rank 20 of 1000 is 98.1%, the same figure the skill column shows, and falls in the Master
  // tier.
  r.ranks.comp = {20, 1000};
  EXPECT_EQ(player_card(r, true, game::Role::Entry), "rookie\nRank #20 of 1000 · Master (Competitive)\nNo ranked matches yet");
  r.ranks.casual = {0, 50};
  EXPECT_TRUE(player_card(r, false, game::Role::Entry).starts_with("rookie\nRank unranked (Casual)\n"));
  game::protocol::CareerCard& c = r.career;
  // These give the derived figures below: 22 of 40 matches is 55%, and 3 of 8 clutches is 37.5%,
  // shown as 38%. Fields left unset appear as "—", except OD, which shows 0-0.
  c.matches = 40, c.wins = 22, c.hours = 12.3f, c.preaim_deg = 3.14f, c.reaction_ms = 245.0f, c.accuracy = 0.31f;
  c.hs_pct = 0.42f, c.adr = 81.4f, c.kast = 0.7f, c.clutch_wins = 3, c.clutch_attempts = 8;
  // The two weapon shares are equal, and the tag names the shotgun; the bait share of 0.35 adds
  // "baiter".
  c.smg_share = 0.4f, c.shotgun_share = 0.4f, c.bait_share = 0.35f;
  EXPECT_EQ(player_card(r, true, game::Role::Support),
            "rookie\n"
            "Rank #20 of 1000 · Master (Competitive)\n"
            "40 matches · 55% win · 12.3h\n"
            "Role  Support (shotgun, baiter)\n" +
                std::string(game::role_description(game::Role::Support)) +
                "\n\n"
                "──  Aim  ──\n"
                "Preaim  3.1°    React   245ms\n"
                "TTD     —       Flick   —\n"
                "Acc     31%     Spray   —\n"
                "HeadAcc —       HS      42%\n"
                "\n"
                "──  Impact  ──\n"
                "ADR     81      KAST    70%\n"
                "K/D     —       OD      0-0\n"
                "Clutch  38% (3/8)");

  // The longest line has 4 characters of 10 each, plus 18 of padding. The box is offset from the
  // pointer by 14 across and 18 down.
  const TooltipBox inside = tooltip_box("ab\nabcd\n", 10.0f, 1.0f, 100.0f, 100.0f, 1920.0f, 1080.0f);
  EXPECT_FLOAT_EQ(inside.w, 4 * 10.0f + 18.0f);
  EXPECT_FLOAT_EQ(inside.h, 2 * 20.0f + 18.0f) << "a final break adds no line";
  EXPECT_FLOAT_EQ(inside.x, 114.0f);
  EXPECT_FLOAT_EQ(inside.y, 118.0f);
  // At its normal offset this box would start at 1914 and run off the screen, so it is moved back
  // until its edges meet the screen's right and bottom.
  const TooltipBox edge = tooltip_box("abcd", 10.0f, 1.0f, 1900.0f, 1070.0f, 1920.0f, 1080.0f);
  EXPECT_FLOAT_EQ(edge.x + edge.w, 1920.0f);
  EXPECT_FLOAT_EQ(edge.y + edge.h, 1080.0f);
  // 500 characters need 5018 pixels, more than the screen's 1920, so no position fits. The NaN
  // pointer must not reach the result either.
  const TooltipBox huge = tooltip_box(std::string(500, 'x'), 10.0f, 1.0f, std::numeric_limits<f32>::quiet_NaN(), 5.0f,
                                      1920.0f, 1080.0f);
  EXPECT_FLOAT_EQ(huge.x, 0.0f) << "larger than the screen: at 0";
  // Both numbers are halved, and a whole result drops its decimal: 3 of 8 reads 1.5/4.
  EXPECT_EQ(kick_caption(3, 8), "1.5/4");
  EXPECT_EQ(kick_caption(2, 5), "1/2.5");
}

}  // namespace
}  // namespace varlen::client::scoreboard
