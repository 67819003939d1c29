#pragma once

// Runs the engine: prepares the resource manager, reads the executor's command-line option and
// drives the fixed-step loop, headless or under the window shell's event loop.
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "torvu-impl/engine/engine.hpp"

namespace torvu {

// Where the loop reads the time and how it waits. Tests inject one that they move by hand.
class LoopClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  virtual ~LoopClock() = default;
  virtual TimePoint now() = 0;
  virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
};

class SteadyLoopClock final : public LoopClock {
 public:
  TimePoint now() override { return std::chrono::steady_clock::now(); }
  void sleep_for(std::chrono::nanoseconds duration) override;
};

struct ExecutorOptions {
  std::optional<std::string> override_scene;

  // `--override-scene <path>` or `-o <path>`. Anything else, including a request for help,
  // gives no override and prints nothing.
  static ExecutorOptions parse(std::span<const std::string> args);
};

struct LoopTiming {
  usize throttle_frame_interval = 5;
  f32 throttle_threshold = 1.0f / 30.0f;
  // Between steps and capped frames the loop sleeps until the next is due (or an event comes)
  // instead of polling: a process nobody watches then spends no core on waiting.
  bool wait_when_idle = false;
};

// The state the fixed-step iteration carries between calls.
struct LoopState {
  LoopClock::TimePoint last_update_time;
  f32 lag = 0.0f;
  usize frame_number = 0;
  usize last_throttle_frame = 0;
};

// Turns the time since the last call into at most four fixed steps of `dt` (or one throttle
// step when the program lags behind), then asks for a redraw when a window exists.
void game_loop_iteration(Engine& engine, LoopController loop_controller, LoopClock& clock, LoopState& state,
                         const LoopTiming& timing, f32 dt);

// The windowed loop's event handler and its state.
class WindowedLoopHandler {
 public:
  WindowedLoopHandler(Engine& engine, std::optional<std::string> override_scene,
                      std::shared_ptr<u32> desired_update_rate, std::shared_ptr<u32> frame_rate_limit,
                      LoopTiming timing, LoopClock& clock);

  void handle_event(const Event& event, ActiveEventLoop& event_loop);

  const LoopState& loop_state() const { return state_; }
  const std::deque<GraphicsEvent>& pending_graphics_events() const { return pending_graphics_events_; }

 private:
  f32 step_length() const;
  // False when the frame cap holds the frame back.
  bool redraw(ActiveEventLoop& event_loop);
  void call_scripts_on_os_event(const Event& event, const std::vector<Handle<Scene>>& scenes);
  // How long nothing is due: the next step, or the next frame under a cap. None when something
  // is due now or frames are uncapped.
  std::optional<std::chrono::nanoseconds> idle_time();

  Engine& engine_;
  std::deque<GraphicsEvent> pending_graphics_events_;
  std::optional<std::string> override_scene_;
  std::shared_ptr<u32> desired_update_rate_;
  std::shared_ptr<u32> frame_rate_limit_;
  LoopTiming timing_;
  LoopClock& clock_;
  LoopState state_;
  // When the next frame is due under the frame cap; none until the first frame.
  std::optional<LoopClock::TimePoint> next_frame_due_;
  std::optional<LoopClock::TimePoint> last_frame_time_;
};

class Executor {
 public:
  // No event loop: headless.
  static Executor from_params(std::unique_ptr<EventLoop> event_loop, GraphicsContextParams params,
                              EngineInit init = {});

  std::unique_ptr<EventLoop> event_loop;
  std::unique_ptr<Engine> engine;
  // Shared so that the game can keep a share and change them while the loop runs.
  std::shared_ptr<u32> desired_update_rate = std::make_shared<u32>(60);
  std::shared_ptr<u32> frame_rate_limit = std::make_shared<u32>(0);
  LoopTiming timing;
  bool resource_hot_reloading = true;
  // Folders of these names are left out of the hot-reload watch (the game's own scratch folders).
  std::vector<std::string> unwatched_folders;
  // The command line the executor reads its option from (without the program's name).
  std::vector<std::string> args;
  // None: the steady clock.
  LoopClock* clock = nullptr;

  void add_plugin(std::unique_ptr<Plugin> plugin) { engine->add_plugin(std::move(plugin)); }

  // Runs until the loop ends, then releases the engine.
  void run() &&;

 private:
  void run_headless(LoopClock& clock, const std::optional<std::string>& override_scene);
};

}  // namespace torvu
