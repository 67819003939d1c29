/*
 * Lets engine tests run with no real window, GPU or waiting, and makes the order of events visible
 * as plain lists of strings. The graphics parameters built here give the engine a fake window and
 * a fake server that write to one log, so their calls and releases can be compared across objects.
 * Plugins keep a log of their own and pass each call on to a callback through which a test can
 * inspect the context, change it or return an error. The fixture moves the process into a folder
 * of its own before an engine is made and moves it back before deleting that folder.
 */
#pragma once

// Shared by the engine frame's tests: a clock moved by hand, a plugin that records every call,
// and a window shell made of plain objects (window, GPU server, event loop) that records what
// the engine asks of it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "scene/scene_test_support.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-impl/engine/executor.hpp"

namespace torvu::engine_testing {

using namespace std::chrono_literals;

// Starts now (so that instants taken by the engine from the steady clock compare sensibly)
// and moves only when told; a sleep moves it by the time slept.
class ManualClock final : public LoopClock {
 public:
  TimePoint time = std::chrono::steady_clock::now();
  std::vector<std::chrono::nanoseconds> sleeps;

  TimePoint now() override { return time; }
  // Moving the time by the whole sleep lets a loop that sleeps towards its next step get there at
  // once, without real waiting.
  void sleep_for(std::chrono::nanoseconds duration) override {
    sleeps.push_back(duration);
    time += duration;
  }
  void advance(std::chrono::duration<f64> seconds) {
    // The cast cuts off fractions of a nanosecond: 2.2/60 s moves the clock by 36666666 ns.
    time += std::chrono::duration_cast<std::chrono::nanoseconds>(seconds);
  }
};

// Every call as "name", plus what a test wants the plugin to do.
class RecordingPlugin final : public PluginOf<RecordingPlugin> {
 public:
  // The default argument is evaluated at each construction, so plugins made without a log don't
  // share one. Plugins given the same log interleave their calls, told apart by the tag: "1."
  // turns init into "1.init".
  explicit RecordingPlugin(std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>(),
                           std::string tag = "")
      : calls(std::move(log)), tag_(std::move(tag)) {}

  // Shared so that a test holding a copy can read the calls after the engine has destroyed the
  // plugin.
  std::shared_ptr<std::vector<std::string>> calls;
  // Its result becomes the result of the recorded call, so returning an error here makes the
  // plugin fail. When empty, recorded calls succeed.
  std::function<GameResult(std::string_view, PluginContext&)> on_call;
  // The answer given by on_game_error; true means the plugin has dealt with the error.
  bool handles_errors = false;
  u32 counter = 0;  // saved across a reload
  std::optional<std::string> scene_path;

  // The call is logged before the callback runs, so a failing call is in the list too. The
  // callback gets the name without the tag, while the log holds it with the tag.
  GameResult record(std::string_view name, PluginContext& context) {
    calls->push_back(tag_ + std::string(name));
    return on_call ? on_call(name, context) : GameResult{};
  }

  VisitResult visit(std::string_view name, Visitor& visitor) override {
    // The region stays open until Counter has been visited; if it can't be entered, the error is
    // returned and the counter is left alone.
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Counter", counter, visitor);
  }
  GameResult init(const std::optional<std::string>& path, PluginContext& c) override {
    // Stored before recording, so a callback for "init" can already read it.
    scene_path = path;
    return record("init", c);
  }
  GameResult on_loaded(PluginContext& c) override { return record("on_loaded", c); }
  GameResult on_deinit(PluginContext& c) override { return record("on_deinit", c); }
  GameResult update(PluginContext& c) override { return record("update", c); }
  GameResult post_update(PluginContext& c) override { return record("post_update", c); }
  GameResult on_os_event(const Event&, PluginContext& c) override { return record("on_os_event", c); }
  GameResult on_graphics_context_initialized(PluginContext& c) override { return record("initialized", c); }
  GameResult before_rendering(PluginContext& c) override { return record("before_rendering", c); }
  GameResult on_graphics_context_destroyed(PluginContext& c) override { return record("destroyed", c); }
  GameResult on_ui_message(PluginContext& c, const UiAppMessage& m, UiHandle) override {
    // The message's debug text is part of the name, so a callback has to match the whole string
    // and not just on_ui_message.
    return record("on_ui_message:" + m.debug(), c);
  }
  bool on_game_error(PluginContext& c, const GameError&) override {
    (void)record("on_game_error", c);
    // The callback's result is dropped here, so an error returned while handling an error is not
    // passed on.
    return handles_errors;
  }

  TORVU_REFLECT(RecordingPlugin, "torvu_impl::tests::RecordingPlugin", "torvu-impl-tests",
                TORVU_FIELD(counter))

 private:
  std::string tag_;
};

// Matches whole entries: "1.init" doesn't count as "init", so tagged calls must be asked for with
// their tag.
inline usize count_of(const std::vector<std::string>& calls, std::string_view name) {
  return static_cast<usize>(std::count(calls.begin(), calls.end(), std::string(name)));
}

// One list for the window and the server, so that the order of calls between them can be checked.
struct ShellLog {
  std::vector<std::string> calls;
};

class FakeServer final : public FrameServer {
 public:
  explicit FakeServer(std::shared_ptr<ShellLog> log) : log_(std::move(log)) {}
  // Logged from the destructor, so it marks when the last owner lets go of the server.
  ~FakeServer() override { log_->calls.push_back("server released"); }
  void set_frame_size(u32 w, u32 h) override { log_->calls.push_back(fmt::format("frame size {}x{}", w, h)); }
  void clear_back_buffer(ViewportRect v, Color, f32, i32) override {
    log_->calls.push_back(fmt::format("clear {}x{}", v.width, v.height));
  }
  void swap_buffers() override {
    log_->calls.push_back("swap");
    // Each swap counts as one frame, which pipeline_statistics then reports.
    ++statistics_.frames;
  }
  FramePipelineStatistics pipeline_statistics() const override { return statistics_; }

 private:
  std::shared_ptr<ShellLog> log_;
  FramePipelineStatistics statistics_;
};

class FakeWindow final : public Window {
 public:
  FakeWindow(std::shared_ptr<ShellLog> log, WindowAttributes attributes)
      : attributes(std::move(attributes)), log_(std::move(log)) {
    // The parameter has the same name as the member and has already been moved from, so this-> is
    // needed to read the stored attributes. With no inner size given, the window is 800 by 600.
    size = this->attributes.inner_size.value_or(glm::uvec2(800, 600));
  }
  ~FakeWindow() override { log_->calls.push_back("window released"); }

  WindowAttributes attributes;
  // Public, so a test can resize the window by writing here; inner_size reports the new value.
  glm::uvec2 size;

  glm::uvec2 inner_size() const override { return size; }
  std::optional<glm::ivec2> outer_position() const override { return attributes.position; }
  std::string title() const override { return attributes.title; }
  bool is_resizable() const override { return attributes.resizable; }
  bool is_maximized() const override { return attributes.maximized; }
  bool is_decorated() const override { return attributes.decorations; }
  std::optional<bool> is_visible() const override { return attributes.visible; }
  void request_redraw() override { log_->calls.push_back("request redraw"); }
  // Left out of the log; the swap that tests see is the one logged by the server.
  void swap_buffers() override {}
  GlProcAddressLoader gl_proc_address_loader() const override { return nullptr; }
  std::string gl_context_version() const override { return "3.3"; }

 private:
  std::shared_ptr<ShellLog> log_;
};

// An event loop that hands out a fixed list of events.
class ScriptedEventLoop final : public EventLoop, public ActiveEventLoop {
 public:
  explicit ScriptedEventLoop(std::vector<Event> events = {}) : events(std::move(events)) {}
  std::vector<Event> events;
  bool exit_requested = false;
  std::function<void(usize index)> before_event;

  // The loop passes itself to the handler as the active loop, so an exit() from the handler stops
  // the remaining events. The flag isn't cleared, so running again after an exit delivers nothing.
  std::expected<void, std::string> run(EventHandler handler) override {
    for (usize i = 0; i < events.size() && !exit_requested; ++i) {
      // Runs after the exit check, so an exit requested here still lets the current event through
      // and stops at the next one.
      if (before_event) before_event(i);
      handler(events[i], *this);
    }
    return {};
  }
  // What the handler last asked: a wait of this long, or none (polling).
  std::optional<std::chrono::nanoseconds> wait;
  void set_poll() override { wait.reset(); }
  void set_wait(std::chrono::nanoseconds timeout) override { wait = timeout; }
  void exit() override { exit_requested = true; }
  bool exiting() const override { return exit_requested; }
  std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowAttributes&,
                                                                    const GlContextRequest&) override {
    // The constructor in fake_graphics_params makes its window directly and doesn't come through
    // here.
    return std::unexpected("the scripted loop makes no windows");
  }
};

// Makes fake windows and servers; remembers the last window made.
inline GraphicsContextParams fake_graphics_params(std::shared_ptr<ShellLog> log, FakeWindow** last_window = nullptr) {
  GraphicsContextParams params;
  params.window_attributes.inner_size = glm::uvec2(640, 480);
  params.window_attributes.title = "test";
  // The lambda shares the log but holds last_window as a bare pointer, so the caller's variable
  // must live as long as the engine may create windows.
  params.graphics_server_constructor = std::make_shared<GraphicsServerConstructor>(
      [log, last_window](const GraphicsContextParams&, ActiveEventLoop&, WindowAttributes attributes,
                         bool) -> std::expected<WindowAndServer, RenderError> {
        log->calls.push_back("create window");
        auto window = std::make_unique<FakeWindow>(log, std::move(attributes));
        // Read before ownership moves into the result. The pointer doesn't own the window and
        // dangles once the engine releases it.
        if (last_window) *last_window = window.get();
        return WindowAndServer{std::move(window), std::make_shared<FakeServer>(log)};
      });
  return params;
}

// Each test runs in a fresh folder, the engine's working directory (the registry lives there).
class EngineTest : public ::testing::Test {
 protected:
  // In the constructor, so that engines made by the fixtures' members already live there.
  EngineTest() {
    old_cwd_ = std::filesystem::current_path();
    // The process id keeps test programs running side by side out of each other's folders, and the
    // test name separates the tests within one.
    dir_ = std::filesystem::temp_directory_path() /
           ("torvu-engine-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run with the same process id and test name may have left behind.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
    std::filesystem::current_path(dir_);
  }
  // Members of derived fixtures are destroyed before this runs, so engines held there are gone
  // before their folder is.
  ~EngineTest() override {
    // Leave the folder first, as some systems refuse to delete a process's working directory.
    std::filesystem::current_path(old_cwd_);
    std::filesystem::remove_all(dir_);
  }
  static EngineInit small_init() {
    EngineInit init;
    init.task_threads = 1;
    return init;
  }
  // An engine whose registry has loaded, so that loops switch plugins on.
  static std::unique_ptr<Engine> make_engine(GraphicsContextParams params = {}) {
    auto engine = std::make_unique<Engine>(std::move(params), small_init());
    engine->resource_manager.update_or_load_registry();
    return engine;
  }

  std::filesystem::path dir_;

 private:
  std::filesystem::path old_cwd_;
};

}  // namespace torvu::engine_testing
