/*
 * Checks how kills, rounds and whole matches turn into player statistics. Damage goes in through
 * match.combat, which reports to the recorder; facts about the current round gather in a round
 * accumulator, and stats_on_round_end folds them into the match accumulator. stats_on_match_end
 * then closes the record, and the scoreboard goes out later, when the queries are polled. The last
 * tests cover the silent aim check and what a grenade throw does to its cook, its refund and the
 * statistics.
 */
#include "server/match/stats_recorder.hpp"

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace proto = game::protocol;

// The 1 is the key under which these kills are later found in weapon_kills.
const KillType kPistol{KillType::Weapon{1, false}};

// A live round: Red 1-2 against Blue 3-5, the record open.
struct Book {
  Book() : match(fake, MatchSettings{}) {
    fake.add(1, Team::Red);
    fake.add(2, Team::Red);
    fake.add(3, Team::Blue);
    fake.add(4, Team::Blue);
    fake.add(5, Team::Blue);
    match.record().phase = RoundState::Playing;
    // The phase has to be set first, because a record does not open during warmup.
    match.recorder.stats_maybe_open_match();
  }
  // Declared before the match, which is built on it, so the fake is constructed first and
  // destroyed last.
  FakeServices fake;
  Match match;
  // A hit of 500 kills from full health at once. It takes the same path through combat as a real
  // shot, so the recorder is not called directly.
  void kill(u32 killer, u32 victim, KillType cause = kPistol) {
    match.combat.apply_player_damage_and_check_kill(PlayerId(killer), PlayerId(victim), Hitbox::Chest, cause,
                                                    glm::vec3(0.0f), 500.0f, 0.0f, false);
  }
  // The lookup is dereferenced unchecked, so the player must have an accumulator. Rounds start
  // afresh after stats_on_round_end, whereas acc keeps its totals from round to round.
  RoundAccum& round(u32 id) { return *match.recorder.stats_round_accum_of(PlayerId(id)); }
  MatchAccum& acc(u32 id) { return *match.recorder.stats_match_accum_of(PlayerId(id)); }
};

TEST(StatsRecorder, MapNamesAreTheFolder) {
  EXPECT_EQ(map_display_name("data/maps/dust/map_baked.glb"), "dust");
}

TEST(StatsRecorder, ARecordOpensOnlyWhileAMatchIsPlayed) {
  struct Case {
    RoundState phase;
    bool practice;
    bool opens;
  };
  // The last row differs from the third by the practice flag alone, which is enough to keep the
  // record closed.
  const Case cases[] = {{RoundState::Warmup, false, false},   {RoundState::BuyPhase, false, true},
                        {RoundState::Playing, false, true},   {RoundState::RoundEnd, false, true},
                        {RoundState::MatchEnd, false, false}, {RoundState::Playing, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << proto::round_state_name(c.phase) << (c.practice ? " practice" : ""));
    FakeServices fake;
    MatchSettings settings;
    settings.practice_lobby = c.practice;
    Match match(fake, settings);
    fake.add(1, Team::Red);
    fake.add(2, Team::Blue);
    match.record().phase = c.phase;
    // A shot that hurts opens the record, as the buy phase's start does.
    match.combat.apply_player_damage_and_check_kill(PlayerId(1), PlayerId(2), Hitbox::Chest, kPistol, glm::vec3(0.0f),
                                                    10.0f, 0.0f, false);
    EXPECT_EQ(match.recorder.match_open, c.opens);
  }
}

TEST(StatsRecorder, OpeningsTradesAndTheTradeWindow) {
  // The two gaps are there to straddle the edge of the trade window. The edge itself counts: a gap
  // equal to kTradeWindowTicks is still a trade.
  for (u64 gap : {960u, 961u}) {
    SCOPED_TRACE(gap);
    Book b;
    b.kill(3, 1);  // opening kill for 3
    EXPECT_TRUE(b.round(3).opening_kill);
    EXPECT_TRUE(b.round(1).first_death);
    b.fake.tick += gap;
    b.kill(2, 3);
    EXPECT_EQ(b.round(2).trade_kills, gap <= kTradeWindowTicks ? 1u : 0u);
    EXPECT_EQ(b.round(1).death_traded, gap <= kTradeWindowTicks);
    // The opening was taken by the round's first kill, so a later killer cannot earn it, whether
    // or not he made a trade.
    EXPECT_FALSE(b.round(2).opening_kill);
  }
}

TEST(StatsRecorder, AFallAsFirstDeathGivesNoOpeningKill) {
  Book b;
  // The fall uses up the round's first death without a killer to credit, so the kill that follows
  // is not an opening.
  b.match.combat.apply_environmental_damage_and_check_death(PlayerId(4), KillType{KillType::FallDamage{}}, 200.0f);
  EXPECT_TRUE(b.round(4).first_death);
  b.kill(1, 3);
  EXPECT_FALSE(b.round(1).opening_kill);
}

TEST(StatsRecorder, ClutchesAndRoundFolding) {
  Book b;
  b.kill(3, 2);  // 1 is now alone against three
  EXPECT_EQ(b.round(1).clutch_vs, 3u);
  b.kill(1, 3);
  b.kill(1, 4);
  b.kill(1, 5);
  // The clutch keeps the size it had when it began and does not shrink as the opponents fall.
  EXPECT_EQ(b.round(1).clutch_vs, 3u);
  b.match.recorder.stats_on_round_end(Team::Red);
  const game::PlayerMatchStats& s = b.acc(1).stats;
  EXPECT_EQ(s.kills, 3u);
  EXPECT_EQ(s.multi_3k, 1u);
  EXPECT_EQ(s.clutch_wins, 1u);
  // The index is the number of opponents less one, so a win against three is counted at 2.
  EXPECT_EQ(s.clutch_won[2], 1u);
  EXPECT_EQ(s.kast_rounds, 1u);
  EXPECT_EQ(s.rounds_won, 1u);
  EXPECT_EQ(s.weapon_kills.at(1), 3u);
  EXPECT_EQ(b.acc(2).stats.kast_rounds, 1u);  // died, but traded by 1
  EXPECT_EQ(b.acc(3).stats.rounds_won, 0u);
  EXPECT_EQ(b.round(1).clutch_vs, 0u);  // a fresh round
}

TEST(StatsRecorder, WeightedKillsByTheWeaponsInHand) {
  Book b;
  b.fake.sp(1).inventory.pistol = game::Weapon::full(game::WeaponType::BigPistol);  // 700
  b.fake.sp(1).inventory.current_slot = game::WeaponSlot::Pistol;
  b.fake.sp(3).inventory.primary = game::Weapon::full(game::WeaponType::Rifle);  // 2700
  b.fake.sp(3).inventory.current_slot = game::WeaponSlot::Primary;
  b.kill(1, 3);
  // Beating a dearer weapon earns more than one kill, but not in full proportion: 2700 over 700 is
  // about 3.86, and the kill counts 1.5.
  EXPECT_FLOAT_EQ(b.round(1).weighted_kills, 1.5f);
  b.kill(4, 2);  // knives: both count 200
  EXPECT_FLOAT_EQ(b.round(4).weighted_kills, 1.0f);
}

TEST(StatsRecorder, MatchEndSendsRowsAndTheScoreboardWhenTheStoreAnswers) {
  Book b;
  b.kill(1, 3);
  b.match.recorder.stats_on_round_end(Team::Red);
  b.fake.clock += std::chrono::seconds(90);
  b.match.recorder.stats_on_match_end(Team::Red);
  EXPECT_FALSE(b.match.recorder.match_open);
  // The record closes at once, but the scoreboard waits for the store's answer, which poll()
  // delivers.
  EXPECT_EQ(b.fake.count<proto::ServerMessage::MatchStats>(), 0u);
  b.match.queries.poll();
  const auto stats = b.fake.all<proto::ServerMessage::MatchStats>();
  ASSERT_EQ(stats.size(), 1u);
  // Players without a kill get a line too: five are in the match and five lines are sent.
  ASSERT_EQ(stats[0].lines.size(), 5u);
  for (const auto& line : stats[0].lines) {
    EXPECT_EQ(line.career_rating, 0.0f);  // no earlier matches
    if (line.name == "p1") {
      EXPECT_EQ(line.kills, 1u);
      EXPECT_FLOAT_EQ(line.adr, 500.0f);  // the damage dealt, as the hit carried it
    }
  }
}

}  // namespace
}  // namespace varlen::server::match

namespace varlen::server::match {
namespace {

TEST(StatsRecorder, TheSecondSilentAimShotBans) {
  Book b;
  const glm::vec3 view = game::forward_vector(0.0f, 0.0f);
  EXPECT_FALSE(b.match.recorder.check_silent_aim(PlayerId(1), view, 0.0f, 0.0f));
  const glm::vec3 off = game::forward_vector(0.05f, 0.0f);  // about 2.9 degrees
  // A first shot away from the view is tolerated, and the second one bans and disconnects. The
  // aligned shot before them does not count towards this.
  EXPECT_FALSE(b.match.recorder.check_silent_aim(PlayerId(1), off, 0.0f, 0.0f));
  EXPECT_TRUE(b.fake.bans.empty());
  EXPECT_TRUE(b.match.recorder.check_silent_aim(PlayerId(1), off, 0.0f, 0.0f));
  ASSERT_EQ(b.fake.bans.size(), 1u);
  EXPECT_EQ(b.fake.bans[0].reason, proto::BanAnnounceReason::CheatAimbot);
  EXPECT_EQ(b.fake.disconnected, std::vector<PlayerId>{PlayerId(1)});
}

TEST(StatsRecorder, AThrowEndsTheCookAndTheRefund) {
  Book b;
  b.fake.sp(2).inventory.utility.push_back(game::Weapon::full(game::WeaponType::HE));
  // A purchase still on this list could be refunded; throwing the grenade has to take it off.
  b.match.economy.round_purchases[PlayerId(2)] = {{10, 300}};
  b.match.ordnance.start_cook(PlayerId(2), game::weapon_index(game::WeaponType::HE));
  // The elapsed time is written by hand in place of running ticks. The throw returns the fuse that
  // is left, so 1.0 of cooking leaves 2.5 for the HE, while the uncooked smoke below gets its
  // whole 1.5.
  b.match.ordnance.active_cooks[PlayerId(2)][0].elapsed = 1.0f;
  EXPECT_FLOAT_EQ(b.match.on_grenade_thrown(PlayerId(2), game::WeaponType::HE), 2.5f);
  EXPECT_TRUE(b.match.economy.round_purchases[PlayerId(2)].empty());
  EXPECT_EQ(b.acc(2).aim.hes_thrown, 1u);
  EXPECT_FLOAT_EQ(b.match.on_grenade_thrown(PlayerId(2), game::WeaponType::Smoke), 1.5f);
}

}  // namespace
}  // namespace varlen::server::match
