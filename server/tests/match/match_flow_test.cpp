/*
 * Plays matches tick by tick on fake services, from warmup through buy phase, round and round end
 * to half time, overtime and match end. A Fixture owns the fake and the Match; tests inject kills,
 * team changes or bans between ticks, and the ticks that follow turn them into phase changes,
 * scores and money. Results are read from the match record, the player records and the messages
 * the fake collected. Timing counts on 192 ticks to a second, so the order of kill, tick and wait
 * matters.
 */
#include "server/match/match_flow.hpp"

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace proto = game::protocol;

MatchSettings short_match(game::GameMode mode) {
  MatchSettings c;
  c.mode = mode;
  // Two rounds make a half: half time follows round 2, and 2:2 after round 4 leads to overtime.
  c.mr_rounds = 2;
  c.warmup_secs = 1.0f;
  c.buy_secs = 1.0f;
  c.round_secs = 10.0f;
  c.round_end_secs = 1.0f;
  c.team_size = 1;
  return c;
}

struct Fixture {
  explicit Fixture(MatchSettings c = short_match(game::GameMode::Casual)) : match(fake, c) {}
  FakeServices fake;
  Match match;

  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      ++fake.tick;
      match.tick();
    }
  }
  // Two ticks over make sure that a timer of s has run out despite rounding: 1.0f gives 194 ticks,
  // not 192. The surplus runs into the next phase.
  void seconds(f32 s) { ticks(static_cast<int>(s * 192.0f) + 2); }
  MatchRecord& r() { return match.record(); }
  // Far more damage than a player's health, with no attacker named. The round is judged in a later
  // tick, which is why two kills in a row can make a draw.
  void kill(u32 id) {
    match.combat.apply_environmental_damage_and_check_death(PlayerId(id), KillType{KillType::KillZone{}}, 9999.0f);
  }
  // Competitive one against one, both ready: the first buy phase begins.
  void start_comp() {
    fake.game_mode = game::GameMode::Comp;
    fake.add(1, Team::Red);
    fake.add(2, Team::Blue);
    match.start_rules.handle_set_ready(PlayerId(1), true);
    match.start_rules.handle_set_ready(PlayerId(2), true);
    ticks(1);
  }
  // Casual one against one, already in the first buy phase.
  void start_casual() {
    fake.add(1, Team::Red);
    fake.add(2, Team::Blue);
    // Warmup here runs on kCasualWarmupSecs, not on warmup_secs. The cap of 40 s, 7680 ticks,
    // keeps a warmup that does not end from hanging the test, and the phase check stops at the
    // first tick of the buy phase.
    for (int i = 0; i < 192 * 40 && r().phase == RoundState::Warmup; ++i) ticks(1);
  }
};

TEST(LossBonus, GrowsByFiveHundredUpToThreeThousandFourHundred) {
  // Streaks 0 and 1 both pay 1400, then a further loss adds 500: streak 4 gives 1400 + 3 * 500 =
  // 2900, streak 5 reaches the cap of 3400.
  const u32 expected[] = {1400, 1400, 1900, 2400, 2900, 3400, 3400};
  for (u32 s = 0; s < 7; ++s) EXPECT_EQ(loss_bonus(s), expected[s]) << s;
}

TEST(MatchFlow, StartsInWarmupOrInTheBuyPhaseWithoutWarmup) {
  Fixture f;
  EXPECT_EQ(f.r().phase, RoundState::Warmup);
  EXPECT_EQ(f.r().round_number, 0u);
  MatchSettings c = short_match(game::GameMode::Casual);
  c.warmup_secs = 0.0f;
  Fixture g(c);
  // No tick has run: the Match constructor alone chooses the phase and the round number.
  EXPECT_EQ(g.r().phase, RoundState::BuyPhase);
  EXPECT_EQ(g.r().round_number, 1u);
}

TEST(MatchFlow, CasualWarmupCountsDownOnlyWithBothTeamsManned) {
  Fixture f;
  f.fake.add(1, Team::Red);
  f.fake.add(2, Team::Red);
  f.seconds(40.0f);
  EXPECT_EQ(f.r().phase, RoundState::Warmup);
  // 40 s have passed, yet the timer still shows its full length, since Blue is empty.
  EXPECT_FLOAT_EQ(f.r().phase_timer, kCasualWarmupSecs);
  f.fake.rec(2).team = Team::Blue;
  // 29 s is 5570 ticks and the next call adds 194: together 5764, just past the 5760 of 30 s.
  f.seconds(29.0f);
  EXPECT_EQ(f.r().phase, RoundState::Warmup);
  f.seconds(1.0f);
  EXPECT_EQ(f.r().phase, RoundState::BuyPhase);
  EXPECT_EQ(f.r().round_number, 1u);
  EXPECT_EQ(f.fake.rec(1).money, 800u);
  // Money is kept in the record and in the server player; both must show the same sum.
  EXPECT_EQ(f.fake.sp(1).money, 800u);
  ASSERT_EQ(f.fake.count<proto::ServerMessage::RoundStart>(), 1u);
  EXPECT_EQ(std::get<0>(f.fake.all<proto::ServerMessage::RoundStart>()[0].spawns[0]), PlayerId(1));
}

TEST(MatchFlow, RoundOutcomesPayAndScore) {
  struct Case {
    const char* name;
    std::vector<u32> killed;
    u32 red_score, blue_score;
    Team winner;
    RoundEndReason reason;
    std::vector<FakeServices::Money> money;
  };
  // Money rows hold player, new total, change and reason: 800 + 3250 = 4050 for the winner, 800 +
  // 1400 = 2200 for the loser. A time-out goes to Red because Red defends; a draw pays nobody.
  const std::vector<Case> cases = {
      {"blue wiped", {2}, 1, 0, Team::Red, RoundEndReason::Elimination,
       {{PlayerId(1), 4050, 3250, proto::MoneyReason::RoundWin}, {PlayerId(2), 2200, 1400, proto::MoneyReason::RoundLoss}}},
      {"red wiped", {1}, 0, 1, Team::Blue, RoundEndReason::Elimination,
       {{PlayerId(2), 4050, 3250, proto::MoneyReason::RoundWin}, {PlayerId(1), 2200, 1400, proto::MoneyReason::RoundLoss}}},
      {"both wiped", {1, 2}, 0, 0, Team::Spectator, RoundEndReason::Draw, {}},
      {"time out", {}, 1, 0, Team::Red, RoundEndReason::Timeout,
       {{PlayerId(1), 4050, 3250, proto::MoneyReason::RoundWin}, {PlayerId(2), 2200, 1400, proto::MoneyReason::RoundLoss}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.start_casual();
    f.seconds(1.0f);
    ASSERT_EQ(f.r().phase, RoundState::Playing);
    EXPECT_EQ(f.r().round_attacker_team, Team::Blue);  // Red defends first
    f.fake.clear_sent();
    for (u32 id : c.killed) f.kill(id);
    // Nobody dies, so the round clock has to run out; the 1922 ticks leave the 1 s round end
    // barely begun.
    if (c.killed.empty()) f.seconds(10.0f);
    f.ticks(1);
    EXPECT_EQ(f.r().phase, RoundState::RoundEnd);
    EXPECT_EQ(f.r().red_score, c.red_score);
    EXPECT_EQ(f.r().blue_score, c.blue_score);
    auto ends = f.fake.all<proto::ServerMessage::RoundEnd>();
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].winner, c.winner);
    EXPECT_EQ(ends[0].reason, c.reason);
    // Kill rewards are left out so that the comparison sees round pay alone. It compares by
    // position, so the winner must be paid before the loser.
    std::vector<FakeServices::Money> round_money;
    for (const auto& m : f.fake.money_updates)
      if (m.reason != proto::MoneyReason::KillReward) round_money.push_back(m);
    EXPECT_EQ(round_money, c.money);
  }
}

// The once-a-second match state would leave a client up to a second with the new phase under
// the old one's clock (a round end showing the round's time left): each change of phase sends it.
TEST(MatchFlow, EachChangeOfPhaseSendsTheMatchStateWithTheNewPhasesClock) {
  Fixture f;
  f.start_casual();
  ASSERT_EQ(f.r().phase, RoundState::BuyPhase);
  const auto last_state = [&] {
    const auto states = f.fake.all<proto::ServerMessage::MatchStateUpdate>();
    return states.empty() ? std::optional<proto::MatchState>() : std::optional(states.back().match_state);
  };
  ASSERT_TRUE(last_state());
  EXPECT_EQ(last_state()->round_state, RoundState::BuyPhase);
  EXPECT_FLOAT_EQ(last_state()->phase_timer, 1.0f);

  f.fake.clear_sent();
  while (f.r().phase == RoundState::BuyPhase) f.ticks(1);
  ASSERT_TRUE(last_state()) << "sent in the tick the round began";
  EXPECT_EQ(last_state()->round_state, RoundState::Playing);
  EXPECT_FLOAT_EQ(last_state()->phase_timer, 10.0f);

  // Uses up 3 of the round's 10 s, so a round end still showing the old clock would read near 7,
  // not 1.
  f.ticks(192 * 3);
  f.fake.clear_sent();
  f.kill(2);
  f.ticks(1);
  ASSERT_EQ(f.r().phase, RoundState::RoundEnd);
  ASSERT_TRUE(last_state());
  EXPECT_EQ(last_state()->round_state, RoundState::RoundEnd);
  EXPECT_FLOAT_EQ(last_state()->phase_timer, 1.0f) << "the round end's own length, not the round's time left";
}

TEST(MatchFlow, DrawKeepsTheAttackersAndTheStreaks) {
  Fixture f;
  f.start_casual();
  f.seconds(1.0f);
  f.kill(1);  // Red loses round 1
  f.ticks(1);
  // The first second uses up the round end, the next one the buy phase of round 2.
  f.seconds(1.0f);
  f.seconds(1.0f);
  ASSERT_EQ(f.r().round_number, 2u);
  EXPECT_EQ(f.r().round_attacker_team, Team::Red);
  // Both die before the next tick, which then finds both teams wiped and calls a draw.
  f.kill(1);
  f.kill(2);
  f.ticks(1);
  // A draw neither adds to Red's streak of 1 nor clears it.
  EXPECT_EQ(f.r().red_loss_streak, 1u);
  EXPECT_EQ(f.r().last_round_loser, Team::Red);
  f.seconds(1.0f);
  EXPECT_EQ(f.r().round_number, 3u);
  EXPECT_EQ(f.r().round_attacker_team, Team::Red);
}

TEST(MatchFlow, RegulationHalfTimeOvertimeAndMatchEnd) {
  Fixture f(short_match(game::GameMode::Comp));
  f.start_comp();
  ASSERT_EQ(f.r().phase, RoundState::BuyPhase);
  // Rounds 1..4: Red, Blue (half time after 2), Red, Blue -> 2:2, overtime.
  const u32 losers[] = {2, 1, 2, 1};
  for (u32 loser : losers) {
    f.seconds(1.0f);
    ASSERT_EQ(f.r().phase, RoundState::Playing);
    f.kill(loser);
    f.ticks(1);
    ASSERT_EQ(f.r().phase, RoundState::RoundEnd);
    if (f.r().round_number == 2) f.fake.clear_sent();
    f.seconds(1.0f);
    if (f.r().round_number == 3) {
      EXPECT_TRUE(f.r().sides_swapped);
      EXPECT_EQ(f.fake.count<proto::ServerMessage::HalfTime>(), 1u);
      EXPECT_EQ(f.fake.rec(1).money, 800u);  // half time resets money
    }
  }
  EXPECT_TRUE(f.r().is_overtime);
  EXPECT_EQ(f.fake.rec(1).money, kOvertimeMoney);
  EXPECT_EQ(f.fake.count<proto::ServerMessage::OvertimeStart>(), 1u);
  // Overtime: 1-1, then Red takes two more... first to two overtime wins.
  for (u32 loser : {2u, 1u, 2u}) {
    f.seconds(1.0f);
    f.kill(loser);
    f.ticks(1);
    f.seconds(1.0f);
  }
  EXPECT_EQ(f.r().phase, RoundState::MatchEnd);
  EXPECT_EQ(f.r().ot_red_wins, 2u);
  auto ends = f.fake.all<proto::ServerMessage::MatchEnd>();
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].winner, Team::Red);
  // Overtime wins add to the regulation score: 2 + 2 = 4 for Red, 2 + 1 = 3 for Blue.
  EXPECT_EQ(ends[0].red_score, 4u);
  EXPECT_EQ(ends[0].blue_score, 3u);
  ASSERT_TRUE(f.r().post_match_countdown);
  f.seconds(kPostMatchSecs / 2.0f);
  EXPECT_EQ(f.fake.stash_clears, 0u);
  // No maps in the catalogue: the match resets at once after the countdown, the stashes gone.
  f.seconds(kPostMatchSecs / 2.0f);
  EXPECT_EQ(f.fake.stash_clears, 1u);
  EXPECT_NE(f.r().phase, RoundState::MatchEnd);
  EXPECT_EQ(f.r().red_score, 0u);
  EXPECT_FALSE(f.r().is_overtime);
}

// A regulation of 0 rounds, or of 1, as the short scenario matches run it: one win ends the
// first, with no half time; the second goes to half time after round 1.
TEST(MatchFlow, ShortRegulationsEndAtTheFirstWinOrSwapAfterIt) {
  for (const u32 mr : {0u, 1u}) {
    SCOPED_TRACE(mr);
    MatchSettings c = short_match(game::GameMode::Comp);
    c.mr_rounds = mr;
    Fixture f(c);
    f.start_comp();
    f.seconds(1.0f);
    ASSERT_EQ(f.r().phase, RoundState::Playing);
    f.kill(2);
    f.ticks(1);
    f.seconds(1.0f);
    const auto ends = f.fake.all<proto::ServerMessage::MatchEnd>();
    if (mr == 0) {
      EXPECT_EQ(f.r().phase, RoundState::MatchEnd);
      ASSERT_EQ(ends.size(), 1u);
      EXPECT_EQ(ends[0].winner, Team::Red);
      EXPECT_EQ(ends[0].red_score, 1u);
      EXPECT_EQ(ends[0].blue_score, 0u);
      EXPECT_EQ(f.fake.count<proto::ServerMessage::HalfTime>(), 0u);
    } else {
      EXPECT_TRUE(ends.empty());
      EXPECT_EQ(f.fake.count<proto::ServerMessage::HalfTime>(), 1u);
      EXPECT_TRUE(f.r().sides_swapped);
    }
  }
}

TEST(MatchFlow, SurvivorsKeepWeaponsAndTheDeadGetThePistol) {
  Fixture f;
  f.start_casual();
  // Starts with little ammunition, so the full reserve found in round 2 must come from a refill.
  f.fake.sp(1).inventory.primary = game::Weapon::with_ammo(game::WeaponType::Rifle, 3, 0, true);
  f.fake.sp(2).inventory.primary = game::Weapon::full(game::WeaponType::Rifle);
  f.seconds(1.0f);
  f.kill(2);
  f.ticks(1);
  f.seconds(1.0f);
  ASSERT_EQ(f.r().round_number, 2u);
  ASSERT_TRUE(f.fake.sp(1).inventory.primary);
  EXPECT_EQ(f.fake.sp(1).inventory.primary->reserve, game::weapon_def(game::WeaponType::Rifle).reserve_ammo);
  EXPECT_FALSE(f.fake.sp(2).inventory.primary);
  ASSERT_TRUE(f.fake.sp(2).inventory.pistol);
  EXPECT_EQ(f.fake.sp(2).inventory.pistol->type(), game::WeaponType::Pistol);
  EXPECT_TRUE(f.fake.rec(2).is_alive);
}

TEST(MatchFlow, WarmupRespawnGivesFullMoneyWithoutClaimingAKill) {
  Fixture f;
  f.fake.add(1, Team::Red);
  f.kill(1);
  f.fake.clear_sent();
  f.seconds(kWarmupRespawnSecs);
  EXPECT_TRUE(f.fake.rec(1).is_alive);
  EXPECT_EQ(f.fake.rec(1).money, kMoneyCap);
  ASSERT_EQ(f.fake.money_updates.size(), 1u);
  // The update gives the new total with a change of 0, so it announces no gain.
  EXPECT_EQ(f.fake.money_updates[0], (FakeServices::Money{PlayerId(1), kMoneyCap, 0, proto::MoneyReason::Backfill}));
  EXPECT_EQ(f.fake.count<proto::ServerMessage::PlayerRespawned>(), 1u);
}

TEST(MatchFlow, AnEmptiedTeamReturnsToWarmupKeepingTheScore) {
  MatchSettings c = short_match(game::GameMode::Comp);
  c.mr_rounds = 5;
  Fixture f(c);
  f.fake.game_mode = game::GameMode::Comp;
  f.fake.add(1, Team::Red);
  f.fake.add(2, Team::Blue);
  f.r().ready = {PlayerId(1), PlayerId(2)};
  f.ticks(1);
  f.seconds(1.0f);
  f.kill(2);
  f.ticks(1);
  // Blue empties during the round end, so the match returns to warmup in place of starting round
  // 2, and the round number stays 1.
  f.fake.rec(2).team = Team::Spectator;
  f.seconds(1.0f);
  EXPECT_EQ(f.r().phase, RoundState::Warmup);
  EXPECT_EQ(f.r().red_score, 1u);
  EXPECT_EQ(f.r().round_number, 1u);
  // The old ready marks are gone, so a restart needs new ones.
  EXPECT_TRUE(f.r().ready.empty());
}

TEST(MatchFlow, ABanVoidsTheRecordedCompetitiveMatch) {
  Fixture f(short_match(game::GameMode::Comp));
  f.fake.add(1, Team::Red);
  f.fake.add(2, Team::Blue);
  f.r().ready = {PlayerId(1), PlayerId(2)};
  f.ticks(1);
  ASSERT_TRUE(f.match.recorder.match_open);
  EXPECT_TRUE(f.match.on_ban_announced("p2", proto::BanAnnounceReason::Admin));
  EXPECT_TRUE(f.match.on_ban_announced("p1", proto::BanAnnounceReason::Admin));  // only the first ban names the void
  f.seconds(kMatchVoidDelaySecs);
  EXPECT_EQ(f.r().phase, RoundState::MatchEnd);
  auto ends = f.fake.all<proto::ServerMessage::MatchEnd>();
  ASSERT_EQ(ends.size(), 1u);
  // Spectator stands for no winner, as in a drawn round.
  EXPECT_EQ(ends[0].winner, Team::Spectator);
  ASSERT_TRUE(ends[0].void_reason);
  EXPECT_EQ(ends[0].void_reason->first, "p2");
}

}  // namespace
}  // namespace varlen::server::match
