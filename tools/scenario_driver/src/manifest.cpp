#include "scenario_driver/manifest.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "client/scenario/test_scenarios.hpp"
#include "server/server_config.hpp"
#include "stats/stats_handle.hpp"

namespace varlen::scenario_driver {

namespace fs = std::filesystem;

namespace {

using game::Team;
using Kind = Expectation::Kind;

// A scripted run's wall-clock limit adds up: its script's ticks played up to this many times
// slower than real time on a loaded machine (llvmpipe, parallel slots), the server's warm-up and
// buy phase when a frame waits for a phase (a server held in warm-up counts no more than this
// much of it), joining and loading the map, the grace after the verdict and a margin.
constexpr game::u32 kSlowdown = 4;
constexpr game::u32 kLongestCountedWait_s = 45;
constexpr game::u32 kConnection_s = 25;
constexpr game::u32 kGrace_s = 5;
constexpr game::u32 kMargin_s = 20;
// The client's grace after a failing first verdict, without --exit-on-complete.
constexpr game::u32 kClientFailGrace_s = 8;

// Rows whose grenade goes off after the last frame: its fuse outlasts the script.
bool judged_through_grace(std::string_view name) {
  return name == "throw_he_on_ramp" || name == "throw_molotov_off_ramp_top";
}

// Bots reach no verdict: they are stopped here and judged by their lines.
constexpr game::u32 kBotRun_s = 120;
// The bomb pair plays one competitive round: the planter alone from its join, its bomb down
// about 12 s after it was admitted (47 m to the site, 2 s of planting). It leaves then, as
// the bomb site lies 12 m in front of the defenders' spawn, where a planter guarding its bomb
// shoots a defuser as it appears; the defuser joins once it has gone, with most of the 35 s fuse
// left. A competitive round keeps a planted bomb with one side empty.

struct Pair {
  std::string_view a;
  std::string_view b;
  ServerSetup setup;
  Team team_a = Team::Red;
  Team team_b = Team::Blue;
};

// Pairs whose scripts count from each side's own start and meet in time: their processes start
// together, on a server that keeps the asked teams (a casual one hands Red to the first joiner,
// so there the second would have to wait for the first's admission, 1-2 s behind it).
constexpr std::string_view kStartTogether[] = {
    "target_stand_still", "damage_assist_victim_of_kill", "faultnet_latency_150_target", "bomb_defuse",
    // Its shooter fires at its tick 1787, the target standing from its 1670: started after the
    // shooter's admission the target trailed it by 1.3-2.7 s under load, still walking or out of
    // the shot's line when it came.
    "hitbox_leg_shot_target",
    // The shooters fire from their tick 1170, the listeners standing from their 1065: started after
    // the shooter's admission the listener trailed it by 1.8-2.7 s and was still walking, farther
    // off than the wide shots are aimed for, when the burst came.
    "bullet_flyby_crack_target", "bullet_flyby_whiz_only_target",
    "multi_round_target",
};

constexpr Pair kPairs[] = {
    {"shoot_target", "target_stand_still", ServerSetup::TeamsAtOnce},
    {"hitbox_chest_shooter", "hitbox_chest_target", ServerSetup::TwoTeams},
    {"hitbox_stomach_shooter", "hitbox_stomach_target", ServerSetup::TwoTeams},
    {"hitbox_arm_shooter", "hitbox_arm_target", ServerSetup::TwoTeams},
    {"hitbox_leg_shot_shooter", "hitbox_leg_shot_target", ServerSetup::TeamsAtOnce},
    {"headshot_shooter", "headshot_target", ServerSetup::RoundsAtOnce},
    {"ttk_ak_body_shooter", "ttk_ak_body_target", ServerSetup::TwoTeams},
    {"ttk_usp_body_shooter", "ttk_usp_body_target", ServerSetup::TwoTeams},
    {"damage_assist_finisher", "damage_assist_victim_of_kill", ServerSetup::TeamsAtOnce},
    // The rifle is bought in round 1's buy phase, after the match start has reset the wallets.
    {"wallbang_test_shooter", "wallbang_test_target", ServerSetup::TwoTeamsBuyAnytime},
    // Competitive (half friendly fire), with no warm-up: two Red players could never even out the
    // teams that a competitive warm-up waits for.
    {"friendly_fire_shooter", "friendly_fire_target", ServerSetup::ChosenTeams, Team::Red, Team::Red},
    // Their shooters are refused at start: a target that waits for the playing phase plays alone,
    // which only a server that starts a lone player's round lets it do (a verdict, not a hang).
    {"elimination_win_shooter", "elimination_win_target", ServerSetup::RoundsAtOnce},
    {"remote_reload_reloader", "remote_reload_observer", ServerSetup::TwoTeams},
    {"remote_tracers_shooter", "remote_tracers_observer", ServerSetup::TwoTeamsBuyAnytime},
    {"faultnet_latency_150_shooter", "faultnet_latency_150_target", ServerSetup::TeamsAtOnce},
    {"weapon_3p_cycle", "weapon_3p_observer", ServerSetup::TwoTeamsBuyAnytime},
    // Their victims' scripts are refused at start: the thrower plays its rounds alone.
    {"flash_enemy", "flash_victim", ServerSetup::LoneLiveRound},
    {"teammate_flash_thrower", "teammate_flash_victim", ServerSetup::LoneLiveRound, Team::Red, Team::Red},
    // The victim does not wait: it is flashed only if the round goes live 20.4-24.4 s after it
    // started (its turn ends at 23.5 s, its script at 27.5 s), and the thrower's purchase 5 s in
    // must fall in the buy phase (a warm-up's are dropped at match start). A 20 s buy phase from
    // the thrower's join, no warm-up: a casual warm-up counts 30 s once both teams are in.
    {"flash_look_away_thrower", "flash_look_away_victim", ServerSetup::LoneLongBuy},
    {"smoke_blocks_shot_shooter", "smoke_blocks_shot_target", ServerSetup::AtOnceBuyAnytime},
    {"molly_enemy", "molly_victim", ServerSetup::TwoTeams},
    {"bot_plant_bomb", "bot_defuse_bomb", ServerSetup::BombPair},
    // Movement, netcode and match flow.
    // The pedestal is the walker's teammate on the spawn 2 m behind it: both Red, which only a
    // competitive server keeps, the walker joining first for the front spawn.
    {"boost_walker", "boost_pedestal", ServerSetup::ChosenTeams, Team::Red, Team::Red},
    // Red attacks by default and its first player carries the bomb (1.5 kg), which holds the
    // hopper's chain below the run speed: here Red defends and the walker carries it.
    {"player_collision_fast", "player_collision_slow", ServerSetup::TwoTeamsRedDefends},
    {"netcode_look_a", "netcode_look_b", ServerSetup::TwoTeams},
    {"netcode_ctap_strafer", "netcode_ctap_observer", ServerSetup::TwoTeams},
    {"netcode_strafe_duel_red", "netcode_strafe_duel_blue", ServerSetup::TwoTeams},
    {"casual_warmup_wall_clock_a", "casual_warmup_wall_clock_b", ServerSetup::CasualCountdown},
    {"casual_consolidate_no_flap_a", "casual_consolidate_no_flap_b", ServerSetup::CasualCountdown},
    {"casual_team_switch_buyphase_a", "casual_team_switch_buyphase_b", ServerSetup::CasualCountdown},
    {"comp_ready_starts_match_a", "comp_ready_starts_match_b", ServerSetup::CompetitiveSolo},
    {"comp_short_start_a", "comp_short_start_b", ServerSetup::CompetitiveFive},
    {"readyup_snap_watcher", "readyup_snap_roamer", ServerSetup::CompetitiveSolo},
    {"comp_round1_wallet_reset_a", "comp_round1_wallet_reset_b", ServerSetup::CompetitiveSolo},
    {"comp_team_switch_blocked_a", "comp_team_switch_blocked_b", ServerSetup::CompetitiveSolo},
    {"no_respawn_killer", "no_respawn_victim", ServerSetup::TwoTeams},
    // Neither waits, and the attacker walks 2 s in: a buy phase of their own round held half its
    // walk. Their round starts with the first and they start together.
    {"multi_round_attacker", "multi_round_target", ServerSetup::TeamsAtOnce},
    {"dc_round_end_observer", "dc_round_end_victim", ServerSetup::TwoTeams},
    {"round_win_reward_attacker", "round_win_reward_victim", ServerSetup::TwoTeams},
    {"post_match_recap_shooter", "post_match_recap_target", ServerSetup::MatchOfOneWin},
    {"half_time_sides_swap_attacker", "half_time_sides_swap_target", ServerSetup::HalfTimeAfterOne},
    {"team_switch_round_attacker", "team_switch_round_target", ServerSetup::RoundsAtOnce},
};

// Single runs that buy in the warm-up, or never wait for a phase.
constexpr std::string_view kWarmupKept[] = {
    "reload_weapon", "cannot_fire_empty", "primary_trade_in", "weapon_switch", "all_weapons", "gun_skins",
    "fall_damage", "collision_damage_threshold", "warmup_respawn_after_suicide", "fall_death", "wall_death",
    // Movement that starts at once, and the lone warm-up checks.
    "walk_forward", "walk_backward", "strafe_left", "strafe_right", "movement_basic", "diagonal_no_speedboost",
    "friction_deceleration", "wall_graze_speed", "corner_wedge", "corner_turn_jitter", "basic_jump", "gravity_fall",
    "jump_preserves_momentum", "jump_requires_release", "strafe_air", "surf_ramp", "bhop_forward", "bhop_speed_cap",
    "bhop_chain_reset", "bhop_into_wall", "coyote_jump_success", "coyote_jump_expired", "jump_prebuffer_success",
    "jump_prebuffer_too_early", "crouch_speed_limit", "ceiling_collision", "spawn_idle", "ground_detection",
    "warmup_indefinite", "team_switch_self",
    // Lone scripts that move in their first 10 s without waiting for a phase, which a round's buy
    // phase would hold in place: the shelf jumps, the hops under loss, the walks of the visual rigs.
    "thin_shelf_jump", "faultnet_drop_20", "viewmodel_motion", "material_showcase", "areas", "disconnect_short",
};
// Single runs that buy once the round is playing.
constexpr std::string_view kBuyAnytime[] = {
    "drop_gun_tap", "drop_pickup_swap", "drop_pickup_grenade", "auto_pickup_walkover", "auto_pickup_grenade",
    "drop_chord_hands", "drop_main_keeps_offhand", "pickup_left_hand", "pickup_right_hand", "death_drops_guns",
    "dual_load_offhand_fire", "offhand_select_stays_single", "dual_pistols_fire", "offhand_buy_alt",
    "offhand_buy_knife_out", "offhand_knife_gun", "dual_toss_reload", "dual_toss_reload_manual",
    "dual_reload_knife_main", "kamikaze_nade_cook", "dual_he_kamikaze_bhop", "dual_smoke_throw_apart",
};
// The CI smoke set: a few rows of each family, seen to match end to end on two cores, run after
// run. Of the hit-zone and kill pairs only the chest pair is in: its lowered shots meet the upper chest, whose
// zone reaches the base of the neck, or now and then the head (a chance row). The plain kill pair's one level shot from 1.70 m only
// grazes the top of a standing target's head, so it hits or misses by chance on this map and
// body. The latency pair counts from each side's own start, and on two cores llvmpipe's slow
// frames cost each client ticks at its own rate: the target's script can end before the
// killing shot.
constexpr std::string_view kSmoke[] = {
    "reload_weapon", "primary_trade_in", "drop_gun_tap", "auto_pickup_walkover", "cannot_fire_empty",
    "throw_smoke", "fall_damage", "nav_gauntlet", "hitbox_chest_shooter", "hitbox_chest_target",
    // Movement, netcode and match flow.
    "wall_graze_speed", "bhop_speed_cap", "stairs_climb", "boost_walker", "boost_pedestal", "netcode_idle_reconcile",
    "netcode_look_a", "netcode_look_b", "round_win_reward_attacker", "round_win_reward_victim", "crouch_speed_limit",
    // The deaths the world deals, walked from the first tick.
    "fall_death", "wall_death",
    // Fly-bys on their own spawn line, and the limiter driven hard.
    "bullet_flyby_crack_shooter", "bullet_flyby_crack_target", "bullet_flyby_whiz_only_shooter",
    "bullet_flyby_whiz_only_target", "limiter_engages",
};

// Rows whose run is expected to fail, with why and what the failure says.
struct KnownFault {
  std::string_view name;
  std::string_view reason;
  std::string_view failure_text;
};
constexpr KnownFault kKnownFaults[] = {
    {"team_switch_self", "its record asks for a death (Died) and for none (IsAlive): no run passes both", "IsAlive"},
    // The movement rules bound a hop chain by wish / cos(turn): a landing accelerates only along the
    // wish direction, up to the wish speed along it.
    {"bhop_speed_cap",
     "movement rules: a hop chain is bounded by wish / cos(turn), about 6.13 m/s for its 0.21 rad turns, short of 7.8",
     "MinSpeed"},
    {"bhop_into_wall",
     "movement rules: a hop chain is bounded by wish / cos(turn), about 6.02 m/s for its 0.08 rad turns: the wall "
     "never takes a 12 m/s change of velocity",
     "TookCollisionDamage"},
    {"coyote_jump_success",
     "movement rules: a hop chain is bounded by wish / cos(turn); with no turn that is the run speed, 6.0 m/s, not "
     "above it",
     "SpeedAboveBase"},
    {"jump_prebuffer_success",
     "movement rules: a hop chain is bounded by wish / cos(turn); with no turn that is the run speed, 6.0 m/s, not "
     "above it",
     "SpeedAboveBase"},
    // Head-on at 6.08 and 5.81 m/s (the walker carries the bomb) the closing speed of 11.9 m/s would
    // deal the walker about 5; its 15 needs about 16 m/s, past the hop chain's bound.
    {"player_collision_slow",
     "movement rules: head-on, the hopper's chain (bounded by wish / cos(turn), about 6.1 m/s) closes at 11.9 m/s "
     "and deals the walker about 5, short of 15",
     "PlayerCollisionDamage"},
    // The shooter stands still, so its twelve shots fly one line, level from its eye at 1.70 m,
    // which meets the head of the target standing in its corner behind the panel.
    {"wallbang_test_target", "its record: two of its partner's twelve like shots, head hits through the panel "
                             "(81.4 each), kill it, past the 95 it allows",
     "MaxDamage"},
    // Round 1's kill lands; in round 2 the volley meets nobody (the target takes no damage).
    {"multi_round_attacker",
     "empty magazine: fifteen presses empty the 12-round pistol in round 1 and nothing reloads, so round 2 has no "
     "volley at all",
     "MinRoundsWon"},
};

// Rows whose outcome the game draws from what differs run to run, with the failure they show
// when it goes the other way.
struct ChanceRow {
  std::string_view name;
  std::string_view failure_text;
  std::string_view reason;
};
constexpr ChanceRow kChanceRows[] = {
    // A shot is exact below 3.3 m/s; above, the pistol spreads up to 0.09 rad at 10 m/s, drawn from
    // the shooter's frame counter. These first shots leave while their shooter still runs down
    // from the walk, at 4.4-5.7 m/s: up to 0.016-0.032 rad.
    {"shoot_target", "GotKill",
     "movement spread: its one level shot leaves at 4.4-5.7 m/s, just after its run, and its spread puts it on the "
     "head or off it"},
    {"target_stand_still", "TookDamage",
     "movement spread: its partner's one shot leaves at 4.4-5.7 m/s, just after the run, and its spread puts it on "
     "the body or past it"},
    // Either way off the chest: too much (MaxDamage) or too little (MinDamage).
    {"hitbox_chest_target", "Damage(",
     "movement spread: its partner's first shot leaves at 4.4-5.7 m/s, six ticks after the walk, and now and then "
     "its spread lifts it from the upper chest onto the head (200) or drops it below the chest (25)"},
    // The spawn pistol is semi-automatic: a trigger held through the strafes fires one shot, on the
    // first tick of the first strafe, below the speed at which spread starts.
    {"netcode_strafe_duel_red", "MinDamage",
     "network timing: its one shot leaves with zero spread; only the simulated network's delay can move the other "
     "side's strafe off its line"},
    {"netcode_strafe_duel_blue", "MinDamage",
     "network timing: the other side's one shot leaves with zero spread; only the simulated network's delay can "
     "move this side's strafe off its line"},
    // The check times the gaps between engine updates, not drawn frames: below 192 drawn frames a
    // second several updates come back to back and the next gap is long. A quicker frame (the
    // renderer's untextured passes) now keeps them short enough on a quiet machine.
    {"corner_wedge", "MaxFrameTimeSpike",
     "host speed: the gaps between engine updates bunch when fewer than 192 frames a second are drawn; the software "
     "rasteriser keeps them within the check only on a quiet machine"},
    // Its frame-time check passes where the software rasteriser draws the example map fast enough (a
    // quiet machine with cores to spare) and fails under load.
    {"test_network_stutter", "MaxFrameTimeSpike",
     "host speed: the gaps between engine updates bunch when fewer than 192 frames a second are drawn, which the "
     "software rasteriser reaches on the example map only on a quiet machine"},
};
const KnownFault* known_fault(std::string_view name) {
  const auto it = std::ranges::find(kKnownFaults, name, &KnownFault::name);
  return it == std::end(kKnownFaults) ? nullptr : &*it;
}

bool listed(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

void apply_further_rows(ManifestRow& row, const client::TestScenario& scenario);

ManifestRow row_for(const client::ScenarioEntry& entry) {
  const client::TestScenario scenario = entry.build();
  ManifestRow row;
  row.name = entry.name;
  row.map = scenario.map;
  row.smoke = listed(kSmoke, entry.name);
  if (listed(kWarmupKept, entry.name)) row.setup = ServerSetup::WarmupKept;
  if (listed(kBuyAnytime, entry.name)) row.setup = ServerSetup::LoneBuyAnytime;
  for (const Pair& pair : kPairs) {
    if (pair.a == entry.name || pair.b == entry.name) {
      row.partners = {pair.a == entry.name ? pair.b : pair.a};
      row.setup = pair.setup;
      row.team = pair.a == entry.name ? pair.team_a : pair.team_b;
    }
  }
  if (entry.name == "all_weapons") row.options = {"--money", "16000"};
  // The walker takes the front Red spawn, the pedestal the one 2 m behind it.
  if (entry.name == "boost_pedestal") row.joins_last = true;
  // The heavy loadouts, and the rifle that sets off a dropped grenade, cost more than a round's 800.
  if (entry.name.starts_with("weight_") || entry.name == "shoot_dropped_grenade") row.setup = ServerSetup::LoneLongBuy;
  // One network condition, the same run after run.
  if (entry.name.starts_with("netcode_ctap_") || entry.name.starts_with("netcode_strafe_duel_"))
    row.options = {"--net-sim", "internet", "--net-sim-seed", "75"};
  if (entry.name == "post_match_recap_shooter") row.options = {"--screenshot-interval", "0.5"};
  if (entry.name == "four_player_join_walker" || entry.name == "four_player_join_observer") {
    // Three walkers and the observer on one server.
    row.partners = {entry.name == "four_player_join_walker" ? "four_player_join_observer" : "four_player_join_walker"};
    row.setup = ServerSetup::WarmupKept;
    if (entry.name == "four_player_join_walker") row.copies = 3;
  }
  if (entry.name == "rejoin_check_team_red") {
    // An earlier Red player of the same identity left: the server gives its team back.
    row.setup = ServerSetup::CompetitiveRejoin;
    row.team = Team::Blue;
    row.options = {"--client-id", "7e301ce0000000000000000000000075"};
    row.prelude = Prelude{"spawn_idle", Team::Red, {"--client-id", "7e301ce0000000000000000000000075"}};
  }
  if (entry.name.starts_with("faultnet_latency_150")) row.options = {"--net-latency-ms", "150"};
  row.starts_with_previous = listed(kStartTogether, entry.name);
  if (scenario.is_bot) {
    row.limit_s = kBotRun_s;
    row.expect.kind = Kind::Lines;
    row.expect.lines = {"Connected to server"};
    // The two bomb bots fight whenever they meet, and a carrier walking to its site does not
    // shoot back: with both in the round from its start the defender kills the planter. The
    // planter's round is its own until the bomb is down, the defuser's after that.
    if (entry.name == "bot_plant_bomb") {
      row.expect.lines.push_back("BOMB PLANTED");
      row.leaves_when_done = true;
    }
    if (entry.name == "bot_defuse_bomb") {
      row.joins_after_previous_left = true;
      row.leaves_when_done = true;
      row.expect.lines.push_back("BOMB DEFUSED!");
    }
    if (entry.name == "nav_gauntlet")
      row.expect.lines.insert(row.expect.lines.end(), {"[PATH] gate 0 'through_doorway' reached",
                                                       "[PATH] gate 1 'stair_top' reached",
                                                       "[PATH] gate 2 'high_platform' reached"});
    apply_further_rows(row, scenario);
    return row;
  }
  const game::u32 ticks = scenario.duration_ticks().value_or(0);
  row.limit_s = scripted_limit_s(scenario, row.setup);
  // A row whose last check reads what a fuse sets off after the script is judged on every update
  // through the client's grace period, which exits with the last verdict.
  const bool through_grace = judged_through_grace(entry.name);
  if (!through_grace) row.options.push_back("--exit-on-complete");
  if (ticks < client::kMinScenarioTicks) {
    row.expect.kind = Kind::Refused;
    row.expect.reason = scenario.description.empty() ? "its script is not written yet" : "its script is shorter than the minimum";
  } else if (const KnownFault* fault = known_fault(entry.name)) {
    row.expect.kind = Kind::KnownFault;
    row.expect.reason = fault->reason;
    row.expect.failure_text = fault->failure_text;
  } else if (entry.name == "elimination_win_target" || entry.name == "smoke_blocks_shot_target") {
    row.expect.kind = Kind::KnownFault;
    row.expect.reason = "its partner is refused at start, so nobody shoots at it";
    row.expect.failure_text = entry.name == "elimination_win_target" ? "Died" : "TookDamage";
  }
  apply_further_rows(row, scenario);
  if (through_grace) row.limit_s += kSlowdown * kClientFailGrace_s;
  return row;
}

}  // namespace

game::u32 scripted_limit_s(const client::TestScenario& scenario, ServerSetup setup) {
  const game::u32 ticks = scenario.duration_ticks().value_or(0);
  const game::u32 script_s = kSlowdown * ((ticks + client::kTestTicksPerSecond - 1) / client::kTestTicksPerSecond);
  const bool waits = std::ranges::any_of(scenario.frames, [](const client::test_input::InputFrame& f) {
    return f.wait_for_buy_phase || f.wait_for_playing_phase;
  });
  game::u32 waits_s = 0;
  if (waits) {
    const server::ServerConfig config = server_config_for(setup, scenario.map);
    const game::f32 phases = std::min<game::f32>(config.warmup_secs, kLongestCountedWait_s) + config.buy_secs;
    waits_s = static_cast<game::u32>(std::ceil(phases));
  }
  return script_s + waits_s + kConnection_s + kGrace_s + kMargin_s;
}

std::optional<ServerSetup> server_setup_named(std::string_view name) {
  for (game::u8 i = 0; i <= static_cast<game::u8>(ServerSetup::TwoTeamsRedDefends); ++i)
    if (server_setup_name(ServerSetup(i)) == name) return ServerSetup(i);
  return std::nullopt;
}

std::string_view server_setup_name(ServerSetup setup) {
  switch (setup) {
    case ServerSetup::WarmupKept: return "warmup-kept";
    case ServerSetup::LoneLiveRound: return "lone-live-round";
    case ServerSetup::LoneBuyAnytime: return "lone-buy-anytime";
    case ServerSetup::TwoTeams: return "two-teams";
    case ServerSetup::TwoTeamsBuyAnytime: return "two-teams-buy-anytime";
    case ServerSetup::RoundsAtOnce: return "rounds-at-once";
    case ServerSetup::CompetitiveDuo: return "competitive-duo";
    case ServerSetup::BombPair: return "bomb-pair";
    case ServerSetup::CasualCountdown: return "casual-countdown";
    case ServerSetup::PairAtOnce: return "pair-at-once";
    case ServerSetup::HalfTimeAfterOne: return "half-time-after-one";
    case ServerSetup::MatchOfOneWin: return "match-of-one-win";
    case ServerSetup::CompetitiveSolo: return "competitive-solo";
    case ServerSetup::CompetitiveFive: return "competitive-five";
    case ServerSetup::LoneLongBuy: return "lone-long-buy";
    case ServerSetup::CompetitiveRejoin: return "competitive-rejoin";
    case ServerSetup::PlayingPairWords: return "playing-pair-words";
    case ServerSetup::AtOnceBuyAnytime: return "at-once-buy-anytime";
    case ServerSetup::ChosenTeams: return "chosen-teams";
    case ServerSetup::PlayingPairRich: return "playing-pair-rich";
    case ServerSetup::TeamsAtOnce: return "teams-at-once";
    case ServerSetup::TeamsAtOnceRich: return "teams-at-once-rich";
    case ServerSetup::TwoTeamsRedDefends: return "two-teams-red-defends";
  }
  return "?";
}

std::string_view expectation_name(Expectation::Kind kind) {
  switch (kind) {
    case Kind::Pass: return "pass";
    case Kind::Refused: return "refused";
    case Kind::KnownFault: return "known fault";
    case Kind::Lines: return "lines";
    case Kind::Chance: return "chance";
  }
  return "?";
}

server::ServerConfig server_config_for(ServerSetup setup, std::string_view map) {
  server::ServerConfig config;
  config.map = std::string(map);
  config.port = 0;
  config.casual = true;
  switch (setup) {
    case ServerSetup::WarmupKept:
      config.warmup_secs = 3600.0f;
      config.min_players_to_start = 2;
      break;
    case ServerSetup::LoneLiveRound:
    case ServerSetup::LoneBuyAnytime:
    case ServerSetup::LoneLongBuy:
      config.warmup_secs = 0.0f;
      config.min_players_to_start = 1;
      config.allow_empty_team_rounds = true;
      config.buy_secs = setup == ServerSetup::LoneLongBuy ? 20.0f : 10.0f;
      if (setup == ServerSetup::LoneBuyAnytime) config.allow_buy_anytime = true;
      // Buying in any phase, and the heavy loadout's $7050.
      if (setup != ServerSetup::LoneLiveRound) config.per_round_money = 16000;
      break;
    case ServerSetup::BombPair:
    case ServerSetup::TeamsAtOnce:
    case ServerSetup::TeamsAtOnceRich:
      // A lone player's round starts at once, and goes on with nobody in it: a casual server would
      // go back to its warm-up (for the planter, taking its bomb with it) and hand out the teams.
      config.casual = false;
      config.team_size = 1;
      config.warmup_secs = 0.0f;
      config.buy_secs = 1.0f;
      config.min_players_to_start = 1;
      config.allow_empty_team_rounds = true;
      if (setup == ServerSetup::TeamsAtOnceRich) {
        config.allow_buy_anytime = true;
        config.per_round_money = 16000;
      }
      break;
    case ServerSetup::TwoTeams:
    case ServerSetup::TwoTeamsBuyAnytime:
    case ServerSetup::TwoTeamsRedDefends:
      config.warmup_secs = 8.0f;
      config.buy_secs = 5.0f;
      config.min_players_to_start = 2;
      if (setup == ServerSetup::TwoTeamsBuyAnytime) {
        config.allow_buy_anytime = true;
        config.per_round_money = 16000;
      }
      if (setup == ServerSetup::TwoTeamsRedDefends) config.first_defenders = Team::Red;
      break;
    case ServerSetup::RoundsAtOnce:
      config.warmup_secs = 0.0f;
      config.buy_secs = 1.0f;
      config.min_players_to_start = 1;
      config.allow_empty_team_rounds = true;
      break;
    case ServerSetup::CasualCountdown:
      break;
    case ServerSetup::HalfTimeAfterOne:
    case ServerSetup::MatchOfOneWin:
      config.warmup_secs = 8.0f;
      config.buy_secs = 5.0f;
      config.min_players_to_start = 2;
      config.mr_rounds = setup == ServerSetup::HalfTimeAfterOne ? 1 : 0;
      break;
    case ServerSetup::CompetitiveSolo:
    case ServerSetup::CompetitiveFive:
      config.casual = false;
      config.team_size = setup == ServerSetup::CompetitiveSolo ? 1 : 5;
      config.buy_secs = 5.0f;
      config.min_players_to_start = 2;
      break;
    case ServerSetup::CompetitiveRejoin:
      config.casual = false;
      config.team_size = 1;
      config.warmup_secs = 0.0f;
      // The rejoiner walks 1.5 s after its join, which comes some 12 s into the prelude's round.
      config.buy_secs = 1.0f;
      config.min_players_to_start = 1;
      config.allow_empty_team_rounds = true;
      break;
    case ServerSetup::PairAtOnce:
    case ServerSetup::PlayingPairWords:
    case ServerSetup::PlayingPairRich:
      config.warmup_secs = 0.0f;
      config.min_players_to_start = 2;
      config.buy_secs = 3.0f;
      if (setup == ServerSetup::PlayingPairRich) config.per_round_money = 16000;
      break;
    case ServerSetup::AtOnceBuyAnytime:
      config.warmup_secs = 0.0f;
      config.buy_secs = 1.0f;
      config.min_players_to_start = 1;
      config.allow_empty_team_rounds = true;
      config.allow_buy_anytime = true;
      config.per_round_money = 16000;
      break;
    case ServerSetup::ChosenTeams:
    case ServerSetup::CompetitiveDuo: {
      const bool at_once = setup == ServerSetup::ChosenTeams;
      config.casual = false;
      config.team_size = 2;
      config.warmup_secs = at_once ? 0.0f : 8.0f;
      config.buy_secs = at_once ? 3.0f : 5.0f;
      config.min_players_to_start = 2;
      config.allow_empty_team_rounds = true;
      if (at_once) config.per_round_money = 16000;
      break;
    }
  }
  return config;
}

const std::vector<ManifestRow>& scenario_manifest() {
  static const std::vector<ManifestRow> rows = [] {
    std::vector<ManifestRow> out;
    out.reserve(client::SCENARIO_REGISTRY.size());
    for (const client::ScenarioEntry& entry : client::SCENARIO_REGISTRY) out.push_back(row_for(entry));
    return out;
  }();
  return rows;
}

const ManifestRow* find_row(std::string_view name) {
  const auto& rows = scenario_manifest();
  const auto it = std::ranges::find(rows, name, &ManifestRow::name);
  return it == rows.end() ? nullptr : &*it;
}

bool keeps_pictures(std::string_view name, std::span<const std::string_view> options) {
  if (listed(options, "--screenshot-interval") || listed(options, "--debug-ibl")) return true;
  const auto scenario = client::find_scenario(name);
  if (!scenario) return false;
  return std::ranges::any_of(scenario->frames, [](const client::test_input::InputFrame& f) { return f.screenshot.has_value(); }) ||
         std::ranges::any_of(scenario->assertions, [](const client::TestAssertion& check) {
           return std::holds_alternative<client::assertion::PoseMatrixCovered>(check);
         });
}

bool run_matches(const ManifestRow& row, const RunJudgement& judged, std::string_view out) {
  switch (row.expect.kind) {
    case Kind::Pass: return judged.outcome == RunOutcome::Passed;
    case Kind::Refused: return judged.outcome == RunOutcome::Refused;
    case Kind::KnownFault:
      return judged.outcome == RunOutcome::Failed && judged.reason.find(row.expect.failure_text) != std::string::npos;
    case Kind::Lines:
      return judged.outcome != RunOutcome::Crashed && lines_in_order(out, row.expect.lines);
    case Kind::Chance:
      return judged.outcome == RunOutcome::Passed ||
             (judged.outcome == RunOutcome::Failed && judged.reason.find(row.expect.failure_text) != std::string::npos);
  }
  return false;
}

}  // namespace varlen::scenario_driver

namespace varlen::scenario_driver {

// ---- Moderation, connection and economy, presentation, ragdolls, the bomb, buying and
// spectating, audio, animation and lighting. Rows found by running, each with its reason.

namespace {

struct Member {
  std::string_view name;
  Team team = Team::Red;
};
// The processes of one run in joining order: a casual server hands the first joiner Red.
struct FurtherRun {
  std::vector<Member> members;
  ServerSetup setup;
};

// The gate pairs' identities, fixed so that the history seeded for them is theirs.
constexpr std::string_view kToxicSubjectId = "5c0e0000-0000-4000-8000-000000000001";
constexpr std::string_view kReportFarmerId = "5c0e0000-0000-4000-8000-000000000002";
constexpr std::string_view kKickSpammerId = "5c0e0000-0000-4000-8000-000000000003";
// Below each gate by one: the run's own report or kick vote is the one that bans.
constexpr game::u32 kEarlierToxicReporters = 7;
constexpr game::u32 kEarlierReportTargets = 24;
constexpr game::u32 kEarlierKickTargets = 14;
std::string seeded_id(game::u32 group, game::u32 k) { return fmt::format("5c0e{:04x}-0000-4000-8000-{:012x}", group, k); }

const std::vector<FurtherRun>& further_runs() {
  const Team R = Team::Red, B = Team::Blue;
  static const std::vector<FurtherRun> runs = {
      // The acting role joins first; pairs wait for the playing phase, which starts once both are in.
      {{{"flood_offender", R}, {"flood_ban_observer", B}}, ServerSetup::PairAtOnce},
      {{{"link_spam_offender", R}, {"link_spam_ban_observer", B}}, ServerSetup::PairAtOnce},
      {{{"slur_spam_offender", R}, {"slur_ban_observer", B}}, ServerSetup::PlayingPairWords},
      {{{"report_flow_reporter", R}, {"report_flow_target", B}}, ServerSetup::PairAtOnce},
      {{{"community_toxic_reporter", R}, {"community_toxic_subject", B}}, ServerSetup::PairAtOnce},
      {{{"report_abuse_offender", R}, {"report_abuse_witness", B}}, ServerSetup::PairAtOnce},
      // Voter and target alone on one team: only a competitive server keeps the asked team.
      {{{"vote_kick_voter", R}, {"vote_kick_target", R}}, ServerSetup::ChosenTeams},
      {{{"kick_vote_withdraw_voter", R}, {"kick_vote_withdraw_target", B}}, ServerSetup::PairAtOnce},
      {{{"coordinated_kick_offender", R}, {"coordinated_kick_witness", B}}, ServerSetup::PairAtOnce},
      // Economy and round rules: the loss-bonus pair does not wait and needs rounds at once.
      {{{"loss_bonus_winner", R}, {"loss_bonus_recipient", B}}, ServerSetup::RoundsAtOnce},
      {{{"time_limit_winner", R}, {"time_limit_loser", B}}, ServerSetup::PairAtOnce},
      // Presentation: the bot companion is Blue.
      {{{"render_test", R}, {"render_test_bot", B}}, ServerSetup::RoundsAtOnce},
      // Ragdolls and kills.
      {{{"ragdoll_launch", R}, {"ragdoll_victim", B}}, ServerSetup::PlayingPairRich},
      {{{"ragdoll_wall_thwack", R}, {"ragdoll_wall_thwack_target", B}}, ServerSetup::PlayingPairRich},
      {{{"knife_kill_attacker", R}, {"knife_kill_target", B}}, ServerSetup::PairAtOnce},
      {{{"headshot_kill_shooter", R}, {"headshot_kill_target", B}}, ServerSetup::PairAtOnce},
      {{{"kill_reward_shooter", R}, {"kill_reward_target", B}}, ServerSetup::PairAtOnce},
      {{{"no_respawn_killer", R}, {"no_respawn_victim", B}}, ServerSetup::PairAtOnce},
      // The bomb: Red attacks, the defusers do not all wait, so the round is live at once.
      // The standing defuse ends after the planter's script (its tick 3183 + 960 against 3892):
      // the round must keep the planted bomb once the planter has left, as a competitive one does.
      {{{"bomb_plant", R}, {"bomb_defuse", B}}, ServerSetup::TeamsAtOnce},
      {{{"bomb_plant_walking", R}, {"bomb_defuse_walking", B}}, ServerSetup::RoundsAtOnce},
      {{{"bomb_kill_after_plant_attacker", R}, {"bomb_kill_after_plant_target", B}}, ServerSetup::RoundsAtOnce},
      // Spectating: the trio's victim and ally share Red, which only a competitive server keeps.
      {{{"spec_hud_follow_victim", R}, {"spec_hud_follow_ally", R}, {"spec_hud_follow_killer", B}},
       ServerSetup::ChosenTeams},
      {{{"spec_hud_freeroam_victim", R}, {"spec_hud_freeroam_killer", B}}, ServerSetup::PlayingPairRich},
      // Audio: the listeners do not wait; the shooters buy 3 s in.
      {{{"reverb_tour", R}, {"reverb_tour_shooter", B}}, ServerSetup::AtOnceBuyAnytime},
      // The listeners start with their shooters, on a server that keeps the asked teams.
      {{{"bullet_flyby_crack_shooter", R}, {"bullet_flyby_crack_target", B}}, ServerSetup::TeamsAtOnceRich},
      {{{"bullet_flyby_whiz_only_shooter", R}, {"bullet_flyby_whiz_only_target", B}}, ServerSetup::TeamsAtOnceRich},
      {{{"bullet_flyby_behind_shooter", R}, {"bullet_flyby_behind_target", B}}, ServerSetup::AtOnceBuyAnytime},
      // Animation: walker Red, observer Blue on the netcode map.
      {{{"pose_matrix_walker", R}, {"pose_matrix_observer", B}}, ServerSetup::PairAtOnce},
      {{{"anim_showcase_walker", R}, {"anim_showcase_observer", B}}, ServerSetup::PairAtOnce},
      {{{"backpedal_spin_probe_walker", R}, {"backpedal_spin_probe_observer", B}}, ServerSetup::PairAtOnce},
  };
  return runs;
}

// Rows on a map of their own, which the server loads and both processes get with --map (the
// command line's map wins over the scenario's). The fly-by pairs stand 27 m apart after their
// 2 s walks: the shared test map's spawn line is 57 m long for the hit-zone pairs' longer walks
// and leaves them 33 m apart, where the narrow burst passes outside the crack radius and the
// wide one outside the fly-by envelope. The walking defuser's walk ends 3.6 m from the bomb
// there, and the hopper's leaning hops pass the walker 1.4 m to the side: their maps put the
// spawns where the scripts meet.
struct OwnMap {
  std::string_view row;
  std::string_view map;
};
constexpr std::string_view kFlybyMap = "data/maps/_tests/test_flyby/map.glb";
constexpr std::string_view kBombWalkMap = "data/maps/_tests/test_bomb_walk/map.glb";
constexpr std::string_view kCollisionMap = "data/maps/_tests/test_collision/map.glb";
constexpr OwnMap kOwnMaps[] = {
    {"bullet_flyby_crack_shooter", kFlybyMap},      {"bullet_flyby_crack_target", kFlybyMap},
    {"bullet_flyby_whiz_only_shooter", kFlybyMap},  {"bullet_flyby_whiz_only_target", kFlybyMap},
    {"bomb_plant_walking", kBombWalkMap},           {"bomb_defuse_walking", kBombWalkMap},
    {"player_collision_fast", kCollisionMap},       {"player_collision_slow", kCollisionMap},
};

// Lone rows and their own setups (the rest keep the default live round).
constexpr std::pair<std::string_view, ServerSetup> kFurtherLone[] = {
    {"bomb_zone_marker", ServerSetup::WarmupKept},
    // The shooters without a target of their own kill a guest victim.
    {"ragdoll_sniper", ServerSetup::PlayingPairRich},
    {"ragdoll_he", ServerSetup::PlayingPairRich},
    // Rifles and shotguns cost more than a round's 800.
    {"surface_impact_sounds", ServerSetup::LoneBuyAnytime},
    {"shotgun_wall_scatter", ServerSetup::LoneBuyAnytime},
    {"buy_weapons", ServerSetup::LoneBuyAnytime},
    {"buy_ak47_fire", ServerSetup::LoneBuyAnytime},
};

constexpr std::string_view kScreenshotted[] = {
    "render_test", "material_showcase", "spread_ring_showcase", "anim_showcase_walker", "anim_showcase_observer",
    "hdri_orientation_test", "render_light_baseline", "render_light_in_sun_shadow", "render_light_redlight_5m_los",
    "render_light_redlight_blocked", "render_light_walk_under_redlight", "render_light_floor_under_redlight",
};

constexpr std::string_view kFurtherSmoke[] = {
    "flood_offender", "flood_ban_observer", "vote_kick_voter", "vote_kick_target", "ragdoll_launch",
    "ragdoll_victim", "surface_impact_sounds", "pose_matrix_walker",
    "pose_matrix_observer", "render_light_baseline", "faultnet_drop_20",
    // The listener rides on the camera: the zone stems rise as the walker enters their boxes.
    "ambient_zone_blend",
    // Out: tinnitus_decay, whose thrower walks into its own blast; the walking bomb pair, whose
    // plant restarts whenever its client runs fewer than about 5 updates a second (0.2 s keep-alive).
};

struct FurtherFault {
  std::string_view name;
  std::string_view failure_text;
  std::string_view reason;
};
constexpr FurtherFault kFurtherFaults[] = {
    {"throw_he", "TookDamage",
     "the thrower's own blast (101) is the only damage and kills it, and a self-inflicted hit records no damage-taken "
     "event"},
    // The server tosses a dropped firearm along the facing, whatever the view pitch, and it stops
    // 2.6-3.0 m ahead, past the 2.4 m in which the client offers a pickup: the use key finds none.
    {"drop_pickup_swap", "GroundGunGoneSeen",
     "the firearm drop ignores the view pitch: the pistol rests 2.6-3.0 m ahead, past the 2.4 m pickup reach"},
    {"pickup_left_hand", "GroundGunGoneSeen",
     "the firearm drop ignores the view pitch: the pistol rests 2.6-3.0 m ahead, past the 2.4 m pickup reach"},
    {"pickup_right_hand", "GroundGunGoneSeen",
     "the firearm drop ignores the view pitch: the pistol rests 2.6-3.0 m ahead, past the 2.4 m pickup reach"},
    {"buy_ak47_fire", "AmmoConsumed",
     "its check compares the rifle's rounds at the end with the run's first sample, the spawn pistol's 12"},
    // Measured on the generated maps; each reported with its numbers.
    {"headshot_kill_shooter", "GotKill", "the aim raised 0.19 rad from eye height passes over the target: no hit lands"},
    {"headshot_kill_target", "Died", "its shooter's raised aim passes over it: no hit lands"},
    {"damage_assist_victim_of_kill", "TookDamage", "its partner is refused at start, so nobody shoots at it"},
    {"loss_bonus_winner", "MinRoundsWon",
     "empty magazine: fifteen presses empty the 12-round pistol in round 1 and nothing reloads, so the later rounds "
     "have no volley at all"},
    {"tinnitus_decay", "TinnitusPeakAbove",
     "the walk follows the HE: it bursts 3-4 m away for 101, the thrower dies, and death clears the level"},
};

void apply_further_rows(ManifestRow& row, const client::TestScenario& scenario) {
  for (const FurtherRun& run : further_runs()) {
    const auto me = std::ranges::find(run.members, row.name, &Member::name);
    if (me == run.members.end()) continue;
    row.setup = run.setup;
    row.team = me->team;
    row.partners.clear();
    for (const Member& other : run.members)
      if (other.name != row.name) row.partners.push_back(other.name);
  }
  for (const auto& [name, setup] : kFurtherLone)
    if (name == row.name) row.setup = setup;
  if (row.name == "ragdoll_sniper" || row.name == "ragdoll_he") row.guests = {{"ragdoll_victim", false, {}}};
  // Two visits under one name, the second once the first has left.
  if (row.name == "rejoin_observer")
    row.guests = {{"disconnect_short", false, {"--name", "Rejoiner"}}, {"disconnect_short", true, {"--name", "Rejoiner"}}};
  if (row.name == "multi_join_observer") row.guests = {{"disconnect_short", false, {}}};
  if (row.name == "community_toxic_subject") row.options.insert(row.options.end(), {"--client-id", kToxicSubjectId});
  if (row.name == "report_abuse_offender") row.options.insert(row.options.end(), {"--client-id", kReportFarmerId});
  if (row.name == "coordinated_kick_offender") row.options.insert(row.options.end(), {"--client-id", kKickSpammerId});
  // The shooter takes the rear spawn, 2 m behind its teammate's back.
  if (row.name == "friendly_fire_shooter") row.joins_last = true;
  if (row.name == "faultnet_drop_20") row.options.insert(row.options.end(), {"--net-drop", "0.2"});
  if (const auto own = std::ranges::find(kOwnMaps, row.name, &OwnMap::row); own != std::end(kOwnMaps)) {
    row.map = own->map;
    row.options.insert(row.options.end(), {"--map", own->map});
  }
  if (row.name == "limiter_engages") row.options.insert(row.options.end(), {"--master-volume-override", "40.0"});
  if (row.name == "hdri_orientation_test") row.options.push_back("--debug-ibl");
  if (listed(kScreenshotted, row.name)) row.options.insert(row.options.end(), {"--screenshot-interval", "0.5"});
  if (listed(kFurtherSmoke, row.name)) row.smoke = true;
  if (!scenario.is_bot) row.limit_s = scripted_limit_s(scenario, row.setup);
  for (const FurtherFault& fault : kFurtherFaults) {
    if (fault.name != row.name) continue;
    row.expect.kind = Kind::KnownFault;
    row.expect.failure_text = fault.failure_text;
    row.expect.reason = fault.reason;
  }
  for (const ChanceRow& chance : kChanceRows) {
    if (chance.name != row.name) continue;
    row.expect.kind = Kind::Chance;
    row.expect.failure_text = chance.failure_text;
    row.expect.reason = chance.reason;
  }
}

// The reports and kick votes a gate pair's identity has on record, a day old.
void seed_gate_history(const ManifestRow& first, const fs::path& db) {
  const auto in_run = [&](std::string_view name) { return first.name == name || listed(first.partners, name); };
  const bool toxic = in_run("community_toxic_reporter");
  const bool farmer = in_run("report_abuse_offender");
  const bool kicker = in_run("coordinated_kick_offender");
  if (!toxic && !farmer && !kicker) return;
  stats::StatsOptions options;
  options.path = db;
  const game::i64 yesterday = stats::system_clock()() - 24 * 3600;
  options.clock = [yesterday] { return yesterday; };
  options.sync_commits = false;
  auto handle = stats::StatsHandle::spawn(std::move(options));
  if (!handle) return;
  if (toxic)
    for (game::u32 k = 1; k <= kEarlierToxicReporters; ++k)
      (void)handle->record_report(seeded_id(1, k), kToxicSubjectId, stats::ReportReason::Toxic, true);
  if (farmer)
    for (game::u32 k = 1; k <= kEarlierReportTargets; ++k)
      (void)handle->record_report(kReportFarmerId, seeded_id(2, k), stats::ReportReason::Toxic, true);
  if (kicker)
    for (game::u32 k = 1; k <= kEarlierKickTargets; ++k)
      (void)handle->record_kick_vote(kKickSpammerId, seeded_id(3, k));
  handle->flush();
}

}  // namespace

void prepare_run_folder(const ManifestRow& first, const fs::path& run_dir, server::ServerConfig& config) {
  if (first.setup == ServerSetup::PlayingPairWords) {
    const fs::path list = run_dir / "hard_slurs.txt";
    std::ofstream(list) << kRunSlurWord << "\n";
    config.hard_slur_list = list.string();
  }
  seed_gate_history(first, run_dir / "stats.db");
}

}  // namespace varlen::scenario_driver
