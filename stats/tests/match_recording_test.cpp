/*
 * Finished matches are recorded through the store, and the tables are then read back with plain
 * SQL through a separate reader. This shows what lands in each column, how users are created along
 * the way, and what is left after a failed insert. The tests use the clock and path that the
 * fixture provides, so stored times can be compared as exact numbers.
 */
#include "match_recording.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stats_test_support.hpp"
#include "users_sessions.hpp"

namespace varlen::stats {
namespace {

using testing::DbReader;
using testing::LogCapture;
using testing::match_of;
using testing::player_line;
using testing::StoreFixture;

// Members are built in the order of declaration, so the store is opened before the reader opens
// the same path.
struct MatchRecordingTest : StoreFixture {
  StatsDb db = open_db();
  DbReader reader{path};
};

// Every stored field gets a value of its own, so that a column bound to the wrong field shows.
MatchPlayerRow distinct_line(std::string client_id, u32 base) {
  MatchPlayerRow row;
  row.client_id = std::move(client_id);
  // Numeric fields take consecutive values from base on. Callers space the bases 1000 apart, so
  // two lines do not share values as long as a row has fewer than 1000 numeric columns.
  u32 next = base;
  visit_columns(row, [&](std::string_view column, auto& value) {
    using V = std::remove_cvref_t<decltype(value)>;
    // The bool cases have to come before the final else, which would otherwise squeeze the counter
    // into a flag. Flags cannot be distinct, so an optional result is true and a plain flag is
    // false, which at least tells the two kinds apart.
    if constexpr (std::is_same_v<V, std::string>) {
      value = std::string(column) + "-" + std::to_string(base);
    } else if constexpr (std::is_same_v<V, std::optional<bool>>) {
      value = true;
    } else if constexpr (std::is_same_v<V, bool>) {
      value = false;
    } else if constexpr (std::is_same_v<V, f32>) {
      // Halves, and the quarters used for f64, are exact in binary at this size, so the values can
      // be compared for equality after a trip through the database.
      value = static_cast<f32>(next++) + 0.5f;
    } else if constexpr (std::is_same_v<V, f64>) {
      value = static_cast<f64>(next++) + 0.25;
    } else {
      value = next++;
    }
  });
  return row;
}

TEST_F(MatchRecordingTest, TenPlayersAreRecordedWithEveryColumnInOneGo) {
  std::vector<MatchPlayerRow> lines;
  for (u32 i = 0; i < 10; ++i) lines.push_back(distinct_line("c" + std::to_string(i), 1000 * i));
  LogCapture log;
  testing::record(db, match_of(lines, "casual", "nuke"));
  EXPECT_TRUE(log.contains("stats: recorded match on nuke (10 player lines, 13-9)"));
  // started_at is derived, not given: 1700000000 - 1800 s of play = 1699998200.
  EXPECT_EQ(reader.rows("SELECT map_name, mode, started_at, ended_at, red_score, blue_score, winner FROM matches"),
            std::vector<std::string>{"nuke|casual|1699998200|1700000000|13|9|Red"});
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM match_players"), 10);
  // Each column holds the field of the same name.
  for (const MatchPlayerRow& line : lines) {
    // The user id is looked up by client id, so the check does not rely on the order in which
    // users were created.
    const i64 user = reader.integer("SELECT id FROM users WHERE client_id = ?1", line.client_id);
    visit_columns(line, [&](std::string_view column, const auto& value) {
      using V = std::remove_cvref_t<decltype(value)>;
      // The store is new, so its first match has id 1.
      const std::string select =
          "SELECT " + std::string(column) + " FROM match_players WHERE match_id = 1 AND user_id = ?1";
      if constexpr (std::is_same_v<V, std::string>) {
        EXPECT_EQ(reader.rows(select, user), std::vector<std::string>{value}) << column;
      } else if constexpr (std::is_same_v<V, f32> || std::is_same_v<V, f64>) {
        // Widening an f32 to f64 is exact, so a float column can be compared without a tolerance.
        EXPECT_EQ(reader.real(select, user), static_cast<f64>(value)) << column;
      } else if constexpr (std::is_same_v<V, std::optional<bool>>) {
        EXPECT_EQ(reader.integer(select, user), 1) << column;
      } else {
        EXPECT_EQ(reader.integer(select, user), static_cast<i64>(value)) << column;
      }
    });
  }
}

TEST_F(MatchRecordingTest, NewPlayersAreCreatedFromTheLineAndKnownOnesKeepTheirRow) {
  ASSERT_TRUE(player_seen(db, {"known", "Ann", "aa:aa:aa:aa:aa:aa", false}));
  // The hour between the two events tells them apart: the known player's last_seen stays at
  // 1700000000, so recording a match does not touch it, while the new player gets 1700003600 for
  // both times. The new row takes its name and bot flag from the line and has an empty last_mac.
  clock.advance(3600);
  MatchPlayerRow bot = player_line("fresh");
  bot.is_bot = true;
  testing::record(db, match_of({player_line("known"), bot}));
  EXPECT_EQ(reader.rows("SELECT client_id, name, last_mac, first_seen, last_seen, is_bot FROM users ORDER BY id"),
            (std::vector<std::string>{"known|Ann|aa:aa:aa:aa:aa:aa|1700000000|1700000000|0",
                                      "fresh|name-fresh||1700003600|1700003600|1"}));
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM match_players"), 2);
}

TEST_F(MatchRecordingTest, ResultsAndAbandonsAreStoredAsNullZeroOrOne) {
  MatchPlayerRow moot = player_line("a", 1.0f, std::nullopt);
  MatchPlayerRow lost = player_line("b", 1.0f, false);
  lost.abandoned = true;
  testing::record(db, match_of({moot, lost, player_line("c", 1.0f, true)}));
  // Users are created in the order of the lines, so sorting by user_id gives back a, b, c.
  EXPECT_EQ(reader.rows("SELECT won, abandoned FROM match_players ORDER BY user_id"),
            (std::vector<std::string>{"NULL|0", "0|1", "1|0"}));
}

// The fraction is cut off, not rounded: 1800.7 takes away 1800 and 0.9 takes away nothing.
// Negative, NaN and infinite durations leave the end time as it is. Converting NaN or infinity to
// an integer is undefined in C++, so they have to be sorted out before the conversion.
TEST(MatchStartedAt, SubtractsTheWholeSecondsOfTheDuration) {
  struct Case {
    f32 duration;
    i64 started_at;
  };
  const Case cases[] = {
      {1800.7f, 1'699'998'200},
      {0.9f, 1'700'000'000},
      {-30.0f, 1'700'000'000},
      {std::numeric_limits<f32>::quiet_NaN(), 1'700'000'000},
      {std::numeric_limits<f32>::infinity(), 1'700'000'000},
  };
  for (const Case& c : cases) EXPECT_EQ(match_started_at(1'700'000'000, c.duration), c.started_at) << c.duration;
}

TEST_F(MatchRecordingTest, AFailingLineLeavesNothingOfTheMatchAndTheNextMatchRecords) {
  // The repeated player breaks the unique constraint on the third line, after the match, the users
  // and two lines have been written. This calls match_ended directly because the test needs the
  // error.
  const auto failed = match_ended(db, match_of({player_line("new"), player_line("twice"), player_line("twice")}));
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("stats: match_players insert failed: UNIQUE constraint failed"))
      << failed.error();
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM matches"), 0);
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM match_players"), 0);
  // The users created for this match must vanish with it, not just the match and its lines.
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM users"), 0);
  // Recording again on the same connection shows that the failure left no open transaction in the
  // way.
  testing::record(db, match_of({player_line("new")}));
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM match_players"), 1);
}

TEST_F(MatchRecordingTest, AnEmptyMatchIsRecordedAlone) {
  LogCapture log;
  testing::record(db, match_of({}));
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM matches"), 1);
  EXPECT_TRUE(log.contains("(0 player lines, 13-9)"));
}

// SQLite turns a bound NaN into NULL, so the value has to be replaced before it is bound. Both NaN
// and infinity become 0.0, and the log names the column and the player so the loss can be traced.
TEST_F(MatchRecordingTest, NumbersThatAreNotFiniteAreStoredAsZeroInsteadOfLosingTheMatch) {
  LogCapture log;
  MatchPlayerRow line = player_line("c1");
  line.skill_rating = std::numeric_limits<f32>::quiet_NaN();
  line.damage_dealt = std::numeric_limits<f64>::infinity();
  testing::record(db, match_of({line}));
  EXPECT_EQ(reader.rows("SELECT skill_rating, damage_dealt FROM match_players"), std::vector<std::string>{"0.0|0.0"});
  EXPECT_TRUE(log.contains("stats: match_players.skill_rating of c1 is not finite (nan); stored as 0"));
}

}  // namespace
}  // namespace varlen::stats
