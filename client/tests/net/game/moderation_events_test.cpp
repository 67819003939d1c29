// Kick marks kept in settings.json, reports, the server's answers and ban announcements.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/app_test_support.hpp"
#include "event_support.hpp"

namespace varlen::client::snapshot_test {
namespace {

// The path is relative, so the text comes from the process's current directory. When the file is
// missing, the failed stream inserts nothing and the result is an empty string, in which any
// search gives npos. A check that a key is absent therefore needs an earlier check that it was
// once there.
std::string settings_file() {
  std::ifstream in("settings.json");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Takes one message off the client's outgoing queue, whatever its kind. An empty result means that
// nothing was sent or that the next message was not a kick vote; in the second case that message
// is used up as well.
std::optional<proto::ClientMessage::KickVote> kick_sent(WireEvents& w) {
  auto m = w.sent();
  if (!m) return std::nullopt;
  auto* kick = std::get_if<proto::ClientMessage::KickVote>(&m->value);
  return kick ? std::optional(*kick) : std::nullopt;
}

TEST(KickVotes, ToggleTwiceCastsThenWithdrawsAndTheMarkPersists) {
  if (!settings_writes_enabled()) GTEST_SKIP() << "settings writes are off in this process";
  app_test::Workspace folder;
  WireEvents w;
  w.g.settings = GameSettings::make_default();
  w.remote(4, game::Team::Blue, {}, "Ann");
  // Marks are stored under this client id, not under the player id. Without the entry the toggle
  // has nothing to store and ends as it does for player 9 below.
  w.g.roster.peer_client_ids[PlayerId(4)] = "key-4";

  w.g.toggle_kick_vote(PlayerId(4));
  auto cast = kick_sent(w);
  ASSERT_TRUE(cast);
  EXPECT_TRUE(cast->active);
  EXPECT_EQ(w.notice(), "Marked Ann for kick — persists until you unmark them");
  EXPECT_NE(settings_file().find("key-4"), std::string::npos);

  w.g.toggle_kick_vote(PlayerId(4));
  auto withdrawn = kick_sent(w);
  ASSERT_TRUE(withdrawn);
  EXPECT_FALSE(withdrawn->active);
  EXPECT_EQ(w.notice(), "Unmarked Ann — kick withdrawn");
  EXPECT_TRUE(w.g.settings.kick_list.empty());
  EXPECT_EQ(settings_file().find("key-4"), std::string::npos);

  // The newest 256 marks are kept.
  for (int i = 0; i < 256; ++i) w.g.settings.kick_list.push_back(fmt::format("old-{}", i));
  // The list was empty before the loop, so it now holds old-0 to old-255 and is exactly full.
  // Adding key-4 makes 257, and old-0 falls off the front.
  w.g.toggle_kick_vote(PlayerId(4));
  ASSERT_EQ(w.g.settings.kick_list.size(), 256u);
  EXPECT_EQ(w.g.settings.kick_list.front(), "old-1");
  EXPECT_EQ(w.g.settings.kick_list.back(), "key-4");
  // This also takes the vote off the queue, so that the last check sees just what the next two
  // toggles send.
  ASSERT_TRUE(kick_sent(w));

  w.g.toggle_kick_vote(PlayerId(9));
  EXPECT_TRUE(w.log.contains("KICK ignored: no client_id known yet for player 9"));
  w.g.toggle_kick_vote(kMe);
  EXPECT_FALSE(kick_sent(w)) << "nothing for ourselves or an unknown id";
}

TEST(KickVotes, AMarkedPlayerWhoRejoinsIsMarkedAgainWithoutANotice) {
  WireEvents w;
  w.g.settings = GameSettings::make_default();
  // The mark holds no player id, which is why it still finds the player after a rejoin under the
  // new id 12.
  w.g.settings.kick_list = {"key-4"};
  SM::PlayerJoined again;
  again.player_id = PlayerId(12);
  again.name = "Ann";
  again.client_id = "key-4";
  w.deliver(again);
  auto cast = kick_sent(w);
  ASSERT_TRUE(cast);
  EXPECT_EQ(cast->target, PlayerId(12));
  EXPECT_TRUE(cast->active);
  EXPECT_EQ(w.g.chat.chat_messages.size(), 1u) << "only the join notice";

  // Observers and bots never kick.
  w.g.spectating.observer = true;
  w.deliver(again);
  EXPECT_FALSE(kick_sent(w));
}

TEST(Reports, TheServersBitsDecideReportOrWithdrawal) {
  struct Case {
    u8 bits;
    proto::ReportReason reason;
    bool report;
    std::string notice;
  };
  // Each reason has its own bit: mask 1 already holds Cheating but not Toxic, while mask 3 holds
  // both. A set bit turns the call into a withdrawal, a clear one into a report.
  const Case cases[] = {
      {1, proto::ReportReason::Cheating, false, "Withdrew report of Ann for cheating"},
      {1, proto::ReportReason::Toxic, true, "Reported Ann for toxic behavior"},
      {0, proto::ReportReason::Cheating, true, "Reported Ann for cheating"},
      {3, proto::ReportReason::Toxic, false, "Withdrew report of Ann for toxic behavior"},
  };
  for (const Case& c : cases) {
    WireEvents w;
    w.remote(4, game::Team::Blue, {}, "Ann");
    w.deliver(SM::ReportMask{PlayerId(4), c.bits});
    w.g.send_player_report(PlayerId(4), c.reason);
    auto m = w.sent();
    ASSERT_TRUE(m);
    const auto& report = std::get<proto::ClientMessage::ReportPlayer>(m->value);
    EXPECT_EQ(report.active, c.report);
    EXPECT_EQ(report.reason, c.reason);
    EXPECT_EQ(w.notice(), c.notice);
    // Sending does not touch the stored bits. A second call before the next ReportMask would thus
    // go in the same direction again.
    EXPECT_EQ(w.g.roster.reported_players.at(PlayerId(4)), c.bits) << "the server's answer changes it";
  }
  EventGame offline;
  offline.g.send_player_report(PlayerId(4), proto::ReportReason::Toxic);
  EXPECT_TRUE(offline.g.chat.chat_messages.empty()) << "without a connection a report does nothing";
  // A zero mask is stored as an entry and not erased; at() would throw if it were missing.
  offline.deliver(SM::ReportMask{PlayerId(4), 0});
  EXPECT_EQ(offline.g.roster.reported_players.at(PlayerId(4)), 0u);
}

TEST(Moderation, TalliesAndBanAnnouncements) {
  EventGame s;
  s.deliver(SM::KickVoteTally{PlayerId(4), 3, 8});
  EXPECT_EQ(s.g.roster.kick_tallies.at(PlayerId(4)), (std::pair<u16, u16>{3, 8}));
  // A first count of zero removes the entry, even though the second is still 8.
  s.deliver(SM::KickVoteTally{PlayerId(4), 0, 8});
  EXPECT_FALSE(s.g.roster.kick_tallies.contains(PlayerId(4)));

  struct Case {
    SM::BanAnnounce m;
    std::string banner;
    std::string logged;
  };
  // The last flag is set in the first case alone and adds the line about the voided match. The
  // banner puts a newline before that line, while the log joins the two with a bar to stay on one
  // line. A newline inside a name becomes one space.
  const Case cases[] = {
      {{"Ann", proto::BanAnnounceReason::CheatAimbot, true, true},
       "Ann's account was banned for cheating (aim manipulation)\nCompetitive match voided — no rank change "
       "for "
       "either team",
       "=== BAN ANNOUNCE === Ann's account was banned for cheating (aim manipulation) | Competitive match "
       "voided — "
       "no rank change for either team"},
      {{"Ann", proto::BanAnnounceReason::VoteKick, true, false},
       "Ann was vote-kicked out of the game",
       "=== BAN ANNOUNCE === Ann was vote-kicked out of the game"},
      {{"A\nnn", proto::BanAnnounceReason::Admin, true, false},
       "A nn's account was banned by an admin",
       "=== BAN ANNOUNCE === A nn's account was banned by an admin"},
  };
  for (const Case& c : cases) {
    EventGame e;
    e.deliver(c.m);
    EXPECT_EQ(e.g.notices.ban_announce_message, c.banner);
    EXPECT_EQ(e.g.notices.ban_announce_timer, 5.0f);
    EXPECT_TRUE(e.log.contains(c.logged)) << c.logged;
  }
}

}  // namespace
}  // namespace varlen::client::snapshot_test
