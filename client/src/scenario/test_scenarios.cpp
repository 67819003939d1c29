/*
 * Provides the registry of test scenarios, a fixed table that pairs each name with a function
 * building its scenario. The names come from one ordered list, and a template gives every row its
 * own `build_row`, which looks in `kBuilt` for a written builder and otherwise returns a scenario
 * without frames. `find_scenario` builds a scenario only when its name is asked for, while
 * `list_scenarios` reads the names alone. The builders share small helpers for input frames and
 * for scripted or bot-driven scenarios.
 */
#include "client/scenario/test_scenarios.hpp"

#include <utility>

namespace varlen::client {

namespace test_scenarios_cpp {

// The registry's names in its fixed order, the order of `--list-scenarios`.
constexpr std::array<std::string_view, 284> kScenarioNames = {
    "step_up_0375",
    "stairs_climb",
    "walk_forward",
    "walk_backward",
    "strafe_left",
    "strafe_right",
    "diagonal_no_speedboost",
    "wall_graze_speed",
    "friction_deceleration",
    "crouch_speed_limit",
    "basic_jump",
    "jump_preserves_momentum",
    "jump_requires_release",
    "bhop_forward",
    "spread_ring_showcase",
    "bhop_into_wall",
    "bhop_speed_cap",
    "bhop_chain_reset",
    "weight_walk_slowdown",
    "weight_bhop_window_shrinks",
    "primary_trade_in",
    "spawn_idle",
    "report_flow_reporter",
    "report_flow_target",
    "slur_spam_offender",
    "slur_ban_observer",
    "community_toxic_subject",
    "community_toxic_reporter",
    "report_abuse_offender",
    "report_abuse_witness",
    "vote_kick_target",
    "vote_kick_voter",
    "kick_vote_withdraw_target",
    "kick_vote_withdraw_voter",
    "coordinated_kick_offender",
    "coordinated_kick_witness",
    "link_spam_offender",
    "link_spam_ban_observer",
    "flood_offender",
    "flood_ban_observer",
    "warmup_indefinite",
    "warmup_respawn_after_suicide",
    "gravity_fall",
    "ground_detection",
    "ammo_depletes",
    "cannot_fire_empty",
    "dual_load_offhand_fire",
    "offhand_select_stays_single",
    "dual_pistols_fire",
    "drop_gun_tap",
    "drop_pickup_swap",
    "drop_pickup_grenade",
    "auto_pickup_walkover",
    "auto_pickup_grenade",
    "dual_toss_reload",
    "offhand_buy_alt",
    "offhand_buy_knife_out",
    "drop_chord_hands",
    "drop_main_keeps_offhand",
    "pickup_left_hand",
    "pickup_right_hand",
    "dual_toss_reload_manual",
    "dual_reload_knife_main",
    "offhand_knife_gun",
    "kamikaze_nade_cook",
    "dual_he_kamikaze_bhop",
    "dual_smoke_throw_apart",
    "death_drops_guns",
    "collision_damage_threshold",
    "corner_wedge",
    "corner_turn_jitter",
    "boost_walker",
    "boost_pedestal",
    "movement_basic",
    "strafe_air",
    "shoot_target",
    "headshot_shooter",
    "headshot_target",
    "flash_enemy",
    "flash_victim",
    "molly_enemy",
    "molly_victim",
    "connect_disconnect",
    "walk_speed_cap",
    "duck_down_responsive",
    "duck_commit_holds",
    "duck_fully_uncrouches",
    "duck_spam_cant_pop_up",
    "reload_weapon",
    "remote_reload_reloader",
    "remote_reload_observer",
    "fall_damage",
    "surf_ramp",
    "target_stand_still",
    "wallbang_test_shooter",
    "wallbang_test_target",
    "bullet_flyby_crack_shooter",
    "bullet_flyby_crack_target",
    "bullet_flyby_whiz_only_shooter",
    "bullet_flyby_whiz_only_target",
    "bullet_flyby_behind_shooter",
    "bullet_flyby_behind_target",
    "shotgun_wall_scatter",
    "shotgun_reload_per_shell",
    "surface_impact_sounds",
    "ragdoll_launch",
    "ragdoll_victim",
    "ragdoll_sniper",
    "ragdoll_he",
    "ragdoll_wall_thwack",
    "ragdoll_wall_thwack_target",
    "weapon_3p_cycle",
    "weapon_3p_observer",
    "remote_tracers_shooter",
    "remote_tracers_observer",
    "hitbox_leg_shot_shooter",
    "hitbox_leg_shot_target",
    "weapon_switch",
    "viewmodel_material_consistency",
    "viewmodel_motion",
    "render_test",
    "render_test_bot",
    "hdri_orientation_test",
    "render_light_baseline",
    "render_light_walk_under_redlight",
    "render_light_redlight_5m_los",
    "render_light_redlight_blocked",
    "render_light_in_sun_shadow",
    "render_light_floor_under_redlight",
    "thin_shelf_jump",
    "gun_skins",
    "buy_weapons",
    "all_weapons",
    "throw_flashbang",
    "throw_smoke",
    "smoke_lifetime",
    "smoke_walk_into",
    "throw_molotov",
    "throw_molotov_split",
    "throw_smoke_on_ramp",
    "smoke_air_fuse_snaps_to_ground",
    "throw_flashbang_on_ramp",
    "throw_he_on_ramp",
    "throw_molotov_off_ramp_top",
    "throw_he",
    "shoot_dropped_grenade",
    "he_chains_dropped_molotov",
    "cook_he_explode_in_hand",
    "die_cooking_he",
    "cook_flash_explode_in_hand",
    "cook_molotov_explode_in_hand",
    "tinnitus_he_feet",
    "tinnitus_decay",
    "bomb_plant",
    "bomb_plant_walking",
    "bomb_defuse",
    "bomb_defuse_walking",
    "bomb_idle",
    "bomb_zone_marker",
    "bomb_kill_after_plant_attacker",
    "bomb_kill_after_plant_target",
    "crouch_jump",
    "bhop_direction_change",
    "player_collision_fast",
    "player_collision_slow",
    "sniper_zoom",
    "automatic_fire",
    "axis_test",
    "hrtf_lr_test",
    "material_showcase",
    "foliage_sway",
    "areas",
    "elimination_win_shooter",
    "elimination_win_target",
    "knife_kill_attacker",
    "knife_kill_target",
    "buy_ak47_fire",
    "headshot_kill_shooter",
    "headshot_kill_target",
    "kill_reward_shooter",
    "kill_reward_target",
    "friendly_fire_shooter",
    "friendly_fire_target",
    "teammate_flash_thrower",
    "teammate_flash_victim",
    "damage_assist_victim_of_kill",
    "damage_assist_finisher",
    "no_respawn_victim",
    "no_respawn_killer",
    "multi_round_attacker",
    "multi_round_target",
    "fall_death",
    "wall_death",
    "coyote_jump_success",
    "coyote_jump_expired",
    "jump_prebuffer_success",
    "jump_prebuffer_too_early",
    "time_limit_winner",
    "time_limit_loser",
    "post_match_recap_shooter",
    "post_match_recap_target",
    "round_win_reward_attacker",
    "round_win_reward_victim",
    "loss_bonus_recipient",
    "loss_bonus_winner",
    "grenade_wall_bounce",
    "grenade_short_throw",
    "flash_look_away_victim",
    "flash_look_away_thrower",
    "heavy_weapon_speed_cap",
    "knife_speed_uncapped",
    "netcode_look_a",
    "netcode_look_b",
    "netcode_ctap_strafer",
    "netcode_ctap_observer",
    "netcode_strafe_duel_red",
    "netcode_strafe_duel_blue",
    "netcode_idle_reconcile",
    "faultnet_drop_20",
    "faultnet_latency_150_shooter",
    "faultnet_latency_150_target",
    "anim_showcase_walker",
    "anim_showcase_observer",
    "backpedal_spin_probe_walker",
    "backpedal_spin_probe_observer",
    "pose_matrix_walker",
    "pose_matrix_observer",
    "test_network_stutter",
    "team_switch_self",
    "multi_join_observer",
    "disconnect_short",
    "rejoin_observer",
    "four_player_join_observer",
    "four_player_join_walker",
    "rejoin_check_team_red",
    "dc_round_end_observer",
    "dc_round_end_victim",
    "team_switch_round_attacker",
    "team_switch_round_target",
    "ceiling_collision",
    "bot_ai",
    "bot_plant_bomb",
    "bot_defuse_bomb",
    "nav_gauntlet",
    "half_time_sides_swap_attacker",
    "half_time_sides_swap_target",
    "casual_warmup_wall_clock_a",
    "casual_warmup_wall_clock_b",
    "casual_consolidate_no_flap_a",
    "casual_consolidate_no_flap_b",
    "casual_team_switch_buyphase_a",
    "casual_team_switch_buyphase_b",
    "comp_ready_starts_match_a",
    "comp_ready_starts_match_b",
    "comp_short_start_a",
    "comp_short_start_b",
    "readyup_snap_watcher",
    "readyup_snap_roamer",
    "comp_team_switch_blocked_a",
    "comp_team_switch_blocked_b",
    "comp_round1_wallet_reset_a",
    "comp_round1_wallet_reset_b",
    "hitbox_chest_shooter",
    "hitbox_chest_target",
    "hitbox_stomach_shooter",
    "hitbox_stomach_target",
    "hitbox_arm_shooter",
    "hitbox_arm_target",
    "smoke_blocks_shot_shooter",
    "smoke_blocks_shot_target",
    "ttk_ak_body_shooter",
    "ttk_ak_body_target",
    "ttk_usp_body_shooter",
    "ttk_usp_body_target",
    "ambient_zone_blend",
    "limiter_engages",
    "reverb_tour",
    "reverb_tour_shooter",
    "spatial_audio_test",
    "spec_hud_follow_victim",
    "spec_hud_follow_ally",
    "spec_hud_follow_killer",
    "spec_hud_freeroam_victim",
    "spec_hud_freeroam_killer",
};

// The default map: `scripted` and the fallback in `build_row` always use it, while bot scenarios
// name their map themselves.
constexpr std::string_view kDeterministicMap = "data/maps/_tests/test_deterministic/map_baked.glb";
constexpr std::string_view kNavGauntletMap = "data/maps/_tests/nav_gauntlet/map_baked.glb";

// The base of the other frame helpers. It sets the duration alone and leaves the input, waits and
// one-off actions at their defaults.
test_input::InputFrame idle(u32 ticks) {
  test_input::InputFrame frame;
  frame.duration_ticks = ticks;
  return frame;
}
test_input::InputFrame forward(u32 ticks) {
  test_input::InputFrame frame = idle(ticks);
  // Held for the whole frame, since `scripted_input` returns the same input on each of its ticks.
  frame.input.forward = true;
  return frame;
}
test_input::InputFrame fire(u32 ticks) {
  test_input::InputFrame frame = idle(ticks);
  // Fire stays pressed throughout the frame and is not tapped, so a scenario that needs separate
  // trigger pulls must put idle frames between fire frames.
  frame.input.fire = true;
  return frame;
}

TestScenario scripted(std::string_view name, std::optional<TestRole> role, std::string_view description,
                      std::vector<test_input::InputFrame> frames, std::vector<TestAssertion> assertions) {
  // The values are given by position, and their order differs from this function's parameters: the
  // role comes after the assertions. The final false marks the scenario as scripted, so
  // `for_scenario` creates no bot brain for it.
  return TestScenario{name, description, std::move(frames), std::move(assertions), role, kDeterministicMap,
                      false};
}

TestScenario bot(std::string_view name, std::optional<TestRole> role, std::string_view map,
                 std::string_view description, std::vector<TestAssertion> assertions) {
  // The frame list is empty because the bot brain supplies the input. The final true is what makes
  // `for_scenario` seed that brain and so keeps `verdict_due` false, which would otherwise be true
  // at once for a script without frames.
  return TestScenario{name, description, {}, std::move(assertions), role, map, true};
}

TestScenario shoot_target() {
  // Made to run beside `target_stand_still`. Both idle for 576 ticks and run for 576, so with a
  // common start the firing begins at tick 1152, just as the target stops. Both scripts last 1920
  // ticks in all, so changing a duration here means changing the other one as well.
  return scripted("shoot_target", TestRole::Shooter, "Both run toward each other, shooter fires",
                  {idle(576), forward(576), fire(384), idle(384)}, {assertion::GotKill{}});
}
TestScenario target_stand_still() {
  // The last 768 ticks cover the shooter's 384 ticks of fire and its 384 idle ticks after that.
  // The check asks for damage only, so this side can pass even if the shooter falls short of the
  // kill that its own scenario demands.
  return scripted("target_stand_still", TestRole::Target, "Target runs to center then stands still",
                  {idle(576), forward(576), idle(768)}, {assertion::TookDamage{}});
}
TestScenario cannot_fire_empty() {
  // The script presses nothing for 288 ticks, so the ammunition count is checked on a weapon that
  // the script has not fired.
  return scripted("cannot_fire_empty", std::nullopt, "Weapon system initialized correctly", {idle(288)},
                  {assertion::AmmoCount{12}, assertion::Connected{}});
}
TestScenario bot_ai() {
  // With no assertions and no role, this entry just puts a bot into the game and makes no demand
  // on how it plays.
  return bot("bot_ai", std::nullopt, kDeterministicMap, "AI-controlled bot player", {});
}
TestScenario bot_plant_bomb() {
  // The counterpart of `bot_defuse_bomb`: the same map with the opposite role, where this side's
  // plant gives the other side something to defuse.
  return bot("bot_plant_bomb", TestRole::Shooter, kDeterministicMap,
             "Bot (Red carrier) navigates to bomb_zone_blue and plants",
             {assertion::Connected{}, assertion::BombPlanted{}});
}
TestScenario bot_defuse_bomb() {
  // Cannot succeed alone, since a defusal needs a bomb that another player has planted.
  return bot("bot_defuse_bomb", TestRole::Target, kDeterministicMap,
             "Bot (Blue defender) navigates to planted bomb and defuses",
             {assertion::Connected{}, assertion::BombDefused{}});
}
TestScenario nav_gauntlet() {
  // The gates are copied into the runner by `for_scenario` and must be reached in this order.
  // Distance is measured in three dimensions, so height counts: a bot on the floor directly below
  // the last gate is 2.2 away, which is outside the tolerance of 1.8, and has to climb the
  // platform.
  return bot("nav_gauntlet", TestRole::Shooter, kNavGauntletMap,
             "Solo bot routes corridor+doorway+stairs+crate-jump and plants on the high platform",
             {assertion::Connected{},
              assertion::TraversedWaypoints{{{"through_doorway", {8.0f, 0.0f, 0.4f}, 1.5f},
                                             {"stair_top", {18.0f, 1.26f, 0.4f}, 1.6f},
                                             {"high_platform", {22.5f, 2.2f, 0.0f}, 1.8f}}}});
}

// One written scenario: the name to look up and a plain function that builds it. A function
// pointer keeps the table constant, and nothing is built until the function is called.
struct Built {
  std::string_view name;
  TestScenario (*build)();
};
// Names here must match `kScenarioNames` exactly. A misspelt one still compiles, but its builder
// is never reached and the row falls back to the scenario without frames. To add a scenario, write
// its builder and list it here; the registry itself needs no change if the name is already in the
// list.
constexpr Built kBuilt[] = {
    {"shoot_target", &shoot_target},           {"target_stand_still", &target_stand_still},
    {"cannot_fire_empty", &cannot_fire_empty}, {"bot_ai", &bot_ai},
    {"bot_plant_bomb", &bot_plant_bomb},       {"bot_defuse_bomb", &bot_defuse_bomb},
    {"nav_gauntlet", &nav_gauntlet},
};

// The row's scenario. A scenario whose script is not written yet has only its name and the test
// map, so that starting it is refused as too short rather than run as something it is not.
template <game::usize I>
TestScenario build_row() {
  // The row number is a template parameter, so each row gets a distinct function that needs no
  // argument and fits the registry's plain function pointer. As the name is a constant expression,
  // a row beyond the end of the name list fails to compile.
  constexpr std::string_view name = kScenarioNames[I];
  for (const Built& built : kBuilt)
    if (built.name == name) return built.build();
  // With no frames, `duration_ticks` gives 0. If such a scenario were run after all, `verdict_due`
  // would be true from the first tick and there would be no assertion to judge it by, hence the
  // need to refuse it beforehand.
  return TestScenario{name, "", {}, {}, std::nullopt, kDeterministicMap, false};
}

template <game::usize... I>
constexpr std::array<ScenarioEntry, sizeof...(I)> make_registry(std::index_sequence<I...>) {
  // The pack expands to one entry per index in rising order, so row i of the registry carries name
  // i. The outer braces are for `std::array` and the inner ones for the array inside it.
  return {{ScenarioEntry{kScenarioNames[I], &build_row<I>}...}};
}

}  // namespace test_scenarios_cpp

// The indices run from 0 to `kScenarioCount` - 1, so that constant and the length of the name list
// have to be changed together. With a smaller count, the names at the end would be left out of the
// registry.
const std::array<ScenarioEntry, kScenarioCount> SCENARIO_REGISTRY =
    test_scenarios_cpp::make_registry(std::make_index_sequence<kScenarioCount>{});

std::vector<std::string_view> list_scenarios() {
  std::vector<std::string_view> names;
  names.reserve(SCENARIO_REGISTRY.size());
  // Copies just the views, in registry order, and builds no scenario. The characters belong to
  // string literals, so the result stays valid for the whole run.
  for (const ScenarioEntry& entry : SCENARIO_REGISTRY) names.push_back(entry.name);
  return names;
}

std::optional<TestScenario> find_scenario(std::string_view name, std::span<const ScenarioEntry> registry) {
  for (const ScenarioEntry& entry : registry)
    if (entry.name == name) return entry.build();
  // No value means that the name is not in the given registry. A listed name without a written
  // builder does return a scenario, one with no frames, so callers have to handle the two cases
  // separately.
  return std::nullopt;
}

}  // namespace varlen::client
