/*
 * Exercises damage and its consequences: team damage by mode, kill credit, assist shares, flash
 * assists, falls, collisions and deaths by leaving. Shots go straight into the combat code with a
 * fixed hitbox and direction, so attacker, victim and damage decide the outcome. Results are read
 * from the recorded messages and from the players' records. Damage builds up in a ledger per
 * victim, which the kill then turns into assist shares.
 */
#include "server/match/combat.hpp"

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace proto = game::protocol;

const KillType kRifle{KillType::Weapon{5, false}};

// A live round: Red 1 and 2 against Blue 3 and 4.
struct Fight {
  explicit Fight(game::GameMode mode = game::GameMode::Casual) : match(fake, settings(mode)) {
    for (u32 id : {1u, 2u}) fake.add(id, Team::Red);
    for (u32 id : {3u, 4u}) fake.add(id, Team::Blue);
    match.record().phase = RoundState::Playing;
  }
  // The mode reaches the match through these settings alone; the fake's own game_mode stays Casual
  // even in the Comp test.
  static MatchSettings settings(game::GameMode mode) {
    MatchSettings c;
    c.mode = mode;
    return c;
  }
  FakeServices fake;
  Match match;
  void shoot(u32 attacker, u32 victim, f32 damage, KillType cause = kRifle, bool through_wall = false) {
    match.combat.apply_player_damage_and_check_kill(PlayerId(attacker), PlayerId(victim), Hitbox::Chest, cause,
                                                    glm::vec3(1, 0, 0), damage, 5.0f, through_wall);
  }
};

TEST(Combat, TeamDamageByMode) {
  {
    SCOPED_TRACE("casual: nothing at all");
    Fight f;
    f.shoot(1, 2, 40.0f);
    EXPECT_EQ(f.fake.rec(2).health, 100.0f);
    EXPECT_TRUE(f.fake.sent.empty());
    // A blocked hit must leave no ledger entry either, or it could turn into an assist when the
    // victim dies later.
    EXPECT_TRUE(f.match.combat.assist_damage.empty());
  }
  {
    SCOPED_TRACE("comp: half, reported, never an assist");
    Fight f(game::GameMode::Comp);
    f.shoot(1, 2, 40.0f);
    // 40 is halved to 20, which takes 100 health to 80. The message carries the halved figure.
    EXPECT_EQ(f.fake.rec(2).health, 80.0f);
    auto hits = f.fake.all<proto::ServerMessage::PlayerDamaged>();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].damage, 20.0f);
    // An enemy finishes the victim. Player 1 did 20 of the damage but is a teammate, so the assist
    // list has to stay empty.
    f.shoot(3, 2, 200.0f);
    auto died = f.fake.all<proto::ServerMessage::PlayerDied>();
    ASSERT_EQ(died.size(), 1u);
    EXPECT_TRUE(died[0].assisters.empty());
  }
}

TEST(Combat, AKillPaysSplitsAssistsAndDropsTheGuns) {
  Fight f;
  // Gives the victim a gun, so that the kill has something to take from the inventory and drop.
  f.fake.sp(3).inventory.primary = game::Weapon::full(game::WeaponType::Rifle);
  f.shoot(1, 3, 60.0f);
  f.shoot(2, 3, 40.0f);  // exactly the rest: the victim dies to player 2
  auto died = f.fake.all<proto::ServerMessage::PlayerDied>();
  ASSERT_EQ(died.size(), 1u);
  EXPECT_EQ(died[0].killer_id, PlayerId(2));
  ASSERT_EQ(died[0].assisters.size(), 1u);
  EXPECT_EQ(died[0].assisters[0].first, PlayerId(1));
  // Player 1 did 60 of the 100 health lost, a share of 0.6, and the same share is added to the
  // score.
  EXPECT_FLOAT_EQ(died[0].assisters[0].second, 0.6f);
  EXPECT_EQ(f.fake.rec(2).kills, 1u);
  EXPECT_FLOAT_EQ(f.fake.rec(2).score, 1.0f);
  EXPECT_EQ(f.fake.rec(1).assists, 1u);
  EXPECT_FLOAT_EQ(f.fake.rec(1).score, 0.6f);
  // The killer started with 800, so the reward of 300 makes 1100.
  EXPECT_EQ(f.fake.money_updates.back(), (FakeServices::Money{PlayerId(2), 1100, 300, proto::MoneyReason::KillReward}));
  EXPECT_FALSE(f.fake.sp(3).inventory.primary);
  EXPECT_EQ(f.fake.count<proto::ServerMessage::WeaponDropped>(), 1u);
  // The fake writes this field when PlayerDied is broadcast, so the check depends on that message
  // naming the right killer.
  EXPECT_EQ(f.fake.rec(3).last_killer_id, PlayerId(2));
  // The dead take nothing more.
  f.fake.clear_sent();
  f.shoot(1, 3, 10.0f);
  EXPECT_TRUE(f.fake.sent.empty());
}

TEST(Combat, TheLedgerHoldsOnlyTheHealthThereWas) {
  Fight f;
  f.shoot(1, 3, 90.0f);
  // Player 4 is a teammate of the victim, and the hit does no damage, so it must not appear among
  // the assisters.
  f.shoot(4, 3, 0.0f);
  // The message reports the full 500, but the ledger takes just the 10 health that was left. That
  // makes the first shooter's share 90 of 100; counting the overkill would give 90 of 590.
  f.shoot(2, 3, 500.0f);
  auto hits = f.fake.all<proto::ServerMessage::PlayerDamaged>();
  EXPECT_EQ(hits.back().damage, 500.0f);
  EXPECT_EQ(hits.back().health, 0.0f);
  auto died = f.fake.all<proto::ServerMessage::PlayerDied>();
  ASSERT_EQ(died.size(), 1u);
  ASSERT_EQ(died[0].assisters.size(), 1u);
  EXPECT_FLOAT_EQ(died[0].assisters[0].second, 0.9f);  // 90 of 100
}

TEST(Combat, FlashAssistsNeedTheKillersTeamAndABrightFlash) {
  struct Case {
    const char* name;
    u32 flasher;
    f32 intensity;
    bool assist;
  };
  // Player 2 is the killer and player 3 the victim in each case. The intensity needed for an
  // assist lies above 0.2 and at or below 0.5.
  const Case cases[] = {{"a teammate's flash", 1, 0.5f, true},
                        {"too faint", 1, 0.2f, false},
                        {"the killer's own", 2, 1.0f, false},
                        {"an enemy's", 4, 1.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight f;
    // Written directly into the combat state, so no grenade has to be thrown and the strength is
    // exact.
    f.match.combat.flash_states[PlayerId(3)] = FlashState{PlayerId(c.flasher), c.intensity, 2.0f};
    f.shoot(2, 3, 200.0f);
    auto died = f.fake.all<proto::ServerMessage::PlayerDied>();
    ASSERT_EQ(died.size(), 1u);
    EXPECT_EQ(died[0].flash_assister.has_value(), c.assist);
    EXPECT_EQ(f.fake.rec(c.flasher).flash_assists, c.assist ? 1u : 0u);
  }
}

TEST(Combat, AFallDeathHasNoKillerButKeepsTheAssists) {
  Fight f;
  f.shoot(1, 3, 30.0f);
  // 70 health is left after the shot, so a fall of 120 kills. Player 1 gets the assist but no
  // money.
  f.match.combat.apply_environmental_damage_and_check_death(PlayerId(3), KillType{KillType::FallDamage{}}, 120.0f);
  auto died = f.fake.all<proto::ServerMessage::PlayerDied>();
  ASSERT_EQ(died.size(), 1u);
  EXPECT_FALSE(died[0].killer_id);
  EXPECT_EQ(died[0].impulse, 0.0f);
  ASSERT_EQ(died[0].assisters.size(), 1u);
  EXPECT_EQ(died[0].assisters[0].first, PlayerId(1));
  EXPECT_EQ(f.fake.rec(3).deaths, 1u);
  EXPECT_TRUE(f.fake.money_updates.empty());
}

TEST(Combat, LeavingKillsOnlyWhileARoundIsOn) {
  for (RoundState phase : {RoundState::BuyPhase, RoundState::Playing, RoundState::Warmup, RoundState::RoundEnd}) {
    Fight f;
    f.match.record().phase = phase;
    // The player's record is still there after this call, which is why the next lines can read it;
    // removing the player is a separate step.
    f.match.combat.apply_disconnect_kill_and_drop_carried(PlayerId(3));
    const bool killed = phase == RoundState::BuyPhase || phase == RoundState::Playing;
    EXPECT_EQ(f.fake.rec(3).is_alive, !killed) << proto::round_state_name(phase);
    if (killed) {
      EXPECT_EQ(f.fake.all<proto::ServerMessage::PlayerDied>()[0].kill_type, KillType{KillType::Disconnect{}});
    }
  }
}

// Both counters start at the limit, so one more kill has to leave them where they are.
TEST(Combat, KillAndDeathCountersStopAt255) {
  Fight f;
  f.fake.rec(1).kills = 255;
  f.fake.rec(3).deaths = 255;
  f.shoot(1, 3, 200.0f);
  EXPECT_EQ(f.fake.rec(1).kills, 255u);
  EXPECT_EQ(f.fake.rec(3).deaths, 255u);
}

TEST(Combat, CollisionsAndResets) {
  Fight f;
  // The victim comes first here and the other player second, the reverse of shoot.
  f.match.combat.apply_player_collision_damage_one(PlayerId(3), PlayerId(1), glm::vec3(0, 0, 1), 30.0f, 1.0f);
  auto hits = f.fake.all<proto::ServerMessage::PlayerDamaged>();
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_TRUE(hits[0].collision);
  EXPECT_EQ(f.fake.sp(3).hit_react_end_tick, 0u);  // no hit reaction for a bump
  f.shoot(2, 3, 10.0f);
  EXPECT_EQ(f.fake.sp(3).hit_react_end_tick, f.fake.tick + kHitReactTicks);
  // The victim's ledger holds player 1 from the collision and player 2 from the shot. Removing
  // player 1 must leave the other entry alone.
  f.match.combat.purge_attacker_from_ledgers(PlayerId(1));
  ASSERT_EQ(f.match.combat.assist_damage.at(PlayerId(3)).size(), 1u);
  f.fake.rec(3).tinnitus_level = 1.0f;
  f.match.combat.clear_assist_state_for(PlayerId(3));
  EXPECT_FALSE(f.match.combat.assist_damage.contains(PlayerId(3)));
  EXPECT_EQ(f.fake.rec(3).tinnitus_level, 0.0f);
}

}  // namespace
}  // namespace varlen::server::match
