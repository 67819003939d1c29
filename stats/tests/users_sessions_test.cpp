/*
 * Tests the functions that record users, map sessions and map votes by calling them directly on
 * the test's thread, without a handle or queue. Results are read through a second connection, so a
 * row must be committed when the call returns to be seen. User ids, the open sessions and the open
 * vote carry over from call to call, so the order of the calls within a test is part of what it
 * checks.
 */
#include "users_sessions.hpp"

#include <gtest/gtest.h>

#include "stats_test_support.hpp"

namespace varlen::stats {
namespace {

using testing::DbReader;
using testing::StoreFixture;

struct UsersSessionsTest : StoreFixture {
  // Opened before the reader below, so the tables exist when that connects. Both use the path from
  // the fixture, which is initialized first.
  StatsDb db = open_db();
  DbReader reader{path};

  void ok(const Fallible<void>& result) { EXPECT_TRUE(result) << result.error(); }
};

TEST_F(UsersSessionsTest, PlayerSeenCreatesThenUpdatesTheUser) {
  ok(player_seen(db, {"c1", "Ann", "aa:bb:cc:dd:ee:ff", false}));
  EXPECT_EQ(reader.rows("SELECT client_id, name, last_mac, first_seen, last_seen, is_bot FROM users"),
            std::vector<std::string>{"c1|Ann|aa:bb:cc:dd:ee:ff|1700000000|1700000000|0"});
  clock.advance(60);
  ok(player_seen(db, {"c1", "Anna", "", true}));
  // The update overwrites even with an empty MAC address, so the old one is gone. Only first_seen
  // keeps its value; last_seen moves on by the 60 seconds.
  EXPECT_EQ(reader.rows("SELECT client_id, name, last_mac, first_seen, last_seen, is_bot FROM users"),
            std::vector<std::string>{"c1|Anna||1700000000|1700000060|1"});
}

TEST_F(UsersSessionsTest, TextsThatLookLikeSqlAreStoredAsPlainData) {
  const std::string sneaky = "x' OR '1'='1";
  // The texts must reach SQLite as bound values. Pasted into the statement, the first would turn a
  // lookup into a condition that is true for each row, and the third would end the statement
  // early.
  ok(player_seen(db, {sneaky, sneaky, "'; DROP TABLE users; --", false}));
  ok(player_seen(db, {"c2", "plain", "", false}));
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM users"), 2);
  EXPECT_EQ(reader.rows("SELECT name, last_mac FROM users WHERE client_id = ?1", sneaky),
            std::vector<std::string>{sneaky + "|'; DROP TABLE users; --"});
  auto id = db.find_user(sneaky);
  ASSERT_TRUE(id && *id);
  // Two layers: the outer one says whether the lookup worked, the inner one whether the user
  // exists. An unknown client is therefore a success with an empty inner value, as checked next.
  EXPECT_EQ(**id, 1);
  auto unknown = db.find_user("x");
  ASSERT_TRUE(unknown);
  EXPECT_FALSE(*unknown);
}

TEST_F(UsersSessionsTest, UserIdCreatesAPlaceholderOnceAndNeverChangesIt) {
  ok(player_seen(db, {"c1", "Ann", "m", false}));
  auto known = db.user_id("c1");
  auto fresh = db.user_id("c2");
  ASSERT_TRUE(known && fresh);
  EXPECT_EQ(*known, 1);
  EXPECT_EQ(*fresh, 2);
  // Asking again returns the same id 2 and adds no row. The placeholder has an empty name and MAC
  // address, while the known user's row is untouched.
  EXPECT_EQ(db.user_id("c2"), 2);
  EXPECT_EQ(reader.rows("SELECT client_id, name, last_mac FROM users ORDER BY id"),
            (std::vector<std::string>{"c1|Ann|m", "c2||"}));
}

TEST_F(UsersSessionsTest, SessionsOpenAndCloseWithTheirReasons) {
  ok(session_closed(db, {"c1", false}));  // nothing open: nothing happens
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM map_sessions"), 0);

  ok(session_opened(db, {"c1", "dust"}));
  clock.advance(10);
  // Opening over an open session ends the old one at the current time, 1700000010, and starts the
  // next at the same second, so a client has at most one open session here.
  ok(session_opened(db, {"c1", "dust"}));  // the first one is closed as a quit
  ok(session_opened(db, {"c2", "dust"}));
  clock.advance(10);
  // A map change: both close with "map_change" and open again on the new map.
  for (const char* client : {"c1", "c2"}) ok(session_closed(db, {client, true}));
  // Neither client was passed to player_seen(); opening a session is enough to create the user row
  // that user_id refers to.
  for (const char* client : {"c1", "c2"}) ok(session_opened(db, {client, "inferno"}));
  clock.advance(10);
  ok(session_closed(db, {"c2", false}));
  EXPECT_EQ(reader.rows("SELECT user_id, map_name, joined_at, left_at, close_reason FROM map_sessions ORDER BY id"),
            (std::vector<std::string>{
                "1|dust|1700000000|1700000010|quit",
                "1|dust|1700000010|1700000020|map_change",
                "2|dust|1700000010|1700000020|map_change",
                "1|inferno|1700000020|NULL|NULL",
                "2|inferno|1700000020|1700000030|quit",
            }));
  // Only c1's session on inferno is left, the row with NULL in left_at; c2 quit ten seconds after
  // the map change.
  EXPECT_EQ(db.open_sessions.size(), 1u);
}

TEST_F(UsersSessionsTest, ApprovalBallotsAddAndWithdrawPicks) {
  ok(vote_started(db, {{"dust", "inferno", "nuke"}}));
  ok(vote_cast(db, {"c1", "dust", true}));
  ok(vote_cast(db, {"c1", "dust", true}));  // the same approval twice: one row
  ok(vote_cast(db, {"c1", "nuke", true}));
  ok(vote_cast(db, {"c2", "dust", true}));
  // Withdrawing deletes the ballot row, so c1 is left with dust alone. Together with c2's dust
  // that makes the two rows expected below.
  ok(vote_cast(db, {"c1", "nuke", false}));
  ok(vote_cast(db, {"c2", "nuke", false}));  // nothing to withdraw
  ok(vote_finalized(db, {"dust", 2}));
  EXPECT_EQ(reader.rows("SELECT vote_id, user_id, picked FROM map_vote_casts ORDER BY user_id, picked"),
            (std::vector<std::string>{"1|1|dust", "1|2|dust"}));
  EXPECT_EQ(reader.rows("SELECT map_name FROM map_vote_options WHERE vote_id = 1 ORDER BY rowid"),
            (std::vector<std::string>{"dust", "inferno", "nuke"}));
  EXPECT_EQ(reader.rows("SELECT ts, winner, total_votes FROM map_votes"),
            std::vector<std::string>{"1700000000|dust|2"});
  // Finalizing also clears the open vote, so a later ballot needs a new vote_started().
  EXPECT_FALSE(db.open_vote);
}

TEST_F(UsersSessionsTest, AVoteStartedOverAnOpenOneLeavesTheOldUnfinalized) {
  ok(vote_started(db, {{"dust"}}));
  // Replaces the open vote without finishing it: vote 1 keeps NULL for winner and total, and the
  // ballot that follows goes to vote 2.
  ok(vote_started(db, {{"inferno"}}));
  ok(vote_cast(db, {"c1", "inferno", true}));
  ok(vote_finalized(db, {"inferno", 1}));
  EXPECT_EQ(reader.rows("SELECT id, winner, total_votes FROM map_votes ORDER BY id"),
            (std::vector<std::string>{"1|NULL|NULL", "2|inferno|1"}));
  EXPECT_EQ(reader.rows("SELECT vote_id FROM map_vote_casts"), std::vector<std::string>{"2"});
}

TEST_F(UsersSessionsTest, VoteEventsOutOfOrderAreRefusedWithoutWriting) {
  const auto cast = vote_cast(db, {"c1", "dust", true});
  ASSERT_FALSE(cast);
  EXPECT_EQ(cast.error(), "stats: VoteCast with no open vote — server sent events out of order");
  const auto finalized = vote_finalized(db, {"dust", 1});
  ASSERT_FALSE(finalized);
  EXPECT_EQ(finalized.error(), "stats: VoteFinalized with no open vote — server sent events out of order");
  // The refusal leaves no trace, not even the placeholder user that a ballot from an unknown
  // client would otherwise create.
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM users"), 0);
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM map_votes"), 0);
}

TEST_F(UsersSessionsTest, AMapOfferedTwiceIsLoggedAndTheVoteStillTakesBallots) {
  // The second "dust" breaks the uniqueness of maps within a vote. The error is returned, yet the
  // vote counts as open, so the ballot below is accepted.
  const auto started = vote_started(db, {{"dust", "dust", "nuke"}});
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().starts_with("stats: map_vote_options insert failed: UNIQUE constraint failed"))
      << started.error();
  ok(vote_cast(db, {"c1", "dust", true}));
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM map_vote_casts"), 1);
}

TEST_F(UsersSessionsTest, AClockBefore1970IsAnError) {
  // A negative time is refused before the user is written, so the table stays empty.
  clock.set(-5);
  const auto seen = player_seen(db, {"c1", "Ann", "", false});
  ASSERT_FALSE(seen);
  EXPECT_EQ(seen.error(), "system clock before 1970");
  EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM users"), 0);
}

}  // namespace
}  // namespace varlen::stats
