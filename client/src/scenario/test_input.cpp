/*
 * Plays a test scenario tick by tick and decides when and with what status the run ends.
 * `for_scenario` sets up the runner, then either `scripted_input` walks through the frames or
 * `count_bot_tick` advances the clock for a bot. Once the last frame is used up, `verdict_due`
 * turns true for a scripted run and `judge` turns the assertions into an exit status, at once or
 * after a grace period. `frame_index`, `ticks_in_frame` and `current_tick` carry the progress
 * between calls.
 */
#include "client/scenario/test_input.hpp"

#include <array>
#include <cmath>

#include <fmt/format.h>

#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "scenario/report_text.hpp"

namespace varlen::client {

namespace test_input_cpp {

namespace proto = game::protocol;

constexpr std::string_view kLoopTarget = "client::game_tick_loop";
constexpr f32 kPitchBucketRadians = 0.35f;

}  // namespace test_input_cpp

std::optional<u32> TestScenario::duration_ticks() const {
  u32 sum = 0;
  // No value means that the sum does not fit in a u32; an empty script gives 0.
  for (const test_input::InputFrame& frame : frames)
    if (__builtin_add_overflow(sum, frame.duration_ticks, &sum)) return std::nullopt;
  return sum;
}

f32 TestScenario::duration_seconds() const {
  // An overflowing sum reads as 0 seconds here, so callers that must tell it from an empty script
  // need `duration_ticks`.
  return static_cast<f32>(duration_ticks().value_or(0)) / static_cast<f32>(kTestTicksPerSecond);
}

PitchBucket pitch_bucket(f32 aim_pitch) {
  using test_input_cpp::kPitchBucketRadians;
  // Negative pitch is up, and both limits belong to the outer buckets: -0.35 is Up, 0.2 is Level
  // and 0.35 is Down.
  if (aim_pitch <= -kPitchBucketRadians) return PitchBucket::Up;
  if (aim_pitch >= kPitchBucketRadians) return PitchBucket::Down;
  return PitchBucket::Level;
}

std::string_view pitch_bucket_name(PitchBucket bucket) {
  // Indexed by the enumerator's value, so the names must keep the order of `PitchBucket`.
  constexpr std::array<std::string_view, 3> kNames = {"Up", "Level", "Down"};
  return kNames[static_cast<game::usize>(bucket)];
}

std::string_view animation_state_name(game::AnimationState state) {
  constexpr std::array<std::string_view, 15> kNames = {
      "Idle",     "Walking",   "Running",  "Jumping",        "Falling",  "Landing",  "CrouchIdle", "CrouchWalking",
      "Shooting", "Reloading", "Throwing", "KnifeAttacking", "Planting", "Defusing", "Dead"};
  const auto index = static_cast<game::usize>(state);
  return index < kNames.size() ? kNames[index] : "Unknown";
}

f32 wrap_degrees(f32 degrees) {
  // `fmod` keeps the sign of its first operand, so a negative remainder is lifted by a full turn.
  // 190 becomes 370, 10 and then -170; -190 becomes -10, 350 and then 170. An input of 180 gives
  // -180.
  f32 r = std::fmod(degrees + 180.0f, 360.0f);
  if (r < 0.0f) r += 360.0f;
  return r - 180.0f;
}

TestInputPlayer TestInputPlayer::for_scenario(TestScenario scenario, game::u64 bot_seed) {
  TestInputPlayer runner;
  for (const TestAssertion& check : scenario.assertions)
    if (const auto* gates = std::get_if<assertion::TraversedWaypoints>(&check)) {
      // Only the first assertion of this kind supplies the gates; the loop below treats pose cells
      // the same way.
      runner.waypoints = gates->gates;
      break;
    }
  for (const TestAssertion& check : scenario.assertions)
    if (const auto* poses = std::get_if<assertion::PoseMatrixCovered>(&check)) {
      runner.pose_capture_expected = poses->cells;
      break;
    }
  // A bot keeps no frame times; a scripted run keeps a few minutes' worth without growing.
  if (scenario.is_bot)
    runner.bot_brain.emplace(bot_seed);
  else
    runner.frame_times.reserve(8192);
  // Moved last, since the loops and the bot test above still read the scenario.
  runner.scenario = std::move(scenario);
  return runner;
}

game::PlayerInput TestInputPlayer::scripted_input(ScenarioHost& host) {
  using namespace test_input_cpp;
  // A finished script yields empty input and no longer advances `current_tick`.
  if (!scenario || frame_index >= scenario->frames.size()) return {};
  const test_input::InputFrame& frame = scenario->frames[frame_index];
  const ScriptPhase phase = host.phase();
  if ((frame.wait_for_buy_phase && phase != ScriptPhase::BuyPhase) ||
      (frame.wait_for_playing_phase && phase != ScriptPhase::Playing) ||
      (frame.wait_for_live_peer && !host.remote_player_alive())) {
    // Waiting advances the run's clock but not the frame, so a frame's duration counts only ticks
    // in which its condition held. The condition is tested on every tick, so a frame also pauses
    // midway.
    report_text::bump(current_tick);
    return {};
  }
  // Taken before the counters move. It guards the one-off actions below, which would otherwise
  // repeat on every tick of the frame.
  const bool first_tick = ticks_in_frame == 0;
  report_text::bump(ticks_in_frame);
  report_text::bump(current_tick);
  if (ticks_in_frame >= frame.duration_ticks) {
    ++frame_index;
    ticks_in_frame = 0;
  }
  // `frame` stays valid: the script is never changed while it runs.
  const test_input::InputFrame& f = frame;
  if (!first_tick) return f.input;

  if (f.screenshot) {
    request_screenshot = true;
    screenshot_label = *f.screenshot;
  }
  if (f.team_switch) {
    // The local team changes even without a connection; only the message depends on one.
    if (host.connected()) host.send(proto::ClientMessage{proto::ClientMessage::ChangeTeam{*f.team_switch}});
    host.set_local_team(*f.team_switch);
    record_event(LocalTeamChanged{*f.team_switch});
    VLOG_INFO(kLoopTarget, "[TEST] Team switch to {}", game::team_name(*f.team_switch));
  }
  if (f.report_first_enemy) {
    if (const auto target = host.lowest_remote_player())
      host.set_pending_report(*target, *f.report_first_enemy);
    else
      VLOG_WARN(kLoopTarget, "[TEST] report_first_enemy: no remote players visible");
  }
  if (f.kick_vote_first_enemy) {
    if (const auto target = host.lowest_remote_player())
      host.set_pending_kick_vote(*target);
    else
      VLOG_WARN(kLoopTarget, "[TEST] kick_vote_first_enemy: no remote players visible");
  }
  if (f.set_ready) {
    if (host.connected()) host.send_reliable(proto::ClientMessage{proto::ClientMessage::SetReady{*f.set_ready}});
    host.set_ready(*f.set_ready);
    VLOG_INFO(kLoopTarget, "[TEST] Ready: {}", *f.set_ready);
  }
  if (f.set_short_consent) {
    if (host.connected())
      host.send_reliable(proto::ClientMessage{proto::ClientMessage::SetShortStartConsent{*f.set_short_consent}});
    host.set_short_consent(*f.set_short_consent);
    VLOG_INFO(kLoopTarget, "[TEST] Short-match consent: {}", *f.set_short_consent);
  }
  if (f.chat) {
    // Like every other networked action, a chat line goes out only over a connection.
    if (host.connected())
      host.send_reliable(proto::ClientMessage{proto::ClientMessage::Chat{f.chat->first, f.chat->second}});
    VLOG_INFO(kLoopTarget, "[TEST] Chat sent (team_only={}): {}", f.chat->second, game::log::escape(f.chat->first));
  }
  return f.input;
}

void TestInputPlayer::count_bot_tick(ScenarioHost& host) {
  namespace proto = game::protocol;
  report_text::bump(current_tick);
  if (host.phase() != ScriptPhase::Warmup || !host.connected()) return;
  if (!host.is_ready()) {
    // The local flag is set right after sending, so that the check above can stop the message from
    // going out on every tick.
    host.send_reliable(proto::ClientMessage{proto::ClientMessage::SetReady{true}});
    host.set_ready(true);
  }
  if (!host.is_short_consent()) {
    host.send_reliable(proto::ClientMessage{proto::ClientMessage::SetShortStartConsent{true}});
    host.set_short_consent(true);
  }
}

bool TestInputPlayer::verdict_due() const {
  // A bot run never ends through its script; a runner without a scenario is due at once.
  return !bot_brain && (!scenario || frame_index >= scenario->frames.size());
}

// True on each tick until the verdict is due, then exactly once more, so that the final state is
// still measured. The short circuit leaves the flag untouched before that.
bool TestInputPlayer::measures_this_tick() { return !verdict_due() || !std::exchange(final_state_measured, true); }

int TestInputPlayer::connection_error() const {
  report_text::emit(
      fmt::format("\n[TEST] {} CONNECTION ERROR\n", scenario ? scenario->name : std::string_view("unknown")));
  return kConnectionErrorStatus;
}

std::optional<int> TestInputPlayer::judge(game::u64 game_tick, std::optional<game::u64>& complete_tick,
                                          bool exit_on_complete, ScenarioHost& host) const {
  namespace proto = game::protocol;
  const std::string_view name = scenario ? scenario->name : std::string_view("unknown");
  const TestVerdict verdict = check_assertions();
  const bool passed = verdict.kind == TestVerdict::Kind::Passed;
  const int status = passed ? 0 : 1;
  report_text::emit(passed ? fmt::format("\n[TEST] {} PASSED\n", name)
                           : fmt::format("\n[TEST] {} FAILED: {}\n", name, verdict.reason));
  const auto disconnect = [&] {
    if (host.connected()) host.send(proto::ClientMessage{proto::ClientMessage::Disconnect{}});
  };
  if (exit_on_complete) {
    disconnect();
    return status;
  }
  // The caller's optional holds the tick of the first judgement between calls; resetting it would
  // restart the grace period.
  if (!complete_tick) complete_tick = game_tick;
  const game::u64 grace = passed ? kPassGraceTicks : kFailGraceTicks;
  // No value tells the caller to keep running. Assertions are checked again on each call, so the
  // verdict, and with it the length of the grace period, can still change.
  if (game_tick - *complete_tick < grace) return std::nullopt;
  disconnect();
  report_text::emit(fmt::format("[TEST] verdict-and-exit: frames + {}s grace elapsed (exit {})\n",
                                grace / kTestTicksPerSecond, status));
  return status;
}

}  // namespace varlen::client
