/*
 * Plays the bomb's life in a live round: who carries it, planting, defusing, the explosion, and
 * throwing or dropping it. The fixture gives the bomb to Blue's single player, crouched in the
 * zone, and time passes by ticking the whole match, so round endings come from the match's own
 * rules. Planting and defusing are requests repeated before each tick, and the tests shift
 * players, the fuse or the bomb's body between ticks to reach one rule at a time.
 */
#include "server/match/bomb.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "fake_services.hpp"
#include "server/match/match.hpp"
#include "support/log_lines.hpp"

namespace varlen::server::match {
namespace {

using testing::FakeServices;
namespace proto = game::protocol;

// A live round: Red (1) defends, Blue (2) attacks with the bomb; Blue's zone is around x = 10.
struct Site {
  Site() : match(fake, MatchSettings{}) {
    fake.add(1, Team::Red);
    fake.add(2, Team::Blue);
    // Just zone 0 exists here, which is Blue's target while the sides are not swapped. It covers x
    // from 7 to 13, with the ends left out.
    fake.zone = [](glm::vec3 p, u32 zone) { return zone == 0 && std::fabs(p.x - 10.0f) < 3.0f; };
    match.record().phase = RoundState::Playing;
    match.record().round_number = 1;
    match.record().phase_timer = 100.0f;
    // Comes after the players and the round number are set, because the choice of carrier depends
    // on both.
    match.bomb.assign_round_bomb_carrier();
    place(2, glm::vec3(10.0f, 0.0f, 0.0f));
    fake.sp(2).state.is_crouching = true;
  }
  FakeServices fake;
  Match match;

  void place(u32 id, glm::vec3 p) {
    fake.rec(id).position = p;
    fake.sp(id).state.position = game::WorldPos(p);
  }
  void tick() {
    ++fake.tick;
    match.tick();
  }
  // Holds plant (or defuse) for `seconds`, as a client repeats the request while the key is held.
  void hold(bool defuse, u32 id, f32 seconds) {
    // One request and one tick per step at 192 ticks a second: 2.1 s gives 403 steps, a little
    // over the 384 that a two-second plant takes.
    for (int i = 0; i < static_cast<int>(seconds * 192.0f); ++i) {
      if (defuse)
        match.bomb.initiate_bomb_defusal(PlayerId(id));
      else
        match.bomb.initiate_bomb_planting(PlayerId(id));
      tick();
    }
  }
  void plant() {
    hold(false, 2, 2.1f);
    // A failure here leaves plant() and not the calling test, which then goes on without a planted
    // bomb.
    ASSERT_TRUE(match.bomb.state.planted);
  }
};

// Swapping sides exchanges the two indices.
TEST(Bomb, ZoneIndexFollowsTheSide) {
  EXPECT_EQ(bomb_zone_index(Team::Red, false), 1u);
  EXPECT_EQ(bomb_zone_index(Team::Blue, false), 0u);
  EXPECT_EQ(bomb_zone_index(Team::Red, true), 0u);
  EXPECT_EQ(bomb_zone_index(Team::Blue, true), 1u);
}

TEST(Bomb, TheCarrierRotatesThroughTheAttackers) {
  FakeServices fake;
  Match match(fake, MatchSettings{});
  for (u32 id : {9u, 3u, 7u}) fake.add(id, Team::Blue);
  fake.add(1, Team::Red);
  // The attackers take turns in ascending order of id, whatever order they joined in. With ids 3,
  // 7 and 9, round 4 has gone through all three and starts again at 3.
  const std::pair<u32, u32> rounds[] = {{1, 3}, {2, 7}, {3, 9}, {4, 3}};
  for (auto [round, carrier] : rounds) {
    match.record().round_number = round;
    match.bomb.assign_round_bomb_carrier();
    EXPECT_EQ(match.bomb.carrier, PlayerId(carrier)) << round;
    // Moving on must also take the bomb from the previous carrier, so that exactly one player
    // holds it.
    for (u32 id : {9u, 3u, 7u, 1u})
      EXPECT_EQ(fake.sp(id).inventory.count_of_type(game::WeaponType::Bomb), id == carrier ? 1u : 0u);
  }
  // The last round's loser attacks.
  match.record().round_number = 5;
  // The loser overrides the default attackers: Red attacks, and its single player becomes the
  // carrier.
  match.record().last_round_loser = Team::Red;
  match.bomb.assign_round_bomb_carrier();
  EXPECT_EQ(match.bomb.carrier, PlayerId(1));
  EXPECT_EQ(match.record().round_attacker_team, Team::Red);
}

TEST(Bomb, PlantingNeedsTheZoneCrouchAndAHeldKey) {
  struct Case {
    const char* name;
    std::function<void(Site&)> act;
    bool planted;
  };
  const std::vector<Case> cases = {
      {"held for two seconds", [](Site& s) { s.hold(false, 2, 2.1f); }, true},
      {"outside the zone", [](Site& s) { s.place(2, glm::vec3(0.0f)); s.hold(false, 2, 2.1f); }, false},
      {"standing", [](Site& s) { s.fake.sp(2).state.is_crouching = false; s.hold(false, 2, 2.1f); }, false},
      {"not the carrier", [](Site& s) { s.place(1, glm::vec3(10.0f, 0, 0)); s.fake.sp(1).state.is_crouching = true;
                                        s.hold(false, 1, 2.1f); }, false},
      {"released for a moment",
       [](Site& s) {
         // The two holds add up to 3 s, more than a plant needs. The plant still fails because 50
         // ticks without a request, about 0.26 s, put the progress back to zero.
         s.hold(false, 2, 1.5f);
         for (int i = 0; i < 50; ++i) s.tick();  // over 0.2 s
         EXPECT_EQ(s.match.bomb.state.plant_progress, 0.0f);
         s.hold(false, 2, 1.5f);
       },
       false},
      {"drifting", [](Site& s) {
         s.hold(false, 2, 1.0f);
         // Moves 0.6 m and stays well inside the zone, so it is the movement that stops the plant.
         // Without it the two holds would make up the full 2.1 s.
         s.place(2, glm::vec3(10.6f, 0.0f, 0.0f));
         s.hold(false, 2, 1.1f);
       }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Site s;
    c.act(s);
    EXPECT_EQ(s.match.bomb.state.planted, c.planted);
    if (c.planted) {
      EXPECT_EQ(s.match.bomb.state.planted_by_team, Team::Blue);
      EXPECT_FALSE(s.match.bomb.carrier);
      EXPECT_EQ(s.fake.sp(2).inventory.count_of_type(game::WeaponType::Bomb), 0u);
      EXPECT_EQ(s.fake.count<proto::ServerMessage::BombPlanted>(), 1u);
      // The planter's reward is 300 on top of the starting 800.
      EXPECT_EQ(s.fake.money_updates.back(), (FakeServices::Money{PlayerId(2), 1100, 300, proto::MoneyReason::BombPlant}));
    }
  }
}

TEST(Bomb, ADefuseHeldFiveSecondsWinsWhileTheFuseRuns) {
  Site s;
  s.plant();
  s.place(1, glm::vec3(10.0f, 0.0f, -1.0f));  // facing +z, the bomb ahead
  s.fake.sp(1).state.is_crouching = true;
  // Leaves the fuse barely longer than the defuse: after five seconds, 960 ticks, about 0.05 s
  // remain. The defuse must win this close race.
  s.match.bomb.state.timer = 5.05f;
  s.hold(true, 1, 5.0f);
  s.tick();
  EXPECT_EQ(s.fake.count<proto::ServerMessage::BombExploded>(), 0u);
  ASSERT_EQ(s.fake.count<proto::ServerMessage::BombDefused>(), 1u);
  EXPECT_EQ(s.match.record().phase, RoundState::RoundEnd);
  EXPECT_EQ(s.fake.all<proto::ServerMessage::RoundEnd>().back().reason, RoundEndReason::BombDefused);
  EXPECT_EQ(s.match.record().red_score, 1u);
}

TEST(Bomb, DefuseGeometryAndTeam) {
  Site s;
  s.plant();
  s.fake.sp(1).state.is_crouching = true;
  s.place(1, glm::vec3(10.0f, 0.0f, 1.0f));  // the bomb behind
  s.match.bomb.initiate_bomb_defusal(PlayerId(1));
  // Looked at without a tick in between: a refused request must not start a defuse at all.
  EXPECT_FALSE(s.match.bomb.defuse);
  s.place(1, glm::vec3(10.0f, 0.0f, -1.6f));  // too far
  s.match.bomb.initiate_bomb_defusal(PlayerId(1));
  EXPECT_FALSE(s.match.bomb.defuse);
  s.match.bomb.initiate_bomb_defusal(PlayerId(2));  // the planters' own team
  EXPECT_FALSE(s.match.bomb.defuse);
}

TEST(Bomb, TheExplosionKillsEveryoneNearAndGivesThePlantersTheRound) {
  Site s;
  s.fake.add(3, Team::Red);
  // 50 m from the bomb and outside the blast. A living defender also means that the round cannot
  // have been won by elimination, so the reason checked below has to be the explosion.
  s.place(3, glm::vec3(60.0f, 0.0f, 0.0f));
  s.plant();
  s.place(1, glm::vec3(20.0f, 0.0f, 0.0f));
  s.match.bomb.state.timer = 0.01f;
  // The fuse runs out after about two ticks; the bound of 200 keeps a failure from looping for
  // ever.
  for (int i = 0; i < 200 && s.match.record().phase == RoundState::Playing; ++i) s.tick();
  EXPECT_FALSE(s.fake.rec(1).is_alive);
  EXPECT_FALSE(s.fake.rec(2).is_alive);  // the planter too
  EXPECT_TRUE(s.fake.rec(3).is_alive);
  EXPECT_EQ(s.match.record().phase, RoundState::RoundEnd);
  EXPECT_EQ(s.fake.all<proto::ServerMessage::RoundEnd>().back().reason, RoundEndReason::BombExploded);
  EXPECT_EQ(s.match.record().blue_score, 1u);
}

TEST(Bomb, EliminationWithTheBombDown) {
  {
    SCOPED_TRACE("the last defender dies: the attackers win at once and the bomb goes");
    Site s;
    s.plant();
    s.match.combat.apply_environmental_damage_and_check_death(PlayerId(1), KillType{KillType::KillZone{}}, 9999.0f);
    // The death itself is immediate, but the win is checked on the next tick.
    s.tick();
    EXPECT_EQ(s.match.record().phase, RoundState::RoundEnd);
    EXPECT_EQ(s.match.record().blue_score, 1u);
    EXPECT_FALSE(s.match.bomb.state.planted);
  }
  {
    SCOPED_TRACE("the last attacker dies: the round goes on, and the check is logged once");
    Site s;
    s.plant();
    // Starts listening after the plant, so just the lines from the death onwards are counted.
    server::testing::LogLines log;
    s.match.combat.apply_environmental_damage_and_check_death(PlayerId(2), KillType{KillType::KillZone{}}, 9999.0f);
    // The elimination condition holds on all ten ticks, yet it may be logged once, not ten times.
    for (int i = 0; i < 10; ++i) s.tick();
    EXPECT_EQ(s.match.record().phase, RoundState::Playing);
    EXPECT_TRUE(s.match.bomb.state.planted);
    usize checks = 0;
    for (const std::string& m : log.take()) checks += m.starts_with("Elimination check: ");
    EXPECT_EQ(checks, 1u);
  }
}

TEST(Bomb, AThrownBombWaitsBeforeItsThrowerMayTakeItBack) {
  Site s;
  s.match.bomb.handle_bomb_throw(PlayerId(2));
  ASSERT_TRUE(s.match.bomb.thrown_bomb);
  EXPECT_FALSE(s.match.bomb.carrier);
  EXPECT_EQ(s.fake.count<proto::ServerMessage::BombThrown>(), 1u);
  // The body stays where it was thrown from in the fake: right at the thrower.
  s.fake.bodies[s.match.bomb.thrown_bomb->body].pose.position = glm::vec3(10.0f, 0.5f, 0.0f);
  // After 100 ticks the thrower is still refused; after 160 ticks, about 0.83 s, he has the bomb
  // back. The waiting time lies between the two.
  for (int i = 0; i < 100; ++i) s.tick();  // about 0.52 s
  EXPECT_FALSE(s.match.bomb.carrier);
  for (int i = 0; i < 60; ++i) s.tick();
  EXPECT_EQ(s.match.bomb.carrier, PlayerId(2));
  EXPECT_EQ(s.fake.count<proto::ServerMessage::BombPickedUp>(), 1u);
  // Taking the bomb must also remove its physics body, or a second bomb would be left lying in the
  // world.
  EXPECT_TRUE(s.fake.bodies.empty());
}

TEST(Bomb, ABombJustOutOfReachIsReportedOnceNotEveryTick) {
  Site s;
  s.match.bomb.handle_bomb_throw(PlayerId(2));
  ASSERT_TRUE(s.match.bomb.thrown_bomb);
  // On a ledge above its thrower: near him, but too high to pick up.
  s.fake.bodies[s.match.bomb.thrown_bomb->body].pose.position = glm::vec3(10.0f, 3.0f, 0.0f);
  server::testing::LogLines log;
  // About two seconds of ticks with the bomb in the same spot, where a report on each tick would
  // give hundreds of lines.
  for (int i = 0; i < 400; ++i) s.tick();
  usize stuck = 0;
  for (const std::string& m : log.take()) stuck += m.starts_with("[BOMB_STUCK] at_rest=");
  EXPECT_EQ(stuck, 1u);
  EXPECT_FALSE(s.match.bomb.carrier);
}

TEST(Bomb, ACarrierWhoDiesDropsTheBomb) {
  Site s;
  s.match.combat.apply_environmental_damage_and_check_death(PlayerId(2), KillType{KillType::KillZone{}}, 9999.0f);
  // No tick has run since the death, so the drop happens within the damage call. The bomb then has
  // the same state as a thrown one, with a body of its own, and has left the dead player's
  // inventory.
  ASSERT_TRUE(s.match.bomb.thrown_bomb);
  EXPECT_FALSE(s.match.bomb.carrier);
  EXPECT_EQ(s.fake.sp(2).inventory.count_of_type(game::WeaponType::Bomb), 0u);
  EXPECT_EQ(s.fake.bodies.at(s.match.bomb.thrown_bomb->body).type, game::WeaponType::Bomb);
}

}  // namespace
}  // namespace varlen::server::match
