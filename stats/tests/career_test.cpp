/*
 * Match lines are recorded into a store and then read back as career totals, ratios and per-weapon
 * sums for one player in one mode. Data goes in through testing::record and comes out through
 * query_career and query_career_weapons, which the fixture wraps so that a test body deals with
 * plain values. The expected figures are worked out by hand from the recorded lines. A query that
 * fails is reported by the wrapper, so an empty result in a test means that nothing was found.
 */
#include "career.hpp"

#include <gtest/gtest.h>

#include "stats_test_support.hpp"

namespace varlen::stats {
namespace {

using testing::LogCapture;
using testing::match_of;
using testing::player_line;
using testing::StoreFixture;

struct CareerTest : StoreFixture {
  StatsDb db = open_db();

  CareerSummary career(std::string_view client, std::string_view mode = "comp") {
    auto summary = query_career(db, client, mode);
    // The error text is streamed only when the check fails, so error() is not called on a result
    // that holds a value. EXPECT lets the test go on, which is why the next line needs a default
    // to fall back on.
    EXPECT_TRUE(summary) << summary.error();
    return summary.value_or(CareerSummary{});
  }
  std::vector<WeaponAgg> weapons(std::string_view client, std::string_view mode = "comp") {
    auto lines = query_career_weapons(db, client, mode);
    EXPECT_TRUE(lines) << lines.error();
    return lines.value_or(std::vector<WeaponAgg>{});
  }
};

// The fields not set here keep their defaults, so the expected sums follow from what a test
// assigns. The won argument decides whether the line counts at all: nullopt marks a moot result.
MatchPlayerRow empty_line(std::string client, std::optional<bool> won) {
  MatchPlayerRow row;
  row.client_id = std::move(client);
  row.won = won;
  return row;
}

TEST_F(CareerTest, SumsEveryRatedLineAndDividesSafely) {
  MatchPlayerRow first = empty_line("a", true);
  first.duration_secs = 3000.0f;
  first.rounds_played = 20;
  first.kills = 30;
  first.deaths = 10;
  first.headshots = 15;
  first.damage_dealt = 2000.0;
  first.shots_fired = 300;
  first.shots_hit = 90;
  first.hits_head = 20;
  first.hits_body = 50;
  first.hits_limb = 10;
  first.shots_spray = 100;
  first.hits_spray = 25;
  first.preaim_deg_sum = 40.0;
  first.preaim_samples = 10;
  first.ttd_ms_sum = 4000.0;
  first.ttd_samples = 20;
  first.ttd_offangle_ms_sum = 1500.0;
  first.ttd_offangle_samples = 5;
  first.flick_deg_sum = 90.0;
  first.flick_samples = 3;
  first.kast_rounds = 15;
  first.opening_kills = 4;
  first.first_deaths = 2;
  first.clutch_wins = 2;
  first.clutch_attempts = 5;
  first.trade_kills = 6;
  first.trade_deaths = 4;
  first.utility_damage = 100.0;
  first.flash_assists = 8;
  first.awp_kills = 6;
  first.kill_isolation_sum = 12.0;
  first.kill_isolation_kills = 6;
  first.deagle_kills = 3;
  first.smg_kills = 9;
  first.shotgun_kills = 0;
  first.bait_kills = 15;
  first.crosshair_deg_sum = 250.0;
  first.crosshair_samples = 50;
  first.clutch_1v1_att = 3;
  first.clutch_1v5_att = 2;
  first.clutch_1v1_won = 2;
  // The second line leaves most sums alone but adds to the denominators: together there are 40
  // rounds, 40 kills and 20 deaths. A mean of per-match ratios would differ from a ratio of sums,
  // for example a kd of (3 + 1) / 2 = 2 but an hs_pct of (0.5 + 0) / 2 = 0.25 instead of 0.375.
  MatchPlayerRow second = empty_line("a", false);
  second.duration_secs = 2400.0f;
  second.rounds_played = 20;
  second.kills = 10;
  second.deaths = 10;
  second.damage_dealt = 2000.0;
  second.clutch_1v1_att = 1;
  testing::record(db, match_of({first}));
  testing::record(db, match_of({second}));
  // Lines that do not count: a moot result, the other mode, another player.
  testing::record(db, match_of({player_line("a", 1.0f, std::nullopt)}));
  testing::record(db, match_of({player_line("a")}, "casual"));
  testing::record(db, match_of({player_line("b")}));

  CareerSummary expected;
  expected.matches = 2;
  expected.wins = 1;
  // 3000 s + 2400 s = 5400 s, which is 1.5 h.
  expected.hours = 1.5f;
  expected.preaim_deg = 4.0f;
  // This comes from the off-angle pair, 1500 / 5, while ttd_ms below comes from the general pair,
  // 4000 / 20.
  expected.reaction_ms = 300.0f;
  expected.ttd_ms = 200.0f;
  expected.flick_deg = 30.0f;
  expected.accuracy = 0.3f;
  expected.spray_acc = 0.25f;
  // The divisor is the hits with a known body part: 20 / (20 + 50 + 10), not the 90 shots hit.
  expected.head_acc = 0.25f;
  // 15 headshot kills / 40 kills.
  expected.hs_pct = 0.375f;
  expected.adr = 100.0f;
  expected.kast = 0.375f;
  expected.kd = 2.0f;
  expected.opening_kills = 4;
  expected.opening_deaths = 2;
  expected.clutch_wins = 2;
  expected.clutch_attempts = 5;
  expected.crosshair_deg = 5.0f;
  expected.clutch_won_by = {2, 0, 0, 0, 0};
  // Slot 0 holds 1v1 and slot 4 holds 1v5. The 1v1 attempts add up over both matches, 3 + 1 = 4.
  expected.clutch_att_by = {4, 0, 0, 0, 2};
  // The weapon shares divide by the 40 kills of both matches, here 6 / 40. The fields ending in
  // _pr divide by the 40 rounds, such as 100 / 40 = 2.5.
  expected.awp_share = 0.15f;
  expected.utility_damage_pr = 2.5f;
  expected.flash_assists_pr = 0.2f;
  expected.trade_kills_pr = 0.15f;
  expected.trade_deaths_pr = 0.1f;
  expected.kill_isolation = 2.0f;
  expected.deagle_share = 0.075f;
  expected.smg_share = 0.225f;
  expected.shotgun_share = 0.0f;
  expected.bait_share = 0.375f;
  EXPECT_EQ(career("a"), expected);
}

TEST_F(CareerTest, NoLinesGiveZerosAndNoDeathsGiveTheKillCount) {
  EXPECT_EQ(career("nobody"), CareerSummary{});
  EXPECT_TRUE(weapons("nobody").empty());
  MatchPlayerRow line = empty_line("a", true);
  line.kills = 7;
  line.damage_dealt = 500.0;  // with no rounds played: no damage per round
  testing::record(db, match_of({line}));
  const CareerSummary summary = career("a");
  // With no deaths the divisor would be zero, so kd is the plain kill count.
  EXPECT_EQ(summary.kd, 7.0f);
  EXPECT_EQ(summary.adr, 0.0f);
  EXPECT_EQ(summary.kast, 0.0f);
  EXPECT_EQ(summary.utility_damage_pr, 0.0f);
}

// Kills are rounded for each line before they are added: 2.5 and 3.5 become 3 and 4, giving 7
// where rounding the sum would give 6. Damage stays fractional, 10.25 + 1 = 11.25. The key "+7"
// lands on weapon 7, and a number missing from the JSON counts as zero.
TEST_F(CareerTest, WeaponLinesAddUpAcrossMatchesMostKillsFirst) {
  MatchPlayerRow first = empty_line("a", true);
  first.weapon_stats = R"({"7":{"k":2.5,"d":10.25,"f":10,"h":4,"hs":1},"3":{"k":1,"f":5}})";
  MatchPlayerRow second = empty_line("a", false);
  second.weapon_stats = R"({"+7":{"k":3.5,"d":1,"f":2,"h":1},"12":{"k":9}})";
  testing::record(db, match_of({first}));
  testing::record(db, match_of({second}));
  EXPECT_EQ(weapons("a"), (std::vector<WeaponAgg>{
                              {9, 0.0f, 0, 0, 0, 12},
                              {7, 11.25f, 12, 5, 1, 7},
                              {1, 0.0f, 5, 0, 0, 3},
                          }));
}

TEST_F(CareerTest, ABrokenWeaponTextCostsOnlyItsOwnNumbers) {
  MatchPlayerRow good = empty_line("a", true);
  good.weapon_stats = R"({"1":{"k":2}})";
  MatchPlayerRow broken = empty_line("a", true);
  broken.weapon_stats = "{not json";
  MatchPlayerRow bad_key = empty_line("a", true);
  bad_key.weapon_stats = R"({"300":{"k":5},"1":{"k":1}})";
  // The list holds copies, and the order matters below: the broken text is recorded before the bad
  // key, and the errors are expected in that order.
  for (const MatchPlayerRow& line : {good, broken, bad_key}) testing::record(db, match_of({line}));
  // Capturing starts after recording, so the errors checked here come from the query.
  LogCapture log;
  // Weapon 1 gets 2 kills from the good line and 1 from the line that also has key 300: a bad key
  // drops its own entry and keeps its neighbours.
  EXPECT_EQ(weapons("a"), (std::vector<WeaponAgg>{{3, 0.0f, 0, 0, 0, 1}}));
  const std::vector<std::string> errors = log.errors();
  // ASSERT rather than EXPECT, since indexing a shorter vector below would be undefined.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[0].starts_with("stats: weapon_stats is not valid JSON: ")) << errors[0];
  EXPECT_TRUE(errors[0].ends_with("(player a, comp)")) << errors[0];
  EXPECT_TRUE(errors[1].starts_with("stats: weapon_stats key 300 is not a u8: ")) << errors[1];
}

}  // namespace
}  // namespace varlen::stats
