/*
 * Tests the handle through which callers reach the store's thread: events are queued without an
 * answer, queries wait for a reply. Requests are handled in the order sent, so a query or flush()
 * also proves that the events before it are done. Letting the handle go drains the queue and
 * closes open sessions, which is why many tests keep it in an inner block and read the file
 * afterwards. The rest covers start-up, locked databases, bounded shutdown and the offline handle.
 */
#include "stats/stats_handle.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "stats_test_support.hpp"
#include "torvu-test/scoped_env.hpp"
#include "users_sessions.hpp"

namespace varlen::stats {
namespace {

using testing::DbReader;
using testing::LogCapture;
using testing::ManualClock;
using testing::StoreFixture;
using torvu::test::ScopedEnv;

TEST(DefaultDbPath, UsesHomeThenUserProfile) {
  struct Case {
    const char* home;
    const char* profile;
    const char* expected;  // nullptr: no path
  };
  // HOME wins when both are set. A HOME that is not valid UTF-8 counts as unset and falls through
  // to USERPROFILE; a null stands for an unset variable.
  const Case cases[] = {
      {"/home/ann", "/profiles/bob", "/home/ann/.varlen/stats.sqlite"},
      {nullptr, "/profiles/bob", "/profiles/bob/.varlen/stats.sqlite"},
      {"\xff\xfe", "/profiles/bob", "/profiles/bob/.varlen/stats.sqlite"},
      {nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    ScopedEnv home("HOME", c.home);
    ScopedEnv profile("USERPROFILE", c.profile);
    auto path = default_db_path();
    if (c.expected == nullptr) {
      ASSERT_FALSE(path);
      EXPECT_EQ(path.error().to_string(), "neither HOME nor USERPROFILE set — cannot locate default stats DB");
    } else {
      ASSERT_TRUE(path);
      EXPECT_EQ(path->string(), c.expected);
    }
  }
}

struct StatsHandleTest : StoreFixture {
  // Aborts on failure because there is no handle to return, and gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  StatsHandle spawn() {
    auto handle = StatsHandle::spawn(options());
    EXPECT_TRUE(handle) << handle.error().to_string();
    if (!handle) std::abort();
    return std::move(*handle);
  }
};

TEST_F(StatsHandleTest, CreatesTheDirectoryChainAndTheFile) {
  // Set before spawn(), because options() copies the path when called. Neither "a" nor "b" exists
  // yet.
  path = folder.path() / "a" / "b" / "stats.sqlite";
  LogCapture log;
  {
    StatsHandle handle = spawn();
    EXPECT_TRUE(handle.is_online());
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_TRUE(log.contains("stats: recording to " + path.string()));
}

TEST_F(StatsHandleTest, ADirectoryThatCannotBeCreatedIsAnError) {
  // A file where a directory should go.
  std::FILE* blocker = std::fopen((folder.path() / "file").c_str(), "w");
  ASSERT_NE(blocker, nullptr);
  std::fclose(blocker);
  path = folder.path() / "file" / "stats.sqlite";
  auto handle = StatsHandle::spawn(options());
  ASSERT_FALSE(handle);
  // Only the start is compared, as the text after it comes from the operating system.
  EXPECT_TRUE(handle.error().to_string().starts_with("stats: cannot create DB directory " +
                                                     (folder.path() / "file").string() + ": "))
      << handle.error().to_string();
}

TEST_F(StatsHandleTest, QueuedEventsAreDrainedWhenTheHandleGoes) {
  {
    StatsHandle handle = spawn();
    // The row ids checked below follow the queue order. The ban creates a user for the unknown c3
    // but leaves its name empty; "three" does not reach the users table.
    handle.event(Request::PlayerSeen{"c1", "one", "", false});
    handle.event(Request::PlayerSeen{"c2", "two", "", false});
    handle.event(Request::BanPlayer{"c3", "", "three", "admin"});
  }
  DbReader db(path);
  EXPECT_EQ(db.rows("SELECT client_id, name FROM users ORDER BY id"),
            (std::vector<std::string>{"c1|one", "c2|two", "c3|"}));
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM bans"), 1);
}

TEST_F(StatsHandleTest, AQuerySeesTheEventsSentBeforeIt) {
  StatsHandle handle = spawn();
  // No flush is needed: the query waits in the same queue behind the ban.
  handle.event(Request::BanPlayer{"cheater", "", "c", "admin"});
  EXPECT_TRUE(handle.check_ban("cheater", ""));
  EXPECT_FALSE(handle.check_ban("honest", ""));
}

TEST_F(StatsHandleTest, AnAnswerNobodyWaitsForIsDropped) {
  StatsHandle handle = spawn();
  {
    auto [reply, receiver] = make_reply_channel<RankSummary>();
    handle.send(Request::QueryRank{std::move(reply), "c1", "comp", false});
  }  // the receiver is gone before the answer
  // This query is queued behind the orphaned one, so its return shows that the thread got past an
  // answer with no receiver.
  EXPECT_EQ(handle.unban_user("nobody"), 0u);
}

TEST_F(StatsHandleTest, AFailingRequestIsLoggedAndTheStoreGoesOn) {
  LogCapture log;
  StatsHandle handle = spawn();
  handle.event(Request::VoteCast{"c1", "dust", true});
  handle.event(Request::VoteFinalized{"dust", 3});
  handle.event(Request::PlayerSeen{"c1", "one", "", false});
  // Waits until the three events are handled; without it the log and the table could be read too
  // early.
  handle.flush();
  EXPECT_EQ(log.errors(), (std::vector<std::string>{
                              "stats: VoteCast with no open vote — server sent events out of order",
                              "stats: VoteFinalized with no open vote — server sent events out of order"}));
  // The values for a player without recorded matches: rating 1.0 and zeros.
  EXPECT_EQ(handle.rank("c1", "comp"), (RankSummary{1.0f, 0, 0}));
  DbReader db(path);
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM users WHERE name = 'one'"), 1);
}

TEST_F(StatsHandleTest, SessionsLeftOpenByACrashAreClosedAtTheLastSeenTime) {
  {
    auto db = open_db();
    ASSERT_TRUE(player_seen(db, Request::PlayerSeen{"c1", "one", "", false}));
  }
  {
    DbReader db(path);
    // As a killed run leaves them: joined, never closed.
    db.execute("INSERT INTO map_sessions (user_id, map_name, joined_at) VALUES (1, 'dust', 1699999990)");
    // Three different times make the source of left_at visible: joined at 1699999990, last seen at
    // 1700000100, and a clock at 1700005000 when the store starts. Only the last-seen time may
    // appear as left_at.
    db.execute("UPDATE users SET last_seen = 1700000100");
  }
  LogCapture log;
  clock.set(testing::kStartTime + 5000);
  { StatsHandle handle = spawn(); }
  EXPECT_TRUE(log.contains("stats: closed 1 map sessions left open by an earlier run"));
  DbReader db(path);
  EXPECT_EQ(db.rows("SELECT left_at, close_reason FROM map_sessions"), std::vector<std::string>{"1700000100|quit"});
}

TEST_F(StatsHandleTest, AShutdownClosesTheOpenSessions) {
  {
    StatsHandle handle = spawn();
    handle.event(Request::SessionOpened{"c1", "dust"});
    // The session has to be opened before the clock moves. Without the flush the thread might read
    // the clock after the advance and store 1700000600 as joined_at.
    handle.flush();
    clock.advance(600);
  }
  DbReader db(path);
  EXPECT_EQ(db.rows("SELECT joined_at, left_at, close_reason FROM map_sessions"),
            std::vector<std::string>{"1700000000|1700000600|quit"});
}

TEST_F(StatsHandleTest, ShutdownWaitIsBoundedAndCanBeRepeated) {
  StatsHandle handle = spawn();
  DbReader other(path);
  other.execute("BEGIN EXCLUSIVE");  // another process holds the write lock
  handle.event(Request::PlayerSeen{"c1", "one", "", false});
  // With a wait of 0 this returns at once while the thread is still held up by the lock. The
  // handle stays usable for a second close(), which succeeds once the COMMIT lets the pending
  // insert through.
  EXPECT_FALSE(handle.close(std::chrono::milliseconds(0)));
  other.execute("COMMIT");
  EXPECT_TRUE(handle.close(std::chrono::milliseconds(60'000)));
  // Closed: later requests are dropped and queries answer their defaults at once.
  handle.event(Request::PlayerSeen{"c2", "two", "", false});
  // The queue is closed, so this false is the default answer and not a lookup.
  EXPECT_FALSE(handle.check_ban("c1", ""));
  EXPECT_EQ(other.rows("SELECT client_id FROM users"), std::vector<std::string>{"c1"});
}

TEST_F(StatsHandleTest, ALockedDatabaseCostsTheRequestNotTheStore) {
  LogCapture log;
  StatsOptions locked = options();
  // With no busy timeout a write fails immediately while the lock is held, instead of waiting for
  // it.
  locked.busy_timeout = std::chrono::milliseconds(0);
  auto spawned = StatsHandle::spawn(locked);
  ASSERT_TRUE(spawned);
  StatsHandle& handle = *spawned;
  DbReader other(path);
  other.execute("BEGIN EXCLUSIVE");
  handle.event(Request::PlayerSeen{"c1", "one", "", false});
  handle.event(Request::MatchEnded{testing::match_of({testing::player_line("c1")})});
  // Must come before the COMMIT, so that both requests meet the lock.
  handle.flush();
  other.execute("COMMIT");
  EXPECT_EQ(log.errors(), (std::vector<std::string>{"stats: users insert failed: database is locked",
                                                    "stats: matches insert failed: database is locked"}));
  // A failed request is not retried: the user appears only because the event is sent again, and
  // the match, sent once, stays unrecorded.
  handle.event(Request::PlayerSeen{"c1", "one", "", false});
  handle.flush();
  EXPECT_EQ(other.rows("SELECT client_id, name FROM users"), std::vector<std::string>{"c1|one"});
  EXPECT_EQ(other.integer("SELECT COUNT(*) FROM matches"), 0);
}

TEST(OfflineStatsHandle, AnswersDefaultsAtOnce) {
  StatsHandle handle = StatsHandle::offline();
  EXPECT_FALSE(handle.is_online());
  handle.event(Request::PlayerSeen{"c1", "one", "", false});
  EXPECT_EQ(handle.rank("c1", "comp"), (RankSummary{1.0f, 0, 0}));
  EXPECT_EQ(handle.career("c1", "comp"), CareerSummary{});
  EXPECT_TRUE(handle.career_weapons("c1", "comp").empty());
  EXPECT_FALSE(handle.check_ban("c1", "aa:bb:cc:dd:ee:ff"));
  // Without a store the client id resolves to itself, with no linked identity.
  EXPECT_EQ(handle.resolve_identity("c1", "aa:bb:cc:dd:ee:ff"), (IdentityResolution{"c1", ""}));
  EXPECT_EQ(handle.record_kick_vote("c1", "c2"), KickVoteVerdict{});
  EXPECT_TRUE(handle.check_autobans("comp").empty());
  handle.flush();
}

TEST_F(StatsHandleTest, EveryQueryAnswersThroughTheThread) {
  StatsHandle handle = spawn();
  handle.event(Request::PlayerSeen{"c1", "one", "aa:bb:cc:dd:ee:ff", false});
  handle.event(Request::VoteStarted{{"dust", "inferno"}});
  handle.event(Request::VoteCast{"c1", "dust", true});
  handle.event(Request::VoteFinalized{"dust", 1});
  handle.event(Request::MatchEnded{testing::match_of({testing::player_line("c1", 1.5f)})});
  // One recorded match, so the rating is that match's 1.5. The weapon list stays empty because
  // player_line() sets no weapon stats.
  EXPECT_EQ(handle.rank("c1", "comp").rating, 1.5f);
  EXPECT_EQ(handle.career("c1", "comp").matches, 1u);
  EXPECT_TRUE(handle.career_weapons("c1", "comp").empty());
  EXPECT_EQ(handle.map_vote_stats().size(), 2u);
  // c2 shows up with the MAC address that c1 was seen with, so the answer names c1 as the second
  // identity.
  EXPECT_EQ(handle.resolve_identity("c2", "aa:bb:cc:dd:ee:ff"), (IdentityResolution{"c2", "c1"}));
  EXPECT_EQ(handle.record_report("c2", "c1", ReportReason::Toxic, true).mask, kReportMaskToxic);
  EXPECT_EQ(handle.report_mask("c2", "c1"), kReportMaskToxic);
  EXPECT_EQ(handle.record_kick_vote("c2", "c1").targets, 1u);
  EXPECT_TRUE(handle.check_autobans("comp").empty());
  EXPECT_TRUE(handle.suspicion_report().starts_with("user  name"));
  // "one" exists as a user but has no ban to lift, hence 0.
  EXPECT_EQ(handle.unban_user("one"), 0u);
}

}  // namespace
}  // namespace varlen::stats
