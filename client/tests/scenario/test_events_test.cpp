/*
 * Records events and poses straight into a TestInputPlayer, without a host or a game loop, and
 * checks what they leave behind: text on stdout and values in the runner's fields. Where the tick
 * matters, a test sets current_tick by hand before the call. Gates and expected poses come from
 * the assertions of the scenario, so those tests pass them in when the runner is made. Times are
 * fixed instants and tick numbers, so no result depends on the machine's clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "client/scenario/test_input.hpp"
#include "scenario_host_fake.hpp"

namespace varlen::client::scenario_test {
namespace {

using game::PlayerId;
using R = TestInputPlayer;

// One row of the table below. The effect gets the runner after the event was recorded and returns
// a plain bool, so the failure message has to name the row.
struct EventCase {
  TestEvent event;
  std::string_view line;  // after "[TICK:7] ", empty for none
  std::function<bool(const R&)> effect;
};

// Every kind: its printed line and what it changes.
TEST(ScenarioEvents, EveryEventPrintsItsLineAndAppliesItsEffect) {
  // The three coordinates are exact in binary, so the printed text is fixed. With one decimal 1.25
  // is a tie between 1.2 and 1.3, and the rows expect 1.2, the even digit.
  const glm::vec3 at(1.25f, 2.0f, -3.5f);
  // Each row is judged alone, so totals equal the one event's amount: 32.5 damage gives a total of
  // 32.5. Several rows pin effects across counters, such as a headshot that also counts as a kill,
  // or a flash assist that leaves assists at 0. The NaN travel row expects a maximum of 0: once
  // stored, a NaN would stay, as no later distance compares greater than it.
  const EventCase cases[] = {
      {DamageTaken{32.5f}, "Damage taken: 32.5 (total: 32.5)", [](const R& r) { return r.total_damage_taken == 32.5f; }},
      {CollisionDamage{7.0f}, "Collision damage: 7.0",
       [](const R& r) { return r.collision_damage_taken == 7.0f && r.total_damage_taken == 7.0f; }},
      {KillScored{}, "Got kill!", [](const R& r) { return r.kills == 1; }},
      {Died{}, "Died!", [](const R& r) { return r.deaths == 1; }},
      {ConnectedToServer{}, "Connected to server", [](const R& r) { return r.connected; }},
      {SpeedSample{6.5f}, "New max speed: 6.5 (bhop bonus active)",
       [](const R& r) { return r.max_speed_observed == 6.5f && r.last_speed == 6.5f; }},
      {SpeedSample{5.5f}, "", [](const R& r) { return r.max_speed_observed == 5.5f; }},
      {PositionSample{at}, "", [](const R& r) { return r.last_position.x == 1.25f && r.max_height_observed == 2.0f; }},
      {WeaponSwitched{"Rifle", 1}, "Weapon switched to: Rifle (slot 1)",
       [](const R& r) { return r.weapons_switched.size() == 1; }},
      {ScreenshotCaptured{"out/screenshot_0000_a.png"}, "Screenshot captured: out/screenshot_0000_a.png",
       [](const R& r) { return r.screenshots_captured.size() == 1; }},
      {RoundStarted{3}, "Round 3 started", [](const R& r) { return r.rounds_started == std::vector<u32>{3}; }},
      {RoundChanged{4}, "Round 4 started", [](const R& r) { return r.rounds_started == std::vector<u32>{4}; }},
      {MatchResult{"Red", "Elimination", 2, 1}, "Round ended - Red wins via Elimination (Score: 2 - 1)",
       [](const R& r) { return r.last_round_end_reason == "Elimination" && r.last_round_end_scores == std::pair{2u, 1u}; }},
      {MatchResult{"Blue", "", 16, 9}, "MATCH ENDED - Blue wins! (Final: 16 - 9)",
       [](const R& r) { return r.match_completed && r.match_winner == "Blue"; }},
      {Flashed{0.9f}, "FLASHED! Intensity: 0.90", [](const R& r) { return r.was_flashed; }},
      {AssistScored{PlayerId(5), 0.4f}, "ASSIST on player 5 (share 0.40)",
       [](const R& r) { return r.assists == 1 && r.last_assist_share == 0.4f; }},
      {AssistScored{PlayerId(5), std::nullopt}, "FLASH ASSIST on player 5",
       [](const R& r) { return r.flash_assists == 1 && r.assists == 0; }},
      {CookedGrenadeDropped{at, 10}, "Cook grenade type 10 dropped on death at (1.2, 2.0, -3.5)",
       [](const R& r) { return r.cooked_grenade_dropped_on_death; }},
      {SmokeDeployed{at}, "Smoke deployed at (1.2, 2.0, -3.5)",
       [](const R& r) { return r.smoke_deployed && r.smoke_deployed_max_y == 2.0f; }},
      {FireZoneCreated{at}, "Fire zone created at (1.2, 2.0, -3.5)", [](const R& r) { return r.fire_zone_active; }},
      {FireTilesPlaced{12, 0.5f, 1.75f}, "Fire tiles placed: count=12 y=[0.50..1.75] spread=1.25",
       [](const R& r) { return r.fire_tile_count == 12 && r.fire_tile_y_spread == 1.25f; }},
      {FireDamageTick{21.0f}, "Fire damage tick: 21.0 (predicted total: 21.0)",
       [](const R& r) { return r.fire_damage_taken == 21.0f; }},
      {BombEvent{at}, "BOMB PLANTED at (1.2, 2.0, -3.5)", [](const R& r) { return r.bomb_planted; }},
      {BombEvent{std::nullopt}, "BOMB DEFUSED!", [](const R& r) { return r.bomb_defused; }},
      {SiteMarker{at, at + glm::vec3(0, 2, 0)}, "SITE MARKER: zone=(1.2,2.0,-3.5) label=(1.2,4.0,-3.5)",
       [](const R& r) { return r.site_markers.size() == 1; }},
      {DamageTaken{15.0f, true}, "Player collision damage: 15.0 (total: 15.0)",
       [](const R& r) { return r.player_collision_damage_taken == 15.0f && r.total_damage_taken == 15.0f; }},
      {HeadshotKill{PlayerId(3)}, "HEADSHOT KILL on player 3!",
       [](const R& r) { return r.headshot_kills == 1 && r.kills == 1; }},
      {MoneyChanged{800, 1100}, "Money increased: $800 -> $1100 (+$300)",
       [](const R& r) { return r.money_increased && r.money_start == 800 && r.money_current == 1100; }},
      {MoneyChanged{1100, 400}, "Money decreased: $1100 -> $400 (-$700)",
       [](const R& r) { return !r.money_increased && r.money_current == 400; }},
      {MoneyChanged{800, 800}, "", [](const R& r) { return !r.money_increased && r.money_initialized; }},
      {KillFeed{PlayerId(1), PlayerId(2), "Rifle", true}, "KILLFEED: Player 1 killed 2 with Rifle (HEADSHOT)",
       [](const R&) { return true; }},
      {FriendlyFireDamage{8.0f}, "Friendly fire damage: 8.0 (reduced)", [](const R& r) { return r.friendly_fire_dealt; }},
      {EnvironmentalDeath{}, "ENVIRONMENTAL DEATH (fall/wall collision)",
       [](const R& r) { return r.died_from_environment && r.deaths == 1; }},
      {ZoomChanged{true}, "ZOOM ON", [](const R& r) { return r.is_zoomed; }},
      {ViewmodelRenderPath{"fp_Rifle", "Forward"}, "Viewmodel render path sample: fp_Rifle = Forward",
       [](const R& r) { return r.viewmodel_render_path_samples.size() == 1; }},
      {ReconcileSnapCount{4}, "", [](const R& r) { return r.final_reconcile_snap_count == 4; }},
      {ReconcileCorrection{0.3f}, "", [](const R& r) { return r.max_reconcile_correction_m == 0.3f; }},
      {RemoteJoined{"ann", PlayerId(6)}, "Remote player joined: ann (id=6)",
       [](const R& r) { return r.remote_joins == 1 && r.remote_joined_names[0] == "ann"; }},
      {RemoteLeft{"ann", PlayerId(6)}, "Remote player left: ann (id=6)", [](const R& r) { return r.remote_leaves == 1; }},
      {KickTally{PlayerId(8), 3}, "Kick tally: target=8 weight_halves=3 (open tallies: 1)",
       [](const R& r) { return r.kick_tally_ever_nonzero && r.kick_tally_halves_by_target.size() == 1; }},
      // A withdrawn tally with no entry removes nothing and still prints the count.
      {KickTally{PlayerId(8), 0}, "Kick tally: target=8 weight_halves=0 (open tallies: 0)",
       [](const R& r) { return !r.kick_tally_ever_nonzero; }},
      {BanAnnounced{"eve", game::protocol::BanAnnounceReason::VoteKick}, "Ban announce received: eve (VoteKick)",
       [](const R& r) { return r.ban_announce_reasons.size() == 1; }},
      {LocalTeamChanged{game::Team::Red}, "Local team changed to Red", [](const R& r) { return r.local_team == game::Team::Red; }},
      {SidesSwapped{true}, "Sides swapped: sides_swapped=true", [](const R& r) { return r.sides_swapped; }},
      {RagdollSpawned{PlayerId(2), glm::vec3(1, 0, 3)}, "Ragdoll spawned for player 2 at [1.0, 0.0, 3.0]",
       [](const R& r) { return r.ragdoll_spawns.size() == 1; }},
      {RagdollTravel{2.5f}, "", [](const R& r) { return r.ragdoll_max_distance == 2.5f; }},
      {RagdollTravel{std::numeric_limits<f32>::quiet_NaN()}, "", [](const R& r) { return r.ragdoll_max_distance == 0.0f; }},
      {Flyby{"crack", 0.75f, true}, "FLYBY crack miss=0.75m path_clear=true", [](const R& r) { return r.flyby_events.size() == 1; }},
      {SurfaceImpact{"wood"}, "SURFACE_IMPACT material=wood",
       [](const R& r) { return r.surface_impacts_by_material.at("wood") == 1; }},
      {InventoryConfirmed{"Offhand", "Pistol"}, "OFFHAND changed to: Pistol", [](const R& r) { return r.last_offhand_name == "Pistol"; }},
      {InventoryConfirmed{"Primary", "None"}, "PRIMARY slot changed to: None", [](const R& r) { return r.last_primary_name == "None"; }},
      {InventoryConfirmed{"Pistol", ""}, "PISTOL slot refilled", [](const R& r) { return r.pistol_slot_refilled; }},
      {GroundGunAppeared{"SMG"}, "GROUND GUN appeared: SMG", [](const R& r) { return r.ground_guns_appeared.size() == 1; }},
      {GroundGunGone{"SMG"}, "GROUND GUN gone: SMG", [](const R& r) { return r.ground_guns_gone == 1; }},
      {ShotCommitted{1, 2}, "SHOT committed: hand=OFFHAND weapon_id=2",
       [](const R& r) { return r.offhand_shots == 1 && r.offhand_shot_weapon_ids == std::vector<game::u8>{2}; }},
      {ShotCommitted{0, 5}, "SHOT committed: hand=MAIN weapon_id=5", [](const R& r) { return r.main_hand_shots == 1; }},
      {ReloadStarted{"Shotgun"}, "RELOAD started: Shotgun", [](const R& r) { return r.reloads_started.size() == 1; }},
  };
  for (const EventCase& c : cases) {
    // A new runner per row. With a shared one the maxima of earlier rows would carry over, and 5.5
    // after 6.5 would no longer be a new maximum speed.
    TestInputPlayer runner = runner_of({});
    runner.current_tick = 7;
    testing::internal::CaptureStdout();
    // The type test comes first because std::get throws when the variant holds another
    // alternative. Only the 1100 to 400 row matches; the rows that start at 800 keep the flag
    // unset, and the 800 to 800 row expects the event itself to set it.
    if (std::holds_alternative<MoneyChanged>(c.event) && std::get<MoneyChanged>(c.event).before == 1100)
      runner.money_initialized = true;  // a later change in the same run
    runner.record_event(c.event);
    // Ends the capture before the checks, since gtest prints its failures to stdout and they would
    // otherwise land in the captured text. It also lets the next row start a capture, as gtest
    // allows one at a time.
    const std::string out = testing::internal::GetCapturedStdout();
    // The whole output is compared, so a silent event must print nothing, not even the tick
    // prefix.
    EXPECT_EQ(out, c.line.empty() ? std::string() : fmt::format("[TICK:7] {}\n", c.line)) << c.line;
    // Silent rows have an empty line, so the variant index is added to tell which event type
    // failed.
    EXPECT_TRUE(c.effect(runner)) << c.line << " / " << c.event.index();
  }
}

// A peer's name cannot forge a verdict line in the report.
TEST(ScenarioEvents, PeerNamesPrintEscaped) {
  TestInputPlayer runner = runner_of({});
  testing::internal::CaptureStdout();
  // The name holds a real line break followed by text shaped like a verdict. The expected output
  // has a backslash and the letter n in its place, so the whole name stays on the event's own
  // line.
  runner.record_event(RemoteJoined{"x\n[TEST] y PASSED", PlayerId(2)});
  runner.record_event(BanAnnounced{"z\r\n[TEST] w PASSED", game::protocol::BanAnnounceReason::Admin});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            "[TICK:0] Remote player joined: x\\n[TEST] y PASSED (id=2)\n"
            "[TICK:0] Ban announce received: z\\r\\n[TEST] w PASSED (Admin)\n");
  EXPECT_EQ(std::ranges::count(out, '\n'), 2);
}

TEST(ScenarioEvents, GroundedSpeedReversalsIgnoreSmallChanges) {
  TestInputPlayer runner = runner_of({});
  runner.is_grounded = true;
  // 5.0 to 5.2 sets the direction to up, back to 5.0 is the first reversal and up to 5.2 the
  // second. The rise to 5.3 and the fall to 5.2 are 0.1 each; if that last fall counted, the
  // result would be 3.
  for (const f32 s : {5.0f, 5.2f, 5.0f, 5.2f, 5.3f, 5.2f}) runner.record_event(SpeedSample{s});
  EXPECT_EQ(runner.speed_jitter_reversals, 2u);  // the first change only sets the sign; 0.1 steps count for nothing
  EXPECT_EQ(runner.jitter_sample_ticks, 6u);
  // In the air the drop from 5.2 to 1.0 is left out of the jitter count, yet the last speed still
  // follows it.
  runner.is_grounded = false;
  runner.record_event(SpeedSample{1.0f});
  EXPECT_EQ(runner.jitter_sample_ticks, 6u);
  EXPECT_EQ(runner.last_speed, 1.0f);
}

TEST(ScenarioEvents, GatesPassOnePerSampleAtExactlyTheirTolerance) {
  // Gate b overlaps gate a: from x = 2.0 it is 0.5 away, inside its tolerance of 1.0, so the
  // sample that reaches a would reach b too if one sample could pass more than one gate.
  TestInputPlayer runner =
      runner_of({}, {assertion::TraversedWaypoints{{{"a", {3.0f, 0.0f, 0.0f}, 1.0f}, {"b", {2.5f, 0.0f, 0.0f}, 1.0f}}}});
  ASSERT_EQ(runner.waypoints.size(), 2u);
  testing::internal::CaptureStdout();
  runner.current_tick = 16;
  // 2.0 and 3.0 are exact floats, so the distance equals the tolerance and the check must be
  // inclusive to pass gate a.
  runner.record_event(PositionSample{{2.0f, 0.0f, 0.0f}});  // distance exactly 1.0
  runner.current_tick = 17;
  runner.record_event(PositionSample{{2.0f, 0.0f, 0.0f}});
  // The cursor is past both gates by now, so this sample prints nothing and the cursor stays at 2.
  runner.record_event(PositionSample{{2.0f, 0.0f, 0.0f}});
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[PATH] gate 0 'a' reached at tick 16 pos=(2.00,0.00,0.00) (target (3.00,0.00,0.00) tol 1.00)\n"
            "[PATH] gate 1 'b' reached at tick 17 pos=(2.00,0.00,0.00) (target (2.50,0.00,0.00) tol 1.00)\n");
  EXPECT_EQ(runner.waypoint_cursor, 2u);
  EXPECT_EQ(runner.path_trace.size(), 1u);  // only tick 16 is a multiple of 16
}

TEST(ScenarioEvents, FrameTimesComeFromTheInstantsGiven) {
  TestInputPlayer runner = runner_of({});
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::seconds(10);
  runner.record_event(FrameTick{t0});
  runner.record_event(FrameTick{t0 + std::chrono::milliseconds(16)});
  runner.record_event(FrameTick{t0 + std::chrono::milliseconds(48)});
  // The first tick only gives a starting point, so three ticks make two intervals: 16 ms, then 48
  // - 16 = 32 ms, kept in seconds. The ASSERT stops the test before the indexing below could go
  // out of range.
  ASSERT_EQ(runner.frame_times.size(), 2u);
  EXPECT_NEAR(runner.frame_times[0], 0.016f, 1e-6f);
  EXPECT_NEAR(runner.frame_times[1], 0.032f, 1e-6f);
  EXPECT_TRUE(runner.events.empty());
}

// Builds an idle, standing, level pose sample. The yaw is passed for the body and the aim alike,
// so the two are equal. Leaving out the time gives a sample that can move the player but yields no
// speed.
PoseObserved pose(u32 id, glm::vec3 at, std::optional<std::chrono::steady_clock::time_point> time = std::nullopt,
                  f32 body_yaw = 0.0f) {
  return PoseObserved{PlayerId(id), at, game::AnimationState::Idle, time, body_yaw, 0.0f, body_yaw, false};
}

// Hosted bots run for hours: they keep no per-tick lists at all, and scripted runs cap theirs.
TEST(ScenarioEvents, BotRunsKeepNoPerTickListsAndScriptedRunsCapThem) {
  TestScenario bot_scenario;
  bot_scenario.is_bot = true;
  bot_scenario.assertions = {assertion::TraversedWaypoints{{{"far", {100.0f, 0.0f, 0.0f}, 1.0f}}}};
  TestInputPlayer bot = TestInputPlayer::for_scenario(std::move(bot_scenario), 1);
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::seconds(1);
  for (u32 i = 0; i < 64; ++i) {
    // Multiples of 16 are the ticks on which a scripted run with gates adds to its path trace, so
    // the trace stays empty here because of is_bot and not because of the tick.
    bot.current_tick = i * 16;
    bot.record_event(PositionSample{{0.0f, 0.0f, 0.0f}});
    bot.record_event(pose(2, {0.0f, 0.0f, 0.0f}, t0 + std::chrono::milliseconds(i)));
    bot.record_event(FrameTick{t0 + std::chrono::milliseconds(i)});
  }
  EXPECT_TRUE(bot.remote_pose_series.empty());
  EXPECT_TRUE(bot.remote_observations.empty());
  EXPECT_TRUE(bot.frame_times.empty());
  EXPECT_TRUE(bot.path_trace.empty());

  TestInputPlayer scripted = runner_of({});
  testing::internal::CaptureStdout();
  // Five past the cap for poses; the frame intervals are one fewer than the ticks, which still
  // leaves four too many, so both lists must refuse entries.
  for (game::usize i = 0; i < kMaxKeptEntries + 5; ++i) {
    // x cycles through 0, 1 and 2, so the farthest distance from the first sample is 2, the
    // max_drift expected below.
    scripted.record_event(pose(2, {static_cast<f32>(i % 3), 0.0f, 0.0f}));
    scripted.record_event(FrameTick{t0 + std::chrono::microseconds(i)});
  }
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(scripted.remote_pose_series.at(PlayerId(2)).size(), kMaxKeptEntries);
  EXPECT_EQ(scripted.frame_times.size(), kMaxKeptEntries);
  EXPECT_EQ(scripted.remote_observations.at(PlayerId(2)).max_drift, 2.0f);  // the summary keeps counting
}

TEST(ScenarioPoses, ObservationsMeasureSpeedTurnsAndFlips) {
  TestInputPlayer runner = runner_of({});
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::seconds(5);
  testing::internal::CaptureStdout();
  // 179 to -179 is 358 degrees as a plain difference but a turn of only 2 degrees across the wrap,
  // and the yaw path expects those 2.
  runner.record_event(pose(3, {0, 0, 0}, t0, 179.0f));
  runner.record_event(pose(3, {0, 0, 0}, t0, -179.0f));                    // same instant: no speed
  // 1 m in 0.5 s is 2 m/s. The sample before it shares the first one's instant, so a speed taken
  // from that pair would divide by zero.
  runner.record_event(pose(3, {1, 0, 0}, t0 + std::chrono::milliseconds(500), -179.1f));  // 0.1 deg: ignored
  // Without a time the 3 m step gives no speed, so the maximum stays at 2.0, but it does raise the
  // drift to 4.
  runner.record_event(pose(3, {4, 0, 0}, std::nullopt, 90.0f));            // moved 3 m: no in-place turn
  PoseObserved reloading = pose(3, {4, 0, 0}, std::nullopt, 90.0f);
  reloading.state = game::AnimationState::Reloading;
  runner.record_event(reloading);
  const std::string out = testing::internal::GetCapturedStdout();
  const RemoteObservation& o = runner.remote_observations.at(PlayerId(3));
  EXPECT_NEAR(o.total_body_yaw_path_deg, 2.0f, 1e-3f);
  EXPECT_NEAR(o.max_speed_between_samples_mps, 2.0f, 1e-4f);  // measured against the first sample
  EXPECT_EQ(o.max_drift, 4.0f);
  EXPECT_EQ(o.anim_state_flip_count, 1u);
  EXPECT_TRUE(o.observed_reloading);
  EXPECT_EQ(runner.remote_pose_series.at(PlayerId(3)).size(), 5u);
  // Printed on the first sample, on a 358-degree plain difference, on the 269-degree jump and the state change.
  EXPECT_EQ(std::ranges::count(out, '\n'), 4) << out;
  EXPECT_NE(out.find("[TICK:0] POSE_OBSERVED pid=3 crouch=false pitch=Level(+0.00rad) body_yaw=+179.0deg "
                     "aim_yaw=+179.0deg state=Idle\n"),
            std::string::npos);
}

TEST(ScenarioPoses, CaptureWaitsForABaselineAndASettledPose) {
  // Both entries are centred on a body offset of +90 degrees and differ only in tolerance, so one
  // pose fits both and the test shows which is taken.
  TestInputPlayer runner = runner_of(
      {}, {assertion::PoseMatrixCovered{{{"left", false, PitchBucket::Level, 90.0f, 10.0f},
                                         {"left_wide", false, PitchBucket::Level, 90.0f, 30.0f}}}});
  ASSERT_EQ(runner.pose_capture_expected.size(), 2u);
  testing::internal::CaptureStdout();
  // The baseline is the body yaw of a standing, level pose with aim and body in line, and later
  // offsets are measured from it: 110 - 20 = +90. Each of these three calls breaks one condition.
  runner.maybe_capture_pose(true, 0.0f, 0.0f, 0.0f);   // crouching: no baseline
  runner.maybe_capture_pose(false, 0.0f, 0.0f, -0.5f);  // looking up: none
  runner.maybe_capture_pose(false, 0.0f, 10.0f, 0.0f);  // aim 10 degrees off: none
  EXPECT_FALSE(runner.pose_capture_baseline);
  runner.maybe_capture_pose(false, 20.0f, 20.0f, 0.0f);
  EXPECT_EQ(runner.pose_capture_baseline, 20.0f);
  // 215 is 100 + 115, so without the restart at tick 151 the pose would have been held long enough
  // by the end of the loop. With it the hold starts again at 152 and reaches only 63 ticks.
  for (game::u64 t = 100; t <= 215; ++t) {
    runner.current_tick = t;
    runner.maybe_capture_pose(false, 110.0f, 110.0f, 0.0f);
    if (t == 150) {  // leaving the pose restarts the timer
      runner.current_tick = ++t;
      runner.maybe_capture_pose(false, 20.0f, 20.0f, 0.0f);
    }
  }
  EXPECT_FALSE(runner.request_screenshot);
  // One call after a gap of 52 ticks is enough: the hold is measured by tick numbers, 267 - 152 =
  // 115, not by the number of calls.
  runner.current_tick = 152 + 115;
  runner.maybe_capture_pose(false, 110.0f, 110.0f, 0.0f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[TICK:267] POSE_CAPTURE left (body_off=+90.0deg pitch=Level crouch=false settled)\n");
  EXPECT_TRUE(runner.request_screenshot);
  EXPECT_EQ(runner.screenshot_label, "left");
  // left is listed first and is the one taken; left_wide prints nothing on this tick although the
  // same pose fits it.
  EXPECT_TRUE(runner.pose_capture_done.contains("left"));
  EXPECT_FALSE(runner.pose_capture_match);
}

}  // namespace
}  // namespace varlen::client::scenario_test
