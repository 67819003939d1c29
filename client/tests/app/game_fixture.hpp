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

  glm::uvec2 inner_size() const override;
  std::optional<glm::ivec2> outer_position() const override;
  std::string title() const override;
  bool is_resizable() const override;
  bool is_maximized() const override;
  bool is_decorated() const override;
  std::optional<bool> is_visible() const override;
  void request_redraw() override;
  std::optional<torvu::u64> x11_window_id() const override;
  void swap_buffers() override;
  torvu::GlProcAddressLoader gl_proc_address_loader() const override;
  std::string gl_context_version() const override;
  std::expected<void, std::string> set_cursor_grab(torvu::CursorGrabMode mode) override;
  void set_cursor_visible(bool visible) override;
  std::expected<void, std::string> set_cursor_position(glm::dvec2 p) override;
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
  HeadlessEngine();
  ~HeadlessEngine();

  torvu::Engine engine;
  torvu::f32 lag = 0.0f;
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  RecordingWindow* window = nullptr;

  torvu::PluginContext context(torvu::f32 dt = 1.0f / 192.0f);
  // Refreshes the resource registry of the working directory's data/ and waits for it, as the
  // executor does before it starts its plugins.
  void load_registry();
  // Gives the engine a recording window of `size`.
  RecordingWindow& with_window(glm::uvec2 size = {800, 600});
};

}  // namespace varlen::client::app_test
