/*
 * Tests automatic bans from the arithmetic upwards: the median and spread of a sample, the six
 * suspicion metrics, the rage verdict and closet score built on them, and finally check_autobans
 * on a database. The database tests record whole matches, move a controllable clock and read the
 * flags and bans tables back. Ordinary lines give the baselines their spread, and blatant lines
 * are the outliers to be caught.
 */
#include "autobans.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bans.hpp"
#include "stats_test_support.hpp"

namespace varlen::stats {
namespace {

using testing::DbReader;
using testing::kDay;
using testing::match_of;
using testing::StoreFixture;

TEST(MedianMad, NeedsThirtySpreadFiniteValues) {
  std::vector<f64> values;
  // The values 0 ... 28 are spread and finite but one short of the thirty needed.
  for (int i = 0; i < 29; ++i) values.push_back(i);
  EXPECT_FALSE(median_mad(values));
  values.push_back(std::numeric_limits<f64>::quiet_NaN());  // left out: still 29
  EXPECT_FALSE(median_mad(values));
  values.push_back(29);
  // 30 values 0 ... 29: the median is the upper middle one, 15; the deviations' is 8.
  const auto baseline = median_mad(values);
  ASSERT_TRUE(baseline);
  EXPECT_EQ(baseline->median, 15.0);
  // Around 15 the sorted deviations run 0, 1, 1, 2, 2 ... 14, 14, 15, and the upper middle one, at
  // index 15, is 8.
  EXPECT_DOUBLE_EQ(baseline->mad, 8 * kMadScale);
  // The count suffices here, but every deviation is 0, and a z-score would have to divide by that.
  EXPECT_FALSE(median_mad(std::vector<f64>(40, 2.5)));  // no spread at all
}

TEST(SuspicionMetrics, EachMetricHasItsSampleGate) {
  // Each sample count sits one below its gate: 7 of 8 pre-aim samples, 3 of 4 reactions, 199 of
  // 200 occluded ticks, 2 of 3 kills, 14 of 15 hits and 14 of 15 shots.
  MetricRow under;
  under.preaim_samples = 7;
  under.preaim_deg_sum = 14.0;
  under.ttd_offangle_samples = 3;
  under.occluded_ticks = 199;
  under.kills = 2;
  under.hits_head = 14;
  under.shots_set = 14;
  for (const auto& metric : suspicion_metrics(under)) EXPECT_FALSE(metric);

  // Every count is raised to exactly its gate; the hits reach 15 as 3 + 6 + 6.
  MetricRow at = under;
  at.preaim_samples = 8;
  at.ttd_offangle_samples = 4;
  at.ttd_offangle_ms_sum = 1000.0;
  at.occluded_ticks = 200;
  at.wallaim_ticks = 50;
  at.kills = 3;
  at.kills_while_blind = 1;
  at.hits_head = 3;
  at.hits_body = 6;
  at.hits_limb = 6;
  at.shots_set = 15;
  at.fast_stop_shots = 3;
  const SuspicionMetrics metrics = suspicion_metrics(at);
  // Pre-aim error (14 / 8) and reaction time (1000 / 4) are negated, so that a larger value is the
  // more suspicious one in every metric. The others are plain ratios: 50 / 200, 1 / 3, and 3 / 15
  // twice.
  EXPECT_EQ(metrics[0], -1.75);
  EXPECT_EQ(metrics[1], -250.0);
  EXPECT_EQ(metrics[2], 0.25);
  EXPECT_DOUBLE_EQ(*metrics[3], 1.0 / 3.0);
  EXPECT_EQ(metrics[4], 0.2);
  EXPECT_EQ(metrics[5], 0.2);
}

TEST(RageVerdict, ThreeMetricsAtSixOrMore) {
  MetricBaselines unit;
  // With median 0 and spread 1 each z-score equals the metric itself, so the cases below can be
  // read as z-scores.
  unit.fill(MetricBaseline{0.0, 1.0});
  struct Case {
    SuspicionMetrics metrics;
    std::optional<std::string> verdict;
  };
  // In the first case 5.99 leaves only two metrics at the limit. The third shows the text:
  // z-scores below 6 are listed too, absent metrics are skipped, 7.25 rounds up to 7.3, and -0.04
  // keeps its sign as -0.0.
  const Case cases[] = {
      {{6.0, 6.0, 5.99, std::nullopt, 0.0, 0.0}, std::nullopt},
      {{6.0, 6.0, 6.0, std::nullopt, std::nullopt, std::nullopt},
       "rage verdict: 3 metrics at robust-z ≥ 6 (zs: [6.0, 6.0, 6.0])"},
      {{7.25, -0.44, 12.0, 6.5, std::nullopt, -0.04},
       "rage verdict: 3 metrics at robust-z ≥ 6 (zs: [7.3, -0.4, 12.0, 6.5, -0.0])"},
  };
  for (const Case& c : cases) EXPECT_EQ(rage_verdict(c.metrics, unit), c.verdict);
  // Metrics without a baseline take no part.
  MetricBaselines partial = unit;
  // The 9.0 would have been the third metric.
  partial[2].reset();
  EXPECT_EQ(rage_verdict({6.0, 6.0, 9.0, std::nullopt, std::nullopt, std::nullopt}, partial), std::nullopt);
}

TEST(ClosetScore, WeighsClampedZScores) {
  MetricBaselines baselines;
  // Only two metrics get a baseline, so the other four add nothing to the score.
  baselines[0] = MetricBaseline{-4.0, 0.5};   // pre-aim error 4°
  baselines[2] = MetricBaseline{0.05, 0.01};  // wall-aim ratio
  MetricRow sums;
  sums.preaim_samples = 100;
  sums.preaim_deg_sum = 300.0;  // error 3°: z 2, weight 1
  sums.occluded_ticks = 1000;
  sums.wallaim_ticks = 900;  // z far above 6: clamped, weight 2
  // Pre-aim is -300 / 100 = -3, giving z = (-3 + 4) / 0.5 = 2. Wall-aim is 0.9, giving z = 0.85 /
  // 0.01 = 85, which is clamped to 6 and doubled to 12.
  EXPECT_DOUBLE_EQ(closet_score(sums, baselines), 2.0 + 12.0);
  // The error is now 5°, which makes z = -2. The clamp at 0 keeps poor aim from offsetting a
  // suspicious wall-aim ratio.
  sums.preaim_deg_sum = 500.0;  // worse than the median: clamped to 0
  EXPECT_DOUBLE_EQ(closet_score(sums, baselines), 12.0);
}

// Builds populations whose baselines are predictable, so that a test can choose how many lines and
// players the judgement rests on.
struct AutobansTest : StoreFixture {
  StatsDb db = open_db();
  DbReader reader{path};

  // Unremarkable, with some spread in every judged metric.
  static MatchPlayerRow ordinary(std::string client, int k) {
    MatchPlayerRow row = testing::player_line(std::move(client));
    row.kills = 10;
    row.preaim_samples = 10;
    // Per sample this is an error of 3.5° to 4.4°, and the reaction below comes to 300 to 339 ms.
    // Head hits stay at 5 of 20 for everyone, so that metric has no spread and gets no baseline.
    row.preaim_deg_sum = 35.0 + k % 10;
    row.ttd_offangle_samples = 5;
    row.ttd_offangle_ms_sum = 5.0 * (300 + k % 40);
    row.occluded_ticks = 300;
    row.wallaim_ticks = static_cast<u32>(k % 30);
    row.hits_head = 5;
    row.hits_body = 10;
    row.hits_limb = 5;
    row.shots_set = 20;
    row.fast_stop_shots = static_cast<u32>(k % 5);
    return row;
  }
  // Far beyond the ordinary lines on pre-aim, reaction, wall-aim and fast stops.
  static MatchPlayerRow blatant(std::string client) {
    MatchPlayerRow row = ordinary(std::move(client), 0);
    // Against the ordinary lines this means an error of 0.5° and a reaction of 50 ms, with every
    // occluded tick a wall-aim and every set shot a fast stop.
    row.preaim_deg_sum = 5.0;
    row.ttd_offangle_ms_sum = 250.0;
    row.wallaim_ticks = 300;
    row.fast_stop_shots = 20;
    return row;
  }
  // `lines` ordinary lines of `users` players, in matches of twenty.
  void population(int lines, int users, std::string mode = "comp") {
    std::vector<MatchPlayerRow> match;
    for (int i = 0; i < lines; ++i) {
      match.push_back(ordinary("u" + std::to_string(i % users), i));
      // The second condition records a last match of fewer than twenty lines. The vector is
      // cleared after the move because its content is unspecified by then.
      if (match.size() == 20 || i + 1 == lines) {
        testing::record(db, match_of(std::move(match), mode));
        match.clear();
      }
    }
  }
  std::vector<AutoBan> check(std::string_view mode = "comp") {
    auto bans = check_autobans(db, mode);
    EXPECT_TRUE(bans) << bans.error();
    return bans.value_or(std::vector<AutoBan>{});
  }
  i64 flags(std::string_view kind) { return reader.integer("SELECT COUNT(*) FROM flags WHERE kind = ?1", kind); }
};

TEST_F(AutobansTest, TooSmallABaselineJudgesNobody) {
  // The cheater's own line joins the sample, which makes 29 lines, one fewer than a baseline
  // needs.
  population(28, 28);
  testing::record(db, match_of({blatant("cheater")}));
  EXPECT_TRUE(check().empty());
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM flags"), 0);
}

TEST_F(AutobansTest, ASmallPopulationOnlyShadowFlagsOncePerHour) {
  // With 41 lines there is a baseline to judge by, but the population is too small to enforce it,
  // so the verdict is only flagged.
  population(40, 40);
  testing::record(db, match_of({blatant("cheater")}));
  EXPECT_TRUE(check().empty());
  const std::vector<std::string> details = reader.rows("SELECT detail FROM flags WHERE kind = 'rage_shadow'");
  ASSERT_EQ(details.size(), 1u);
  EXPECT_TRUE(details[0].starts_with("rage verdict: 4 metrics at robust-z ≥ 6 (zs: [")) << details[0];
  // At exactly the cooldown the first flag still counts as recent; one second later it no longer
  // does.
  clock.advance(kRageShadowCooldownSecs);
  check();
  EXPECT_EQ(flags("rage_shadow"), 1);
  clock.advance(1);
  check();
  EXPECT_EQ(flags("rage_shadow"), 2);
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM bans"), 0);
}

TEST_F(AutobansTest, ALargeEnoughPopulationBansOnTheVerdict) {
  // The counts are chosen so that the cheater's line ends just short of enforcement, and the next
  // match lifts both players and lines over it.
  population(4998, 198);
  testing::record(db, match_of({blatant("cheater")}));
  check();  // 199 players and 4 999 lines: not yet enforcing
  EXPECT_EQ(flags("rage_shadow"), 1);
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM bans"), 0);

  testing::record(db, match_of({blatant("cheater"), ordinary("newcomer", 3)}));
  // The clock has not moved since the shadow flag, so a recent flag does not hold back a ban.
  const std::vector<AutoBan> bans = check();  // 200 players, 5 001 lines
  ASSERT_EQ(bans.size(), 1u);
  EXPECT_EQ(bans[0].client_id, "cheater");
  EXPECT_EQ(bans[0].name, "name-cheater");
  EXPECT_FALSE(bans[0].moderation);
  EXPECT_TRUE(bans[0].reason.starts_with("rage verdict: ")) << bans[0].reason;
  // The stored reason carries a prefix that the returned one lacks.
  EXPECT_EQ(reader.rows("SELECT reason FROM bans"), std::vector<std::string>{"anticheat: " + bans[0].reason});

  // Banned already: a further verdict flags instead.
  clock.advance(kRageShadowCooldownSecs + 1);
  // Without the clock step past the cooldown, the earlier flag would suppress this one and the
  // count would stay 1.
  testing::record(db, match_of({blatant("cheater")}));
  EXPECT_TRUE(check().empty());
  EXPECT_EQ(flags("rage_shadow"), 2);
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM bans"), 1);
}

TEST_F(AutobansTest, TheThirdAbandonInAWeekBans) {
  auto abandoned_match = [&](std::string mode) {
    MatchPlayerRow quitter = testing::player_line("quitter", 1.0f, false);
    quitter.abandoned = true;
    testing::record(db, match_of({quitter, testing::player_line("stayer", 1.0f, std::nullopt)}, std::move(mode)));
  };
  abandoned_match("comp");
  clock.advance(7 * kDay + 1);  // too old to count from here on
  abandoned_match("casual");    // every mode counts
  // Only the casual abandon lies within the week here, so the count is 1; the next match makes it
  // 2 and the one after that 3.
  EXPECT_TRUE(check("casual").empty());
  abandoned_match("comp");
  EXPECT_TRUE(check("comp").empty());
  abandoned_match("comp");
  // The last member marks a moderation ban, whose reason is stored without the "anticheat: "
  // prefix.
  EXPECT_EQ(check("comp"), (std::vector<AutoBan>{{"quitter", "name-quitter", "repeat abandon: 3 abandons in 7 days", true}}));
  EXPECT_EQ(reader.rows("SELECT reason FROM bans"), std::vector<std::string>{"repeat abandon: 3 abandons in 7 days"});
  abandoned_match("comp");
  EXPECT_TRUE(check("comp").empty());  // banned already
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM bans"), 1);
}

TEST_F(AutobansTest, AClosetScoreNeedsTenMatchesAndFlagsOnceADay) {
  population(100, 100);
  MatchPlayerRow closet = blatant("closet");
  // Each line is recorded as a match of its own, since the score needs ten matches and nine must
  // not produce a flag.
  for (int i = 0; i < 9; ++i) testing::record(db, match_of({closet}));
  check();
  EXPECT_EQ(flags("closet"), 0);
  testing::record(db, match_of({closet}));
  // A score of 36 from four z-scores of 6 means that their weights add up to 6: 1 for pre-aim and
  // 2 for wall-aim, as in the ClosetScore test, which leaves 3 for reaction and fast stops.
  check();
  // Four judged metrics (head hits and blind kills have no spread), each clamped at 6.
  EXPECT_EQ(reader.rows("SELECT detail FROM flags WHERE kind = 'closet'"),
            std::vector<std::string>{"closet score 36.0 over last 10 matches"});
  // The score is unchanged, but the flag just written is less than a day old, so no second one
  // follows.
  check();
  EXPECT_EQ(flags("closet"), 1);
}

}  // namespace
}  // namespace varlen::stats
