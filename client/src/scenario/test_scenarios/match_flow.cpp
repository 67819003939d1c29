#include "builders.hpp"

namespace varlen::client {
namespace match_flow_cpp {

using namespace scenario_builders;
using game::Team;

// The shooting roles' fire: presses of 19 ticks, 28 released between them.
Frames presses(u32 count) { return repeat(count, {t(19).fire(), t(28)}); }
// The firing routine of the kill scripts: fifteen presses.
Frames fire_routine() { return presses(15); }

// Spawn and warm-up basics.

TestScenario spawn_idle() {
  return scripted("spawn_idle", kNoRole, "Connect, idle 3s, verify alive on solid ground (used by spawn_overflow)",
                  pad_to_floor(seq({t(576)}), PadAt::Start), {a::IsAlive{}, a::IsGrounded{}, a::Connected{}});
}
TestScenario ground_detection() {
  return scripted("ground_detection", kNoRole, "is_grounded correctly reflects player ground state",
                  pad_to_floor(seq({t(192), t(24).jump(), t(96), t(288)}), PadAt::Start), {a::IsGrounded{}});
}
TestScenario warmup_indefinite() {
  return scripted("warmup_indefinite", kNoRole,
                  "Solo player sits in warmup indefinitely — no auto-start after WARMUP_DURATION", seq({t(3456)}),
                  {a::Connected{}, a::IsAlive{}, a::NoRoundStarted{}});
}

// Casual warm-up pairs.

TestScenario casual_warmup_wall_clock_a() {
  return scripted("casual_warmup_wall_clock_a", kNoRole,
                  "Casual mode: 30s wall-clock warmup auto-starts round 1 without F1-ready. Paired with "
                  "casual_warmup_wall_clock_b.",
                  seq({t(6720)}), {a::Connected{}, a::MinRoundsPlayed{1}});
}
TestScenario casual_warmup_wall_clock_b() {
  return scripted("casual_warmup_wall_clock_b", kNoRole, "Casual wall-clock warmup second client (paired).",
                  seq({t(6720)}), {a::Connected{}, a::MinRoundsPlayed{1}});
}
TestScenario casual_consolidate_no_flap_a() {
  return scripted("casual_consolidate_no_flap_a", kNoRole,
                  "Casual: A stays Red while B consolidates onto Red. Match must NOT start (both teams populated is "
                  "required). Paired with casual_consolidate_no_flap_b.",
                  seq({t(6720)}), {a::Connected{}, a::TeamIs{Team::Red}, a::NoRoundStarted{}});
}
TestScenario casual_consolidate_no_flap_b() {
  return scripted("casual_consolidate_no_flap_b", kNoRole,
                  "Casual: B switches Blue→Red so both clients are on Red. Server must stay in Warmup (no flap loop). "
                  "Paired with casual_consolidate_no_flap_a.",
                  seq({t(384), t(6336).team(Team::Red)}), {a::Connected{}, a::TeamIs{Team::Red}, a::NoRoundStarted{}});
}

// Competitive ready-up pairs.

Frames ready_script() { return seq({t(192), t(3840).ready()}); }
Frames short_start_script() { return seq({t(1536), t(192).ready(), t(3840).consent()}); }

TestScenario comp_ready_starts_match_a() {
  return scripted("comp_ready_starts_match_a", kNoRole,
                  "Comp: A readies up; once both clients ready the match starts. Paired with comp_ready_starts_match_b.",
                  ready_script(), {a::Connected{}, a::TeamIs{Team::Red}, a::MinRoundsPlayed{1}});
}
TestScenario comp_ready_starts_match_b() {
  return scripted("comp_ready_starts_match_b", kNoRole,
                  "Comp: B readies up; once both clients ready the match starts. Paired with comp_ready_starts_match_a.",
                  ready_script(), {a::Connected{}, a::TeamIs{Team::Blue}, a::MinRoundsPlayed{1}});
}
TestScenario comp_short_start_a() {
  return scripted("comp_short_start_a", kNoRole,
                  "Comp: A readies AND consents to a short start; a 1v1 on a team_size=5 server must begin unranked. "
                  "Paired with comp_short_start_b.",
                  short_start_script(), {a::Connected{}, a::TeamIs{Team::Red}, a::MinRoundsPlayed{1}});
}
TestScenario comp_short_start_b() {
  return scripted("comp_short_start_b", kNoRole,
                  "Comp: B readies AND consents to a short start; a 1v1 on a team_size=5 server must begin unranked. "
                  "Paired with comp_short_start_a.",
                  short_start_script(), {a::Connected{}, a::TeamIs{Team::Blue}, a::MinRoundsPlayed{1}});
}
TestScenario readyup_snap_roamer() {
  return scripted("readyup_snap_roamer", kNoRole,
                  "Comp: blue roams ~5 m off spawn during warmup then readies; the round-start respawn teleports it "
                  "back. Paired with readyup_snap_watcher.",
                  seq({t(96), t(192).back(), t(96), t(2112).ready()}), {a::Connected{}}, kNetcodeMap);
}
TestScenario readyup_snap_watcher() {
  return scripted("readyup_snap_watcher", kNoRole,
                  "Comp: red watcher readies once the roster settles, then observes that blue's round-start respawn "
                  "teleport renders as a SNAP, not a slow float. Paired with readyup_snap_roamer.",
                  seq({t(480), t(2304).ready()}),
                  {a::Connected{}, a::RemotePlayersObserved{1}, a::MinRemotePoseDeltaMetersPerSec{20.0f}}, kNetcodeMap);
}
TestScenario comp_round1_wallet_reset_a() {
  return scripted("comp_round1_wallet_reset_a", kNoRole,
                  "Comp round 1 starts with per_round_money ($800), not the warmup top-up ($16000). Paired with "
                  "comp_round1_wallet_reset_b.",
                  seq({t(192), t(96).ready(), t(19).wait_buy(), t(1728)}),
                  {a::Connected{}, a::TeamIs{Team::Red}, a::MinRoundsPlayed{1}, a::MaxMoney{800}});
}
TestScenario comp_round1_wallet_reset_b() {
  return scripted("comp_round1_wallet_reset_b", kNoRole, "Comp round 1 wallet reset, Blue side. Paired with comp_round1_wallet_reset_a.",
                  pad_to_floor(seq({t(192), t(96).ready(), t(19).wait_buy(), t(576)}), PadAt::Start),
                  {a::Connected{}, a::TeamIs{Team::Blue}, a::MinRoundsPlayed{1}, a::MaxMoney{800}});
}

// Rounds, eliminations and disconnects.

TestScenario no_respawn_victim() {
  return scripted("no_respawn_victim", kTarget, "Dead players stay dead mid-round",
                  seq({t(19).wait_play(), t(480).fwd(), t(576), t(960)}), {a::Connected{}, a::Died{}});
}
TestScenario multi_round_attacker() {
  return scripted("multi_round_attacker", kShooter, "Win two rounds in a row",
                  seq({t(384), t(384).fwd(), fire_routine(), t(960), t(576), t(384).fwd(), fire_routine(), t(576)}),
                  {a::Connected{}, a::MinRoundsWon{2}, a::MinTotalKills{2}});
}
TestScenario multi_round_target() {
  return scripted("multi_round_target", kTarget, "Target for multi-round test",
                  seq({t(384), t(480).fwd(), t(1920), t(576), t(480).fwd(), t(1920)}),
                  {a::Connected{}, a::MinRoundsPlayed{2}});
}
TestScenario dc_round_end_victim() {
  return scripted("dc_round_end_victim", kNoRole, "Disconnect mid-round to trigger elimination win for opponent",
                  seq({t(19).wait_play(), t(1920)}), {a::Connected{}});
}
TestScenario dc_round_end_observer() {
  return scripted("dc_round_end_observer", kNoRole, "Verify opponent disconnect is detected mid-round",
                  seq({t(19).wait_play(), t(2304)}),
                  {a::Connected{}, a::MinRemoteJoins{1}, a::MinRemoteLeaves{1}, a::IsAlive{}});
}

// Round-win reward and match end.

TestScenario round_win_reward_attacker() {
  return scripted("round_win_reward_attacker", kShooter, "Win round and receive money reward ($3250)",
                  seq({t(19).wait_play(), t(384).fwd(), fire_routine(), t(960)}),
                  {a::Connected{}, a::GotKill{}, a::MinRoundsWon{1}, a::MoneyIncreased{}, a::MinMoney{4000}});
}
TestScenario round_win_reward_victim() {
  return scripted("round_win_reward_victim", kTarget, "Victim for round win reward test",
                  seq({t(19).wait_play(), t(480).fwd(), t(1920)}), {a::Connected{}, a::Died{}});
}
TestScenario post_match_recap_shooter() {
  return scripted("post_match_recap_shooter", kShooter,
                  "Kill target to trigger MatchEnded, then idle through the recap window",
                  seq({t(19).wait_play(), t(384).fwd(), fire_routine(), t(2304)}),
                  {a::Connected{}, a::GotKill{}, a::MatchCompleted{}, a::ScreenshotsCaptured{1}});
}
TestScenario post_match_recap_target() {
  return scripted("post_match_recap_target", kTarget, "Die to shooter; hold client up through the recap window",
                  seq({t(19).wait_play(), t(480).fwd(), t(2304)}), {a::Connected{}, a::Died{}, a::MatchCompleted{}});
}

// Half time.

TestScenario half_time_sides_swap_attacker() {
  return scripted("half_time_sides_swap_attacker", kShooter,
                  "Win round 1 (elim) with --rounds 2; half-time fires at end of round 1. Attacker starts Red and "
                  "STAYS Red — colour identity is preserved. Asserts SidesSwapped(true) to prove the second-half "
                  "side-flip fired.",
                  seq({t(19).wait_play(), t(384).fwd(), presses(20), t(1920)}),
                  {a::Connected{}, a::TeamIs{Team::Red}, a::SidesSwapped{true}});
}
TestScenario half_time_sides_swap_target() {
  return scripted("half_time_sides_swap_target", kTarget,
                  "Die in round 1 (paired with half_time_sides_swap_attacker), wait through half-time. Target starts "
                  "Blue and STAYS Blue — colour identity is preserved. Asserts SidesSwapped(true) to prove the "
                  "second-half side-flip fired.",
                  seq({t(19).wait_play(), t(480).fwd(), t(1920)}),
                  {a::Connected{}, a::TeamIs{Team::Blue}, a::SidesSwapped{true}});
}

// Team switches and rejoin.

TestScenario team_switch_self() {
  return scripted("team_switch_self", kNoRole, "Warmup team switch: kill + immediate respawn on new team",
                  pad_to_floor(seq({t(288), t(192).team(Team::Blue), t(192).fwd(), t(96)}), PadAt::Start),
                  {a::Connected{}, a::TeamIs{Team::Blue}, a::Died{}, a::IsAlive{}});
}
TestScenario team_switch_round_attacker() {
  return scripted("team_switch_round_attacker", kNoRole, "Mid-round team switch kills the player; new team persists",
                  seq({t(19).wait_play(), t(288).fwd(), t(192).team(Team::Blue), t(1440)}),
                  {a::Connected{}, a::TeamIs{Team::Blue}, a::Died{}});
}
TestScenario team_switch_round_target() {
  return scripted("team_switch_round_target", kNoRole, "Idle partner for team switch round test", seq({t(2016)}),
                  {a::Connected{}});
}
TestScenario comp_team_switch_blocked_a() {
  return scripted("comp_team_switch_blocked_a", kNoRole,
                  "Comp: A is the bystander; readies up so the match starts. Paired with comp_team_switch_blocked_b.",
                  seq({t(192), t(3840).ready()}), {a::Connected{}, a::TeamIs{Team::Red}, a::MinRoundsPlayed{1}});
}
TestScenario comp_team_switch_blocked_b() {
  return scripted("comp_team_switch_blocked_b", kNoRole,
                  "Comp: B tries to switch Blue→Red during BuyPhase. Comp must reject the switch — assert B's team "
                  "stays Blue.",
                  seq({t(192), t(96).ready(), t(19).wait_buy(), t(96), t(2880).team(Team::Red)}),
                  {a::Connected{}, a::TeamIs{Team::Blue}, a::MinRoundsPlayed{1}});
}
TestScenario casual_team_switch_buyphase_a() {
  return scripted("casual_team_switch_buyphase_a", kNoRole,
                  "Casual: A is the bystander; observes B's mid-buy team switch. Paired with "
                  "casual_team_switch_buyphase_b.",
                  seq({t(7680)}), {a::Connected{}, a::TeamIs{Team::Red}, a::MinRoundsPlayed{1}});
}
TestScenario casual_team_switch_buyphase_b() {
  return scripted("casual_team_switch_buyphase_b", kNoRole,
                  "Casual: B switches Blue→Red during BuyPhase. Casual permits switching at any phase (subject to "
                  "cooldown); assert the switch took effect.",
                  seq({t(5760), t(19).wait_buy(), t(96), t(1536).team(Team::Red)}),
                  {a::Connected{}, a::TeamIs{Team::Red}, a::MinRoundsPlayed{1}});
}
TestScenario rejoin_check_team_red() {
  return scripted("rejoin_check_team_red", kNoRole, "Verify reconnecting player is assigned to Red (stash team)",
                  seq({t(288), t(96).fwd(), t(1920)}), {a::Connected{}, a::TeamIs{Team::Red}});
}

constexpr NamedBuilder kMatchFlow[] = {
    {"spawn_idle", &spawn_idle},
    {"warmup_indefinite", &warmup_indefinite},
    {"ground_detection", &ground_detection},
    {"no_respawn_victim", &no_respawn_victim},
    {"multi_round_attacker", &multi_round_attacker},
    {"multi_round_target", &multi_round_target},
    {"post_match_recap_shooter", &post_match_recap_shooter},
    {"post_match_recap_target", &post_match_recap_target},
    {"round_win_reward_attacker", &round_win_reward_attacker},
    {"round_win_reward_victim", &round_win_reward_victim},
    {"team_switch_self", &team_switch_self},
    {"rejoin_check_team_red", &rejoin_check_team_red},
    {"dc_round_end_observer", &dc_round_end_observer},
    {"dc_round_end_victim", &dc_round_end_victim},
    {"team_switch_round_attacker", &team_switch_round_attacker},
    {"team_switch_round_target", &team_switch_round_target},
    {"half_time_sides_swap_attacker", &half_time_sides_swap_attacker},
    {"half_time_sides_swap_target", &half_time_sides_swap_target},
    {"casual_warmup_wall_clock_a", &casual_warmup_wall_clock_a},
    {"casual_warmup_wall_clock_b", &casual_warmup_wall_clock_b},
    {"casual_consolidate_no_flap_a", &casual_consolidate_no_flap_a},
    {"casual_consolidate_no_flap_b", &casual_consolidate_no_flap_b},
    {"casual_team_switch_buyphase_a", &casual_team_switch_buyphase_a},
    {"casual_team_switch_buyphase_b", &casual_team_switch_buyphase_b},
    {"comp_ready_starts_match_a", &comp_ready_starts_match_a},
    {"comp_ready_starts_match_b", &comp_ready_starts_match_b},
    {"comp_short_start_a", &comp_short_start_a},
    {"comp_short_start_b", &comp_short_start_b},
    {"readyup_snap_watcher", &readyup_snap_watcher},
    {"readyup_snap_roamer", &readyup_snap_roamer},
    {"comp_team_switch_blocked_a", &comp_team_switch_blocked_a},
    {"comp_team_switch_blocked_b", &comp_team_switch_blocked_b},
    {"comp_round1_wallet_reset_a", &comp_round1_wallet_reset_a},
    {"comp_round1_wallet_reset_b", &comp_round1_wallet_reset_b},
};

}  // namespace match_flow_cpp

std::span<const NamedBuilder> match_flow_scenarios() { return match_flow_cpp::kMatchFlow; }

}  // namespace varlen::client
