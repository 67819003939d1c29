/*
 * Drives the engine: it turns measured time into update steps and runs them until the loop is told
 * to stop. Executor::run loads the resource registry, then either hands control to the platform's
 * event loop or runs run_headless itself. In headless mode each pass goes through
 * game_loop_iteration, which adds the elapsed time to the lag in LoopState and pays it off in
 * steps through executor_run_step. Plugins can change that lag during a step, so the loop looks at
 * it again after each one.
 */
#include "torvu-impl/engine/executor.hpp"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/file_system_watcher.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"

namespace torvu {

namespace {
// Whole seconds and the remainder are converted apart: 2,500,000,000 ns becomes 2 + 0.5 = 2.5. A
// clock that went backwards counts as no time.
f32 executor_seconds_between(LoopClock::TimePoint from, LoopClock::TimePoint to) {
  if (to < from) return 0.0f;
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  return static_cast<f32>(elapsed / 1'000'000'000) + static_cast<f32>(elapsed % 1'000'000'000) / 1e9f;
}

std::chrono::nanoseconds executor_duration_since(std::chrono::steady_clock::time_point start) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() < 0 ? std::chrono::nanoseconds(0)
                             : std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
}

void executor_run_step(Engine& engine, LoopController loop_controller, f32& lag, f32 step) {
  engine.pre_update(step, loop_controller, lag);

  const auto ui_start = std::chrono::steady_clock::now();
  const std::optional<glm::uvec2> window_size = engine.graphics_context.window_inner_size();
  for (UiBox& ui : engine.user_interfaces) ui->update(window_size ? glm::vec2(*window_size) : ui->screen_size(), step);
  engine.performance_statistics.ui_time = executor_duration_since(ui_start);

  engine.elapsed_time += step;

  const auto plugins_start = std::chrono::steady_clock::now();
  if (engine.plugins_enabled()) {
    PluginContext context = engine.plugin_context(loop_controller, lag, step);
    if (engine.graphics_context.is_initialized()) {
      for (PluginContainer& plugin : engine.plugins) {
        engine.game_errors.verify_plugin("post_update", plugin.get().post_update(context));
      }
    }
    // Headless too: an error nobody reports is an error nobody sees.
    engine.report_game_errors(context);
  }
  engine.performance_statistics.plugins_time += executor_duration_since(plugins_start);
  // Per-step input is cleared only after post_update, which can still read it.
  if (engine.graphics_context.is_initialized()) engine.input_state.reset_per_step();

  // Reloading waits until the plugin callbacks of this step have returned. The first failure ends
  // the pass, so later pending plugins are not tried in this step.
  for (usize index = 0; index < engine.plugins.size(); ++index) {
    ReloadablePlugin* reloadable = engine.plugins[index].as_reloadable();
    if (reloadable == nullptr || !reloadable->reload_pending()) continue;
    if (auto reloaded = engine.reload_plugin(index, loop_controller, lag, step); !reloaded) {
      Log::err(fmt::format("Unable to reload dynamic plugins. Reason: {}", reloaded.error()));
      break;
    }
  }
}
}  // namespace

void SteadyLoopClock::sleep_for(std::chrono::nanoseconds duration) {
  timespec left{static_cast<time_t>(duration.count() / 1'000'000'000),
                static_cast<long>(duration.count() % 1'000'000'000)};
  // A signal can cut the sleep short; nanosleep then stores the remaining time in left, and the
  // loop sleeps for that. Any other error ends the wait.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

// Accepts -o a, -oa, --override-scene a and --override-scene=a. Parsing is all or nothing: an
// unknown option, a missing value or a second scene yields default options, so -o a --x overrides
// nothing.
ExecutorOptions ExecutorOptions::parse(std::span<const std::string> args) {
  ExecutorOptions options;
  for (usize i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<std::string> value;
    if (arg == "-o" || arg == "--override-scene") {
      if (i + 1 >= args.size()) return {};
      value = args[++i];
    } else if (arg.starts_with("--override-scene=")) {
      value = arg.substr(std::string_view("--override-scene=").size());
    } else if (arg.starts_with("-o") && arg.size() > 2) {
      value = arg.substr(2);
    } else {
      // An option the executor does not define fails the whole parse, which is ignored.
      return {};
    }
    if (options.override_scene) return {};
    options.override_scene = std::move(value);
  }
  return options;
}

// With dt 0.25 and a lag of 0.6, two steps run and 0.1 is carried to the next call. At most four
// steps run per call, so a lag of 1.5 leaves 0.5 owed. These figures assume no throttling and no
// plugin that changes the lag.
void game_loop_iteration(Engine& engine, LoopController loop_controller, LoopClock& clock, LoopState& state,
                         const LoopTiming& timing, f32 dt) {
  const LoopClock::TimePoint now = clock.now();
  const f32 elapsed = executor_seconds_between(state.last_update_time, now);
  state.last_update_time = now;
  state.lag += elapsed;
  // A plugin may have written anything into the lag; a NaN would never drain.
  if (std::isnan(state.lag)) state.lag = 0.0f;

  if (state.lag >= dt) {
    for (usize steps = 0;;) {
      if (state.frame_number < state.last_throttle_frame) panic("attempt to subtract with overflow");
      f32 step = dt;
      if (state.lag >= timing.throttle_threshold &&
          state.frame_number - state.last_throttle_frame >= timing.throttle_frame_interval) {
        // One long step for all the time owed: a loop that falls behind keeps real time, and
        // everything that counts time by the step (timers, resends, the clock) stays true.
        step = state.lag;
        // Cleared before the step runs, so that a lag written by a plugin during the long step is
        // not overwritten.
        state.lag = 0.0f;
        state.last_throttle_frame = state.frame_number;
      }
      executor_run_step(engine, loop_controller, state.lag, step);
      if (state.lag >= dt) {
        state.lag -= dt;
      } else if (state.lag < 0.0f) {
        state.lag = 0.0f;
      }
      ++steps;
      // The test is negated as a whole so that a NaN lag ends the loop too.
      if (!(state.lag >= dt && steps < 4)) break;
    }
  }

  if (auto* context = engine.graphics_context.as_initialized()) context->window->request_redraw();
}

Executor Executor::from_params(std::unique_ptr<EventLoop> event_loop, GraphicsContextParams params,
                               EngineInit init) {
  Executor executor;
  executor.event_loop = std::move(event_loop);
  executor.engine = std::make_unique<Engine>(std::move(params), std::move(init));
  return executor;
}

void Executor::run() && {
  SteadyLoopClock steady;
  LoopClock& loop_clock = clock ? *clock : steady;

  Log::info("Initializing resource registry.");
  engine->resource_manager.update_or_load_registry();
  if (resource_hot_reloading) {
    auto watcher = FileSystemWatcher::create_skipping(".", unwatched_folders);
    if (watcher) {
      engine->resource_manager.state()->watcher = std::move(*watcher);
    } else {
      Log::err(fmt::format("Unable to create resource watcher. Reason {}", watcher.error().debug()));
    }
  }
  const ExecutorOptions options = ExecutorOptions::parse(args);

  if (event_loop) {
    WindowedLoopHandler handler(*engine, options.override_scene, desired_update_rate, frame_rate_limit, timing,
                                loop_clock);
    auto result = event_loop->run([&](const Event& event, ActiveEventLoop& active) { handler.handle_event(event, active); });
    if (!result) panic(fmt::format("The event loop failed: {}", result.error()));
  } else {
    run_headless(loop_clock, options.override_scene);
  }
  // Destroying the engine here runs its teardown while the executor's event loop still exists.
  engine.reset();
}

void Executor::run_headless(LoopClock& loop_clock, const std::optional<std::string>& override_scene) {
  bool running = true;
  LoopState state;
  state.last_update_time = loop_clock.now();
  // Starting with one full step owed makes the first pass update at once. A rate of zero is
  // treated as 1, which keeps the division valid.
  state.lag = 1.0f / static_cast<f32>(std::max(*desired_update_rate, 1u));
  while (running) {
    const u32 rate = std::max(*desired_update_rate, 1u);
    // The loop already turns while the registry loads, and plugins join on the first pass that
    // finds it loaded.
    if (!engine->plugins_enabled() && engine->resource_manager.registry_is_loaded()) {
      engine->enable_plugins(override_scene, true, LoopController::running_flag(running));
    }
    engine->register_scripted_scenes();
    const f32 dt = 1.0f / static_cast<f32>(rate);
    game_loop_iteration(*engine, LoopController::running_flag(running), loop_clock, state, timing, dt);
    if (state.frame_number == std::numeric_limits<usize>::max()) panic("attempt to add with overflow");
    ++state.frame_number;
    // last_update_time was set at the start of this pass, so spent covers the work done in it.
    // With dt 0.016 and 0.004 spent, the loop sleeps about 0.008 s, two thirds of what remains.
    // The time that really passed is measured on the next pass and enters the lag there.
    const f32 spent = executor_seconds_between(state.last_update_time, loop_clock.now());
    const f32 sleep = std::max(dt - spent, 0.0f) * 0.66666f;
    if (sleep > 0.0f) {
      loop_clock.sleep_for(std::chrono::nanoseconds(static_cast<i64>(static_cast<f64>(sleep) * 1e9)));
    }
  }
}

}  // namespace torvu
