/*
 * Plays out votes by passing command lines from lobby players to handle_admin_command and
 * comparing the last chat line with the expected answer. A ballot can settle a vote at once;
 * otherwise repeated calls of tick run it to its expiry. Passed votes are checked by their effect,
 * a higher round number or a recorded disconnect.
 */
#include "server/match/chat_votes.hpp"

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;

// Four players on teams and one spectator. More than half of four is three, which is the number
// the vote announcements show; Sam is not counted.
struct Lobby {
  Lobby() : match(fake, MatchSettings{}) {
    fake.add(1, Team::Red, "Ann");
    fake.add(2, Team::Red, "Ben");
    fake.add(3, Team::Blue, "Cat");
    fake.add(4, Team::Blue, "Dan");
    fake.add(5, Team::Spectator, "Sam");
    match.record().phase = RoundState::Playing;
  }
  FakeServices fake;
  Match match;
  void say(u32 id, std::string_view text) { match.chat_votes.handle_admin_command(PlayerId(id), text); }
  // Needs at least one chat line to have been recorded, since back() on an empty vector is
  // undefined.
  std::string last() const { return fake.chats.back().second; }
};

TEST(ChatVotes, MajorityOfTheTeamsDecides) {
  Lobby l;
  l.say(1, "/restart");
  // Calling a vote casts the caller's own yes, hence 1/3 before anyone has answered.
  EXPECT_EQ(l.last(), "Ann called a vote: restart round — /yes or /no (1/3 needed, 30s)");
  l.say(2, "/yes");
  EXPECT_TRUE(l.match.chat_votes.vote);  // 2 is not more than 2
  l.say(2, "/no");
  EXPECT_EQ(l.last(), "You already voted.");
  // Read before the deciding ballot, because passing restarts the round within that same call.
  const u32 round = l.match.record().round_number;
  l.say(3, "/y");
  EXPECT_FALSE(l.match.chat_votes.vote);
  EXPECT_EQ(l.fake.chats[l.fake.chats.size() - 2].second, "Vote passed!");
  EXPECT_EQ(l.last(), "Round restarting...");
  EXPECT_EQ(l.match.record().round_number, round + 1);
}

TEST(ChatVotes, ExpiryTakesTheBallotsCast) {
  Lobby l;
  l.say(1, "/endmatch");
  l.say(3, "/no");
  l.say(4, "/no");  // 2 no: not more than half
  EXPECT_TRUE(l.match.chat_votes.vote);
  // 30 seconds at 192 ticks each is 5760 calls; the extra one goes past the end. The fake's clock
  // and tick number stay put, so the calls themselves run the timer down.
  for (int i = 0; i < 30 * 192 + 1; ++i) l.match.chat_votes.tick();
  EXPECT_FALSE(l.match.chat_votes.vote);
  EXPECT_EQ(l.last(), "Vote expired — failed.");
}

TEST(ChatVotes, Answers) {
  // The rows share one lobby and run in order. The last one opens the kick vote on Dan that the
  // lines after the loop carry on with, so it must stay last. Commands are case-sensitive ("/Help"
  // is unknown), but names are not: "dA" finds Dan, even after two spaces.
  const std::pair<std::pair<u32, std::string_view>, std::string_view> table[] = {
      {{5, "/help"}, "Observers cannot call or cast votes."},
      {{1, "/Help"}, "Unknown command: /Help"},
      {{1, "/help"}, "Commands: /kick <name>, /restart, /endmatch — all are votes. /yes /no to vote."},
      {{1, "/yes"}, "No vote in progress."},
      {{1, "/kick"}, "Usage: /kick <name>"},
      {{1, "/kick zed"}, "No player matching 'zed'"},
      {{1, "/kick sam"}, "No player matching 'sam'"},  // spectators are not kicked by vote
      {{1, "/kick  dA"}, "Ann called a vote: kick Dan — /yes or /no (1/3 needed, 30s)"},
  };
  Lobby l;
  for (const auto& [in, out] : table) {
    l.say(in.first, in.second);
    EXPECT_EQ(l.last(), out) << in.second;
  }
  l.say(2, "/restart");
  EXPECT_EQ(l.last(), "A vote is already in progress. Use /yes or /no.");
  l.say(2, "/yes");
  l.say(3, "/yes");
  // Ann's ballot from the call plus Ben's and Cat's make the three needed.
  EXPECT_EQ(l.fake.disconnected, std::vector<PlayerId>{PlayerId(4)});
  EXPECT_EQ(l.last(), "Dan was kicked");
  EXPECT_TRUE(l.fake.bans.empty());
}

// Ballots outlive their voters: a caller who leaves still counts at expiry, and a kick whose
// target has gone passes without kicking anybody.
TEST(ChatVotes, BallotsOfDepartedPlayersStand) {
  Lobby l;
  l.say(1, "/kick dan");
  l.fake.disconnect_player(PlayerId(1));
  l.fake.disconnect_player(PlayerId(4));
  l.say(2, "/yes");  // 2 of 2 eligible now, but decisions wait for a ballot or the timer
  EXPECT_FALSE(l.match.chat_votes.vote);
  EXPECT_EQ(l.last(), "Vote passed!");
  // Both entries come from the test's own calls. A third one would mean that the passed vote had
  // tried to kick Dan after he left.
  EXPECT_EQ(l.fake.disconnected, (std::vector<PlayerId>{PlayerId(1), PlayerId(4)}));

  // With Ben and Cat left, one yes is not more than half of two, so the vote stays open until the
  // timer ends it. Cat's yes is then the sole ballot.
  l.say(3, "/restart");
  l.fake.disconnect_player(PlayerId(3));
  const u32 round = l.match.record().round_number;
  for (int i = 0; i < 30 * 192 + 1; ++i) l.match.chat_votes.tick();
  EXPECT_EQ(l.fake.chats[l.fake.chats.size() - 2].second, "Vote passed!");
  EXPECT_EQ(l.last(), "Round restarting...");
  EXPECT_EQ(l.match.record().round_number, round + 1);
}

TEST(ChatVotes, ALonePlayerPassesAtOnce) {
  FakeServices fake;
  Match match(fake, MatchSettings{});
  fake.add(1, Team::Red);
  const u32 round = match.record().round_number;
  // One eligible player makes the caller's own yes a majority, so the vote opens and is decided
  // inside this call.
  match.chat_votes.handle_admin_command(PlayerId(1), "/restart");
  EXPECT_FALSE(match.chat_votes.vote);
  EXPECT_EQ(match.record().round_number, round + 1);
}

}  // namespace
}  // namespace varlen::server::match
