/*
 * Casts kick votes and player reports against a real Match on fake services, then reads what the
 * fake recorded: disconnects, bans, chat lines and messages. Marks enter through process_kick_vote
 * and stay in kick_votes, a map from target to voters that some tests also inspect directly. Tests
 * clear the sent messages or build a new Board where an earlier result would blur the next check.
 */
#include "server/match/kick_votes.hpp"

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace proto = game::protocol;

// Red 1-5 (the target is 1), Blue 11-15.
struct Board {
  explicit Board(u32 red = 5, u32 blue = 5) : match(fake, MatchSettings{}) {
    for (u32 i = 1; i <= red; ++i) fake.add(i, Team::Red);
    for (u32 i = 11; i < 11 + blue; ++i) fake.add(i, Team::Blue);
  }
  // Declared before match because members are built in that order and match's constructor takes
  // fake.
  FakeServices fake;
  Match match;
  void mark(u32 voter, u32 target = 1, bool on = true) {
    match.kick_votes.process_kick_vote(PlayerId(voter), PlayerId(target), on);
  }
  bool kicked(u32 id) const {
    return std::find(fake.disconnected.begin(), fake.disconnected.end(), PlayerId(id)) != fake.disconnected.end();
  }
};

// The rows fit 2 points for a teammate's mark and 1 for an opponent's, against the target's team
// size rounded up to even. With five reds 6 are needed: three teammates give 6, five opponents 5,
// two of each 4 + 2 = 6. For a target who is alone, 1 rounds up to 2.
TEST(KickVotes, PointsAgainstTheTeamRoundedUpToEven) {
  struct Case {
    const char* name;
    u32 red, blue;
    std::vector<u32> voters;
    bool kicked;
  };
  const std::vector<Case> cases = {
      {"three teammates of five", 5, 5, {2, 3, 4}, true},
      {"five opponents", 5, 5, {11, 12, 13, 14, 15}, false},
      {"two and two", 5, 5, {2, 3, 11, 12}, true},
      {"alone, one opponent", 1, 2, {11}, false},
      {"alone, two opponents", 1, 2, {11, 12}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b(c.red, c.blue);
    for (u32 v : c.voters) b.mark(v);
    EXPECT_EQ(b.kicked(1), c.kicked);
    if (c.kicked) {
      EXPECT_EQ(b.fake.bans.back().reason, proto::BanAnnounceReason::VoteKick);
      EXPECT_FALSE(b.fake.bans.back().flag);
      EXPECT_EQ(b.fake.chats.back().second, "p1 was vote-kicked");
    }
  }
}

TEST(KickVotes, TalliesTakeBacksAndTheBudget) {
  Board b;
  b.mark(11);
  auto tallies = b.fake.all<proto::ServerMessage::KickVoteTally>();
  EXPECT_EQ(tallies.back(), (proto::ServerMessage::KickVoteTally{PlayerId(1), 1, 6}));
  b.fake.clear_sent();
  b.mark(12, 2, false);  // nothing to take back: the empty count goes
  tallies = b.fake.all<proto::ServerMessage::KickVoteTally>();
  EXPECT_EQ(tallies.back(), (proto::ServerMessage::KickVoteTally{PlayerId(2), 0, 0}));
  // A spectator's mark stays but counts nothing.
  b.fake.rec(11).team = Team::Spectator;
  // The team was written straight into the record, so the recount is asked for here. The count
  // falls from 1 to 0 while the need stays 6, since Red still has five.
  b.match.kick_votes.reevaluate_kick_votes();
  EXPECT_EQ(b.fake.all<proto::ServerMessage::KickVoteTally>().back(), (proto::ServerMessage::KickVoteTally{PlayerId(1), 0, 6}));
  // The 65th request of a voter is dropped, even for a new target.
  Board c;
  // Repeats of one mark use up the budget too, so the mark on 4 is request 65.
  for (int i = 0; i < 64; ++i) c.mark(2, 3, true);
  c.mark(2, 4, true);
  EXPECT_FALSE(c.match.kick_votes.kick_votes.contains(PlayerId(4)));
  c.mark(2, 3, false);  // take-backs are never limited
  // The target's entry goes with its last mark; no empty set stays behind.
  EXPECT_FALSE(c.match.kick_votes.kick_votes.contains(PlayerId(3)));
}

TEST(KickVotes, AnUnchangedTallyGoesOutAgainOnlyOnceItsRepeatsAreOver) {
  using namespace std::chrono_literals;
  Board b;
  const auto sent = [&] {
    const usize n = b.fake.all<proto::ServerMessage::KickVoteTally>().size();
    b.fake.clear_sent();
    return n;
  };
  b.mark(11);
  EXPECT_EQ(sent(), 1u);
  struct Step {
    const char* what;
    std::chrono::milliseconds later;
    u32 voter;
    bool on;
    usize tallies;
  };
  // The clock stands at 0, 100, 100, 100 and 800 ms after the first mark. An unchanged tally is
  // held back 100 ms after a send but goes out 700 ms after the last one.
  const Step steps[] = {
      {"the same mark again at once", 0ms, 11, true, 0},
      {"a take-back of a mark never made", 100ms, 12, false, 0},
      {"a change goes out at once", 0ms, 2, true, 1},
      {"and its undoing too", 0ms, 2, false, 1},
      {"the unchanged tally once the repeats are over", 700ms, 12, false, 1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    b.fake.clock += step.later;
    b.mark(step.voter, 1, step.on);
    EXPECT_EQ(sent(), step.tallies);
  }
}

TEST(KickVotes, ALeaverTakesHisMarksAlong) {
  Board b;
  b.mark(2);
  b.mark(3);
  b.match.kick_votes.forget(PlayerId(2));
  EXPECT_EQ(b.match.kick_votes.kick_votes.at(PlayerId(1)), std::set<PlayerId>{PlayerId(3)});
  b.match.kick_votes.forget(PlayerId(3));
  EXPECT_TRUE(b.match.kick_votes.kick_votes.empty());
}

TEST(KickVotes, ReportsGetTheStoresMaskWhenItAnswers) {
  Board b;
  b.match.kick_votes.process_player_report(PlayerId(2), PlayerId(11), proto::ReportReason::Toxic, true);
  b.match.kick_votes.process_player_report(PlayerId(2), PlayerId(2), proto::ReportReason::Toxic, true);  // himself
  EXPECT_EQ(b.fake.count<proto::ServerMessage::ReportMask>(), 0u);  // not waited for
  b.match.queries.poll();
  const auto masks = b.fake.all<proto::ServerMessage::ReportMask>();
  ASSERT_EQ(masks.size(), 1u);
  EXPECT_EQ(masks[0].target, PlayerId(11));
  // The mask goes to the reporter, not to the player reported.
  EXPECT_EQ(b.fake.sent.back().to, PlayerId(2));
  // No poll() runs in this loop, so the queries pile up: 64 of the 70 are kept, the rest dropped.
  for (int i = 0; i < 70; ++i)
    b.match.kick_votes.process_player_report(PlayerId(3), PlayerId(11), proto::ReportReason::Cheating, true);
  EXPECT_EQ(b.match.queries.size(), 64u);
}

}  // namespace
}  // namespace varlen::server::match
