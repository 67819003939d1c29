/*
 * Builds a TestInputPlayer, writes the figures a run would leave into its fields by hand, and
 * compares the verdict and report text of check_assertions with exact strings. A failing check
 * gives its text in the verdict's reason, while a passing one is read from the line printed to
 * stdout, so output is captured around the calls. A table takes most kinds through one pass and
 * one failure; the waypoint path, the frame-time spike and the pose matrix work on series of
 * samples and are tested separately. The strings are compared literally, so a change of wording or
 * number format in a report must be made here too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "client/scenario/test_input.hpp"
#include "scenario_host_fake.hpp"

namespace varlen::client::scenario_test {
namespace {

namespace a = assertion;
using game::PlayerId;
using R = TestInputPlayer;

// A quiet NaN passes through arithmetic without trapping, and every ordered comparison with it is
// false, whichever side it stands on.
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

// A check judged on a fresh record and on one `prep` changed: the verdict flips and each gives
// its report text.
struct KindCase {
  TestAssertion check;
  // Only the verdict on the untouched record is stored; the one after `prep` is taken to be its
  // opposite, so a row whose two verdicts agree cannot be written.
  bool fresh_passes;
  // This is a view and owns no characters. The rows point it at string literals, which live for
  // the whole program; a temporary std::string put here would dangle before the loop reads it.
  std::string_view fresh_report;
  // Sets just the fields the check reads, on a runner that has not been judged yet. It has to be
  // enough to flip the verdict, not merely to change the report text.
  std::function<void(R&)> prep;
  std::string_view prepped_report;
};

// Runs one check and returns its verdict with the report text in `reason` for passes as well as
// failures, so callers compare a single field. The runner keeps `check` as its only assertion
// afterwards, and whatever else was printed is dropped; tests that need the full output capture it
// themselves.
TestVerdict judge_one(R& runner, const TestAssertion& check) {
  // The braces copy `check` before the old list is replaced, so a caller may pass an element of
  // this same list. The reference may dangle once the assignment is done, so `check` must not be
  // read below this point.
  runner.scenario->assertions = {check};
  // GoogleTest allows one stdout capture at a time. It is opened just before the call and closed
  // right after it, and callers must not have one open already.
  testing::internal::CaptureStdout();
  TestVerdict v = runner.check_assertions();
  const std::string out = testing::internal::GetCapturedStdout();
  // A failed verdict already carries its report in `reason`, so it is returned as it came; only a
  // pass needs the text cut out of the output.
  if (v.kind == TestVerdict::Kind::Passed) {
    const auto at = out.find("[ASSERT:PASS] ");
    // The tag is 14 characters long with its trailing space, so the report starts at `at + 14` and
    // runs up to the newline. Without the npos test, `at + 14` would wrap round to 13 and cut from
    // an unrelated place. A missing tag gives an empty reason, which then fails the caller's text
    // comparison.
    v.reason = at == std::string::npos ? "" : out.substr(at + 14, out.find('\n', at) - at - 14);
  }
  return v;
}

// Many rows put the figure exactly on the limit to pin whether the limit itself counts. A speed of
// 5.4 passes MinSpeed(5.4), while 6.6 fails MaxSpeedBelow(6.6) and 0.5 fails
// TinnitusPeakBelow(0.50). Loosening such a comparison from < to <= breaks its row even though the
// printed numbers stay the same.
TEST(ScenarioAssertions, EveryKindPassesAndFailsWithItsReport) {
  // Some reports show derived figures. MaxDamage takes collision damage off the total, 35 - 5 =
  // 30, and fails on a record with no damage at all. Smokes at (0,0,0) and (3,9,4) are 5.00 apart
  // because height is left out. Health is 100 - 27 = 73. Of the three site markers only the one
  // 0.04 off centre and 1.5 up counts: 0.05 is too far off, and 1.0 is too low. 384 ticks print as
  // 2.00s and 1920 as 10.00s, which is 192 ticks a second.
  const KindCase cases[] = {
      {a::MinSpeed{5.4f}, false, "MinSpeed(5.4): 0.0 >= 5.4", [](R& r) { r.max_speed_observed = 5.4f; },
       "MinSpeed(5.4): 5.4 >= 5.4"},
      {a::SpeedAboveBase{}, false, "SpeedAboveBase: 0.00 > 6.00", [](R& r) { r.max_speed_observed = 6.5f; },
       "SpeedAboveBase: 6.50 > 6.00"},
      {a::AtPosition{{3, 0, 4}, 5.0f}, true, "AtPosition: dist 5.00 <= 5.00", [](R& r) { r.last_position = {9, 0, 0}; },
       "AtPosition: dist 7.21 <= 5.00"},
      {a::TookDamage{}, false, "TookDamage: 0.0 > 0", [](R& r) { r.total_damage_taken = 3; }, "TookDamage: 3.0 > 0"},
      {a::MinDamage{50}, false, "MinDamage(50.0): 0.0 >= 50.0", [](R& r) { r.total_damage_taken = 50; },
       "MinDamage(50.0): 50.0 >= 50.0"},
      {a::MaxDamage{40}, false, "MaxDamage(40.0) weapon: 0.0 <= 40.0 (collision=0.0)",
       [](R& r) { r.total_damage_taken = 35, r.collision_damage_taken = 5; },
       "MaxDamage(40.0) weapon: 30.0 <= 40.0 (collision=5.0)"},
      {a::Died{}, false, "Died: 0 deaths", [](R& r) { r.deaths = 1; }, "Died: 1 deaths"},
      {a::GotKill{}, false, "GotKill: 0 kills", [](R& r) { r.kills = 2; }, "GotKill: 2 kills"},
      {a::RagdollSpawned{}, false, "RagdollSpawned: 0 ragdoll(s)", [](R& r) { r.ragdoll_spawns.push_back({}); },
       "RagdollSpawned: 1 ragdoll(s)"},
      {a::RagdollFlew{1.5f}, false, "RagdollFlew: max drift 0.00m >= 1.50m", [](R& r) { r.ragdoll_max_distance = 2; },
       "RagdollFlew: max drift 2.00m >= 1.50m"},
      {a::FlybyHeard{"crack"}, false, "FlybyHeard(crack): 0 matching events (total seen: 0)",
       [](R& r) { r.flyby_events = {{"crack", 1.0f, true}, {"crack", 1.0f, false}}; },
       "FlybyHeard(crack): 1 matching events (total seen: 2)"},
      {a::FlybyCount{1}, false, "FlybyCount: 0 audible >= 1", [](R& r) { r.flyby_events = {{"whiz", 1.0f, true}}; },
       "FlybyCount: 1 audible >= 1"},
      {a::NoFlyby{}, true, "NoFlyby: 0 audible flybys (expected 0; 0 total classified)",
       [](R& r) { r.flyby_events = {{"whiz", 1.0f, true}}; }, "NoFlyby: 1 audible flybys (expected 0; 1 total classified)"},
      {a::SurfaceImpactHeard{"wood", 2}, false, "SurfaceImpactHeard(wood): 0 >= 2 (by-material counts: {})",
       [](R& r) { r.surface_impacts_by_material = {{"glass", 1}, {"wood", 2}}; },
       "SurfaceImpactHeard(wood): 2 >= 2 (by-material counts: {\"glass\": 1, \"wood\": 2})"},
      {a::Connected{}, false, "Connected: false", [](R& r) { r.connected = true; }, "Connected: true"},
      {a::IsCrouching{}, false, "IsCrouching: false", [](R& r) { r.is_crouching = true; }, "IsCrouching: true"},
      {a::NotCrouching{}, true, "NotCrouching: true", [](R& r) { r.is_crouching = true; }, "NotCrouching: false"},
      {a::HasAmmo{}, false, "HasAmmo: false", [](R& r) { r.has_ammo = true; }, "HasAmmo: true"},
      {a::TookCollisionDamage{}, false, "TookCollisionDamage: 0.0 > 0", [](R& r) { r.collision_damage_taken = 1; },
       "TookCollisionDamage: 1.0 > 0"},
      {a::AllWeaponsSwitched{{"Rifle", "HE"}}, false, "AllWeaponsSwitched: missing [\"Rifle\", \"HE\"]",
       [](R& r) { r.weapons_switched = {{"HE", 7}, {"Rifle", 1}}; }, "AllWeaponsSwitched: 2 weapons verified"},
      {a::ScreenshotsCaptured{1}, false, "ScreenshotsCaptured: 0 >= 1", [](R& r) { r.screenshots_captured = {"p"}; },
       "ScreenshotsCaptured: 1 >= 1"},
      {a::MinRoundsPlayed{2}, false, "MinRoundsPlayed: 0 >= 2", [](R& r) { r.rounds_started = {1, 2}; },
       "MinRoundsPlayed: 2 >= 2"},
      {a::AmbientZoneHeard{"outdoor_wind", 0.2f}, false, "AmbientZoneHeard(outdoor_wind, >=0.200): peak=0.000",
       [](R& r) { r.max_ambient_gain_per_stem["outdoor_wind"] = 0.25f; },
       "AmbientZoneHeard(outdoor_wind, >=0.200): peak=0.250"},
      {a::LimiterEngaged{3}, false, "LimiterEngaged(>=3.00 dB): peak=0.00 dB",
       [](R& r) { r.max_limiter_reduction_db_observed = 4; }, "LimiterEngaged(>=3.00 dB): peak=4.00 dB"},
      {a::NoRoundStarted{}, true, "NoRoundStarted: 0 round(s) started", [](R& r) { r.rounds_started = {1}; },
       "NoRoundStarted: 1 round(s) started"},
      {a::MatchCompleted{}, false, "MatchCompleted: false", [](R& r) { r.match_completed = true; }, "MatchCompleted: true"},
      {a::MinRoundsWon{1}, false, "MinRoundsWon: 0 >= 1", [](R& r) { r.rounds_won = 1; }, "MinRoundsWon: 1 >= 1"},
      {a::MinTotalKills{2}, false, "MinTotalKills: 0 >= 2", [](R& r) { r.kills = 3; }, "MinTotalKills: 3 >= 2"},
      {a::WasFlashed{}, false, "WasFlashed: false", [](R& r) { r.was_flashed = true; }, "WasFlashed: true"},
      {a::SmokeDeployed{}, false, "SmokeDeployed: false", [](R& r) { r.smoke_deployed = true; }, "SmokeDeployed: true"},
      {a::SmokeDeployedBelowY{1.0f}, false, "SmokeDeployedBelowY(1.00): max_y=none",
       [](R& r) { r.smoke_deployed_max_y = 0.5f; }, "SmokeDeployedBelowY(1.00): max_y=0.50"},
      {a::SmokesLandedSeparation{2, 10}, false, "SmokesLandedSeparation([2.00, 10.00]): 0 smokes, max_sep=0.00",
       [](R& r) { r.smoke_positions = {{0, 0, 0}, {3, 9, 4}}; },
       "SmokesLandedSeparation([2.00, 10.00]): 2 smokes, max_sep=5.00"},
      {a::CookedGrenadeDroppedOnDeath{}, false, "CookedGrenadeDroppedOnDeath: false",
       [](R& r) { r.cooked_grenade_dropped_on_death = true; }, "CookedGrenadeDroppedOnDeath: true"},
      {a::FireZoneActive{}, false, "FireZoneActive: false", [](R& r) { r.fire_zone_active = true; }, "FireZoneActive: true"},
      {a::TookFireDamage{21}, false, "TookFireDamage(21.0): 0.0 >= 21.0", [](R& r) { r.fire_damage_taken = 42; },
       "TookFireDamage(21.0): 42.0 >= 21.0"},
      {a::FireTileSpread{0.5f}, false, "FireTileSpread(0.50): 0.00 >= 0.50", [](R& r) { r.fire_tile_y_spread = 0.5f; },
       "FireTileSpread(0.50): 0.50 >= 0.50"},
      {a::FireTileCount{4}, false, "FireTileCount(4): 0 >= 4", [](R& r) { r.fire_tile_count = 9; },
       "FireTileCount(4): 9 >= 4"},
      {a::BombPlanted{}, false, "BombPlanted: false", [](R& r) { r.bomb_planted = true; }, "BombPlanted: true"},
      {a::BombDefused{}, false, "BombDefused: false", [](R& r) { r.bomb_defused = true; }, "BombDefused: true"},
      {a::SiteMarkersCentered{1}, false, "SiteMarkersCentered: 0 of 0 markers centred+above (need 1)",
       [](R& r) { r.site_markers = {{{0, 0, 0}, {0.04f, 1.5f, 0}}, {{0, 0, 0}, {0.05f, 1.5f, 0}}, {{0, 0, 0}, {0, 1.0f, 0}}}; },
       "SiteMarkersCentered: 1 of 3 markers centred+above (need 1)"},
      {a::RoundEndedByElimination{}, false, "RoundEndedByElimination: last reason = (none)",
       [](R& r) { r.last_round_end_reason = "Elimination"; }, "RoundEndedByElimination: last reason = Elimination"},
      {a::RoundEndedByTimeout{"Blue"}, false, "RoundEndedByTimeout(Blue): last reason = (none), winner = (none)",
       [](R& r) { r.last_round_end_reason = "Timeout", r.last_round_end_winner = "Blue"; },
       "RoundEndedByTimeout(Blue): last reason = Timeout, winner = Blue"},
      {a::ScoreAfterRoundEnd{1, 0}, false, "ScoreAfterRoundEnd(1-0): no RoundEnded seen",
       [](R& r) { r.last_round_end_scores = std::pair{1u, 0u}; }, "ScoreAfterRoundEnd(1-0): got 1-0"},
      {a::IsGrounded{}, false, "IsGrounded: false", [](R& r) { r.is_grounded = true; }, "IsGrounded: true"},
      {a::IsNotGrounded{}, true, "IsNotGrounded: true", [](R& r) { r.is_grounded = true; }, "IsNotGrounded: false"},
      {a::FinalSpeed{0, 0.5f}, true, "FinalSpeed: 0.00 ~= 0.00 (diff 0.00 <= 0.50)", [](R& r) { r.last_speed = 1; },
       "FinalSpeed: 1.00 ~= 0.00 (diff 1.00 <= 0.50)"},
      {a::MaxSpeedReversalsPerSec{1}, true, "MaxSpeedReversalsPerSec(1.0): 0.0/s (0 reversals over 0.00s grounded) <= 1.0",
       [](R& r) { r.speed_jitter_reversals = 4, r.jitter_sample_ticks = 384; },
       "MaxSpeedReversalsPerSec(1.0): 2.0/s (4 reversals over 2.00s grounded) <= 1.0"},
      {a::MaxSpeedBelow{6.6f}, true, "MaxSpeedBelow(6.6): max 0.0 < 6.6", [](R& r) { r.max_speed_observed = 6.6f; },
       "MaxSpeedBelow(6.6): max 6.6 < 6.6"},
      {a::MaxHeightBelow{2}, true, "MaxHeightBelow(2.0): max height 0.0 < 2.0", [](R& r) { r.max_height_observed = 2; },
       "MaxHeightBelow(2.0): max height 2.0 < 2.0"},
      {a::MaxHorizontalDistanceTraveled{1}, true, "MaxHorizontalDistanceTraveled(1.00): observed 0.00 <= 1.00",
       [](R& r) { r.max_horizontal_distance_traveled = 1.5f; },
       "MaxHorizontalDistanceTraveled(1.00): observed 1.50 <= 1.00"},
      {a::AmmoConsumed{}, false, "AmmoConsumed: 0 < 0 (start)", [](R& r) { r.starting_ammo = 12, r.current_ammo = 9; },
       "AmmoConsumed: 9 < 12 (start)"},
      {a::AmmoCount{12}, false, "AmmoCount: 0 == 12", [](R& r) { r.current_ammo = 12; }, "AmmoCount: 12 == 12"},
      {a::TookAnyDamage{}, false, "TookAnyDamage: 0.0 > 0", [](R& r) { r.total_damage_taken = 1; }, "TookAnyDamage: 1.0 > 0"},
      {a::HealthAt{100, 1}, true, "HealthAt: 100.0 ~= 100.0 (diff 0.0 <= 1.0)", [](R& r) { r.total_damage_taken = 27; },
       "HealthAt: 73.0 ~= 100.0 (diff 27.0 <= 1.0)"},
      {a::IsAlive{}, true, "IsAlive: deaths=0", [](R& r) { r.deaths = 1; }, "IsAlive: deaths=1"},
      {a::TookPlayerCollisionDamage{}, false, "TookPlayerCollisionDamage: 0.0 > 0",
       [](R& r) { r.player_collision_damage_taken = 2; }, "TookPlayerCollisionDamage: 2.0 > 0"},
      {a::MinPlayerCollisionDamage{5}, false, "MinPlayerCollisionDamage(5.0): 0.0 >= 5.0",
       [](R& r) { r.player_collision_damage_taken = 5; }, "MinPlayerCollisionDamage(5.0): 5.0 >= 5.0"},
      {a::GotHeadshotKill{}, false, "GotHeadshotKill: 0 headshots", [](R& r) { r.headshot_kills = 1; },
       "GotHeadshotKill: 1 headshots"},
      {a::MinMoney{800}, false, "MinMoney: $0 >= $800", [](R& r) { r.money_current = 800; }, "MinMoney: $800 >= $800"},
      {a::MaxMoney{800}, true, "MaxMoney: $0 <= $800", [](R& r) { r.money_current = 801; }, "MaxMoney: $801 <= $800"},
      {a::MoneyIncreased{}, false, "MoneyIncreased: false (start $0, current $0)",
       [](R& r) { r.money_increased = true, r.money_start = 800, r.money_current = 1100; },
       "MoneyIncreased: true (start $800, current $1100)"},
      {a::ReceivedKillReward{}, false, "ReceivedKillReward: false", [](R& r) { r.received_kill_reward = true; },
       "ReceivedKillReward: true"},
      {a::FriendlyFireReduced{}, false, "FriendlyFireReduced: false", [](R& r) { r.friendly_fire_dealt = true; },
       "FriendlyFireReduced: true"},
      {a::DiedFromEnvironment{}, false, "DiedFromEnvironment: false", [](R& r) { r.died_from_environment = true; },
       "DiedFromEnvironment: true"},
      {a::IsZoomed{}, false, "IsZoomed: false", [](R& r) { r.is_zoomed = true; }, "IsZoomed: true"},
      {a::NotZoomed{}, true, "NotZoomed: true", [](R& r) { r.is_zoomed = true; }, "NotZoomed: false"},
      {a::ViewmodelRenderPathConsistent{}, false, "ViewmodelRenderPathConsistent: need >=2 samples, got 0",
       [](R& r) { r.viewmodel_render_path_samples = {{"a", "Forward"}, {"b", "Forward"}}; },
       "ViewmodelRenderPathConsistent: 2 samples all Forward"},
      {a::RemotePlayersObserved{1}, false, "RemotePlayersObserved(1): saw 0",
       [](R& r) { r.remote_observations[PlayerId(2)]; }, "RemotePlayersObserved(1): saw 1"},
      {a::RemotePlayerMaxDrift{1}, false, "RemotePlayerMaxDrift(1.00m): max observed 0.00m across 0 players",
       [](R& r) { r.remote_observations[PlayerId(2)].max_drift = 3; },
       "RemotePlayerMaxDrift(1.00m): max observed 3.00m across 1 players"},
      {a::MaxRemotePoseDeltaMetersPerSec{8}, true, "MaxRemotePoseDeltaMetersPerSec(8.00): peak 0.00 m/s across 0 players",
       [](R& r) { r.remote_observations[PlayerId(2)].max_speed_between_samples_mps = 9; },
       "MaxRemotePoseDeltaMetersPerSec(8.00): peak 9.00 m/s across 1 players"},
      {a::MinRemotePoseDeltaMetersPerSec{1}, false, "MinRemotePoseDeltaMetersPerSec(1.00): peak 0.00 m/s across 0 players",
       [](R& r) { r.remote_observations[PlayerId(2)].max_speed_between_samples_mps = 2; },
       "MinRemotePoseDeltaMetersPerSec(1.00): peak 2.00 m/s across 1 players"},
      {a::MaxRemoteBodyYawWindDeg{90}, true, "MaxRemoteBodyYawWindDeg(90): peak body-yaw wind 0deg (pid=0) across 0 players",
       [](R& r) {
         // Indexing the map creates the observation when the id is absent, and that alone makes
         // the player count as seen; the RemotePlayersObserved row relies on nothing more.
         RemoteObservation& o = r.remote_observations[PlayerId(4)];
         // Going from 170 to -170 degrees crosses the 180 seam, so the net turn is 20 degrees and
         // not 340. Taking that from the 380 degrees of path leaves the 360 in the report: one
         // full needless spin. A plain subtraction of the two yaws would give 40.
         o.first_body_yaw_deg = 170.0f, o.prev_body_yaw_deg = -170.0f, o.total_body_yaw_path_deg = 380.0f;
       },
       "MaxRemoteBodyYawWindDeg(90): peak body-yaw wind 360deg (pid=4) across 1 players"},
      {a::MaxAnimStateFlipsPerSec{2}, true,
       "MaxAnimStateFlipsPerSec(2.00): peak 0.00/s (0 flips over 0.00s) on pid=0 across 0 players",
       [](R& r) { r.remote_observations[PlayerId(3)].anim_state_flip_count = 30, r.current_tick = 1920; },
       "MaxAnimStateFlipsPerSec(2.00): peak 3.00/s (30 flips over 10.00s) on pid=3 across 1 players"},
      {a::ObservedRemoteReloading{}, false, "ObservedRemoteReloading: 0 players, 0 of which showed Reloading",
       [](R& r) { r.remote_observations[PlayerId(3)].observed_reloading = true; },
       "ObservedRemoteReloading: 1 players, 1 of which showed Reloading"},
      {a::NoReconcileSnaps{}, true, "NoReconcileSnaps: 0 snap events", [](R& r) { r.final_reconcile_snap_count = 2; },
       "NoReconcileSnaps: 2 snap events"},
      {a::MinReconcileSnaps{1}, false, "MinReconcileSnaps(1): 0 snap events", [](R& r) { r.final_reconcile_snap_count = 1; },
       "MinReconcileSnaps(1): 1 snap events"},
      {a::MaxReconcileSnaps{1}, true, "MaxReconcileSnaps(1): 0 snap events", [](R& r) { r.final_reconcile_snap_count = 2; },
       "MaxReconcileSnaps(1): 2 snap events"},
      {a::MaxReconcileCorrectionMeters{0.5f}, true, "MaxReconcileCorrectionMeters(0.50): worst snap = 0.000m",
       [](R& r) { r.max_reconcile_correction_m = 0.75f; }, "MaxReconcileCorrectionMeters(0.50): worst snap = 0.750m"},
      {a::MinFrameTimeSamples{2}, false, "MinFrameTimeSamples: 0 >= 2", [](R& r) { r.frame_times = {0.1f, 0.1f}; },
       "MinFrameTimeSamples: 2 >= 2"},
      {a::TeamIs{game::Team::Blue}, false, "TeamIs(Blue): actual=Spectator", [](R& r) { r.local_team = game::Team::Blue; },
       "TeamIs(Blue): actual=Blue"},
      {a::SidesSwapped{true}, false, "SidesSwapped(true): actual=false", [](R& r) { r.sides_swapped = true; },
       "SidesSwapped(true): actual=true"},
      {a::MinRemoteJoins{1}, false, "MinRemoteJoins(1): saw 0", [](R& r) { r.remote_joins = 1; }, "MinRemoteJoins(1): saw 1"},
      {a::MinRemoteLeaves{1}, false, "MinRemoteLeaves(1): saw 0", [](R& r) { r.remote_leaves = 1; },
       "MinRemoteLeaves(1): saw 1"},
      {a::RemotePlayerRejoined{}, false, "RemotePlayerRejoined: false",
       [](R& r) { r.remote_joined_names = {"bo", "al", "bo"}, r.remote_left_names = {"bo"}; }, "RemotePlayerRejoined: true"},
      {a::SawBanAnnounceReason{game::protocol::BanAnnounceReason::VoteKick}, false,
       "SawBanAnnounceReason(VoteKick): received []",
       [](R& r) { r.ban_announce_reasons = {game::protocol::BanAnnounceReason::Admin, game::protocol::BanAnnounceReason::VoteKick}; },
       "SawBanAnnounceReason(VoteKick): received [Admin, VoteKick]"},
      {a::KickTallyWithdrawn{}, false, "KickTallyWithdrawn: ever_nonzero=false open_tallies={}",
       [](R& r) { r.kick_tally_ever_nonzero = true; }, "KickTallyWithdrawn: ever_nonzero=true open_tallies={}"},
      {a::MinAssists{1}, false, "MinAssists(1): 0 >= 1", [](R& r) { r.assists = 1; }, "MinAssists(1): 1 >= 1"},
      {a::MinFlashAssists{1}, false, "MinFlashAssists(1): 0 >= 1", [](R& r) { r.flash_assists = 2; },
       "MinFlashAssists(1): 2 >= 1"},
      {a::MinAssistShare{0.3f}, false, "MinAssistShare(0.30): last=0.00 (total_credit=0.00)",
       [](R& r) { r.last_assist_share = 0.4f, r.assist_score_credit = 0.9f; },
       "MinAssistShare(0.30): last=0.40 (total_credit=0.90)"},
      {a::MaxAssistShare{0.3f}, true, "MaxAssistShare(0.30): last=0.00 (total_credit=0.00)",
       [](R& r) { r.last_assist_share = 0.4f; }, "MaxAssistShare(0.30): last=0.40 (total_credit=0.00)"},
      {a::TinnitusPeakAbove{0.5f}, false, "TinnitusPeakAbove(0.50): peak=0.00", [](R& r) { r.max_tinnitus_observed = 0.5f; },
       "TinnitusPeakAbove(0.50): peak=0.50"},
      {a::TinnitusPeakBelow{0.5f}, true, "TinnitusPeakBelow(0.50): peak=0.00", [](R& r) { r.max_tinnitus_observed = 0.5f; },
       "TinnitusPeakBelow(0.50): peak=0.50"},
      {a::TinnitusFinalBelow{0.1f}, true, "TinnitusFinalBelow(0.10): final=0.00",
       [](R& r) { r.last_tinnitus_observed = 0.2f; }, "TinnitusFinalBelow(0.10): final=0.20"},
      {a::OffhandBecame{"Pistol"}, false, "OffhandBecame(Pistol): last confirmed = (no update)",
       [](R& r) { r.last_offhand_name = "Pistol"; }, "OffhandBecame(Pistol): last confirmed = Pistol"},
      {a::PrimaryIs{"None"}, false, "PrimaryIs(None): last confirmed = (no update)",
       [](R& r) { r.last_primary_name = "None"; }, "PrimaryIs(None): last confirmed = None"},
      {a::PistolSlotRefilled{}, false, "PistolSlotRefilled: false", [](R& r) { r.pistol_slot_refilled = true; },
       "PistolSlotRefilled: true"},
      {a::GroundGunSeen{}, false, "GroundGunSeen: 0 ground gun(s) appeared", [](R& r) { r.ground_guns_appeared = {"SMG"}; },
       "GroundGunSeen: 1 ground gun(s) appeared"},
      {a::MinGroundGunsAppeared{2}, false, "MinGroundGunsAppeared(2): saw 0",
       [](R& r) { r.ground_guns_appeared = {"SMG", "SMG"}; }, "MinGroundGunsAppeared(2): saw 2"},
      {a::GroundGunsSeen{{"SMG"}}, false, "GroundGunsSeen: missing [\"SMG\"] (saw [])",
       [](R& r) { r.ground_guns_appeared = {"Rifle", "SMG"}; },
       "GroundGunsSeen: all of [\"SMG\"] appeared (saw [\"Rifle\", \"SMG\"])"},
      {a::GroundGunGoneSeen{}, false, "GroundGunGoneSeen: 0 despawn(s)", [](R& r) { r.ground_guns_gone = 1; },
       "GroundGunGoneSeen: 1 despawn(s)"},
      {a::DualFiredBothHands{}, false, "DualFiredBothHands: main=0 offhand=0",
       [](R& r) { r.main_hand_shots = 2, r.offhand_shots = 1; }, "DualFiredBothHands: main=2 offhand=1"},
      {a::MinMainHandShots{3}, false, "MinMainHandShots(3): 0", [](R& r) { r.main_hand_shots = 3; },
       "MinMainHandShots(3): 3"},
      {a::OffhandFiredWeapon{1}, false, "OffhandFiredWeapon(1): 0 shot(s) (all offhand ids: [])",
       [](R& r) { r.offhand_shot_weapon_ids = {1, 2, 1}; }, "OffhandFiredWeapon(1): 2 shot(s) (all offhand ids: [1, 2, 1])"},
      {a::NoOffhandShots{}, true, "NoOffhandShots: 0 offhand shot(s) (want 0)", [](R& r) { r.offhand_shots = 1; },
       "NoOffhandShots: 1 offhand shot(s) (want 0)"},
      {a::ReloadStarted{"Shotgun"}, false, "ReloadStarted(Shotgun): observed []",
       [](R& r) { r.reloads_started = {"Shotgun"}; }, "ReloadStarted(Shotgun): observed [\"Shotgun\"]"},
  };
  // One flag per assertion kind, indexed by the position of the kind inside TestAssertion, so
  // reordering the kinds needs no change here.
  std::vector<bool> covered(kAssertionKindCount, false);
  for (const KindCase& c : cases) {
    covered[c.check.index()] = true;
    // The two halves use separate runners, so nothing the first judgement leaves in the record can
    // reach the second.
    R fresh = runner_of({});
    const TestVerdict first = judge_one(fresh, c.check);
    EXPECT_EQ(first.kind == TestVerdict::Kind::Passed, c.fresh_passes) << c.fresh_report;
    EXPECT_EQ(first.reason, c.fresh_report);
    R prepped = runner_of({});
    c.prep(prepped);
    const TestVerdict second = judge_one(prepped, c.check);
    // The negation is what demands the flip. A check that ignored the field set by `prep` would
    // give the same verdict twice and fail here.
    EXPECT_EQ(second.kind == TestVerdict::Kind::Passed, !c.fresh_passes) << c.prepped_report;
    EXPECT_EQ(second.reason, c.prepped_report);
  }
  // The path, the pose matrix and the frame-time spike have tests of their own.
  for (const game::usize own : {TestAssertion(a::TraversedWaypoints{}).index(), TestAssertion(a::PoseMatrixCovered{}).index(),
                                TestAssertion(a::MaxFrameTimeSpike{}).index()})
    covered[own] = true;
  // A kind added without a row in the table, or a test of its own listed above, fails here, and
  // the message gives its index.
  for (game::usize i = 0; i < covered.size(); ++i) EXPECT_TRUE(covered[i]) << "kind " << i;
}

// A NaN makes every comparison false, so the checks that want a figure fail on it.
TEST(ScenarioAssertions, NaNFiguresFail) {
  // The first four rows put the NaN in the record, the last four in the check's own limit or
  // target. FinalSpeed, HealthAt and MaxSpeedBelow pass on an untouched record with ordinary
  // limits, so there the NaN must turn a pass into a failure. A check written as "fail if the
  // figure is over the limit" would let it through; it has to be "pass if within".
  const std::pair<TestAssertion, std::function<void(R&)>> cases[] = {
      {a::MinDamage{10}, [](R& r) { r.total_damage_taken = kNaN; }},
      {a::MaxDamage{10}, [](R& r) { r.total_damage_taken = kNaN; }},
      {a::RagdollFlew{1}, [](R& r) { r.ragdoll_max_distance = kNaN; }},
      {a::LimiterEngaged{1}, [](R& r) { r.max_limiter_reduction_db_observed = kNaN; }},
      {a::MinSpeed{kNaN}, [](R&) {}},
      {a::FinalSpeed{kNaN, 1}, [](R&) {}},
      {a::HealthAt{100, kNaN}, [](R&) {}},
      {a::MaxSpeedBelow{kNaN}, [](R&) {}},
  };
  for (const auto& [check, prep] : cases) {
    R r = runner_of({});
    prep(r);
    EXPECT_EQ(judge_one(r, check).kind, TestVerdict::Kind::Failed) << check.index();
  }
}

// Compares the whole captured output, because the path trace is printed in addition to the report
// and judge_one would throw it away.
TEST(ScenarioAssertions, TheWaypointsCheckPrintsThePathTrace) {
  R r = runner_of({}, {a::TraversedWaypoints{{{"door", {1, 0, 0}, 0.5f}, {"top", {5, 0, 0}, 0.5f}}}});
  // The cursor counts the gates reached so far, so 1 means "door" is done and "top", at index 1,
  // is the one named as missing.
  r.waypoint_cursor = 1;
  r.path_trace = {{16, {0.0f, 0.0f, 0.0f}}, {32, {1.0f, 0.5f, 0.0f}}};
  testing::internal::CaptureStdout();
  EXPECT_EQ(r.check_assertions().reason, "TraversedWaypoints: only 1/2 gates reached — never reached 'top'");
  // The order is fixed: the number of checks, then the trace with its sample count and one line
  // per sample, then the verdict. The trace therefore stands above the failure it helps to
  // explain.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n[TEST] Checking 1 assertions...\n[PATH-TRACE] 2 samples over the run:\n"
            "[PATH-TRACE] tick=16 pos=(0.00,0.00,0.00)\n[PATH-TRACE] tick=32 pos=(1.00,0.50,0.00)\n"
            "[ASSERT:FAIL] TraversedWaypoints: only 1/2 gates reached — never reached 'top'\n");
  r.waypoint_cursor = 2;
  // Only the cursor has changed. The trace still ends at (1, 0.5, 0), far from "top" at x = 5, so
  // the verdict rests on the cursor and the trace is there for the reader.
  EXPECT_EQ(judge_one(r, r.scenario->assertions[0]).reason, "TraversedWaypoints: all 2 gates reached in order");
}

TEST(ScenarioAssertions, FrameTimeSpikeSkipsTheWarmupAndNeedsAHundredSamples) {
  // Judges a list of frame times against a ratio limit and returns the verdict along with the full
  // output, since the percentile line is printed outside the report. Each call builds its own
  // runner, and `times` is taken by value so the caller can extend its list and call again.
  const auto spike_of = [](std::vector<f32> times, f32 limit) {
    R r = runner_of({});
    r.frame_times = std::move(times);
    testing::internal::CaptureStdout();
    r.scenario->assertions = {a::MaxFrameTimeSpike{limit}};
    TestVerdict v = r.check_assertions();
    return std::pair{v, testing::internal::GetCapturedStdout()};
  };
  std::vector<f32> times(2, 1.5f);  // 3.0 s of warm-up: the second sample is kept
  times.insert(times.end(), 98, 0.01f);
  // 100 samples go in and the first is dropped as warm-up, which leaves 99, one short of what the
  // percentiles need. The sample added next brings the kept count to exactly 100.
  EXPECT_EQ(spike_of(times, 2.0f).first.reason, "MaxFrameTimeSpike: not enough samples (99)");
  times.push_back(0.01f);
  auto [v, out] = spike_of(times, 2.0f);
  EXPECT_EQ(v.kind, TestVerdict::Kind::Failed);  // the kept 1.5 s sample is the p99.9
  // The kept samples are one of 1.5 s and 99 of 0.01 s. The average is (1.5 + 0.99) / 100 = 24.9
  // ms, and the ratio is p99.9 over p50, 1500 / 10 = 150, far above the limit of 2.
  EXPECT_EQ(v.reason,
            "MaxFrameTimeSpike(2.0x): p99.9=1500.000ms p50=10.000ms ratio=150.0x avg=24.900ms worst=1500.000ms (100 "
            "samples)");
  // With 100 samples both p99 and p99.9 land on the largest one, while p90 is still an ordinary
  // frame. The search string runs on into the verdict tag, so it also pins that the percentiles
  // come directly before it.
  EXPECT_NE(out.find("[TEST] Frame time percentiles: p50=10.000ms p90=10.000ms p99=1500.000ms p99.9=1500.000ms "
                     "max=1500.000ms\n[ASSERT:FAIL]"),
            std::string::npos)
      << out;
  // Equal frames give a ratio of 1.0, and passing at a limit of 1.0 shows that the limit is
  // inclusive.
  std::vector<f32> steady(150, 0.01f);
  EXPECT_EQ(spike_of(steady, 1.0f).first.kind, TestVerdict::Kind::Passed);
  // A median of zero must not be divided by: the ratio is reported as 0.0 and the check passes.
  // Frames of zero length never add up to any warm-up time, and the report still counts all 100,
  // so a run that stays inside the warm-up is judged whole.
  EXPECT_NE(spike_of(std::vector<f32>(100, 0.0f), 1.0f).second.find(
                "[ASSERT:PASS] MaxFrameTimeSpike(1.0x): p99.9=0.000ms p50=0.000ms ratio=0.0x avg=0.000ms worst=0.000ms (100 samples)"),
            std::string::npos);
}

// Makes `n` idle samples that hold one pose, with ticks counting from 0. Joining several results
// repeats tick numbers, so a tick in a report is relative to its own stretch and not to the joined
// series. Zero gives an empty list.
std::vector<test_input::PoseSample> settled(game::usize n, f32 body_yaw, bool crouch = false, f32 pitch = 0.0f) {
  std::vector<test_input::PoseSample> out;
  for (game::usize i = 0; i < n; ++i)
    out.push_back({static_cast<u32>(i), pitch, body_yaw, crouch, game::AnimationState::Idle});
  return out;
}

// Yaw in a cell is an offset from the baseline, the facing the walker holds while standing, level
// and idle. The test steps over both thresholds by one sample: 9 against 10 for the baseline, and
// 24 against 25 for a cell.
TEST(ScenarioAssertions, PoseMatrixNeedsABaselineAndTwentyFiveHeldSamplesPerCell) {
  // The fields are name, crouch, pitch bucket, yaw offset and tolerance. With a baseline of 10
  // degrees this cell wants a body yaw of 100, give or take 20.
  const ExpectedPose left{"left", false, PitchBucket::Level, 90.0f, 20.0f};
  const ExpectedPose duck{"duck", true, PitchBucket::Down, 0.0f, 15.0f};
  const auto judge = [&](std::map<PlayerId, std::vector<test_input::PoseSample>> series,
                         std::vector<ExpectedPose> cells) {
    R r = runner_of({});
    r.remote_pose_series = std::move(series);
    r.scenario->assertions = {a::PoseMatrixCovered{std::move(cells)}};
    testing::internal::CaptureStdout();
    TestVerdict v = r.check_assertions();
    return std::pair{v, testing::internal::GetCapturedStdout()};
  };
  // With no remote series at all the check fails with a reason that counts 0 samples.
  EXPECT_EQ(judge({}, {left}).first.reason,
            "PoseMatrixCovered: no settled baseline facing found in 0 samples (walker never rendered a stable "
            "standing/level/idle pose)");
  EXPECT_NE(judge({{PlayerId(1), settled(9, 10.0f)}}, {}).first.reason.find("found in 9 samples"), std::string::npos);
  // An empty matrix passes once there is a baseline.
  EXPECT_EQ(judge({{PlayerId(1), settled(10, 10.0f)}}, {}).first.kind, TestVerdict::Kind::Passed);

  std::vector<test_input::PoseSample> series = settled(10, 10.0f);
  const auto add = [&](std::vector<test_input::PoseSample> more) { series.insert(series.end(), more.begin(), more.end()); };
  // One sample short of the 25 a cell needs, at 100 degrees, which is exactly 90 off the baseline;
  // the number held is the only thing that can fail this cell.
  add(settled(24, 100.0f));
  add(settled(30, 10.0f, true, 0.5f));
  // The longest series is the one judged. Player 2's three samples do not enter the total, which
  // is 10 + 24 + 30 = 64.
  auto [fail, fail_out] = judge({{PlayerId(5), series}, {PlayerId(2), settled(3, 0.0f)}}, {left, duck});
  EXPECT_EQ(fail.reason, "PoseMatrixCovered: 1/2 poses rendered correctly (baseline_facing=+10.0deg, 64 samples)");
  // Each cell gets its own line before the verdict, whether it passes or fails. The tick shown is
  // the middle of the stretch, 24 / 2 = 12 and 30 / 2 = 15, and at 192 ticks a second these print
  // as 0.06s and 0.08s. A positive pitch of 0.50 falls in the Down bucket.
  EXPECT_EQ(fail_out,
            "\n[TEST] Checking 1 assertions...\n"
            "[POSE_CHECK] FAIL left: expect(crouch=false pitch=Level yaw_off=+90±20) observed(crouch=false "
            "pitch=Level(+0.00) body_off=+90.0 state=Idle) held=24 run=24 t=0.06s tick=12\n"
            "[POSE_CHECK] PASS duck: expect(crouch=true pitch=Down yaw_off=+0±15) observed(crouch=true "
            "pitch=Down(+0.50) body_off=+0.0 state=Idle) held=30 run=30 t=0.08s tick=15\n"
            "[ASSERT:FAIL] PoseMatrixCovered: 1/2 poses rendered correctly (baseline_facing=+10.0deg, 64 samples)\n");
  // This sample comes after the crouched stretch, so it cannot lengthen the run of 24. The cell
  // passes all the same, which shows that the total held counts and not the longest unbroken run.
  add(settled(1, 100.0f));
  EXPECT_EQ(judge({{PlayerId(5), series}}, {left, duck}).first.kind, TestVerdict::Kind::Passed);

  // The series has standing samples, but none of them look up. The expected range covers 0
  // samples, so a matching stance means crouch and pitch together, and an empty range prints as
  // [+0,+0].
  const ExpectedPose back{"back", false, PitchBucket::Up, 180.0f, 10.0f};
  EXPECT_NE(judge({{PlayerId(5), series}}, {back}).second.find(
                "[POSE_CHECK] FAIL back: expect(crouch=false pitch=Up yaw_off=+180±10) observed(NO MATCHING SAMPLE; "
                "stance-matching body_off range [+0,+0] over 0 samples)\n"),
            std::string::npos);
}

// Equally long series: the lowest player id's is judged.
TEST(ScenarioAssertions, PoseMatrixTakesTheLowestIdAmongEquallyLongSeries) {
  R r = runner_of({});
  // The two series differ so that the choice shows in the verdict. Player 7 is crouched and
  // looking down throughout, which gives no baseline and would fail; player 3 stands level and
  // fills the cell with 40 samples.
  r.remote_pose_series = {{PlayerId(7), settled(40, 0.0f, true, 0.5f)}, {PlayerId(3), settled(40, 0.0f)}};
  r.scenario->assertions = {a::PoseMatrixCovered{{{"stand", false, PitchBucket::Level, 0.0f, 5.0f}}}};
  testing::internal::CaptureStdout();
  EXPECT_EQ(r.check_assertions().kind, TestVerdict::Kind::Passed);
  // The text is not needed, but the capture has to be closed, or the next test to open one would
  // abort.
  testing::internal::GetCapturedStdout();
}

}  // namespace
}  // namespace varlen::client::scenario_test
