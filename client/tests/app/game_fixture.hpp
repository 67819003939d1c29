#pragma once

// A game record over the real engine without a window loop: the engine's scenes, sound engine
// and resources, a recording window when a test wants one, and a clock that moves only when the
// test says.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/sound/scene_sound.hpp"

namespace varlen::client::app_test {

// What the driver asked of the window, in order.
class RecordingWindow final : public torvu::Window {
 public:
  explicit RecordingWindow(std::shared_ptr<std::vector<std::string>> calls, glm::uvec2 size = {800, 600})
      : calls(std::move(calls)), size(size) {}
  std::shared_ptr<std::vector<std::string>> calls;
  glm::uvec2 size;
  bool locked_grab_fails = false;
  bool confined_grab_fails = false;
  std::optional<torvu::u64> x11_id;  // none: a Wayland window

  glm::uvec2 inner_size() const override { return size; }
  std::optional<glm::ivec2> outer_position() const override { return std::nullopt; }
  std::string title() const override { return "VarLen"; }
  bool is_resizable() const override { return true; }
  bool is_maximized() const override { return false; }
  bool is_decorated() const override { return true; }
  std::optional<bool> is_visible() const override { return true; }
  void request_redraw() override { calls->push_back("redraw"); }
  std::optional<torvu::u64> x11_window_id() const override { return x11_id; }
  void swap_buffers() override {}
  torvu::GlProcAddressLoader gl_proc_address_loader() const override { return nullptr; }
  std::string gl_context_version() const override { return "3.3"; }
  std::expected<void, std::string> set_cursor_grab(torvu::CursorGrabMode mode) override {
    if (mode == torvu::CursorGrabMode::None) {
      calls->push_back("grab none");
      return {};
    }
    const bool locked = mode == torvu::CursorGrabMode::Locked;
    calls->push_back(locked ? "grab locked" : "grab confined");
    if (locked ? locked_grab_fails : confined_grab_fails) return std::unexpected(std::string("refused"));
    return {};
  }
  void set_cursor_visible(bool visible) override {
    calls->push_back(visible ? "show pointer" : "hide pointer");
  }
  std::expected<void, std::string> set_cursor_position(glm::dvec2 p) override {
    calls->push_back("pointer " + std::to_string(static_cast<long>(p.x)) + "," +
                     std::to_string(static_cast<long>(p.y)));
    return {};
  }
};

// Starts at the real clock's reading: parts that stamp with the real clock (a network client's last
// receive) must not lie an uptime's difference behind, or the connection watchdog trips on a machine
// booted less than the offset ago.
struct ManualInstantClock {
  std::shared_ptr<Instant> now = std::make_shared<Instant>(std::chrono::steady_clock::now());
  std::function<Instant()> fn() const {
    return [now = now] { return *now; };
  }
  void advance(std::chrono::nanoseconds by) const { *now += by; }
};

// A headless engine whose scene container registers scenes with a sound engine.
struct HeadlessEngine {
  torvu::Engine engine{
      torvu::GraphicsContextParams{},
      torvu::EngineInit{
          .resource_io = {}, .task_threads = 1, .sound_engine = torvu::make_scene_sound_engine()}};
  torvu::f32 lag = 0.0f;
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  RecordingWindow* window = nullptr;

  torvu::PluginContext context(torvu::f32 dt = 1.0f / 192.0f) {
    static bool running = true;
    return engine.plugin_context(torvu::LoopController::running_flag(running), lag, dt);
  }
  // Refreshes the resource registry of the working directory's data/ and waits for it, as the
  // executor does before it starts its plugins.
  void load_registry() {
    engine.resource_manager.update_or_load_registry();
    for (int i = 0; i < 2000 && !engine.resource_manager.registry_is_loaded(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Gives the engine a recording window of `size`.
  RecordingWindow& with_window(glm::uvec2 size = {800, 600}) {
    auto w = std::make_unique<RecordingWindow>(calls, size);
    window = w.get();
    engine.graphics_context.set(torvu::InitializedGraphicsContext{std::move(w), nullptr, {}});
    return *window;
  }
};

}  // namespace varlen::client::app_test
