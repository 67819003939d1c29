/*
 * Checks who may start a match and how teams are kept even, against a fake set of services that
 * holds the players and collects the messages sent. The tests write the match record and the
 * player records directly, call one rule on start_rules, then read back the record, the chats or
 * the broadcasts. Competitive cases use the five-a-side settings; casual cases use default
 * MatchSettings.
 */
#include "server/match/start_rules.hpp"

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace proto = game::protocol;

MatchSettings comp5() {
  MatchSettings c;
  c.mode = game::GameMode::Comp;
  c.team_size = 5;
  return c;
}

TEST(StartRules, CompStartKinds) {
  struct Case {
    const char* name;
    u32 red, blue;
    bool all_ready;
    u32 consents;
    CompStartKind kind;
  };
  const Case cases[] = {
      {"five a side, ready", 5, 5, true, 0, CompStartKind::FullStart},
      {"one a side, ready and consenting", 1, 1, true, 2, CompStartKind::ShortStart},
      {"one a side, one consent", 1, 1, true, 1, CompStartKind::NotYet},
      {"five against four", 5, 4, true, 9, CompStartKind::NotYet},
      {"not all ready", 5, 5, false, 0, CompStartKind::NotYet},
      {"nobody", 0, 0, true, 0, CompStartKind::NotYet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeServices fake;
    Match m(fake, comp5());
    // Red ids start at 1 and Blue ids at 11, so the two teams cannot share an id with at most five
    // players a side.
    for (u32 i = 0; i < c.red; ++i) fake.add(1 + i, Team::Red);
    for (u32 i = 0; i < c.blue; ++i) fake.add(11 + i, Team::Blue);
    u32 consents = c.consents;
    // Consents go to the first players in iteration order until the count runs out. Five against
    // four has nine players and nine consents, so uneven teams are refused even when everyone
    // agrees to a short start.
    for (const auto& [id, p] : fake.state.players) {
      // Player 1 is the one left unready in the case where not all are ready.
      if (c.all_ready || id.value != 1) m.record().ready.insert(id);
      if (consents > 0) {
        m.record().short_start_consent.insert(id);
        --consents;
      }
    }
    EXPECT_EQ(m.start_rules.comp_start_kind(), c.kind);
  }
  FakeServices fake;
  MatchSettings zero = comp5();
  // With a team size of zero the empty teams are already at full size, yet this must not count as
  // a start.
  zero.team_size = 0;
  Match m(fake, zero);
  EXPECT_EQ(m.start_rules.comp_start_kind(), CompStartKind::NotYet);
}

TEST(StartRules, CasualBalanceMovesTheNewestFewestKills) {
  FakeServices fake;
  Match m(fake, MatchSettings{});
  // Five against two needs one move to reach four against three. Kills decide first: players 2 and
  // 4 tie on one kill, and the tie is settled by who joined last.
  for (u32 i = 1; i <= 5; ++i) fake.add(i, Team::Red);
  fake.add(11, Team::Blue);
  fake.add(12, Team::Blue);
  for (u32 i = 1; i <= 5; ++i) fake.rec(i).kills = 3;
  fake.rec(2).kills = 1;
  fake.rec(4).kills = 1;  // joined after 2: moves first
  EXPECT_EQ(m.start_rules.compute_casual_balance_moves(), (std::vector<BalanceMove>{{PlayerId(4), Team::Blue}}));
}

TEST(StartRules, CasualBalanceSwapsOnlyForARealGain) {
  FakeServices fake;
  Match m(fake, MatchSettings{});
  fake.add(1, Team::Red);
  fake.add(2, Team::Red);
  fake.add(3, Team::Blue);
  fake.add(4, Team::Blue);
  // Ratings sit in the client table, not in the player record, so they are set there by player id.
  const auto rate = [&](u32 id, f32 r) {
    for (auto& c : fake.client_table)
      if (c.player == PlayerId(id)) c.rating = r;
  };
  rate(1, 1.2f);
  rate(3, 0.8f);
  EXPECT_TRUE(m.start_rules.compute_casual_balance_moves().empty());  // 0.4 apart
  rate(1, 2.0f);
  rate(3, 1.5f);
  rate(4, 0.5f);
  // Player 2 keeps the rating the fake gave him. Exchanging 2.0 for 1.5 takes 0.5 from Red's total
  // and adds 0.5 to Blue's, which closes the gap by 1.0 while the team sizes stay at two each.
  EXPECT_EQ(m.start_rules.compute_casual_balance_moves(),
            (std::vector<BalanceMove>{{PlayerId(1), Team::Blue}, {PlayerId(3), Team::Red}}));
  // The moved player's own notice has to come first in the chats, and the announcement naming him
  // second.
  m.start_rules.apply_balance_moves(m.start_rules.compute_casual_balance_moves());
  EXPECT_EQ(fake.rec(1).team, Team::Blue);
  EXPECT_EQ(fake.chats[0], std::make_pair(std::optional<PlayerId>(PlayerId(1)), std::string("You have been auto-balanced to the Blue team.")));
  EXPECT_EQ(fake.chats[1].second, "Auto-balance: p1 moved to Blue.");
}

TEST(StartRules, RosterChanges) {
  {
    SCOPED_TRACE("comp warmup withdraws every readiness");
    FakeServices fake;
    Match m(fake, comp5());
    fake.add(1, Team::Red);
    fake.add(2, Team::Blue);
    m.record().ready = {PlayerId(1), PlayerId(2)};
    // Just one of the two ready players has consented, so the counts below show that a message
    // goes out per withdrawn entry, not per player.
    m.record().short_start_consent = {PlayerId(2)};
    m.start_rules.on_roster_changed();
    EXPECT_TRUE(m.record().ready.empty());
    EXPECT_EQ(fake.count<proto::ServerMessage::ReadyChanged>(), 2u);
    EXPECT_EQ(fake.count<proto::ServerMessage::ShortStartConsentChanged>(), 1u);
    EXPECT_EQ(fake.all<proto::ServerMessage::MatchStateUpdate>().back().match_state.ready_players, 0u);
  }
  {
    SCOPED_TRACE("casual drops to warmup and 0-0 with one participant left");
    FakeServices fake;
    Match m(fake, MatchSettings{});
    fake.add(1, Team::Red);
    m.record().phase = RoundState::Playing;
    // The round and score start away from zero so that the reset can be seen.
    m.record().round_number = 7;
    m.record().red_score = 4;
    m.start_rules.on_roster_changed();
    EXPECT_EQ(m.record().phase, RoundState::Warmup);
    EXPECT_EQ(m.record().round_number, 0u);
    EXPECT_EQ(m.record().red_score, 0u);
  }
}

TEST(StartRules, TeamChangeRules) {
  {
    SCOPED_TRACE("comp: refused in a live round");
    FakeServices fake;
    Match m(fake, comp5());
    fake.add(1, Team::Red);
    m.record().phase = RoundState::Playing;
    m.start_rules.handle_change_team(PlayerId(1), Team::Blue);
    EXPECT_EQ(fake.rec(1).team, Team::Red);
    EXPECT_EQ(fake.chats.back().second, "Team switching is disabled during live rounds (comp mode).");
  }
  {
    SCOPED_TRACE("casual: allowed, then a ten-second cooldown");
    FakeServices fake;
    Match m(fake, MatchSettings{});
    fake.add(1, Team::Red);
    m.record().phase = RoundState::BuyPhase;
    m.start_rules.handle_change_team(PlayerId(1), Team::Blue);
    EXPECT_EQ(fake.rec(1).team, Team::Blue);
    // Part of the wait is already over. The time left is rounded up in the message, so 8.2 reads
    // as 9s, and the team stays as it was.
    fake.cooldowns[PlayerId(1)] = 8.2f;
    m.start_rules.handle_change_team(PlayerId(1), Team::Red);
    EXPECT_EQ(fake.rec(1).team, Team::Blue);
    EXPECT_EQ(fake.chats.back().second, "Team switch on cooldown (9s).");
  }
}

}  // namespace
}  // namespace varlen::server::match
