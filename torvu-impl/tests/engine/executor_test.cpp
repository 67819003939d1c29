/*
 * Checks how passing time becomes plugin updates, first one loop iteration at a time and then
 * through a whole headless run. Elapsed time is added to the lag, the lag is spent in steps, and
 * each step reaches the plugin as the dt of its context, which is where the tests read it. The
 * loop state belongs to the caller and carries lag, frame number and last throttle between
 * iterations. A manual clock makes the numbers repeatable, provided the state takes its start time
 * before the clock is advanced. The rest covers reading the scene override from arguments and the
 * executor's defaults.
 */
#include "torvu-impl/engine/executor.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/ranges.h>

#include "engine/engine_test_support.hpp"

namespace torvu::executor_test {
namespace {

using namespace engine_testing;

// The plugin's callback holds a reference to this, so it must be declared before the engine that
// owns the plugin.
struct StepsCounter {
  std::vector<f32> steps;
};

// Records the length of every step through the plugin context.
std::unique_ptr<RecordingPlugin> step_recorder(StepsCounter& counter) {
  auto plugin = std::make_unique<RecordingPlugin>();
  plugin->on_call = [&counter](std::string_view name, PluginContext& context) -> GameResult {
    // The callback sees every plugin call, init included, so it filters for update; otherwise
    // other calls would count as steps.
    if (name == "update") counter.steps.push_back(context.dt);
    return {};
  };
  return plugin;
}

class GameLoopIterationTest : public EngineTest {
 protected:
  // An engine whose plugins are on, with `counter` recording every step's length.
  std::unique_ptr<Engine> recording_engine(StepsCounter& counter) {
    auto engine = make_engine();
    engine->add_plugin(step_recorder(counter));
    engine->enable_plugins(std::nullopt, true, LoopController::running_flag(running));
    return engine;
  }
  bool running = true;
};

TEST_F(GameLoopIterationTest, TurnsElapsedTimeIntoFixedStepsWithCarriedLagAndThrottle) {
  struct Case {
    const char* name;
    f32 dt;
    f32 lag;
    // Seconds the clock moves before the iteration, added to the lag already owed.
    f64 elapsed;
    usize frame;
    // A throttle needs at least five frames since this one, as well as a lag above the threshold:
    // frame 10 after 3 may throttle, frame 7 after 3 may not.
    usize last_throttle;
    usize expected_steps;
    f32 expected_step;  // length of every step
    f32 expected_lag;
    usize expected_last_throttle;
  };
  // In the second case 0.1 s holds about six steps of 1/60; four run, taking 0.0667, and 0.0333 is
  // carried. In the third, 7 frames have passed and 0.05 is over 1/30, so one step takes all of
  // it. The fourth has the same lag but only 4 frames behind it, so four steps of 1/192 run and
  // 0.0292 stays.
  const Case cases[] = {
      {"three steps, no throttle yet", 1.0f / 60, 0.0f, 0.0501, 2, 0, 3, 1.0f / 60, 0.0001f, 0},
      {"four at most, the rest carried", 1.0f / 60, 0.0f, 0.1, 2, 0, 4, 1.0f / 60, 0.1f - 4.0f / 60, 0},
      {"throttle takes the whole lag", 1.0f / 192, 0.05f, 0.0, 10, 3, 1, 0.05f, 0.0f, 10},
      {"throttle needs five frames", 1.0f / 192, 0.05f, 0.0, 7, 3, 4, 1.0f / 192, 0.05f - 4.0f / 192, 3},
      {"below one step nothing runs", 1.0f / 60, 0.0f, 0.01, 2, 0, 0, 0.0f, 0.01f, 0},
      {"a long stall is one throttle step of all of it", 1.0f / 60, 0.0f, 2.5, 10, 0, 1, 2.5f, 0.0f, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepsCounter counter;
    auto engine = recording_engine(counter);
    ManualClock clock;
    LoopState state{clock.now(), c.lag, c.frame, c.last_throttle};
    // Moved after the state has stored its start time, so the iteration measures exactly
    // c.elapsed.
    clock.advance(std::chrono::duration<f64>(c.elapsed));
    game_loop_iteration(*engine, LoopController::running_flag(running), clock, state, LoopTiming{}, c.dt);
    ASSERT_EQ(counter.steps.size(), c.expected_steps);
    for (f32 step : counter.steps) EXPECT_NEAR(step, c.expected_step, 1e-5f);
    EXPECT_NEAR(state.lag, c.expected_lag, 1e-4f);
    EXPECT_EQ(state.last_throttle_frame, c.expected_last_throttle);
    // Must hold even when no step ran: in the 0.01 s case the time is already in the lag, and an
    // old start time would count it again next iteration.
    EXPECT_EQ(state.last_update_time, clock.now());
    EXPECT_NEAR(engine->elapsed_time, c.expected_step * static_cast<f32>(c.expected_steps), 1e-4f);
  }
}

// A loaded machine: every frame takes a quarter of a second. The steps between throttles run
// at dt and the throttle every fifth frame takes everything owed, so the engine's clock keeps
// up with the wall clock instead of falling behind by what a step could not hold.
TEST_F(GameLoopIterationTest, UnderLoadTheEngineClockKeepsRealTime) {
  StepsCounter counter;
  auto engine = recording_engine(counter);
  ManualClock clock;
  LoopState state{clock.now(), 0.0f, 0, 0};
  constexpr f32 kDt = 1.0f / 192;
  constexpr int kFrames = 40;
  for (int frame = 0; frame < kFrames; ++frame) {
    clock.advance(std::chrono::milliseconds(250));
    game_loop_iteration(*engine, LoopController::running_flag(running), clock, state, LoopTiming{}, kDt);
    // The iteration leaves the frame number to its caller. Without this line five frames would
    // never pass and no throttle would come due.
    ++state.frame_number;
  }
  const f32 wall = 0.25f * kFrames;
  // Time is either simulated or still owed, so the two together must equal the wall clock's 10 s.
  EXPECT_NEAR(engine->elapsed_time + state.lag, wall, 1e-3f);
  // Frames 36 to 39 each add 0.25 s and spend 4/192, so about 0.92 s is still owed at the end,
  // within the 1.3 allowed.
  EXPECT_GT(engine->elapsed_time, wall - 1.3f);
  const usize throttles = static_cast<usize>(std::ranges::count_if(counter.steps, [](f32 s) { return s > 0.1f; }));
  // Throttles fall on frames 5, 10 and so on up to 35, which makes 40 / 5 - 1 = 7. Frame 0 has
  // none, as no frames have passed since the last throttle. Normal steps last about 0.005 s, so
  // 0.1 separates the two kinds.
  EXPECT_EQ(throttles, usize{kFrames / 5 - 1}) << fmt::format("{}", counter.steps);
}

TEST_F(GameLoopIterationTest, LagThatAPluginBreaksIsRepaired) {
  struct Case {
    const char* name;
    f32 written;
    f32 expected;
  };
  const Case cases[] = {{"negative ends the steps at zero", -1.0f, 0.0f},
                        {"not a number resets to zero", std::numeric_limits<f32>::quiet_NaN(), 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto engine = make_engine();
    auto plugin = std::make_unique<RecordingPlugin>();
    // Stays valid after the move, because the engine keeps the plugin alive until the end of the
    // loop body.
    auto* raw = plugin.get();
    raw->on_call = [&](std::string_view name, PluginContext& context) -> GameResult {
      // The context's lag refers to the loop state's own value, so this write changes what the
      // running iteration has left to spend.
      if (name == "update") context.lag = c.written;
      return {};
    };
    engine->add_plugin(std::move(plugin));
    bool running = true;
    engine->enable_plugins(std::nullopt, true, LoopController::running_flag(running));
    ManualClock clock;
    LoopState state{clock.now(), 0.0f, 2, 0};
    clock.advance(0.05s);
    game_loop_iteration(*engine, LoopController::running_flag(running), clock, state, LoopTiming{}, 1.0f / 60);
    // The next iteration starts from a sane lag.
    game_loop_iteration(*engine, LoopController::running_flag(running), clock, state, LoopTiming{}, 1.0f / 60);
    // 0.05 s would hold more than one step of 1/60, but the first update spoils the lag and ends
    // the stepping. The second iteration adds no time, so it runs none.
    EXPECT_EQ(count_of(*raw->calls, "update"), 1u);
    // An exact comparison also catches a NaN left in place, since NaN equals nothing.
    EXPECT_EQ(state.lag, c.expected);
  }
}

// Errors must be reported after each step and not once per iteration; otherwise the handler calls
// and log lines would not pair up with the steps.
TEST_F(GameLoopIterationTest, QueuedPluginErrorsAreReportedEveryStepEvenWithoutAWindow) {
  auto engine = make_engine();
  auto plugin = std::make_unique<RecordingPlugin>();
  plugin->on_call = [](std::string_view name, PluginContext&) -> GameResult {
    if (name == "update") return std::unexpected(GameError::string("boom"));
    return {};
  };
  auto* raw = plugin.get();
  engine->add_plugin(std::move(plugin));
  bool running = true;
  engine->enable_plugins(std::nullopt, true, LoopController::running_flag(running));
  ManualClock clock;
  LoopState state{clock.now(), 0.0f, 0, 0};
  // 2.2 steps' worth gives two whole steps, with a margin against rounding. The lag is above 1/30,
  // but at frame 0 no throttle is due, so it isn't merged into one step.
  clock.advance(std::chrono::duration<f64>(2.2 / 60));
  const auto logged = scene_testing::logged_during([&] {
    game_loop_iteration(*engine, LoopController::running_flag(running), clock, state, LoopTiming{}, 1.0f / 60);
  });
  EXPECT_EQ(count_of(*raw->calls, "on_game_error"), 2u);
  EXPECT_EQ(count_of(*raw->calls, "post_update"), 0u);
  // The plugin is told of each error but leaves handles_errors false, so both errors are logged as
  // well.
  EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Error),
            (std::vector<std::string>{"An error occurred in update plugin method. Reason: boom",
                                      "An error occurred in update plugin method. Reason: boom"}));
  EXPECT_TRUE(engine->game_errors.empty());
}

TEST(ExecutorOptions, ReadsTheOverrideSceneAndIgnoresEverythingElse) {
  struct Case {
    std::vector<std::string> args;
    std::optional<std::string> expected;
  };
  // The list starts with the first real argument, without the program name. An unknown option, a
  // missing value, --help or --version all give no scene, and --help does so even after a valid
  // -o.
  const Case cases[] = {
      {{}, std::nullopt},
      {{"-o", "maps/a.kzs"}, "maps/a.kzs"},
      {{"--override-scene", "maps/a.kzs"}, "maps/a.kzs"},
      {{"--override-scene=maps/a.kzs"}, "maps/a.kzs"},
      {{"--host-map", "x"}, std::nullopt},
      {{"-o", "a", "--help"}, std::nullopt},
      {{"-o"}, std::nullopt},
      {{"--version"}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExecutorOptions::parse(c.args).override_scene, c.expected) << fmt::format("{}", fmt::join(c.args, " "));
  }
}

class HeadlessExecutorTest : public EngineTest {};

TEST_F(HeadlessExecutorTest, FreshExecutorHasTheLoopDefaults) {
  // The null first argument makes the executor headless; the window parameters are passed but no
  // graphics context comes to life.
  Executor executor = Executor::from_params(nullptr, GraphicsContextParams{}, small_init());
  EXPECT_EQ(*executor.desired_update_rate, 60u);
  EXPECT_EQ(*executor.frame_rate_limit, 0u);
  EXPECT_EQ(executor.timing.throttle_frame_interval, 5u);
  EXPECT_EQ(executor.timing.throttle_threshold, 1.0f / 30.0f);
  EXPECT_TRUE(executor.resource_hot_reloading);
  EXPECT_TRUE(executor.engine->plugins.empty());
  EXPECT_FALSE(executor.engine->graphics_context.is_initialized());
}

TEST_F(HeadlessExecutorTest, RunsAThousandStepsAt192HzWithASceneAndAPlugin) {
  Executor executor = Executor::from_params(nullptr, GraphicsContextParams{}, small_init());
  *executor.desired_update_rate = 192;
  executor.args = {"-o", "maps/arena.kzs"};
  ManualClock clock;
  // The executor only borrows the clock, so the clock must outlive run().
  executor.clock = &clock;
  executor.engine->scenes.add(Scene::make_new());
  auto plugin = std::make_unique<RecordingPlugin>();
  auto* raw = plugin.get();
  // run() consumes the executor and the plugin with it. This copy keeps the call list readable
  // afterwards, when raw must no longer be used.
  auto calls = raw->calls;
  u32 updates = 0;
  f32 last_elapsed = 0.0f;
  std::optional<std::string> scene_path;
  raw->on_call = [&](std::string_view name, PluginContext& context) -> GameResult {
    // Copied out during init for the same reason: the plugin's own field is gone once run()
    // returns.
    if (name == "init") scene_path = raw->scene_path;
    if (name != "update") return {};
    EXPECT_FLOAT_EQ(context.dt, 1.0f / 192);
    // Read before the current step is added, so the 1000th update sees 999 / 192, about 5.203 s.
    last_elapsed = context.elapsed_time;
    // Leaving is up to the plugin, as a headless run gets no window event to end it.
    if (++updates == 1000) context.loop_controller.exit();
    return {};
  };
  executor.add_plugin(std::move(plugin));
  std::move(executor).run();

  EXPECT_EQ(updates, 1000u);
  EXPECT_EQ(scene_path, "maps/arena.kzs");
  EXPECT_EQ(count_of(*calls, "post_update"), 0u);
  EXPECT_EQ(count_of(*calls, "on_deinit"), 1u);
  // Plugins are switched off as the loop ends, and no call may follow that.
  EXPECT_EQ(calls->back(), "on_deinit");
  EXPECT_NEAR(last_elapsed, 999.0f / 192, 1e-3f);
  // Each sleep is two thirds of what was left of the step.
  ASSERT_FALSE(clock.sleeps.empty());
  // The manual clock doesn't move while the engine works, so the first sleep sees a whole step
  // left: 1/192 s is 5.21 ms, and two thirds of it is about 3.47 ms.
  EXPECT_NEAR(std::chrono::duration<f64>(clock.sleeps.front()).count(), 0.66666 / 192, 1e-6);
}

// A rate of zero has no finite step length, so it must act as a rate of 1, giving a dt of exactly
// 1 s.
TEST_F(HeadlessExecutorTest, AnUpdateRateOfZeroRunsOneStepPerSecond) {
  Executor executor = Executor::from_params(nullptr, GraphicsContextParams{}, small_init());
  *executor.desired_update_rate = 0;
  executor.resource_hot_reloading = false;
  ManualClock clock;
  executor.clock = &clock;
  auto plugin = std::make_unique<RecordingPlugin>();
  plugin->on_call = [](std::string_view name, PluginContext& context) -> GameResult {
    if (name == "update") {
      EXPECT_EQ(context.dt, 1.0f);
      // Ends the run after the first update; if no update came, the loop would not return and the
      // test would hang.
      context.loop_controller.exit();
    }
    return {};
  };
  executor.add_plugin(std::move(plugin));
  std::move(executor).run();
}

}  // namespace
}  // namespace torvu::executor_test
