/*
 * Players are given series of rated matches, and their rating, place and the size of their ranking
 * are then checked. A rating is the average over a window of recent matches, lowered after a long
 * idle time. Since it depends on the clock at the time of the query, a rank can change without a
 * new match being recorded. The last tests compare query_rank with a second implementation in SQL
 * and check that it notices writes made through another connection.
 */
#include "ranks.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "stats_test_support.hpp"

namespace varlen::stats {
namespace {

using testing::kDay;
using testing::kStartTime;
using testing::match_of;
using testing::player_line;
using testing::StoreFixture;

struct RanksTest : StoreFixture {
  StatsDb db = open_db();

  // `count` matches of one player in a row, each with the given skill rating.
  void play(const std::string& client, f32 skill, int count, std::string mode = "comp", bool is_bot = false,
            std::optional<bool> won = true) {
    // Each match holds this one line, so a test controls exactly which ratings enter a player's
    // average.
    for (int i = 0; i < count; ++i) {
      MatchPlayerRow line = player_line(client, skill, won);
      line.is_bot = is_bot;
      testing::record(db, match_of({line}, mode));
    }
  }
  // The summary holds the rating, the place and the number of ranked players, in that order. Place
  // 0 means not ranked. The is_bot argument picks both the number of matches needed and the group
  // the player is compared with.
  RankSummary rank(std::string_view client, bool is_bot = false, std::string_view mode = "comp") {
    auto summary = query_rank(db, client, mode, is_bot);
    EXPECT_TRUE(summary) << summary.error();
    return summary.value_or(RankSummary{});
  }
};

// Decay is continuous, not in daily steps: half a day past the limit costs 2.5, so 3.0 falls to
// 0.5. A full day would give 3 - 5 = -2, which is held at 0.
TEST(DecayedRating, FallsFiveADayAfterThirtyIdleDays) {
  struct Case {
    i64 idle_secs;
    f64 average;
    f64 rating;
  };
  const Case cases[] = {
      {0, 3.0, 3.0},
      {30 * kDay, 3.0, 3.0},
      {30 * kDay + kDay / 2, 3.0, 0.5},
      {31 * kDay, 3.0, 0.0},
      {400 * kDay, 3.0, 0.0},  // never below the floor
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(decayed_rating(c.average, kStartTime, kStartTime + c.idle_secs), c.rating) << c.idle_secs;
  }
}

TEST_F(RanksTest, APlayerWithoutRatedMatchesGetsTheDefault) {
  play("a", 2.0f, 5);
  // The default rating is 1.0 with no place, yet the total still counts the others who are ranked,
  // here "a".
  EXPECT_EQ(rank("nobody"), (RankSummary{1.0f, 0, 1}));
  EXPECT_EQ(rank("a", false, "casual"), (RankSummary{1.0f, 0, 0}));
}

TEST_F(RanksTest, AHumanNeedsFiveRatedMatches) {
  play("a", 2.0f, 2);
  play("a", 3.0f, 2);
  // Four matches average (2 + 2 + 3 + 3) / 4 = 2.5. The rating is shown already, but the player
  // neither has a place nor counts in the total.
  EXPECT_EQ(rank("a"), (RankSummary{2.5f, 0, 0}));
  play("a", 2.5f, 1);
  EXPECT_EQ(rank("a"), (RankSummary{2.5f, 1, 1}));
}

TEST_F(RanksTest, EqualRatingsShareAPlaceAndTheNextIsSkipped) {
  play("a", 2.0f, 5);
  play("b", 2.0f, 5);
  play("c", 1.0f, 5);
  play("d", 3.0f, 5);
  EXPECT_EQ(rank("d"), (RankSummary{3.0f, 1, 4}));
  EXPECT_EQ(rank("a"), (RankSummary{2.0f, 2, 4}));
  EXPECT_EQ(rank("b"), (RankSummary{2.0f, 2, 4}));
  // Three players are ahead of "c", so its place is 4 and place 3 stays empty.
  EXPECT_EQ(rank("c"), (RankSummary{1.0f, 4, 4}));
}

TEST_F(RanksTest, OnlyTheFiftyNewestRatedMatchesCount) {
  play("a", 9.0f, 1);
  clock.advance(40 * kDay);
  // If all 51 matches counted, the average would be 59 / 51, about 1.16, instead of 1.0.
  play("a", 1.0f, 50);
  // The old match fell out of the average and of the idle time alike.
  EXPECT_EQ(rank("a"), (RankSummary{1.0f, 1, 1}));
}

TEST_F(RanksTest, IdlePlayersDecayAndTiesAtTheFloor) {
  play("old", 3.0f, 5);
  play("older", 2.0f, 5);
  // After 30.5 idle days the decay is 2.5: "old" falls from 3.0 to 0.5 and "older" from 2.0 to the
  // floor.
  clock.advance(30 * kDay + kDay / 2);
  play("active", 0.2f, 5);
  EXPECT_EQ(rank("old"), (RankSummary{0.5f, 1, 3}));
  EXPECT_EQ(rank("active"), (RankSummary{0.2f, 2, 3}));
  // No match is recorded between these checks, so the change of places comes from the clock alone.
  // "active" has been idle for one day and keeps its 0.2.
  clock.advance(kDay);
  // "old" and "older" both reached 0.0 and tie behind "active".
  EXPECT_EQ(rank("older"), (RankSummary{0.0f, 2, 3}));
  EXPECT_EQ(rank("old"), (RankSummary{0.0f, 2, 3}));
}

TEST_F(RanksTest, MootResultsAndTheOtherModeChangeNothing) {
  play("a", 2.0f, 5);
  // Counting the moot matches would lift the average to (5 * 2 + 3 * 9) / 8 = 4.625.
  play("a", 9.0f, 3, "comp", false, std::nullopt);
  play("a", 9.0f, 5, "casual");
  EXPECT_EQ(rank("a"), (RankSummary{2.0f, 1, 1}));
  EXPECT_EQ(rank("a", false, "casual"), (RankSummary{9.0f, 1, 1}));
}

TEST_F(RanksTest, BotsAreRankedAmongEveryoneAndLeftOutOfHumanRankings) {
  play("bot", 5.0f, 1, "comp", true);
  play("human", 2.0f, 5);
  play("newcomer", 3.0f, 1);
  // A bot needs one match and sees every player with one; a human sees humans with five.
  EXPECT_EQ(rank("bot", true), (RankSummary{5.0f, 1, 3}));
  // The total of 1 is "human" alone: the bot is left out, and the newcomer lacks four matches.
  EXPECT_EQ(rank("newcomer"), (RankSummary{3.0f, 0, 1}));
  EXPECT_EQ(rank("human"), (RankSummary{2.0f, 1, 1}));
}

TEST_F(RanksTest, ABotIsWhatTheServerSpawnedNotWhatTheClientIdSays) {
  // A human who picked the bots' client id prefix is still a human.
  play("b07b07b0b07b07b0-human", 4.0f, 1);
  EXPECT_EQ(rank("b07b07b0b07b07b0-human"), (RankSummary{4.0f, 0, 0}));
  play("b07b07b0b07b07b0-human", 4.0f, 4);
  play("plain", 1.0f, 5);
  EXPECT_EQ(rank("plain"), (RankSummary{1.0f, 2, 2}));
  // A marked bot with an ordinary client id stays out of the humans' ranking.
  play("spawned", 9.0f, 5, "comp", true);
  EXPECT_EQ(rank("plain"), (RankSummary{1.0f, 2, 2}));
  // The bot is placed among all three players, both humans included.
  EXPECT_EQ(rank("spawned", true), (RankSummary{9.0f, 1, 3}));
}

TEST_F(RanksTest, TheIndexAgreesWithTheStatementsOverTheMatchLines) {
  // Deterministic pseudo-random matches: players of both kinds, both modes, moot results, ties,
  // idle stretches and more than a window of matches for some.
  u32 seed = 12345;
  auto next = [&](u32 bound) {
    // Unsigned arithmetic wraps, as this generator needs. The low bits of such a sequence repeat
    // after short periods, so the next line shifts eight of them away. The fixed seed makes a
    // failure repeatable.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  for (int m = 0; m < 300; ++m) {
    std::vector<MatchPlayerRow> lines;
    for (int p = 0; p < 4; ++p) {
      const u32 player = next(12);
      // A player may appear only once in a match, or the unique constraint rejects it. Repeats are
      // skipped, so a match has one to four lines.
      if (std::any_of(lines.begin(), lines.end(), [&](const MatchPlayerRow& l) { return l.client_id == "p" + std::to_string(player); })) {
        continue;
      }
      std::optional<bool> won = next(5) == 0 ? std::nullopt : std::optional<bool>(next(2) == 0);
      MatchPlayerRow line = player_line("p" + std::to_string(player), static_cast<f32>(next(30)) * 0.1f, won);
      // Players 9 to 11 are bots in every match, so no player changes kind.
      line.is_bot = player >= 9;
      lines.push_back(line);
    }
    testing::record(db, match_of(lines, next(3) == 0 ? "casual" : "comp"));
    clock.advance(next(4) == 0 ? 9 * kDay : 600);
  }
  testing::DbReader reader(path);
  // Guards the test itself: at least one player must have more rated lines in a mode than the
  // window holds, or dropping old matches would go untested.
  EXPECT_GT(reader.integer("SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM match_players mp JOIN matches m"
                           " ON m.id = mp.match_id WHERE mp.won IS NOT NULL GROUP BY mp.user_id, m.mode)"),
            kRankWindow);
  // The steps add up, so the checks run at 0, 20 and 65 days after the last clock change above.
  for (const i64 later : {i64{0}, 20 * kDay, 45 * kDay}) {
    clock.advance(later);
    // Drawn players go from 0 to 11, so p12 never played and covers the unknown player.
    for (int p = 0; p < 13; ++p) {
      for (const char* mode : {"comp", "casual"}) {
        // Each player is asked about as a human and as a bot, so the two queries must also agree
        // when the flag does not fit the player.
        for (const bool bot : {false, true}) {
          const std::string client = "p" + std::to_string(p);
          auto indexed = query_rank(db, client, mode, bot);
          auto counted = query_rank_sql(db, client, mode, bot);
          // Both results are dereferenced next, so the test has to stop here if either query
          // failed.
          ASSERT_TRUE(indexed && counted);
          EXPECT_EQ(*indexed, *counted) << client << " " << mode << " bot " << bot << " later " << later;
        }
      }
    }
  }
}

TEST_F(RanksTest, MatchesWrittenByAnotherConnectionAreSeen) {
  play("a", 2.0f, 5);
  // This query comes before the other connection writes, so anything kept in memory for ranking
  // has been filled and would be out of date afterwards.
  EXPECT_EQ(rank("a"), (RankSummary{2.0f, 1, 1}));
  {
    // Another process records into the same file.
    auto other = StatsDb::open(options());
    ASSERT_TRUE(other);
    for (int i = 0; i < 5; ++i) testing::record(*other, match_of({player_line("b", 3.0f)}));
  }
  // "b" now leads with 3.0, which moves "a" to place 2 of 2.
  EXPECT_EQ(rank("a"), (RankSummary{2.0f, 2, 2}));
}

}  // namespace
}  // namespace varlen::stats
