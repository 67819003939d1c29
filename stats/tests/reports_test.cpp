/*
 * Player reports and kick votes are filed, and the verdicts returned are checked along with the
 * rows they leave in the reports, flags and bans tables. Both are counted as distinct players
 * within seven days, and crossing a threshold adds a flag or a ban. Two sides are judged: the
 * target by how many reported it, and the reporter or voter by how many targets it went after.
 * Tests move the clock to step past the window and the cooldown.
 */
#include "reports.hpp"

#include <gtest/gtest.h>

#include "stats_test_support.hpp"

namespace varlen::stats {
namespace {

using testing::DbReader;
using testing::kDay;
using testing::StoreFixture;

struct ReportsTest : StoreFixture {
  StatsDb db = open_db();
  DbReader reader{path};

  ReportVerdict report(const std::string& reporter, const std::string& target, ReportReason reason,
                       bool active = true) {
    // The request carries a reply sender, so one has to be made, but the tests take the verdict
    // from the return value and leave the receiving end unread.
    auto [reply, ignored] = make_reply_channel<ReportVerdict>();
    auto verdict = record_report(db, {std::move(reply), reporter, target, reason, active});
    EXPECT_TRUE(verdict) << verdict.error();
    return verdict.value_or(ReportVerdict{});
  }
  KickVoteVerdict kick(const std::string& voter, const std::string& target) {
    auto verdict = record_kick_vote(db, voter, target);
    EXPECT_TRUE(verdict) << verdict.error();
    return verdict.value_or(KickVoteVerdict{});
  }
  // The argument is pasted after FROM, so it may carry a WHERE clause as well as the table name.
  i64 count(std::string_view table_condition) {
    return reader.integer("SELECT COUNT(*) FROM " + std::string(table_condition));
  }
};

TEST_F(ReportsTest, TheEighthDistinctToxicReporterBansTheTarget) {
  for (int i = 1; i <= 7; ++i) {
    // The verdict lists the distinct reporters, the reporter's own mask against the target, and
    // whether this report banned the target or the reporter.
    EXPECT_EQ(report("r" + std::to_string(i), "t", ReportReason::Toxic),
              (ReportVerdict{static_cast<u32>(i), kReportMaskToxic, false, false}));
  }
  EXPECT_EQ(report("r1", "t", ReportReason::Toxic).reporters, 7u);  // the same reporter again
  EXPECT_EQ(report("r8", "t", ReportReason::Toxic), (ReportVerdict{8, kReportMaskToxic, true, false}));
  EXPECT_EQ(reader.rows("SELECT reason FROM bans"),
            std::vector<std::string>{"community: sustained toxicity reports (8 distinct reporters in 7d)"});
  // The flag tells whether this very report caused a ban, so it is false for a target that is
  // already banned, and no second ban row appears.
  EXPECT_FALSE(report("r9", "t", ReportReason::Toxic).target_banned);
  EXPECT_EQ(count("bans"), 1);
}

TEST_F(ReportsTest, AWithdrawnReportNoLongerCountsAndRefilingReactivatesIt) {
  for (int i = 1; i <= 7; ++i) report("r" + std::to_string(i), "t", ReportReason::Toxic);
  clock.advance(60);
  EXPECT_EQ(report("r8", "t", ReportReason::Toxic, false), (ReportVerdict{7, 0, false, false}));  // nothing to withdraw
  report("r8", "t", ReportReason::Toxic);
  ASSERT_EQ(count("bans"), 1);
  // Withdrawing drops the count back to 7 and clears the mask.
  EXPECT_EQ(report("r8", "t", ReportReason::Toxic, false), (ReportVerdict{7, 0, false, false}));
  clock.advance(60);
  // The count reaches 8 again, but the target was banned by the first filing, so no new ban is
  // announced.
  EXPECT_EQ(report("r8", "t", ReportReason::Toxic), (ReportVerdict{8, kReportMaskToxic, false, false}));
  // A single row shows that refiling reuses the old report: its ts moves to the new time,
  // 1700000000 + 60 + 60, and retracted_ts goes back to NULL.
  EXPECT_EQ(reader.rows("SELECT ts, retracted_ts FROM reports"
                        " WHERE reporter_user_id = (SELECT id FROM users WHERE client_id = 'r8')"),
            std::vector<std::string>{"1700000120|NULL"});
}

TEST_F(ReportsTest, AReportOlderThanSevenDaysIsFiledAnew) {
  report("r", "t", ReportReason::Cheat);
  // One second past the window. The old report no longer counts, but its row stays, so the same
  // pair now has two.
  clock.advance(7 * kDay + 1);
  EXPECT_EQ(report("r", "t", ReportReason::Cheat).reporters, 1u);
  EXPECT_EQ(count("reports"), 2);
}

TEST_F(ReportsTest, CheatReportsFlagOnceADayAndNeverBan) {
  for (int i = 1; i <= 4; ++i) report("r" + std::to_string(i), "t", ReportReason::Cheat);
  EXPECT_EQ(count("flags"), 0);
  // The fifth distinct reporter raises the flag. The 25 that follow at the same time add no
  // further flags, and the detail text keeps the count at which the flag was raised.
  report("r5", "t", ReportReason::Cheat);
  for (int i = 6; i <= 30; ++i) report("r" + std::to_string(i), "t", ReportReason::Cheat);
  EXPECT_EQ(reader.rows("SELECT kind, detail FROM flags"),
            std::vector<std::string>{"cheat_reports|5 distinct cheat reporters in 7d"});
  clock.advance(kDay);  // the cooldown still covers the flag's own second
  report("r31", "t", ReportReason::Cheat);
  EXPECT_EQ(count("flags WHERE kind = 'cheat_reports'"), 1);
  // The flag was raised at the start time, so a report exactly 86400 s later is still covered and
  // one 86401 s later is not. The earlier reports are well within seven days, so the count stays
  // above the threshold throughout.
  clock.advance(1);
  report("r32", "t", ReportReason::Cheat);
  EXPECT_EQ(count("flags WHERE kind = 'cheat_reports'"), 2);
  EXPECT_EQ(count("bans"), 0);
}

TEST_F(ReportsTest, AReporterOfTooManyPlayersIsFlaggedThenBanned) {
  for (int i = 1; i <= 11; ++i) {
    report("r", "t" + std::to_string(i), ReportReason::Cheat);
    // Withdrawing every other report must not lower the number of targets held against the
    // reporter: the twelfth target still raises the flag below.
    if (i % 2 == 1) report("r", "t" + std::to_string(i), ReportReason::Cheat, false);  // still counts
  }
  EXPECT_EQ(count("flags"), 0);
  report("r", "t12", ReportReason::Cheat);
  EXPECT_EQ(reader.rows("SELECT kind, detail FROM flags"),
            std::vector<std::string>{"report_abuse|12 distinct targets reported in 7d"});
  for (int i = 13; i <= 24; ++i) EXPECT_FALSE(report("r", "t" + std::to_string(i), ReportReason::Toxic).reporter_banned);
  EXPECT_TRUE(report("r", "t25", ReportReason::Toxic).reporter_banned);
  // User 1 is "r", created by the first report of this test, so the ban hits the reporter and not
  // a target.
  EXPECT_EQ(reader.rows("SELECT user_id, reason FROM bans"),
            std::vector<std::string>{"1|community: report abuse (25 distinct targets reported in 7d)"});
  // Already banned: the next report flags instead, once the day is over.
  clock.advance(kDay + 1);
  EXPECT_FALSE(report("r", "t26", ReportReason::Toxic).reporter_banned);
  EXPECT_EQ(count("flags WHERE kind = 'report_abuse'"), 2);
  EXPECT_EQ(count("bans"), 1);
}

TEST_F(ReportsTest, TheMaskShowsTheReportsHeldAgainstATarget) {
  EXPECT_EQ(report("r", "t", ReportReason::Cheat).mask, kReportMaskCheat);
  EXPECT_EQ(report("r", "t", ReportReason::Toxic).mask, kReportMaskCheat | kReportMaskToxic);
  EXPECT_EQ(report_mask(db, "r", "t"), kReportMaskCheat | kReportMaskToxic);
  // The mask has a direction: what "r" holds against "t" says nothing about the reverse.
  EXPECT_EQ(report_mask(db, "t", "r"), 0);
  report("r", "t", ReportReason::Cheat, false);
  EXPECT_EQ(report("r", "t", ReportReason::Toxic, false).mask, 0);
  EXPECT_EQ(report_mask(db, "r", "t"), 0);
  // Unknown players hold nothing and are not created by asking.
  EXPECT_EQ(report_mask(db, "r", "stranger"), 0);
  // The two users are "r" and "t".
  EXPECT_EQ(count("users"), 2);
}

TEST_F(ReportsTest, KickVotesAreCountedOncePerTargetAndJudgeTheVoter) {
  EXPECT_EQ(kick("v", "t1"), (KickVoteVerdict{1, false}));
  // A repeated vote on the same target changes neither the count nor the number of rows.
  EXPECT_EQ(kick("v", "t1"), (KickVoteVerdict{1, false}));
  EXPECT_EQ(count("kick_votes"), 1);
  for (int i = 2; i <= 7; ++i) kick("v", "t" + std::to_string(i));
  EXPECT_EQ(count("flags"), 0);
  // The eighth target raises a flag without a ban; the ban follows at the fifteenth.
  EXPECT_EQ(kick("v", "t8").targets, 8u);
  EXPECT_EQ(reader.rows("SELECT kind, detail FROM flags"),
            std::vector<std::string>{"kickvote_abuse|8 distinct targets kick-voted in 7d"});
  for (int i = 9; i <= 14; ++i) EXPECT_FALSE(kick("v", "t" + std::to_string(i)).voter_banned);
  EXPECT_EQ(kick("v", "t15"), (KickVoteVerdict{15, true}));
  EXPECT_EQ(reader.rows("SELECT reason FROM bans"),
            std::vector<std::string>{"community: vote-kick abuse (15 distinct targets kick-voted in 7d)"});
  // All earlier votes were cast at the same second and leave the window together, so the count
  // restarts at 1 even though the voter was banned before.
  clock.advance(7 * kDay + 1);
  EXPECT_EQ(kick("v", "t1"), (KickVoteVerdict{1, false}));
}

}  // namespace
}  // namespace varlen::stats
