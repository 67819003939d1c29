// Match state, rounds and their summaries, half time and the match's end, money and inventories,
// the bomb, grenades and glass.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>

#include "client/net/game/round_messages.hpp"
#include "client/scenario/test_input.hpp"
#include "event_support.hpp"

namespace varlen::client::snapshot_test {
namespace {

using game::Weapon;
using game::WeaponSlot;

// Sets the three fields these tests look at and leaves the rest at their defaults.
SM::MatchStateUpdate match_state(proto::RoundState state, u32 round) {
  SM::MatchStateUpdate m;
  m.match_state.round_state = state;
  m.match_state.round_number = round;
  m.match_state.mode = game::GameMode::Comp;
  return m;
}

// A match in round 3 showing its recap, then told of a round state: whether the recap stays.
struct RecapCase {
  proto::RoundState state;
  u32 round;
  bool recap;
};
// Every case is set against round 3. The same round keeps the recap, round 4 ends it and a warm-up
// ends it. The last case reports round 0 and still keeps it, so a changed number alone is not
// enough: the match's end must not close the recap that belongs to it.
constexpr RecapCase kRecapCases[] = {{proto::RoundState::Playing, 3, true},
                                     {proto::RoundState::Warmup, 0, false},
                                     {proto::RoundState::Playing, 4, false},
                                     {proto::RoundState::MatchEnd, 0, true}};

// A baseline's match ends the recap as an update does (a warm-up or another round).
TEST(MatchState, ABaselinesMatchEndsTheRecapOnANewRoundOrWarmupOnly) {
  for (const RecapCase& c : kRecapCases) {
    SCOPED_TRACE(c.round);
    EventGame s;
    s.g.match.round_number = 3;
    s.g.notices.match_recap_active = true;
    s.g.notices.match_recap_timer = 5.0f;
    const proto::MatchState m = match_state(c.state, c.round).match_state;
    // A baseline does not come through deliver here; its match part is applied directly to the
    // pieces of the game it changes.
    round_messages::take_baseline_match(s.g.match, s.g.notices, s.g.chat, s.g.harness, s.g.tallies, m);
    EXPECT_EQ(s.g.notices.match_recap_active, c.recap);
    // The timer goes to zero together with the flag. When the recap stays, its remaining time must
    // not be touched.
    EXPECT_EQ(s.g.notices.match_recap_timer, c.recap ? 5.0f : 0.0f);
    EXPECT_EQ(s.g.match.round_number, c.round);
    EXPECT_EQ(s.g.match.mode, game::GameMode::Comp);
  }
}

TEST(MatchState, TheRecapEndsOnANewRoundOrWarmupOnly) {
  for (const RecapCase& c : kRecapCases) {
    EventGame s;
    s.g.match.round_number = 3;
    s.g.notices.match_recap_active = true;
    // The same table through the message path, so that both ways of learning the match state keep
    // one rule.
    s.deliver(match_state(c.state, c.round));
    EXPECT_EQ(s.g.notices.match_recap_active, c.recap);
    EXPECT_EQ(s.g.match.mode, game::GameMode::Comp);
  }
}

TEST(RoundStart, BonusBannerSpawnAndEveryQueueEmptied) {
  struct Case {
    std::vector<std::pair<proto::MoneyReason, i32>> bonuses;
    std::string banner;
  };
  // One bonus gives one line with a newline at its end and no total. Two give a total as well:
  // 1400 + 300 = 1700. Without a bonus the banner is not rewritten and keeps its earlier text.
  const Case cases[] = {
      {{{proto::MoneyReason::RoundWin, 3250}}, "Round Win Bonus: +$3250\n"},
      {{{proto::MoneyReason::RoundLoss, 1400}, {proto::MoneyReason::BombPlant, 300}},
       "Round Loss Bonus: +$1400\nBomb Plant Bonus: +$300\nTotal: +$1700"},
      {{}, "earlier"},
  };
  for (const Case& c : cases) {
    WireEvents w;
    Game& g = w.g;
    g.notices.round_bonus_message = "earlier";
    g.notices.pending_bonuses = c.bonuses;
    // The player starts out dead and with nothing but a pistol, so being alive and holding the
    // pistol afterwards are both the work of the round start.
    g.player.state.is_alive = false;
    g.player.weapons.pistol = Weapon::full(WeaponType::Pistol);
    w.remote(4, game::Team::Blue, {5, 0, 5});
    g.interp.interp_tracks[PlayerId(4)] = {};
    g.notices.match_recap_active = true;
    // Effects queued earlier in the same pass go too.
    g.scene = SceneHandle(1, 1);
    // These messages and the round start are handled in one receive call, in the order they were
    // sent. Each of them first fills its queues, and the round start, coming last, has to empty
    // them again.
    w.send(SM::ShotFired{PlayerId(4), 5, {1, 1, 1}, {0, 0, 1}, 9, 0.0f, 0});
    w.send(SM::PlayerSound{PlayerId(4), proto::PlayerSoundType::Footstep, {1, 0, 1}});
    w.send(SM::PlayerDamaged{PlayerId(4), kMe, 20.0f, 80.0f, false, proto::Hitbox::Chest});
    w.send(SM::GrenadeDetonated{10, 3, {1, 1, 1}, PlayerId(4)});
    SM::RoundStart start;
    start.tick = game::Tick(500);
    start.round_number = 2;
    // Both the local player and player 4 are listed; the run at the end of this test shows what
    // happens to a player who is not.
    start.spawns = {{kMe, {3, 0, 4}, 1.25f}, {PlayerId(4), {9, 0, 9}, 0.0f}};
    w.send(start);
    // Filled by hand after the sends but before receive, so the entries are already waiting when
    // the round start is handled. A queue added to the game later needs a line here and a check
    // below.
    g.effects.pending_tracers.emplace_back();
    g.effects.pending_impact_particles.emplace_back();
    g.fx_sounds.pending_knife_wall_hits.emplace_back();
    g.fx_sounds.pending_grenade_sounds.emplace_back();
    g.net_sounds.pending_grenade_bounces.emplace_back();
    g.tick_sounds.pending_ground_gun_impacts.emplace_back();
    g.sound_schedule.pending_delayed_2d_sounds.emplace_back();
    g.bots.bot_recent_sounds.emplace_back();
    g.sound_schedule.scheduled_audio.queue.emplace_back();
    // And what the producers asked for that no pass has taken yet.
    g.fx_sounds.scheduled.emplace_back();
    g.fx_sounds.delayed_2d.emplace_back();
    g.net_sounds.delayed_2d.emplace_back();
    g.tick_sounds.delayed_2d.emplace_back();
    g.tick_sounds.grenade_bounces.emplace_back();
    g.effects.pending_muzzle_flash.emplace();
    w.receive();
    EXPECT_EQ(g.notices.round_bonus_message, c.banner);
    // In the case without bonuses the banner is left alone, so there is no new time to check.
    if (!c.bonuses.empty()) {
      EXPECT_EQ(g.notices.round_bonus_timer, 8.0f);
    }
    EXPECT_TRUE(g.notices.pending_bonuses.empty());
    EXPECT_TRUE(g.remote_events.pending_remote_shots.empty());
    EXPECT_TRUE(g.net_sounds.pending_remote_player_sounds.empty());
    EXPECT_TRUE(g.effects.pending_blood_vfx.empty());
    EXPECT_TRUE(g.net_sounds.pending_bystander_flesh_impact.empty());
    EXPECT_TRUE(g.grenade.pending_server_detonations.empty());
    EXPECT_TRUE(g.effects.pending_tracers.empty());
    EXPECT_TRUE(g.effects.pending_impact_particles.empty());
    EXPECT_TRUE(g.fx_sounds.pending_knife_wall_hits.empty());
    EXPECT_TRUE(g.fx_sounds.pending_grenade_sounds.empty());
    EXPECT_TRUE(g.net_sounds.pending_grenade_bounces.empty());
    EXPECT_TRUE(g.tick_sounds.pending_ground_gun_impacts.empty());
    EXPECT_TRUE(g.sound_schedule.pending_delayed_2d_sounds.empty());
    EXPECT_TRUE(g.bots.bot_recent_sounds.empty());
    EXPECT_TRUE(g.sound_schedule.scheduled_audio.queue.empty());
    EXPECT_TRUE(g.fx_sounds.scheduled.empty());
    EXPECT_TRUE(g.fx_sounds.delayed_2d.empty());
    EXPECT_TRUE(g.net_sounds.delayed_2d.empty());
    EXPECT_TRUE(g.tick_sounds.delayed_2d.empty());
    EXPECT_TRUE(g.tick_sounds.grenade_bounces.empty());
    // An optional request and not a list, but it must be dropped like the queues, or the flash
    // would show in the new round.
    EXPECT_FALSE(g.effects.pending_muzzle_flash);
    // These two flags are set and not cleared: they ask a later pass to remove the visuals and
    // ragdolls of the old round.
    EXPECT_TRUE(g.effects.pending_clear_round_visuals);
    EXPECT_TRUE(g.remote_events.pending_clear_ragdolls);
    EXPECT_FALSE(g.notices.match_recap_active);
    // The floor is the tick of the round start. Together with the removed track, it keeps player 4
    // from being drawn between a place of the old round and the new spawn.
    EXPECT_EQ(g.interp.remote_interp_floor_tick, 500u);
    EXPECT_EQ(g.match.game_phase, GamePhase::BuyPhase);
    EXPECT_TRUE(g.player.state.is_alive);
    EXPECT_EQ(g.player.state.position.vec(), glm::vec3(3, 0, 4));
    EXPECT_EQ(g.player.weapons.current_slot, WeaponSlot::Pistol);
    EXPECT_FALSE(g.interp.interp_tracks.contains(PlayerId(4)));
    // One entry for the local player and one for player 4. They are the starting values from which
    // the round's end works out what each did in the round.
    EXPECT_EQ(g.tallies.round_start_stats.size(), 2u);
  }
  EventGame late;
  late.g.player.state.position = game::WorldPos(glm::vec3(7, 0, 7));
  SM::RoundStart start;
  start.spawns = {{PlayerId(4), {9, 0, 9}, 0.0f}};
  // The local player is missing from the spawns here, so the position must stay as it was and not
  // fall to a default.
  late.deliver(start);
  EXPECT_EQ(late.g.player.state.position.vec(), glm::vec3(7, 0, 7)) << "not in the spawn list";
}

TEST(RoundEnd, SummaryCardsAndLosses) {
  struct Case {
    std::string name;
    game::Team local;
    game::Team winner;
    proto::RoundEndReason reason;
    std::string head;
  };
  // Spectator as the winner stands for nobody and makes the headline a draw. The second line
  // follows the reason, except that an elimination without a winner says that both teams fell. A
  // player reads of winning or losing, a spectator reads the name of the team.
  const Case cases[] = {
      {"draw", game::Team::Red, game::Team::Spectator, proto::RoundEndReason::Draw, "DRAW\nRound draw"},
      {"timeout without winner", game::Team::Red, game::Team::Spectator, proto::RoundEndReason::Timeout,
       "DRAW\nTime expired"},
      {"won", game::Team::Red, game::Team::Red, proto::RoundEndReason::Elimination,
       "YOU WIN\nTeam eliminated"},
      {"lost", game::Team::Red, game::Team::Blue, proto::RoundEndReason::BombExploded,
       "YOU LOSE\nBomb detonated"},
      {"both eliminated", game::Team::Red, game::Team::Spectator, proto::RoundEndReason::Elimination,
       "DRAW\nBoth teams eliminated"},
      {"spectator", game::Team::Spectator, game::Team::Red, proto::RoundEndReason::BombDefused,
       "RED TEAM WINS\nBomb defused"},
      {"spectator blue", game::Team::Spectator, game::Team::Blue, proto::RoundEndReason::Timeout,
       "BLUE TEAM WINS\nTime expired"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventGame s;
    s.g.roster.local_team = c.local;
    // Starting from one loss tells the three outcomes apart: a loss gives 2, a win gives 0, and a
    // draw or watching leaves 1.
    s.g.roster.consecutive_losses = 1;
    s.deliver(SM::RoundEnd{game::Tick(3), c.winner, c.reason, 1, 2});
    // With nobody else in the game the local player is the MVP even without any score. The counts
    // have no starting values to be taken from and show as zero.
    EXPECT_EQ(s.g.notices.round_summary_message, c.head + "\n\n★ MVP  Me\n0 kills · 0 assists · 0 deaths");
    EXPECT_TRUE(s.g.notices.round_summary_visible);
    EXPECT_EQ(s.g.roster.consecutive_losses, c.winner == game::Team::Blue && c.local == game::Team::Red  ? 2u
                                      : c.winner == game::Team::Red && c.local == game::Team::Red ? 0u
                                                                                                  : 1u);
  }
  // The game's own default team is used here. Two Blue wins count as losses and a Red win sets the
  // count back to zero.
  EventGame l;
  std::vector<u32> losses;
  for (const game::Team winner : {game::Team::Blue, game::Team::Blue, game::Team::Red}) {
    l.deliver(SM::RoundEnd{game::Tick(3), winner, proto::RoundEndReason::Elimination, 0, 0});
    losses.push_back(l.g.roster.consecutive_losses);
  }
  EXPECT_EQ(losses, (std::vector<u32>{1, 2, 0}));

  // The MVP: the best score gain; counts of the round only.
  EventGame m;
  m.remote(4, game::Team::Blue, {}, "Ann").score = 30.0f;
  m.g.remote.remote_players.at(PlayerId(4)).kills = 3;
  // Ann's gain is 30 - 10 = 20, and the local player's is 15 - 0 = 15, so Ann is the MVP. Her
  // kills are 3 - 2 = 1, written in the singular. The local player's death does not appear, as the
  // line shows the MVP's counts.
  m.g.tallies.round_start_stats[PlayerId(4)] = RoundStatSnapshot{2, 0, 0, 10.0f};
  m.g.tallies.round_start_stats[kMe] = RoundStatSnapshot{0, 0, 0, 0.0f};
  m.g.tallies.my_score = 15.0f;
  m.g.tallies.my_deaths = 1;
  m.deliver(SM::RoundEnd{game::Tick(3), game::Team::Red, proto::RoundEndReason::Elimination, 0, 0});
  EXPECT_EQ(m.g.notices.round_summary_message,
            "YOU WIN\nTeam eliminated\n\n★ MVP  Ann\n1 kill · 0 assists · 0 deaths");

  // The bomb is cleared only when planted or lying; the tick never goes down.
  EventGame b;
  b.g.bomb.last_bomb_state_tick = game::Tick(50);
  b.g.bomb.bomb_state.timer = 9.0f;
  // The message is of tick 3 and the last bomb state of tick 50. The stored tick stays at the
  // higher one, or older bomb states could be accepted again. The timer of 9 shows that a bomb
  // neither planted nor lying is left untouched.
  b.deliver(SM::RoundEnd{game::Tick(3), game::Team::Red, proto::RoundEndReason::Elimination, 0, 0});
  EXPECT_EQ(b.g.bomb.last_bomb_state_tick, game::Tick(50));
  EXPECT_EQ(b.g.bomb.bomb_state.timer, 9.0f);
  b.g.bomb.bomb_state.planted = true;
  // Now the bomb is planted, so the whole state returns to its default, and tick 60 replaces 50.
  b.deliver(SM::RoundEnd{game::Tick(60), game::Team::Red, proto::RoundEndReason::BombExploded, 0, 0});
  EXPECT_EQ(b.g.bomb.bomb_state, proto::BombState{});
  EXPECT_EQ(b.g.bomb.last_bomb_state_tick, game::Tick(60));
}

TEST(MatchTurns, HalfTimeOvertimeAndTheEnd) {
  // Without a configured amount half time gives 800, and with one it gives that amount. The count
  // of losses starts again in both runs.
  for (const std::optional<u32> option : {std::optional<u32>{}, std::optional<u32>{5000}}) {
    EventGame s;
    s.g.config.starting_money = option;
    s.g.roster.consecutive_losses = 3;
    s.deliver(SM::HalfTime{true});
    EXPECT_EQ(s.g.player.weapons.money, option.value_or(800));
    EXPECT_TRUE(s.g.match.sides_swapped);
    EXPECT_EQ(s.g.roster.consecutive_losses, 0u);
  }
  EventGame s;
  // The wallet comes from the message here, not from the configured starting money.
  s.deliver(SM::OvertimeStart{10000});
  EXPECT_TRUE(s.log.contains(
      "=== OVERTIME === First to 2 OT round wins takes the match. All wallets reset to $10000."));
  EXPECT_EQ(s.g.player.weapons.money, 10000u);
  EXPECT_TRUE(s.g.match.is_overtime);

  struct Case {
    game::Team local;
    game::Team winner;
    std::string line;
  };
  const Case cases[] = {
      {game::Team::Red, game::Team::Red, "=== MATCH WON! === Final: 13 - 7"},
      {game::Team::Red, game::Team::Spectator, "=== MATCH LOST === Final: 13 - 7"},
      {game::Team::Spectator, game::Team::Blue, "=== MATCH OVER === Blue wins. Final: 13 - 7"}};
  for (const Case& c : cases) {
    EventGame e;
    e.g.roster.local_team = c.local;
    // The pair names the player whose removal ended the match. The newline in the name becomes a
    // space, hence the two spaces in the expected text.
    e.deliver(
        SM::MatchEnd{c.winner, 13, 7, std::pair{std::string("Ann\n"), proto::BanAnnounceReason::VoteKick}});
    EXPECT_TRUE(e.log.contains(c.line)) << c.line;
    EXPECT_TRUE(e.g.notices.match_recap_active);
    EXPECT_EQ(e.g.notices.match_recap_timer, 20.0f);
    EXPECT_EQ(e.g.notices.recap_void_message, "Ann  was vote-kicked out of the game");
  }
  s.g.notices.match_stat_rows.emplace_back();
  // The statistics replace the rows of the recap, so an empty message leaves none.
  s.deliver(SM::MatchStats{});
  EXPECT_TRUE(s.g.notices.match_stat_rows.empty());
}

// Half time, overtime and a match's end set every wallet anew: the bonuses of the round before
// were never added to it, and the next round start does not announce them.
TEST(MatchTurns, AWalletResetDropsTheBonusesOfTheRoundBefore) {
  // The three turns are different message types, so the table holds functions that deliver them
  // and the checks are shared.
  const std::pair<const char*, std::function<void(EventGame&)>> turns[] = {
      {"half time", [](EventGame& s) { s.deliver(SM::HalfTime{true}); }},
      {"overtime", [](EventGame& s) { s.deliver(SM::OvertimeStart{10000}); }},
      {"match end", [](EventGame& s) { s.deliver(SM::MatchEnd{game::Team::Blue, 0, 2, std::nullopt}); }},
  };
  for (const auto& [name, turn] : turns) {
    SCOPED_TRACE(name);
    EventGame s;
    s.g.roster.local_team = game::Team::Red;
    s.g.notices.round_bonus_message = "earlier";
    // A round loss queues its bonus for the next banner. The assertion makes sure there is
    // something to drop, since otherwise the check after the turn would pass for nothing.
    s.g.handle_money_update(kMe, 2200, 1400, proto::MoneyReason::RoundLoss);
    ASSERT_EQ(s.g.notices.pending_bonuses.size(), 1u);
    turn(s);
    EXPECT_TRUE(s.g.notices.pending_bonuses.empty());
    SM::RoundStart start;
    start.tick = game::Tick(900);
    start.round_number = 1;
    s.deliver(start);
    // With no bonus waiting, the round start leaves the banner as it was. Had the 1400 stayed
    // queued, the text would now be the loss bonus.
    EXPECT_EQ(s.g.notices.round_bonus_message, "earlier");
  }
}

// The server sets everybody's wallet at these turns without a money message per player, so the
// money shown for the others follows the local player's.
TEST(MatchTurns, AWalletResetSetsTheOthersMoneyToo) {
  // Half time and the match's end fall back to the 800 of a game without configured starting
  // money, while overtime names its own amount.
  const std::tuple<const char*, std::function<void(EventGame&)>, u32> turns[] = {
      {"half time", [](EventGame& s) { s.deliver(SM::HalfTime{true}); }, 800},
      {"overtime", [](EventGame& s) { s.deliver(SM::OvertimeStart{10000}); }, 10000},
      {"match end", [](EventGame& s) { s.deliver(SM::MatchEnd{game::Team::Blue, 0, 2, std::nullopt}); }, 800},
  };
  for (const auto& [name, turn, money] : turns) {
    SCOPED_TRACE(name);
    EventGame s;
    s.g.roster.local_team = game::Team::Red;
    // The two players start from different amounts, so equal money afterwards can come from the
    // turn alone. They are known through these updates and are not on the field.
    s.g.handle_money_update(PlayerId(4), 4100, 1900, proto::MoneyReason::RoundLoss);
    s.g.handle_money_update(PlayerId(5), 1100, 300, proto::MoneyReason::KillReward);
    turn(s);
    EXPECT_EQ(s.g.roster.peer_money.at(PlayerId(4)), money);
    EXPECT_EQ(s.g.roster.peer_money.at(PlayerId(5)), money);
  }
}

TEST(MoneyUpdates, LocalMoneyBonusesAndTheChangeBeforeIt) {
  EventGame s;
  // Events are recorded when a test player exists. Another player's money goes to the roster and
  // must leave that record empty.
  s.g.harness.test_player.emplace();
  s.g.handle_money_update(PlayerId(4), 950, 150, proto::MoneyReason::KillReward);
  EXPECT_EQ(s.g.roster.peer_money.at(PlayerId(4)), 950u);
  EXPECT_TRUE(s.g.harness.test_player->events.empty());
  struct Case {
    u32 money;
    i32 amount;
    proto::MoneyReason reason;
    bool queued;
    std::string line;
    game::i64 before;
  };
  // The amount before is the new money less the change: 300 + 500 = 800 and 4050 - 3250 = 800. The
  // third case gives 800 - 3250 = -2450, which unsigned 32-bit arithmetic would turn into
  // 4294964846, so the difference has to be taken in a wider signed type. The last case changes
  // nothing and still records an event. Neither the admin's change nor the backfill is queued for
  // the banner.
  const Case cases[] = {
      {300, -500, proto::MoneyReason::Admin, false, "Money update: -500 for Admin (now $300)", 800},
      {4050, 3250, proto::MoneyReason::RoundWin, true, "Money update: +3250 for RoundWin (now $4050)", 800},
      // More than the new money: no wrap-around.
      {800, 3250, proto::MoneyReason::RoundWin, true, "Money update: +3250 for RoundWin (now $800)", -2450},
      {1000, 0, proto::MoneyReason::Backfill, false, "Money update: +0 for Backfill (now $1000)", 1000},
  };
  for (const Case& c : cases) {
    s.clock.advance(1s);  // each line a second after the last: the server's lines pass once a second
    s.g.notices.pending_bonuses.clear();
    s.g.harness.test_player->events.clear();
    s.g.handle_money_update(kMe, c.money, c.amount, c.reason);
    EXPECT_EQ(s.g.player.weapons.money, c.money);
    EXPECT_EQ(s.g.notices.pending_bonuses.size(), c.queued ? 1u : 0u);
    EXPECT_TRUE(s.log.contains(c.line)) << c.line;
    ASSERT_EQ(s.g.harness.test_player->events.size(), 1u);
    EXPECT_EQ(std::get<MoneyChanged>(s.g.harness.test_player->events[0]).before, c.before);
  }
}

// Builds an inventory of full weapons; an empty optional leaves that slot empty. Money and the
// selected slot keep their defaults, so a test that depends on them sets them itself.
game::WeaponInventory inventory(std::optional<WeaponType> pistol, std::optional<WeaponType> primary,
                                std::vector<WeaponType> utility = {}) {
  game::WeaponInventory w;
  if (pistol) w.pistol = Weapon::full(*pistol);
  if (primary) w.primary = Weapon::full(*primary);
  for (const WeaponType t : utility) w.utility.push_back(Weapon::full(t));
  return w;
}

TEST(InventoryUpdates, AWalletResetWithoutAMoneyMessageReachesTheTestRecord) {
  // A competitive start and half time reset the wallet in the inventory alone.
  EventGame s;
  s.g.harness.test_player.emplace();
  s.g.player.weapons = inventory(WeaponType::Pistol, std::nullopt);
  s.g.player.weapons.money = 16000;
  game::WeaponInventory update = inventory(WeaponType::Pistol, std::nullopt);
  update.money = 800;
  // The first update takes the wallet from 16000 to 800 and records it. The second has a later
  // tick, so it is not dropped as old; it finds 800 already there and records nothing.
  s.g.handle_inventory_update(kMe, game::Tick(5), update, {});
  s.g.handle_inventory_update(kMe, game::Tick(6), update, {});
  EXPECT_EQ(s.g.player.weapons.money, 800u);
  ASSERT_EQ(s.g.harness.test_player->events.size(), 1u) << "an unchanged wallet records nothing";
  EXPECT_EQ(std::get<MoneyChanged>(s.g.harness.test_player->events[0]), (MoneyChanged{16000, 800}));
}

TEST(InventoryUpdates, MergeAndSelection) {
  // Same rifle while reloading: the reload goes on with the server's counts.
  EventGame s;
  // A reference to the live inventory and not a copy, so the checks below see the result of each
  // update.
  game::WeaponInventory& w = s.g.player.weapons;
  w = inventory(WeaponType::Pistol, WeaponType::Rifle);
  w.current_slot = WeaponSlot::Primary;
  w.primary->is_reloading = true;
  w.primary->reload_timer = 1.25f;
  game::WeaponInventory update = inventory(WeaponType::Pistol, WeaponType::Rifle);
  update.primary->ammo = 4;
  update.money = 1234;
  // The update brings the same weapon type but no reload. The flag and timer are kept from the
  // client, while ammunition, money and the refundable slots are taken from the server.
  s.g.handle_inventory_update(kMe, game::Tick(10), update, {2});
  EXPECT_TRUE(w.primary->is_reloading);
  EXPECT_EQ(w.primary->reload_timer, 1.25f);
  EXPECT_EQ(w.primary->ammo, 4u);
  EXPECT_EQ(w.money, 1234u);
  EXPECT_EQ(s.g.local_inventory.my_refundable_slots, (std::vector<u8>{2}));
  // A shotgun in its place is the server's whole.
  update.primary = Weapon::full(WeaponType::Shotgun);
  // This value marks the server's weapon: finding 0.5 and not 1.25 afterwards shows that nothing
  // of the rifle's reload was carried over to the shotgun.
  update.primary->reload_timer = 0.5f;
  // The tick is again 10. An update of the same tick is still applied; a lower one is refused, as
  // the next call shows.
  s.g.handle_inventory_update(kMe, game::Tick(10), update, {});
  EXPECT_EQ(w.primary->type(), WeaponType::Shotgun);
  EXPECT_EQ(w.primary->reload_timer, 0.5f);
  EXPECT_FALSE(w.primary->is_reloading);
  // Older than the last: ignored.
  s.g.handle_inventory_update(kMe, game::Tick(9), inventory(std::nullopt, std::nullopt), {});
  EXPECT_TRUE(w.primary.has_value());

  struct Case {
    std::string name;
    game::WeaponInventory local;
    WeaponSlot selected;
    game::WeaponInventory update;
    WeaponSlot expected;
  };
  // When the selected weapon is gone, the choice falls on the primary, then on the pistol and at
  // last on the knife. The smoke case carries both a rifle and a pistol and goes to the rifle.
  const Case cases[] = {
      {"pistol lost, primary carried", inventory(WeaponType::Pistol, WeaponType::SMG), WeaponSlot::Pistol,
       inventory(std::nullopt, WeaponType::SMG), WeaponSlot::Primary},
      {"pistol lost, nothing else", inventory(WeaponType::Pistol, std::nullopt), WeaponSlot::Pistol,
       inventory(std::nullopt, std::nullopt), WeaponSlot::Knife},
      {"last smoke gone", inventory(WeaponType::Pistol, WeaponType::Rifle, {WeaponType::Smoke}),
       WeaponSlot::Smoke, inventory(WeaponType::Pistol, WeaponType::Rifle), WeaponSlot::Primary},
      {"primary lost", inventory(WeaponType::BigPistol, WeaponType::Sniper), WeaponSlot::Primary,
       inventory(WeaponType::BigPistol, std::nullopt), WeaponSlot::Pistol},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventGame e;
    e.g.player.weapons = c.local;
    e.g.player.weapons.current_slot = c.selected;
    // Set to a known value, because a forced change of slot must not count as one the player made.
    e.g.player.weapons.previous_slot = WeaponSlot::Knife;
    e.g.handle_inventory_update(kMe, game::Tick(1), c.update, {});
    EXPECT_EQ(e.g.player.weapons.current_slot, c.expected);
    EXPECT_EQ(e.g.player.weapons.previous_slot, WeaponSlot::Knife) << "the previous slot stays";
  }

  // After a knife-only spawn the first update with a pistol draws it.
  EventGame k;
  k.g.harness.test_player.emplace();
  k.g.player.weapons = inventory(std::nullopt, std::nullopt);
  k.g.harness.test_confirmed_has_pistol = false;
  k.g.local_inventory.respawn_redraw_pending = true;
  // There is no pistol to draw yet, so the request has to outlast this update.
  k.g.handle_inventory_update(kMe, game::Tick(1), inventory(std::nullopt, std::nullopt), {});
  EXPECT_TRUE(k.g.local_inventory.respawn_redraw_pending);
  // The pistol arrives: it is drawn, the request is used up and the harness notes that the pistol
  // is confirmed.
  k.g.handle_inventory_update(kMe, game::Tick(2), inventory(WeaponType::Pistol, std::nullopt), {});
  EXPECT_EQ(k.g.player.weapons.current_slot, WeaponSlot::Pistol);
  EXPECT_FALSE(k.g.local_inventory.respawn_redraw_pending);
  EXPECT_TRUE(k.g.harness.test_confirmed_has_pistol);
  // Calling back() on an empty list is undefined, so an empty record has to stop the test here.
  ASSERT_FALSE(k.g.harness.test_player->events.empty());
  EXPECT_EQ(std::get<InventoryConfirmed>(k.g.harness.test_player->events.back()).slot, "Pistol");

  // A picked-up rifle is drawn when the update brings it.
  k.g.ground.pending_pickup_select = WeaponSlot::Primary;
  // The update holds the wanted primary, so it is selected in place of the pistol, and the request
  // is cleared so that later updates do not select it again.
  k.g.handle_inventory_update(kMe, game::Tick(3), inventory(WeaponType::Pistol, WeaponType::Rifle), {});
  EXPECT_EQ(k.g.player.weapons.current_slot, WeaponSlot::Primary);
  EXPECT_FALSE(k.g.ground.pending_pickup_select);
}

TEST(InventoryUpdates, AnyUpdateLeavesTheSelectedSlotHoldingAWeapon) {
  // A fixed seed with a plain remainder gives the same run on every platform. The standard fixes
  // what mt19937 returns, but not the results of its distributions.
  std::mt19937 rng(1234);
  auto pick = [&](u32 n) { return static_cast<u32>(rng() % n); };
  auto random_inventory = [&] {
    std::optional<WeaponType> pistol, primary;
    if (pick(2)) pistol = pick(2) ? WeaponType::Pistol : WeaponType::BigPistol;
    // The casts lean on the numbering of WeaponType: 3 to 6 go in the primary slot, and 7 to 11
    // are used as utility below. A change in that order has to be followed here.
    if (pick(2)) primary = static_cast<WeaponType>(3 + pick(4));
    std::vector<WeaponType> utility;
    for (u32 i = pick(4); i > 0; --i) utility.push_back(static_cast<WeaponType>(7 + pick(5)));
    game::WeaponInventory w = inventory(pistol, primary, utility);
    if (pick(3) == 0) w.offhand = Weapon::full(WeaponType::Pistol);
    return w;
  };
  EventGame s;
  s.g.player.weapons = random_inventory();
  // The tick rises with each update, so none is dropped as old and every inventory is really
  // merged.
  for (u64 tick = 1; tick < 3000; ++tick) {
    game::WeaponInventory& w = s.g.player.weapons;
    // The player switches to whatever it holds, as the keys would.
    const auto slot = static_cast<WeaponSlot>(pick(8));
    w.switch_to_slot(slot);
    if (pick(5) == 0) s.g.local_inventory.respawn_redraw_pending = true;
    // The slot asked for is drawn at random and may be empty in the coming inventory. The handler
    // has to check what the update brought before it follows a request.
    if (pick(5) == 0) s.g.ground.pending_pickup_select = static_cast<WeaponSlot>(pick(8));
    if (pick(5) == 0) s.g.ground.pending_drop_select = static_cast<WeaponSlot>(pick(8));
    s.g.handle_inventory_update(kMe, game::Tick(tick), random_inventory(), {});
    // The rule under test: whatever was held, asked for or taken away, the selected slot can be
    // selected. The message gives the tick and the inventory for finding the failing step.
    ASSERT_TRUE(w.can_select(w.current_slot)) << "tick " << tick << ": " << w.debug();
    (void)w.current_weapon();
  }
}

TEST(BombMessages, StateEventsAndStaleRecords) {
  EventGame s;
  s.remote(4, game::Team::Red, {4, 0, 4});
  proto::BombState planting;
  planting.planter_id = PlayerId(4);
  planting.position = {1, 0, 1};
  // The state gives the bomb at (1, 0, 1) while the planter stands at (4, 0, 4); the sound must
  // come from the player.
  s.g.handle_bomb_state_update(game::Tick(10), planting);
  ASSERT_TRUE(s.g.net_sounds.pending_bomb_plant_start_sound);
  EXPECT_EQ(*s.g.net_sounds.pending_bomb_plant_start_sound, (Point3{4, 0, 4})) << "at the planter";
  // Taken away as the playback would do it, so that a second sound for the same plant would be
  // noticed.
  s.g.net_sounds.pending_bomb_plant_start_sound.reset();
  s.g.handle_bomb_state_update(game::Tick(11), planting);
  EXPECT_FALSE(s.g.net_sounds.pending_bomb_plant_start_sound) << "one sound per plant";

  s.deliver(SM::BombPlanted{game::Tick(20), {2, 0, 2}, PlayerId(4), game::Team::Red});
  EXPECT_TRUE(s.g.bomb.bomb_state.planted);
  EXPECT_EQ(s.g.bomb.bomb_state.timer, 35.0f);
  EXPECT_TRUE(s.g.net_sounds.pending_bomb_plant_sound);
  // The plant was of tick 20, so this empty state of tick 15 is older and must not clear the bomb.
  s.g.handle_bomb_state_update(game::Tick(15), proto::BombState{});
  EXPECT_TRUE(s.g.bomb.bomb_state.planted) << "older than the plant";

  // Starts from the live state, so that the defuser and the progress are the only changes.
  proto::BombState defusing = s.g.bomb.bomb_state;
  defusing.defuser_id = kMe;
  defusing.defuse_progress = 0.2f;
  s.g.bomb_bars.local_defuse_progress = 0.5f;
  // The local bar at 0.5 is ahead of the server's 0.2 and stays there; taking the lower value
  // would make it jump back. The start of the defuse sounds at the planted bomb.
  s.g.handle_bomb_state_update(game::Tick(21), defusing);
  EXPECT_EQ(s.g.bomb_bars.local_defuse_progress, 0.5f) << "never lowered";
  EXPECT_EQ(*s.g.net_sounds.pending_bomb_defuse_start_sound, (Point3{2, 0, 2}));

  s.g.controls.input.fire = true;
  // The handler both empties the bomb state and needs its position for the sound, so it has to
  // read the position first. Fire is held when the defuse ends and must be let go with it.
  s.deliver(SM::BombDefused{game::Tick(22), kMe});
  EXPECT_EQ(*s.g.net_sounds.pending_bomb_defuse_sound, (Point3{2, 0, 2})) << "where the bomb was";
  EXPECT_EQ(s.g.bomb.bomb_state, proto::BombState{});
  EXPECT_FALSE(s.g.controls.input.fire);

  s.deliver(SM::BombThrown{PlayerId(4), {6, 1, 6}, {1, 0, 0}});
  ASSERT_TRUE(s.g.bomb.dropped_bomb_pose);
  EXPECT_EQ(s.g.bomb.dropped_bomb_pose->first, (Point3{6, 1, 6}));
  // Picking the bomb up removes the pose that the throw created and queues one sound for the
  // player who took it.
  s.deliver(SM::BombPickedUp{PlayerId(4), {6, 1, 6}});
  EXPECT_FALSE(s.g.bomb.dropped_bomb_pose);
  EXPECT_EQ(s.g.net_sounds.pending_remote_player_sounds.size(), 1u);

  // The local player holds the bomb in hand with fire pressed when the carrier changes. A carrier
  // update that names the local player changes nothing about the controls. One that names player 4
  // drops the pressed fire and asks for a release first, so that the held button does not act on
  // whatever comes into the hand next.
  s.g.player.weapons.give_bomb();
  s.g.player.weapons.current_slot = WeaponSlot::Bomb;
  s.deliver(SM::BombCarrierUpdate{kMe, game::Team::Red});
  EXPECT_FALSE(s.g.controls.fire_release_required) << "we carry it";
  s.g.controls.input.fire = true;
  s.deliver(SM::BombCarrierUpdate{PlayerId(4), game::Team::Red});
  EXPECT_TRUE(s.g.controls.fire_release_required);
  EXPECT_FALSE(s.g.controls.input.fire);
  EXPECT_EQ(s.g.bomb.bomb_carrier, PlayerId(4));
}

TEST(GrenadeMessages, AcksDroppedCooksDetonationsFlashesAndGlass) {
  EventGame s;
  Grenade a, b;
  a.grenade_type = b.grenade_type = WeaponType::HE;
  // Two predicted grenades of the same type without ids from the server. Each answer goes to the
  // first one still waiting, so 71 and 72 land in the order of the throws.
  s.g.grenade.grenades = {a, b};
  s.deliver(SM::GrenadeThrown{kMe, 10, 71, {}, {}, 1.0f});
  s.deliver(SM::GrenadeThrown{kMe, 10, 72, {}, {}, 1.0f});
  EXPECT_EQ(s.g.grenade.grenades[0].id, 71u);
  EXPECT_EQ(s.g.grenade.grenades[1].id, 72u);
  // Both grenades have their ids by now, so a third answer finds no match. It is logged and must
  // neither overwrite an id nor add a grenade.
  s.deliver(SM::GrenadeThrown{kMe, 10, 73, {}, {}, 1.0f});
  EXPECT_TRUE(s.log.contains("Own GrenadeThrown for type HE (id 73) had no predicted slot"));
  // Another player's throw and an own one of a type that was not predicted leave the list at two
  // as well.
  s.deliver(SM::GrenadeThrown{PlayerId(4), 10, 74, {}, {}, 1.0f});
  s.deliver(SM::GrenadeThrown{kMe, 11, 75, {}, {}, 1.0f});
  EXPECT_EQ(s.g.grenade.grenades.size(), 2u);

  // Unlike a throw, a dropped cook does add a grenade. It lies still and keeps the 0.4 left on its
  // fuse; type 8 of the message becomes a smoke.
  s.deliver(SM::CookGrenadeDropped{PlayerId(4), 8, 80, {1, 0, 1}, 0.4f});
  ASSERT_EQ(s.g.grenade.grenades.size(), 3u);
  EXPECT_EQ(s.g.grenade.grenades[2].physics.fuse_timer, 0.4f);
  EXPECT_EQ(s.g.grenade.grenades[2].physics.velocity, glm::vec3(0.0f));
  EXPECT_EQ(s.g.grenade.grenades[2].grenade_type, WeaponType::Smoke);

  // The detonation is queued for a later step and not carried out in the handler.
  s.deliver(SM::GrenadeDetonated{10, 71, {1, 2, 3}, kMe});
  EXPECT_EQ(s.g.grenade.pending_server_detonations.size(), 1u);

  // The first id is the player who was flashed. Here that is player 4, flashed by us, which must
  // not be logged as our own flash.
  s.deliver(SM::PlayerFlashed{PlayerId(4), kMe, 0.8f, 2.0f});
  EXPECT_FALSE(s.log.contains("FLASHED"));
  s.deliver(SM::PlayerFlashed{kMe, PlayerId(4), 0.8f, 2.0f});
  EXPECT_TRUE(s.log.contains("FLASHED by server! Intensity: 0.80, Duration: 2.0s"));

  s.g.map_scene.glass_registry.panes.push_back(game::GlassPane{});
  s.g.map_scene.glass_registry.panes.back().id = 5;
  // No pane has the id 9, so the message is logged and leaves no effect behind.
  s.deliver(SM::GlassBreak{9, {}, {}, 1});
  EXPECT_TRUE(s.g.effects.pending_glass_breaks.empty());
  EXPECT_TRUE(s.log.contains("GlassBreak for unknown pane_id=9"));
  s.deliver(SM::GlassBreak{5, {}, {}, 1});
  // The same pane is queued a second time; repeated breaks are not filtered at this point.
  s.deliver(SM::GlassBreak{5, {}, {}, 1});
  EXPECT_EQ(s.g.effects.pending_glass_breaks.size(), 2u);
}

}  // namespace
}  // namespace varlen::client::snapshot_test
