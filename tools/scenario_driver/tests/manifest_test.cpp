#include "scenario_driver/manifest.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "client/scenario/test_scenarios.hpp"
#include "scenario_driver/driver.hpp"
#include "server/match/chat_moderation.hpp"
#include "server/server_config.hpp"
#include "stats/stats_handle.hpp"

namespace varlen::scenario_driver {
namespace manifest_test {

TEST(ScenarioManifest, OneRowPerRegisteredNameInRegistryOrder) {
  const auto& rows = scenario_manifest();
  ASSERT_EQ(rows.size(), client::SCENARIO_REGISTRY.size());
  for (game::usize i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].name, client::SCENARIO_REGISTRY[i].name);
  EXPECT_EQ(find_row("Reload_Weapon"), nullptr);
}

TEST(ScenarioManifest, PartnersNameEachOtherAndShareTheirSetup) {
  for (const ManifestRow& row : scenario_manifest()) {
    for (const std::string_view partner : row.partners) {
      const ManifestRow* other = find_row(partner);
      ASSERT_NE(other, nullptr) << row.name << " names " << partner;
      EXPECT_NE(std::ranges::find(other->partners, row.name), other->partners.end()) << row.name;
      EXPECT_EQ(other->setup, row.setup) << row.name;
    }
  }
  EXPECT_EQ(find_row("friendly_fire_target")->team, game::Team::Red);
  EXPECT_EQ(find_row("friendly_fire_shooter")->team, game::Team::Red);
  EXPECT_EQ(find_row("target_stand_still")->team, game::Team::Blue);
}

TEST(ScenarioManifest, EverySetupIsAValidServerConfiguration) {
  for (const ManifestRow& row : scenario_manifest()) {
    const server::ServerConfig config =
        server_config_for(row.setup, client::find_scenario(row.name)->map);
    const auto valid = server::validate_config(config);
    EXPECT_TRUE(valid.has_value()) << row.name << " on " << server_setup_name(row.setup) << ": "
                                   << (valid ? "" : valid.error());
    EXPECT_EQ(config.port, 0u);
  }
}

TEST(ScenarioManifest, TheExpectationsFollowTheScripts) {
  std::map<Expectation::Kind, game::usize> kinds;
  for (const ManifestRow& row : scenario_manifest()) {
    const client::TestScenario scenario = *client::find_scenario(row.name);
    ++kinds[row.expect.kind];
    if (scenario.is_bot) {
      EXPECT_EQ(row.expect.kind, Expectation::Kind::Lines) << row.name;
      continue;
    }
    const bool short_script = *scenario.duration_ticks() < client::kMinScenarioTicks;
    EXPECT_EQ(row.expect.kind == Expectation::Kind::Refused, short_script) << row.name;
    EXPECT_GE(row.limit_s, *scenario.duration_ticks() / client::kTestTicksPerSecond) << row.name;
  }
  // The records that cannot pass as written, and the checks that depend on the host.
  for (const auto& [name, text] : {std::pair{"team_switch_self", "IsAlive"}, {"wallbang_test_target", "MaxDamage"}}) {
    const ManifestRow& row = *find_row(name);
    EXPECT_EQ(row.expect.kind, Expectation::Kind::KnownFault) << name;
    EXPECT_EQ(row.expect.failure_text, text) << name;
    EXPECT_FALSE(row.expect.reason.empty()) << name;
  }
  // The duel is chance, as are the plain kill pair and the chest target, whose partner's first
  // shot leaves while it still walks, and the two frame-time checks, which the host's speed decides.
  EXPECT_EQ(kinds[Expectation::Kind::KnownFault], 20u);
  EXPECT_EQ(kinds[Expectation::Kind::Chance], 7u);
  for (const char* name : {"corner_wedge", "test_network_stutter"}) {
    EXPECT_EQ(find_row(name)->expect.kind, Expectation::Kind::Chance) << name;
    EXPECT_EQ(find_row(name)->expect.failure_text, "MaxFrameTimeSpike") << name;
  }
  // A fuse that outlasts the script is judged through the client's grace period, with its time.
  const auto exits_at_once = [](const ManifestRow& row) {
    return std::ranges::find(row.options, std::string_view("--exit-on-complete")) != row.options.end();
  };
  for (const char* name : {"throw_he_on_ramp", "throw_molotov_off_ramp_top"}) {
    const ManifestRow& row = *find_row(name);
    EXPECT_FALSE(exits_at_once(row)) << name;
    EXPECT_GT(row.limit_s, scripted_limit_s(*client::find_scenario(name), row.setup)) << name;
  }
  EXPECT_TRUE(exits_at_once(*find_row("throw_smoke_on_ramp")));
  EXPECT_EQ(kinds[Expectation::Kind::Lines], 5u);
  const ManifestRow& gauntlet = *find_row("nav_gauntlet");
  ASSERT_EQ(gauntlet.expect.lines.size(), 4u);
  EXPECT_EQ(gauntlet.expect.lines[3], "[PATH] gate 2 'high_platform' reached");
  std::set<std::string_view> smoke;
  for (const ManifestRow& row : scenario_manifest())
    if (row.smoke) smoke.insert(row.name);
  // A pair is in it or out of it whole.
  for (const ManifestRow& row : scenario_manifest())
    for (const std::string_view partner : row.partners) EXPECT_EQ(row.smoke, smoke.contains(partner)) << row.name;
  EXPECT_TRUE(smoke.contains("cannot_fire_empty"));
  EXPECT_TRUE(smoke.contains("nav_gauntlet"));
}

namespace {

bool holds_movement(const client::test_input::InputFrame& f) {
  return f.input.forward || f.input.backward || f.input.left || f.input.right || f.input.jump;
}
bool waits_for_a_phase(const client::TestScenario& s) {
  return std::ranges::any_of(s.frames, [](const client::test_input::InputFrame& f) {
    return f.wait_for_buy_phase || f.wait_for_playing_phase;
  });
}
// The first tick of a script that holds a movement key, or none.
std::optional<game::u32> first_move_tick(const client::TestScenario& s) {
  game::u32 at = 0;
  for (const client::test_input::InputFrame& f : s.frames) {
    if (holds_movement(f)) return at;
    at += f.duration_ticks;
  }
  return std::nullopt;
}
// The tick after the last one that holds a movement key (0 when none does).
game::u32 moves_until_tick(const client::TestScenario& s) {
  game::u32 at = 0, until = 0;
  for (const client::test_input::InputFrame& f : s.frames) {
    at += f.duration_ticks;
    if (holds_movement(f)) until = at;
  }
  return until;
}
std::optional<game::u32> first_fire_tick(const client::TestScenario& s) {
  game::u32 at = 0;
  for (const client::test_input::InputFrame& f : s.frames) {
    if (f.input.fire) return at;
    at += f.duration_ticks;
  }
  return std::nullopt;
}

}  // namespace

// A script that never waits for a phase plays from its first tick. A server without a warm-up
// opens with a buy phase in which nobody moves: a script's moves held then are lost, a walk
// along a route (off the floor's edge, into the pit, toward a partner) runs out short of it, and
// jumps, hops and walks that a check or a recording is about happen standing still.
TEST(ScenarioManifest, AScriptThatNeverWaitsIsNotHeldInAnOpeningBuyPhase) {
  for (const ManifestRow& row : scenario_manifest()) {
    const client::TestScenario scenario = *client::find_scenario(row.name);
    if (scenario.is_bot || row.expect.kind == Expectation::Kind::Refused || !row.guests.empty() ||
        waits_for_a_phase(scenario))
      continue;
    const std::optional<game::u32> first_move = first_move_tick(scenario);
    if (!first_move) continue;
    const server::ServerConfig config = server_config_for(row.setup, scenario.map);
    if (config.warmup_secs > 0.0f) continue;
    const auto frozen_ticks = static_cast<game::u32>(config.buy_secs * client::kTestTicksPerSecond);
    EXPECT_GE(*first_move, frozen_ticks) << row.name << " moves at its tick " << *first_move << " on "
                                         << server_setup_name(row.setup) << ", whose first "
                                         << config.buy_secs << " s are a buy phase";
  }
  for (const char* name : {"fall_death", "wall_death", "thin_shelf_jump", "faultnet_drop_20"})
    EXPECT_EQ(find_row(name)->expect.kind, Expectation::Kind::Pass) << name;
}

// Two scripts that never wait for a phase meet in time only as far as their starts agree. A
// second client that joins once the first was admitted trails it by 1.8-2.7 s under load: where
// a shooter's first shot comes less than that after its partner has stopped moving, the partner
// would still be walking, so the two start together.
TEST(ScenarioManifest, PairsThatMeetInTimeWithoutWaitingStartTogether) {
  constexpr game::u32 kAdmissionSkewTicks = 345;  // 1.8 s
  std::set<std::string_view> flagged;
  std::vector<std::string> unknown;
  for (const auto& run : plan_runs({}, unknown)) {
    if (run.size() != 2) continue;
    const client::TestScenario a = *client::find_scenario(run[0]->name);
    const client::TestScenario b = *client::find_scenario(run[1]->name);
    if (a.is_bot || b.is_bot || run[0]->expect.kind == Expectation::Kind::Refused ||
        run[1]->expect.kind == Expectation::Kind::Refused || waits_for_a_phase(a) || waits_for_a_phase(b))
      continue;
    for (const auto& [shooter, target] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      const std::optional<game::u32> fire = first_fire_tick(*shooter);
      const game::u32 still = moves_until_tick(*target);
      if (!fire || still == 0 || *fire < still || *fire - still >= kAdmissionSkewTicks) continue;
      flagged.insert(run[1]->name);
      EXPECT_TRUE(run[1]->starts_with_previous)
          << run[1]->name << ": " << shooter->name << " fires " << *fire - still << " ticks after " << target->name
          << " stops";
    }
  }
  for (const char* name : {"bullet_flyby_crack_target", "bullet_flyby_whiz_only_target", "hitbox_leg_shot_target"})
    EXPECT_TRUE(flagged.contains(name)) << name;
}

// The server loads the run's map and every client must load the same one: a client on another map
// than its scenario's is told it on its command line. The fly-by pairs play on their own spawn
// line, 27 m apart after their walks, and are expected to hear their tiers.
TEST(ScenarioManifest, EveryProcessOfARunPlaysOnTheRunsMap) {
  std::vector<std::string> unknown;
  for (const auto& run : plan_runs({}, unknown)) {
    for (const ManifestRow* row : run) {
      EXPECT_EQ(row->map, run[0]->map) << row->name;
      const client::TestScenario scenario = *client::find_scenario(row->name);
      const auto map_option = std::ranges::find(row->options, std::string_view("--map"));
      if (row->map == scenario.map) {
        EXPECT_EQ(map_option, row->options.end()) << row->name;
        continue;
      }
      ASSERT_NE(map_option, row->options.end()) << row->name;
      ASSERT_NE(map_option + 1, row->options.end()) << row->name;
      EXPECT_EQ(*(map_option + 1), row->map) << row->name;
    }
  }
  for (const char* name : {"bullet_flyby_crack_shooter", "bullet_flyby_crack_target", "bullet_flyby_whiz_only_shooter",
                           "bullet_flyby_whiz_only_target"}) {
    const ManifestRow& row = *find_row(name);
    EXPECT_EQ(row.map, "data/maps/_tests/test_flyby/map.glb") << name;
    EXPECT_EQ(row.expect.kind, Expectation::Kind::Pass) << name;
  }
  // The walking bomb pair and the collision pair play where their scripts meet, and pass.
  const struct {
    const char* name;
    const char* map;
  } own[] = {{"bomb_plant_walking", "data/maps/_tests/test_bomb_walk/map.glb"},
             {"bomb_defuse_walking", "data/maps/_tests/test_bomb_walk/map.glb"},
             {"player_collision_fast", "data/maps/_tests/test_collision/map.glb"},
             {"player_collision_slow", "data/maps/_tests/test_collision/map.glb"}};
  for (const auto& c : own) EXPECT_EQ(find_row(c.name)->map, c.map) << c.name;
  EXPECT_EQ(find_row("bomb_defuse_walking")->expect.kind, Expectation::Kind::Pass);
  EXPECT_EQ(find_row("bullet_flyby_behind_target")->map, "data/maps/_tests/test_deterministic/map_baked.glb");
  EXPECT_EQ(find_row("hitbox_leg_shot_target")->map, "data/maps/_tests/test_deterministic/map_baked.glb");
}

// A pair on one team stands where its scripts look for each other: the first to join takes the
// team's front spawn, the other the one 2 m behind it, on a server that keeps the asked team.
TEST(ScenarioManifest, TeammatePairsJoinFrontFirstOnTheirTeam) {
  struct Case {
    const char* front;
    const char* behind;
  };
  for (const Case& c : {Case{"friendly_fire_target", "friendly_fire_shooter"}, Case{"boost_walker", "boost_pedestal"}}) {
    std::vector<std::string> unknown;
    const auto runs = plan_runs({c.behind}, unknown);
    ASSERT_EQ(runs.size(), 1u) << c.front;
    ASSERT_EQ(runs[0].size(), 2u) << c.front;
    EXPECT_EQ(runs[0][0]->name, c.front);
    EXPECT_EQ(runs[0][1]->name, c.behind);
    for (const ManifestRow* row : runs[0]) {
      EXPECT_EQ(row->team, game::Team::Red) << row->name;
      EXPECT_FALSE(server_config_for(row->setup, "m.glb").casual) << row->name;
    }
  }
}

// The bomb (1.5 kg) holds its carrier's hop chain under the run speed: the hopper of the fast
// collider plays for the defending side, so the bomb goes to its partner; on its own map it meets
// the walker and passes.
TEST(ScenarioManifest, TheFastColliderCarriesNoBomb) {
  const ManifestRow& fast = *find_row("player_collision_fast");
  const server::ServerConfig config = server_config_for(fast.setup, fast.map);
  EXPECT_EQ(config.first_defenders, fast.team);
  EXPECT_NE(find_row("player_collision_slow")->team, fast.team);
  EXPECT_TRUE(run_matches(fast, {RunOutcome::Passed, ""}, ""));
  EXPECT_FALSE(run_matches(fast, {RunOutcome::Failed, "TookPlayerCollisionDamage: 0.0 > 0"}, ""));
  EXPECT_FALSE(run_matches(fast, {RunOutcome::Failed, "SpeedAboveBase: 5.90 > 6.00"}, ""));
}

// The four-player run is three walkers and one observer: the walker row's copies are the three,
// and nothing adds more.
TEST(ScenarioManifest, TheFourPlayerRunHasThreeWalkersAndAnObserver) {
  std::vector<std::string> unknown;
  const auto runs = plan_runs({"four_player_join_observer"}, unknown);
  ASSERT_EQ(runs.size(), 1u);
  std::map<std::string_view, game::u32> clients;
  for (const ManifestRow* row : runs[0]) clients[row->name] += std::max<game::u32>(row->copies, 1);
  for (const Guest& guest : runs[0].front()->guests) ++clients[guest.name];
  EXPECT_EQ(clients, (std::map<std::string_view, game::u32>{{"four_player_join_observer", 1},
                                                            {"four_player_join_walker", 3}}));
}

// A run's limit is its script played four times slower, the phases it waits for, joining, the
// grace and a margin; a server held in warm-up counts for a bounded part, so the limit stays
// finite, and a run stopped there has no verdict, which no scripted row accepts.
TEST(ScenarioManifest, ALimitAddsUpItsPartsAndEndsInNoVerdict) {
  const auto waiter = [](game::u32 ticks, bool waits) {
    client::TestScenario s{"lone_waiter", "", {}, {}, std::nullopt, "data/maps/_tests/test_deterministic/map_baked.glb",
                           false};
    client::test_input::InputFrame first;
    first.duration_ticks = 19;
    first.wait_for_playing_phase = waits;
    client::test_input::InputFrame rest;
    rest.duration_ticks = ticks - 19;
    s.frames = {first, rest};
    return s;
  };
  struct Case {
    const char* what;
    game::u32 ticks;
    bool waits;
    ServerSetup setup;
    game::u32 limit_s;
  };
  const Case cases[] = {
      // 11 s of script at a quarter speed, 25 s joining, 5 s grace, 20 s margin.
      {"no wait", 1977, false, ServerSetup::LoneLiveRound, 44 + 50},
      {"no wait, warm-up kept", 1977, false, ServerSetup::WarmupKept, 44 + 50},
      {"waits through a 10 s buy phase", 1977, true, ServerSetup::LoneLiveRound, 44 + 10 + 50},
      {"waits through warm-up and buy phase", 1920, true, ServerSetup::TwoTeams, 40 + 8 + 5 + 50},
      {"held in warm-up: 45 s of its hour counted, then the 15 s buy phase", 1920, true, ServerSetup::WarmupKept,
       40 + 45 + 15 + 50},
  };
  for (const Case& c : cases) EXPECT_EQ(scripted_limit_s(waiter(c.ticks, c.waits), c.setup), c.limit_s) << c.what;
  for (const ManifestRow& row : scenario_manifest()) {
    if (row.expect.kind == Expectation::Kind::Lines) continue;
    EXPECT_FALSE(run_matches(row, {RunOutcome::TimedOut, "no verdict within the limit"}, "")) << row.name;
  }
  EXPECT_EQ(run_outcome_name(RunOutcome::TimedOut), "no verdict");
}

TEST(ScenarioManifest, AKnownFaultMatchesOnlyItsFailure) {
  const ManifestRow& row = *find_row("elimination_win_target");
  EXPECT_TRUE(run_matches(row, {RunOutcome::Failed, "Died: no death recorded"}, ""));
  EXPECT_FALSE(run_matches(row, {RunOutcome::Failed, "Connected: never connected"}, ""));
  EXPECT_FALSE(run_matches(row, {RunOutcome::Passed, ""}, ""));
  // The slow collider's fault shows as no damage or a graze below its minimum, never as anything else.
  const ManifestRow& slow = *find_row("player_collision_slow");
  EXPECT_TRUE(run_matches(slow, {RunOutcome::Failed, "TookPlayerCollisionDamage: 0.0 > 0"}, ""));
  EXPECT_TRUE(run_matches(slow, {RunOutcome::Failed, "MinPlayerCollisionDamage(15.0): 1.0 >= 15.0"}, ""));
  EXPECT_FALSE(run_matches(slow, {RunOutcome::Failed, "Connected: never connected"}, ""));
  // A row the shot's seed decides matches its pass and its own failure, and nothing else.
  const ManifestRow& chance = *find_row("target_stand_still");
  ASSERT_EQ(chance.expect.kind, Expectation::Kind::Chance);
  EXPECT_EQ(expectation_name(chance.expect.kind), "chance");
  EXPECT_TRUE(run_matches(chance, {RunOutcome::Passed, ""}, ""));
  EXPECT_TRUE(run_matches(chance, {RunOutcome::Failed, "TookDamage: 0.0 > 0"}, ""));
  EXPECT_FALSE(run_matches(chance, {RunOutcome::Failed, "Connected: never connected"}, ""));
  for (const RunOutcome other : {RunOutcome::Refused, RunOutcome::TimedOut, RunOutcome::Crashed})
    EXPECT_FALSE(run_matches(chance, {other, "TookDamage"}, "")) << run_outcome_name(other);
  const ManifestRow& refused = *find_row("automatic_fire");
  EXPECT_TRUE(run_matches(refused, {RunOutcome::Refused, "scenario 'automatic_fire' declares only"}, ""));
  EXPECT_FALSE(run_matches(refused, {RunOutcome::Crashed, ""}, ""));
  const ManifestRow& bot = *find_row("bot_plant_bomb");
  EXPECT_TRUE(run_matches(bot, {RunOutcome::TimedOut, ""}, "[TICK:3] Connected to server\n[TICK:900] BOMB PLANTED at (1.0, 0.0, 2.0)\n"));
  EXPECT_FALSE(run_matches(bot, {RunOutcome::TimedOut, ""}, "[TICK:3] Connected to server\n"));
}

// The match-flow rows: who joins first, on which server, with which earlier client and copies.
TEST(ScenarioManifest, MatchFlowRowsCarryTheirSettingsAndStartOrder) {
  struct Case {
    const char* first;  // the Red side, started first
    const char* second;
    ServerSetup setup;
  };
  const Case cases[] = {
      {"comp_ready_starts_match_a", "comp_ready_starts_match_b", ServerSetup::CompetitiveSolo},
      {"comp_short_start_a", "comp_short_start_b", ServerSetup::CompetitiveFive},
      {"readyup_snap_watcher", "readyup_snap_roamer", ServerSetup::CompetitiveSolo},
      {"casual_consolidate_no_flap_a", "casual_consolidate_no_flap_b", ServerSetup::CasualCountdown},
      {"half_time_sides_swap_attacker", "half_time_sides_swap_target", ServerSetup::HalfTimeAfterOne},
      {"post_match_recap_shooter", "post_match_recap_target", ServerSetup::MatchOfOneWin},
      {"multi_round_attacker", "multi_round_target", ServerSetup::TeamsAtOnce},
      {"bot_plant_bomb", "bot_defuse_bomb", ServerSetup::BombPair},
      {"shoot_target", "target_stand_still", ServerSetup::TeamsAtOnce},
      {"faultnet_latency_150_shooter", "faultnet_latency_150_target", ServerSetup::TeamsAtOnce},
      {"hitbox_leg_shot_shooter", "hitbox_leg_shot_target", ServerSetup::TeamsAtOnce},
  };
  for (const Case& c : cases) {
    std::vector<std::string> unknown;
    const auto runs = plan_runs({c.second}, unknown);
    ASSERT_EQ(runs.size(), 1u) << c.first;
    ASSERT_EQ(runs[0].size(), 2u) << c.first;
    EXPECT_EQ(runs[0][0]->name, c.first);
    EXPECT_EQ(runs[0][1]->name, c.second);
    EXPECT_EQ(runs[0][0]->setup, c.setup) << c.first;
    EXPECT_EQ(runs[0][1]->team, game::Team::Blue) << c.second;
  }
  EXPECT_EQ(server_config_for(ServerSetup::HalfTimeAfterOne, "m.glb").mr_rounds, 1u);
  EXPECT_EQ(server_config_for(ServerSetup::MatchOfOneWin, "m.glb").mr_rounds, 0u);
  EXPECT_FALSE(server_config_for(ServerSetup::CompetitiveFive, "m.glb").casual);
  EXPECT_EQ(server_config_for(ServerSetup::CompetitiveFive, "m.glb").team_size, 5u);
  // A lone planter's round starts at once, and goes on with its bomb once the planter has left;
  // the defuser comes then.
  const server::ServerConfig bomb = server_config_for(ServerSetup::BombPair, "m.glb");
  EXPECT_EQ(bomb.min_players_to_start, 1u);
  EXPECT_TRUE(bomb.allow_empty_team_rounds);
  EXPECT_EQ(bomb.warmup_secs, 0.0f);
  EXPECT_FALSE(bomb.casual);
  EXPECT_TRUE(find_row("bot_plant_bomb")->leaves_when_done);
  EXPECT_TRUE(find_row("bot_defuse_bomb")->joins_after_previous_left);
  EXPECT_TRUE(find_row("bot_defuse_bomb")->leaves_when_done);
  EXPECT_EQ(find_row("bot_defuse_bomb")->expect.lines.back(), "BOMB DEFUSED!");
  // Scripts that count from their own start and meet in time start together, which only a server
  // that keeps the asked teams allows; every other second joiner waits for the first's admission.
  for (const ManifestRow& row : scenario_manifest())
    if (row.starts_with_previous) {
      EXPECT_FALSE(server_config_for(row.setup, "m.glb").casual) << row.name;
      EXPECT_EQ(row.partners.size(), 1u) << row.name;
      EXPECT_NE(find_row(row.partners[0])->team, row.team) << row.name;
    }
  // The look-away victim's window: the round live 20.4-24.4 s after it started, the thrower's
  // purchase 5 s after its own start inside the buy phase.
  const server::ServerConfig look_away = server_config_for(find_row("flash_look_away_victim")->setup, "m.glb");
  EXPECT_EQ(look_away.warmup_secs, 0.0f);
  EXPECT_GE(look_away.buy_secs, 19.0f);
  EXPECT_LE(look_away.buy_secs, 24.0f);
  EXPECT_TRUE(find_row("target_stand_still")->starts_with_previous);
  EXPECT_TRUE(find_row("hitbox_leg_shot_target")->starts_with_previous);
  // The standing defuse outlasts its planter's script: the round keeps the bomb without it.
  EXPECT_TRUE(find_row("bomb_defuse")->starts_with_previous);
  EXPECT_FALSE(server_config_for(find_row("bomb_defuse")->setup, "m.glb").casual);
  EXPECT_EQ(find_row("bomb_defuse")->expect.kind, Expectation::Kind::Pass);
  EXPECT_FALSE(find_row("shoot_target")->starts_with_previous);
  EXPECT_FALSE(find_row("hitbox_chest_target")->starts_with_previous);
  // The rejoining client takes the identity of an earlier Red player that played and left.
  const ManifestRow& rejoin = *find_row("rejoin_check_team_red");
  ASSERT_TRUE(rejoin.prelude);
  EXPECT_EQ(rejoin.prelude->team, game::Team::Red);
  EXPECT_EQ(rejoin.team, game::Team::Blue);
  EXPECT_EQ(rejoin.prelude->options[1], rejoin.options[1]);
  EXPECT_FALSE(server_config_for(rejoin.setup, "m.glb").casual);
  // Three walkers and an observer.
  EXPECT_EQ(find_row("four_player_join_walker")->copies, 3u);
  EXPECT_EQ(find_row("four_player_join_walker")->partners, std::vector<std::string_view>{"four_player_join_observer"});
  for (const ServerSetup setup : {ServerSetup::CasualCountdown, ServerSetup::LoneLongBuy, ServerSetup::CompetitiveRejoin})
    EXPECT_EQ(server_setup_named(server_setup_name(setup)), setup);
  EXPECT_EQ(server_setup_named("no-such-setup"), std::nullopt);
}

// A casual server gives the first joiner Red: a run lists its Red side first, whichever the
// registry names first; on one team a row that joins last follows its partner (spawns go by
// join order).
TEST(ScenarioManifest, ARunStartsWithItsRedSide) {
  std::vector<std::string> unknown;
  const auto runs = plan_runs({"damage_assist_victim_of_kill", "target_stand_still", "friendly_fire_target"}, unknown);
  ASSERT_EQ(runs.size(), 3u);
  for (const auto& run : runs) {
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run.front()->team, game::Team::Red) << run.front()->name;
  }
  EXPECT_EQ(runs[0].front()->name, "shoot_target");
  const auto fire = std::ranges::find_if(runs, [](const auto& run) { return run.front()->name.starts_with("friendly"); });
  ASSERT_NE(fire, runs.end());
  EXPECT_EQ(fire->front()->name, "friendly_fire_target");
  EXPECT_EQ(fire->back()->name, "friendly_fire_shooter");
}

// Parts played side by side take every run once, and the long ones apart.
TEST(ScenarioManifest, ShardsSplitTheRunsOnceEachWithTheLongestApart) {
  std::vector<std::string> unknown;
  const auto runs = plan_runs({"nav_gauntlet", "bot_plant_bomb", "reload_weapon", "shoot_target", "fall_damage"}, unknown);
  ASSERT_TRUE(unknown.empty());
  ASSERT_EQ(runs.size(), 5u);
  std::multiset<std::string_view> seen;
  std::vector<std::vector<std::vector<const ManifestRow*>>> parts;
  for (game::u32 k = 0; k < 3; ++k) {
    parts.push_back(shard_runs(runs, k, 3));
    for (const auto& run : parts.back()) seen.insert(run.front()->name);
  }
  EXPECT_EQ(seen, (std::multiset<std::string_view>{"bot_plant_bomb", "fall_damage", "nav_gauntlet", "reload_weapon",
                                                   "shoot_target"}));
  // The longest, the bomb bots that run to their limit together, have a part to themselves.
  for (const auto& part : parts) {
    if (std::ranges::any_of(part, [](const auto& run) { return run.front()->name == "bot_plant_bomb"; })) {
      EXPECT_EQ(part.size(), 1u);
    }
  }
  EXPECT_EQ(shard_runs(runs, 0, 1).size(), runs.size());
}

// A folder of the test's own, removed at the end.
class TempDir {
 public:
  TempDir() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::filesystem::temp_directory_path() /
            fmt::format("manifest-{}-{}-{}", test->name(), ::getpid(), counter_++);
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// The chat lines of a record's script, in order.
std::vector<std::string> chat_lines(std::string_view name) {
  std::vector<std::string> lines;
  const client::TestScenario scenario = *client::find_scenario(name);
  for (const auto& frame : scenario.frames)
    if (frame.chat) lines.push_back(frame.chat->first);
  return lines;
}

// The slur run's server gets a word list that its offender's line matches; the link spammer's
// ten lines are different and each one is a link.
TEST(ScenarioManifest, TheModerationLinesMatchTheirChecks) {
  TempDir dir;
  const ManifestRow& slur = *find_row("slur_spam_offender");
  server::ServerConfig config = server_config_for(slur.setup, client::find_scenario(slur.name)->map);
  prepare_run_folder(slur, dir.path(), config);
  ASSERT_TRUE(config.hard_slur_list);
  const auto list = server::match::load_hard_slur_list(*config.hard_slur_list);
  ASSERT_TRUE(list.has_value());
  const auto slurs = chat_lines("slur_spam_offender");
  ASSERT_EQ(slurs.size(), 5u);
  for (const std::string& line : slurs) EXPECT_TRUE(server::match::contains_hard_slur(line, *list)) << line;
  EXPECT_FALSE(server::match::contains_hard_slur("go go go 3", *list));
  const auto links = chat_lines("link_spam_offender");
  ASSERT_EQ(links.size(), 10u);
  EXPECT_EQ(std::set<std::string>(links.begin(), links.end()).size(), 10u);
  for (const std::string& line : links) EXPECT_TRUE(server::match::contains_link(line)) << line;
  for (const std::string& line : chat_lines("flood_offender")) EXPECT_FALSE(server::match::contains_link(line)) << line;
  // Other setups get no list of their own.
  server::ServerConfig plain = server_config_for(ServerSetup::PairAtOnce, "data/maps/x.glb");
  prepare_run_folder(*find_row("flood_offender"), dir.path(), plain);
  EXPECT_FALSE(plain.hard_slur_list);
}

std::string_view client_id_of(const ManifestRow& row) {
  const auto it = std::ranges::find(row.options, "--client-id");
  return it == row.options.end() || it + 1 == row.options.end() ? std::string_view{} : *(it + 1);
}

// Each gate pair's database holds one report or kick vote less than its gate: the run's own
// act is the one that bans, whichever of the pair leads the run.
TEST(ScenarioManifest, TheGatePairsStartOneBelowTheirGate) {
  constexpr std::string_view kNewcomer = "aaaaaaaa-0000-4000-8000-000000000001";
  struct Case {
    std::string_view lead;
    std::string_view identified;
  };
  for (const Case& c : {Case{"community_toxic_subject", "community_toxic_subject"},
                        Case{"report_abuse_offender", "report_abuse_offender"},
                        Case{"coordinated_kick_witness", "coordinated_kick_offender"}}) {
    TempDir dir;
    const ManifestRow& lead = *find_row(c.lead);
    server::ServerConfig config = server_config_for(lead.setup, "data/maps/x.glb");
    prepare_run_folder(lead, dir.path(), config);
    const std::string id(client_id_of(*find_row(c.identified)));
    ASSERT_FALSE(id.empty()) << c.identified;
    auto handle = stats::StatsHandle::spawn(dir.path() / "stats.db");
    ASSERT_TRUE(handle.has_value()) << c.lead;
    if (c.lead == "community_toxic_subject") {
      EXPECT_TRUE(handle->record_report(kNewcomer, id, stats::ReportReason::Toxic, true).target_banned);
    } else if (c.lead == "report_abuse_offender") {
      EXPECT_TRUE(handle->record_report(id, kNewcomer, stats::ReportReason::Toxic, true).reporter_banned);
    } else {
      const stats::KickVoteVerdict verdict = handle->record_kick_vote(id, kNewcomer);
      EXPECT_TRUE(verdict.voter_banned);
      EXPECT_EQ(verdict.targets, 15u);
    }
  }
}

// A scripted row that waits for a phase while every partner is refused at start plays alone: its
// server must start a lone player's round, or the run hangs to the limit with no verdict.
TEST(ScenarioManifest, AWaiterWhosePartnersAreRefusedGetsALoneRound) {
  game::usize alone = 0;
  for (const ManifestRow& row : scenario_manifest()) {
    const client::TestScenario scenario = *client::find_scenario(row.name);
    if (scenario.is_bot || row.expect.kind == Expectation::Kind::Refused || row.partners.empty()) continue;
    const bool partners_refused = std::ranges::all_of(
        row.partners, [](std::string_view p) { return find_row(p)->expect.kind == Expectation::Kind::Refused; });
    const bool waits = std::ranges::any_of(scenario.frames, [](const client::test_input::InputFrame& f) {
      return f.wait_for_buy_phase || f.wait_for_playing_phase;
    });
    if (!partners_refused || !waits) continue;
    ++alone;
    const server::ServerConfig config = server_config_for(row.setup, scenario.map);
    EXPECT_EQ(config.min_players_to_start, 1u) << row.name;
    EXPECT_TRUE(config.allow_empty_team_rounds) << row.name;
    EXPECT_EQ(config.warmup_secs, 0.0f) << row.name;
  }
  EXPECT_GE(alone, 2u) << "elimination_win_target and smoke_blocks_shot_target";
}

// Clients that keep pictures get the full window; the others, judged on their simulation alone,
// the smaller one unless the command line gave one size for all.
TEST(ScenarioManifest, OnlyClientsThatKeepPicturesGetTheFullWindow) {
  DriverOptions options;
  options.resolution = "480x270";
  options.plain_resolution = "240x135";
  struct Case {
    std::string_view name;
    std::vector<std::string_view> options;
    bool pictures;
  };
  const Case cases[] = {
      {"walk_forward", {"--exit-on-complete"}, false},
      {"bot_plant_bomb", {}, false},
      {"walk_forward", {"--screenshot-interval", "0.5"}, true},
      {"walk_forward", {"--debug-ibl"}, true},
      {"pose_matrix_observer", {}, true},  // its pose captures
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keeps_pictures(c.name, c.options), c.pictures) << c.name << " with " << c.options.size() << " options";
    EXPECT_EQ(client_window(c.name, c.options, options), c.pictures ? "480x270" : "240x135") << c.name;
  }
  // The rows as the driver starts them.
  for (const std::string_view name : {"render_light_baseline", "hdri_orientation_test", "post_match_recap_shooter"})
    EXPECT_EQ(client_window(name, find_row(name)->options, options), "480x270") << name;
  EXPECT_EQ(client_window("bomb_plant", find_row("bomb_plant")->options, options), "240x135");
  options.plain_resolution.clear();
  EXPECT_EQ(client_window("bomb_plant", find_row("bomb_plant")->options, options), "480x270");
}

}  // namespace manifest_test
}  // namespace varlen::scenario_driver
