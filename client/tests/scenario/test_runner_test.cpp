/*
 * Drives a TestInputPlayer against a RecordingHost: tests set the host's phase, players and
 * connection, then read back what the runner sent or asked of it. One scripted_input call is one
 * tick of the script, count_bot_tick is the counterpart for a bot, and judge decides after the
 * script whether the process should end and with which status. Waits, one-time actions and grace
 * periods are checked by counting calls, so adding or dropping one shifts the numbers expected
 * after it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "client/scenario/test_input.hpp"
#include "game/protocol/client_message.hpp"
#include "scenario_host_fake.hpp"

namespace varlen::client::scenario_test {
namespace {

namespace proto = game::protocol;
using Msg = proto::ClientMessage;

// Five calls: one waits, one runs, one pauses, and two finish the frame of three ticks.
// current_tick counts them all, ticks_in_frame only those that ran, so a pause costs the script
// none of its ticks.
TEST(ScenarioTickInput, WaitingFramesHoldNothingAndPauseAgainWhenThePhaseLeaves) {
  test_input::InputFrame walk = frame_of(3);
  walk.input.forward = true;
  walk.wait_for_playing_phase = true;
  TestInputPlayer runner = runner_of({walk});
  RecordingHost host;
  host.current_phase = ScriptPhase::Warmup;
  EXPECT_EQ(runner.scripted_input(host), game::PlayerInput{});
  EXPECT_EQ(runner.current_tick, 1u);
  EXPECT_EQ(runner.ticks_in_frame, 0u);
  host.current_phase = ScriptPhase::Playing;
  EXPECT_TRUE(runner.scripted_input(host).forward);
  host.current_phase = ScriptPhase::Other;
  EXPECT_FALSE(runner.scripted_input(host).forward);  // paused mid-frame
  EXPECT_EQ(runner.ticks_in_frame, 1u);
  host.current_phase = ScriptPhase::Playing;
  EXPECT_TRUE(runner.scripted_input(host).forward);
  EXPECT_TRUE(runner.scripted_input(host).forward);
  EXPECT_EQ(runner.frame_index, 1u);
  EXPECT_EQ(runner.current_tick, 5u);
  EXPECT_TRUE(runner.verdict_due());
  EXPECT_EQ(runner.scripted_input(host), game::PlayerInput{});
}

// A pair's partner may still be loading the map when the round starts: a frame that waits for a
// live peer holds the walker still until the client sees the other player alive.
TEST(ScenarioTickInput, AFrameWaitingForALivePeerHoldsNothingUntilAnotherPlayerIsAlive) {
  test_input::InputFrame walk = frame_of(2);
  walk.input.forward = true;
  walk.wait_for_live_peer = true;
  TestInputPlayer runner = runner_of({walk});
  RecordingHost host;
  host.current_phase = ScriptPhase::Playing;
  host.remotes = {game::PlayerId{2}};  // known, not yet spawned
  EXPECT_EQ(runner.scripted_input(host), game::PlayerInput{});
  // Two waiting calls equal the frame's length, so a wait that used up ticks would have moved on
  // to frame 1 here.
  EXPECT_EQ(runner.scripted_input(host), game::PlayerInput{});
  EXPECT_EQ(runner.frame_index, 0u);
  host.peer_alive = true;
  EXPECT_TRUE(runner.scripted_input(host).forward);
  EXPECT_TRUE(runner.scripted_input(host).forward);
  EXPECT_EQ(runner.frame_index, 1u);
}

// The ticks a frame update runs past the script's end measure nothing: the tick after the last
// scripted one reports the state it left, and the end-of-run checks read that.
TEST(ScenarioTickInput, MeasurementsStopOneTickAfterTheScript) {
  TestInputPlayer runner = runner_of({frame_of(2)});
  RecordingHost host;
  host.current_phase = ScriptPhase::Playing;
  std::vector<bool> measured;
  for (int i = 0; i < 5; ++i) {
    // Asked before the tick is run. Two scripted ticks and the one after them make three true
    // answers; asked after the call, the third would already be false.
    measured.push_back(runner.measures_this_tick());
    (void)runner.scripted_input(host);
  }
  EXPECT_EQ(measured, (std::vector<bool>{true, true, true, false, false}));
}

TEST(ScenarioTickInput, AZeroTickFrameLastsOneTickAndTakesItsActions) {
  test_input::InputFrame once = frame_of(0);
  once.input.jump = true;
  once.screenshot = "zero";
  TestInputPlayer runner = runner_of({once, frame_of(2)});
  RecordingHost host;
  // The host's phase is left alone because this frame waits for none. A single call takes the jump
  // and the screenshot and moves on to the next frame.
  EXPECT_TRUE(runner.scripted_input(host).jump);
  EXPECT_EQ(runner.frame_index, 1u);
  EXPECT_TRUE(runner.request_screenshot);
  EXPECT_EQ(runner.screenshot_label, "zero");
  EXPECT_FALSE(runner.scripted_input(host).jump);
}

TEST(ScenarioTickInput, OneTimeActionsRunOnTheFirstTickInTheirOrder) {
  test_input::InputFrame f = frame_of(2);
  f.team_switch = game::Team::Blue;
  f.report_first_enemy = proto::ReportReason::Toxic;
  f.kick_vote_first_enemy = true;
  f.set_ready = true;
  f.set_short_consent = false;
  f.chat = std::pair{std::string("gl hf"), true};
  TestInputPlayer runner = runner_of({f});
  RecordingHost host;
  // The list is not sorted: the expected target of both the report and the vote is 4, the lowest
  // id, not 9, the first one listed.
  host.remotes = {game::PlayerId(9), game::PlayerId(4), game::PlayerId(7)};
  testing::internal::CaptureStdout();
  runner.scripted_input(host);
  // The second tick of the same frame must add nothing, so each message below appears once.
  runner.scripted_input(host);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "[TICK:1] Local team changed to Blue\n");
  // The team change goes out unreliably; ready, consent and chat are reliable and keep this order.
  // The report and the vote appear in neither list and are read from the host's own fields.
  EXPECT_EQ(host.unreliable, (std::vector<Msg>{Msg{Msg::ChangeTeam{game::Team::Blue}}}));
  EXPECT_EQ(host.reliable, (std::vector<Msg>{Msg{Msg::SetReady{true}}, Msg{Msg::SetShortStartConsent{false}},
                                             Msg{Msg::Chat{"gl hf", true}}}));
  EXPECT_EQ(host.team, game::Team::Blue);
  EXPECT_EQ(runner.local_team, game::Team::Blue);
  EXPECT_EQ(host.report, (std::pair{game::PlayerId(4), proto::ReportReason::Toxic}));
  EXPECT_EQ(host.kick_vote, game::PlayerId(4));
  EXPECT_TRUE(host.ready);
  EXPECT_FALSE(host.consent);
}

// Without a connection nothing is sent, the chat line included; the local effects still happen.
TEST(ScenarioTickInput, WithoutAConnectionNothingIsSentAndNoTargetOnlyWarns) {
  test_input::InputFrame f = frame_of(1);
  f.team_switch = game::Team::Red;
  f.report_first_enemy = proto::ReportReason::Cheating;
  f.kick_vote_first_enemy = true;
  f.set_ready = true;
  f.set_short_consent = true;
  f.chat = std::pair{std::string("hello"), false};
  TestInputPlayer runner = runner_of({f});
  RecordingHost host;
  // No players are added either, so the report and the vote find no target and their fields stay
  // empty.
  host.is_connected = false;
  testing::internal::CaptureStdout();
  runner.scripted_input(host);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(host.unreliable.empty());
  EXPECT_TRUE(host.reliable.empty());
  EXPECT_EQ(host.team, game::Team::Red);
  EXPECT_TRUE(host.ready && host.consent);
  EXPECT_FALSE(host.report);
  EXPECT_FALSE(host.kick_vote);
}

TEST(ScenarioTickInput, ABotSendsReadyAndConsentOnceInWarmup) {
  TestScenario scenario;
  scenario.is_bot = true;
  TestInputPlayer runner = TestInputPlayer::for_scenario(std::move(scenario), 3);
  ASSERT_TRUE(runner.bot_brain);
  RecordingHost host;
  host.current_phase = ScriptPhase::Warmup;
  // Four warmup ticks, one pair of messages: sent on every tick, the list would hold eight.
  for (int i = 0; i < 4; ++i) runner.count_bot_tick(host);
  EXPECT_EQ(host.reliable,
            (std::vector<Msg>{Msg{Msg::SetReady{true}}, Msg{Msg::SetShortStartConsent{true}}}));
  EXPECT_EQ(runner.current_tick, 4u);
  EXPECT_FALSE(runner.verdict_due());
}

// ---- Verdict ----

struct VerdictRun {
  std::string out;
  std::optional<int> status;
  // Ticks since the first judge call, so an exit on that call is 0.
  game::u64 ended_at = 0;
};

// Updates every tick from the first verdict at tick 100 until the process would end.
VerdictRun run_verdict(TestInputPlayer& runner, RecordingHost& host, bool exit_on_complete,
                       std::function<void(game::u64)> between = {}) {
  // Outside the loop, so the same object goes into each judge call; one made inside would be empty
  // again every tick and carry nothing over.
  std::optional<game::u64> complete;
  VerdictRun run;
  testing::internal::CaptureStdout();
  for (game::u64 tick = 100; tick < 100 + 4000 && !run.status; ++tick) {
    // Runs before judge, so an event recorded here can change the verdict of the same tick.
    if (between) between(tick - 100);
    run.status = runner.judge(tick, complete, exit_on_complete, host);
    run.ended_at = tick - 100;
  }
  run.out = testing::internal::GetCapturedStdout();
  return run;
}

TEST(ScenarioVerdict, GraceIsTheLatestVerdictsMeasuredFromTheFirst) {
  RecordingHost host;
  {
    TestInputPlayer pass = runner_of({});
    const VerdictRun run = run_verdict(pass, host, false);
    EXPECT_EQ(run.status, 0);
    // 384 ticks for 2 s is 192 ticks a second, and the 8 s of a failing run are 8 * 192 = 1536.
    EXPECT_EQ(run.ended_at, 384u);
    EXPECT_TRUE(run.out.ends_with("\n[TEST] made_here PASSED\n[TEST] verdict-and-exit: frames + 2s grace elapsed (exit 0)\n"))
        << run.out.substr(run.out.size() - 200);
  }
  {
    TestInputPlayer fail = runner_of({}, {assertion::Connected{}});
    const VerdictRun run = run_verdict(fail, host, false);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.ended_at, 1536u);
    EXPECT_TRUE(run.out.ends_with("[TEST] made_here FAILED: Connected: false\n[TEST] verdict-and-exit: frames + 8s grace elapsed (exit 1)\n"));
  }
  {
    TestInputPlayer late = runner_of({}, {assertion::Connected{}});
    const VerdictRun run = run_verdict(late, host, false, [&](game::u64 since) {
      if (since == 1000) late.record_event(ConnectedToServer{});
    });
    EXPECT_EQ(run.status, 0);
    // By tick 1000 the 2 s grace, counted from the first verdict, has long passed, so the late
    // pass ends the run on that tick and not at 1384.
    EXPECT_EQ(run.ended_at, 1000u);
    EXPECT_TRUE(run.out.ends_with("grace elapsed (exit 0)\n"));
    EXPECT_NE(run.out.find("frames + 2s grace"), std::string::npos);
  }
  // One host serves all three runs, so the disconnects of each add up here.
  const auto disconnects = std::ranges::count(host.unreliable, Msg{Msg::Disconnect{}});
  EXPECT_EQ(disconnects, 3);
}

TEST(ScenarioVerdict, ExitOnCompleteEndsAtTheFirstUpdateAfterDisconnecting) {
  RecordingHost host;
  TestInputPlayer runner = runner_of({}, {assertion::Connected{}});
  const VerdictRun run = run_verdict(runner, host, true);
  EXPECT_EQ(run.status, 1);
  // There is no grace even though the verdict is a failure, but the disconnect is still sent.
  EXPECT_EQ(run.ended_at, 0u);
  EXPECT_EQ(host.unreliable, (std::vector<Msg>{Msg{Msg::Disconnect{}}}));
  EXPECT_EQ(run.out.find("verdict-and-exit"), std::string::npos);
}

TEST(ScenarioVerdict, NoScenarioFailsSilentlyAndNoAssertionsPass) {
  TestInputPlayer none;
  testing::internal::CaptureStdout();
  // A runner without a scenario fails and prints nothing, while a scenario with an empty assertion
  // list passes and prints its header.
  EXPECT_EQ(none.check_assertions(), (TestVerdict{TestVerdict::Kind::Failed, "No scenario loaded"}));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  TestInputPlayer empty = runner_of({});
  testing::internal::CaptureStdout();
  EXPECT_EQ(empty.check_assertions(), TestVerdict{});
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n[TEST] Checking 0 assertions...\n[RESULT] PASS\n");
}

TEST(ScenarioVerdict, TheFirstFailureEndsTheChecking) {
  TestInputPlayer runner = runner_of({}, {assertion::IsAlive{}, assertion::Died{}, assertion::GotKill{}});
  testing::internal::CaptureStdout();
  // IsAlive passes with 0 deaths, Died fails, and GotKill is not looked at: it prints no line,
  // though the header counts all three.
  EXPECT_EQ(runner.check_assertions().reason, "Died: 0 deaths");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n[TEST] Checking 3 assertions...\n[ASSERT:PASS] IsAlive: deaths=0\n[ASSERT:FAIL] Died: 0 deaths\n");
}

}  // namespace
}  // namespace varlen::client::scenario_test
