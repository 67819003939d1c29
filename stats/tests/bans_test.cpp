/*
 * Exercises bans, machine identity, flags and the suspicion listing on a fixture database. The
 * helpers wrap the calls under test, so that each test reads as a sequence of events followed by
 * questions. User ids are given out from 1 in the order clients first appear, and tests that name
 * user 1 or 2 rely on that order. The clock stands still until a test advances it, which makes the
 * time limits exact.
 */
#include "bans.hpp"

#include <gtest/gtest.h>

#include "reports.hpp"
#include "stats_test_support.hpp"
#include "users_sessions.hpp"

namespace varlen::stats {
namespace {

using testing::DbReader;
using testing::kDay;
using testing::LogCapture;
using testing::StoreFixture;

constexpr std::string_view kMac = "aa:bb:cc:dd:ee:ff";

struct BansTest : StoreFixture {
  StatsDb db = open_db();
  DbReader reader{path};

  void seen(const std::string& client, const std::string& name, std::string_view mac) {
    ASSERT_TRUE(player_seen(db, {client, name, std::string(mac), false}));
  }
  void ban(const std::string& client, std::string_view mac, const std::string& name = "n") {
    ASSERT_TRUE(ban_player(db, {client, std::string(mac), name, "admin"}));
  }
  // A failed query fails the test and then answers false, so an EXPECT_FALSE around this call
  // cannot hide the error.
  bool banned(std::string_view client, std::string_view mac) {
    auto answer = check_ban(db, client, mac);
    EXPECT_TRUE(answer) << answer.error();
    return answer.value_or(false);
  }
  u32 unban(std::string_view target) {
    auto removed = unban_user(db, target);
    EXPECT_TRUE(removed) << removed.error();
    return removed.value_or(0);
  }
  std::string listing() {
    auto text = suspicion_report(db);
    EXPECT_TRUE(text) << text.error();
    return text.value_or("");
  }
  void file(const std::string& reporter, const std::string& target, ReportReason reason, bool active = true) {
    // The receiving end is never read, because these tests look at what was stored and not at the
    // verdict sent back.
    auto [reply, ignored] = make_reply_channel<ReportVerdict>();
    ASSERT_TRUE(record_report(db, {std::move(reply), reporter, target, reason, active}));
  }
};

TEST_F(BansTest, ABanMatchesTheUserAndItsMachine) {
  LogCapture log;
  // The client was not seen before, so the ban itself creates user 1.
  ban("cheater", kMac, "Cheater");
  EXPECT_TRUE(log.contains("stats: banned user 1 (Cheater, mac 'aa:bb:cc:dd:ee:ff')"));
  EXPECT_EQ(reader.rows("SELECT user_id, mac, name, reason, ts FROM bans"),
            std::vector<std::string>{"1|aa:bb:cc:dd:ee:ff|Cheater|admin|1700000000"});
  // An empty mac still matches here through the client id.
  EXPECT_TRUE(banned("cheater", ""));
  EXPECT_TRUE(banned("fresh-identity", kMac));  // a new client id on the same machine
  EXPECT_FALSE(banned("fresh-identity", "11:22:33:44:55:66"));
}

TEST_F(BansTest, AnEmptyMacNeverMatchesByMachine) {
  ban("quiet", "");
  EXPECT_TRUE(banned("quiet", ""));
  // Two empty macs are equal as text, so without an exception this one ban would hit every client
  // that sends none.
  EXPECT_FALSE(banned("someone", ""));
  EXPECT_FALSE(banned("someone", kMac));
}

TEST_F(BansTest, IdentityStaysTheClientsOwnAndNamesTheOtherOneOnTheMachine) {
  struct Case {
    const char* client;
    std::string_view mac;
    IdentityResolution expected;
  };
  seen("old", "Old", kMac);
  // Gives the second client a later last_seen, which decides which of the two is named.
  clock.advance(60);
  seen("newer", "Newer", kMac);
  seen("elsewhere", "E", "11:22:33:44:55:66");
  // The first part of each answer is the asking client itself. The second skips that client, so
  // "newer" gets "old", and stays empty when the mac is empty or belongs to nobody.
  const Case cases[] = {
      {"fresh", kMac, {"fresh", "newer"}},  // the one seen most recently
      {"newer", kMac, {"newer", "old"}},
      {"fresh", "", {"fresh", ""}},
      {"fresh", "99:99:99:99:99:99", {"fresh", ""}},
  };
  for (const Case& c : cases) {
    auto identity = resolve_identity(db, c.client, c.mac);
    ASSERT_TRUE(identity) << identity.error();
    EXPECT_EQ(*identity, c.expected) << c.client << " " << c.mac;
  }
}

TEST_F(BansTest, UnbanTakesAUserIdOrANameWithoutAsciiCase) {
  seen("c1", "42", "");
  seen("c2", "Ann", "");
  for (int i = 0; i < 2; ++i) ban("c2", "");  // two ban rows
  // Unban removes all rows of the user and returns how many there were.
  EXPECT_EQ(unban("aNN"), 2u);
  EXPECT_FALSE(banned("c2", ""));
  // "42" is a user id, even though a user carries it as a name.
  ban("c1", "");
  // Text that parses as an id is used only as an id: no user 42 exists, and there is no second try
  // by name.
  EXPECT_EQ(unban("42"), 0u);
  EXPECT_TRUE(banned("c1", ""));
  // The sign is accepted, so this is user 1, the client named "42".
  EXPECT_EQ(unban("+1"), 1u);
  EXPECT_EQ(unban("nobody"), 0u);
  EXPECT_EQ(unban("99999999999999999999"), 0u);  // too large for an id: a name nobody has
}

TEST_F(BansTest, ANameThatLooksLikeSqlIsFoundAsPlainData) {
  const std::string sneaky = "x' OR '1'='1";
  seen("c1", sneaky, "");
  seen("c2", "victim", "");
  ban("c1", "", sneaky);
  ban("c2", "", "victim");
  // Spliced into the statement, this name would make the condition true for every row and lift
  // both bans. A count of 1 shows that it was compared as a value.
  EXPECT_EQ(unban(sneaky), 1u);
  EXPECT_FALSE(banned("c1", ""));
  EXPECT_TRUE(banned("c2", ""));
}

TEST(ParseUserId, AcceptsSignedDecimalsOnly) {
  struct Case {
    const char* text;
    std::optional<i64> id;
  };
  // The refused texts cover a missing number, a lone sign, two signs, leading space, trailing
  // letters, an exponent and the first value beyond the i64 range.
  const Case cases[] = {{"42", 42},     {"+7", 7}, {"-3", -3},  {"9223372036854775807", 9223372036854775807LL},
                        {"", {}},       {"+", {}}, {"4x", {}},  {" 4", {}},
                        {"+-4", {}},    {"1e3", {}}, {"9223372036854775808", {}}};
  for (const Case& c : cases) EXPECT_EQ(parse_user_id(c.text), c.id) << c.text;
  // Tested apart from the table because C++ has no literal for this value: the digits without the
  // minus sign do not fit i64.
  EXPECT_EQ(parse_user_id("-9223372036854775808"), std::numeric_limits<i64>::min());
}

TEST_F(BansTest, FlagsAreLoggedAndFoundByKindAndTime) {
  LogCapture log;
  seen("c1", "One", "");
  ASSERT_TRUE(insert_flag(db, 1, "closet", "closet score 12.0 over last 10 matches"));
  EXPECT_TRUE(log.contains("stats: FLAG user 1 [closet] closet score 12.0 over last 10 matches"));
  // The time limit is inclusive: a flag written at the start time is found from that second on,
  // but not from one second later.
  EXPECT_EQ(has_recent_flag(db, 1, "closet", testing::kStartTime), true);
  EXPECT_EQ(has_recent_flag(db, 1, "closet", testing::kStartTime + 1), false);
  EXPECT_EQ(has_recent_flag(db, 1, "rage_shadow", 0), false);
  ASSERT_TRUE(ban_user(db, 1, "repeat abandon: 3 abandons in 7 days"));
  EXPECT_TRUE(log.contains("stats: AUTO-BANNED user 1 (One): repeat abandon: 3 abandons in 7 days"));
  EXPECT_EQ(user_has_ban(db, 1), true);
  // ban_user has to look the user up first, so an unknown id is an error.
  const auto missing = ban_user(db, 77, "x");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("stats: ban target lookup failed")) << missing.error();
}

TEST_F(BansTest, TheSuspicionListingShowsRecentReportsAndFlags) {
  EXPECT_EQ(listing(),
            "user  name             cheat7d toxic7d flags(kind:count, 14d)\n"
            "(no reports or flags in the last 14 days)\n");
  seen("t1", "Target", "");
  seen("t2", "AVeryLongPlayerNameIndeed", "");
  // The escape character and the newline must each appear as "?" in the listing, or a name could
  // control the terminal or break the row.
  seen("t3", "bad\x1b[2Jname\n", "");
  file("r1", "t1", ReportReason::Cheat);
  file("r2", "t1", ReportReason::Cheat);
  file("r1", "t1", ReportReason::Toxic);
  file("r1", "t2", ReportReason::Toxic);
  file("r1", "t3", ReportReason::Toxic);
  file("r1", "t3", ReportReason::Toxic, false);  // withdrawn: listed with 0
  // User 2 is t2, the second client seen; the two flags of one kind are shown as a single count.
  ASSERT_TRUE(insert_flag(db, 2, "closet", "x"));
  ASSERT_TRUE(insert_flag(db, 2, "closet", "y"));
  // Names are padded but not cut, so the long one pushes its columns to the right.
  EXPECT_EQ(listing(),
            "user  name             cheat7d toxic7d flags(kind:count, 14d)\n"
            "1     Target           2       1       \n"
            "2     AVeryLongPlayerNameIndeed 0       1       closet:2\n"
            "3     bad?[2Jname?     0       0       \n");
  // Fifteen days put the entries outside both the 7-day and the 14-day window.
  clock.advance(15 * kDay);
  EXPECT_TRUE(listing().ends_with("(no reports or flags in the last 14 days)\n"));
}

TEST_F(BansTest, TheSuspicionListingIsCappedAtTwentyFiveUsers) {
  for (int i = 0; i < 30; ++i) file("r", "t" + std::to_string(i), ReportReason::Toxic);
  const std::string text = listing();
  // One header line and 25 users make 26 line breaks, although 30 users were reported.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
}

}  // namespace
}  // namespace varlen::stats
