#include "torvu-impl/window/sdl_shell.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine_test_support.hpp"
#include "engine/x11_window_probe.hpp"
#include "torvu-core/loaded_modules.hpp"

namespace torvu::sdl_shell_test {
namespace {

using namespace engine_testing;

// Runs the real executor on an SDL window: resize, suspend, resume, close. Needs a display
// (CTest runs this suite under xvfb-run).
class SdlWindowTest : public EngineTest {};

TEST_F(SdlWindowTest, OpensAGlWindowResizesSuspendsResumesAndCloses) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display";
  }
  auto loop = make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();
  GraphicsContextParams params;
  params.window_attributes.inner_size = glm::uvec2(400, 300);
  params.window_attributes.title = "torvu test";
  params.vsync = VSyncMode::Off;
  params.msaa_sample_count = 64;  // beyond any driver: lowered with a warning
  Executor executor = Executor::from_params(std::move(*loop), params, small_init());
  executor.resource_hot_reloading = false;

  struct Seen {
    std::vector<std::string> steps;
    std::string gl_version;
    glm::uvec2 size_after_resume{0};
    u64 frames = 0;
    u32 updates = 0;
    u32 initialized = 0;
    bool resized = false;
  };
  auto seen = std::make_shared<Seen>();
  auto plugin = std::make_unique<RecordingPlugin>();
  plugin->on_call = [seen](std::string_view name, PluginContext& context) -> GameResult {
    auto* initialized = context.graphics_context.as_initialized();
    if (name == "initialized") {
      seen->steps.push_back("initialized");
      if (++seen->initialized == 1) {
        auto get_string = reinterpret_cast<const char* (*)(u32)>(
            initialized->window->gl_proc_address_loader()("glGetString"));
        if (get_string) seen->gl_version = get_string(0x1F02);  // GL_VERSION
      } else {
        seen->size_after_resume = initialized->window->inner_size();
      }
    } else if (name == "destroyed") {
      seen->steps.push_back("destroyed");
      post_sdl_shell_request(ShellRequest::Resume);
    } else if (name == "update") {
      ++seen->updates;
      if (seen->updates == 3 && initialized) initialized->window->request_inner_size(glm::uvec2(320, 240));
      if (initialized && !seen->resized && initialized->renderer->frame_size == glm::uvec2(320, 240)) {
        seen->resized = true;
        seen->steps.push_back("resized");
        seen->frames = initialized->renderer->statistics.pipeline.frames;
        post_sdl_shell_request(ShellRequest::Suspend);
      }
      if (seen->initialized == 2 || seen->updates > 5000) context.loop_controller.exit();
    }
    return {};
  };
  executor.add_plugin(std::move(plugin));
  std::move(executor).run();

  EXPECT_EQ(seen->steps, (std::vector<std::string>{"initialized", "resized", "destroyed", "initialized"}));
  int major = 0;
  int minor = 0;
  ASSERT_EQ(std::sscanf(seen->gl_version.c_str(), "%d.%d", &major, &minor), 2) << seen->gl_version;
  EXPECT_GE(major * 10 + minor, 33) << seen->gl_version;
  EXPECT_GT(seen->frames, 0u);
  EXPECT_EQ(seen->size_after_resume, glm::uvec2(320, 240));
}

// A frame-only context on a real window: no scene renderer, frames cleared and presented all the
// same, and the game's updates run as with the default constructor.
TEST_F(SdlWindowTest, AFrameOnlyContextClearsAndPresentsFramesWithoutASceneRenderer) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display";
  }
  auto loop = make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();
  GraphicsContextParams params;
  params.window_attributes.inner_size = glm::uvec2(200, 150);
  params.vsync = VSyncMode::Off;
  params.graphics_server_constructor = frame_only_graphics_server_constructor();
  Executor executor = Executor::from_params(std::move(*loop), params, small_init());
  executor.resource_hot_reloading = false;
  struct Seen {
    bool initialized = false, had_scene_renderer = true;
    u32 updates = 0;
    u64 frames = 0;
  };
  auto seen = std::make_shared<Seen>();
  auto plugin = std::make_unique<RecordingPlugin>();
  plugin->on_call = [seen](std::string_view name, PluginContext& context) -> GameResult {
    auto* initialized = context.graphics_context.as_initialized();
    if (name == "initialized" && initialized) {
      seen->initialized = true;
      seen->had_scene_renderer = initialized->renderer->scene_renderer != nullptr;
    } else if (name == "update" && initialized) {
      seen->frames = initialized->renderer->statistics.pipeline.frames;
      if (++seen->updates > 5000 || seen->frames >= 3) context.loop_controller.exit();
    }
    return {};
  };
  executor.add_plugin(std::move(plugin));
  std::move(executor).run();
  EXPECT_TRUE(seen->initialized);
  EXPECT_FALSE(seen->had_scene_renderer);
  EXPECT_GE(seen->frames, 3u) << "frames presented without a scene renderer";
}

// Without a window manager the shell itself makes a fullscreen window cover the monitor, after
// the GL driver took the window's first size: the first frame still fills the whole window.
TEST_F(SdlWindowTest, TheFirstFrameOfAFullscreenWindowFillsIt) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  auto loop = make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();
  GraphicsContextParams params;
  params.window_attributes.fullscreen = Fullscreen{Fullscreen::Borderless{}};
  params.vsync = VSyncMode::Off;
  params.graphics_server_constructor = frame_only_graphics_server_constructor();
  Executor executor = Executor::from_params(std::move(*loop), params, small_init());
  executor.resource_hot_reloading = false;
  struct Seen {
    std::optional<glm::uvec2> size;
    std::optional<u32> near_corner, far_corner;
    u32 updates = 0;
  };
  auto seen = std::make_shared<Seen>();
  auto plugin = std::make_unique<RecordingPlugin>();
  plugin->on_call = [seen](std::string_view name, PluginContext& context) -> GameResult {
    auto* initialized = context.graphics_context.as_initialized();
    if (name == "initialized" && initialized) initialized->renderer->back_buffer_clear_color = Color::opaque(255, 0, 0);
    if (name != "update" || !initialized) return {};
    if (initialized->renderer->statistics.pipeline.frames >= 1 || ++seen->updates > 5000) {
      const u64 window = initialized->window->x11_window_id().value_or(0);
      seen->size = x_server_window_size(window);
      if (seen->size) {
        seen->near_corner = x_server_window_pixel(window, {2, 2});
        seen->far_corner = x_server_window_pixel(window, *seen->size - glm::uvec2(3));
      }
      context.loop_controller.exit();
    }
    return {};
  };
  executor.add_plugin(std::move(plugin));
  std::move(executor).run();
  ASSERT_TRUE(seen->size);
  EXPECT_GT(seen->size->x, 800u) << "the window covers the monitor";
  EXPECT_EQ(seen->near_corner, 0xFF0000u);
  EXPECT_EQ(seen->far_corner, 0xFF0000u) << "the first frame reaches the window's far corner";
}

// The pointer, fullscreen and monitor operations against the real shell. Xvfb has one screen
// whose modes SDL lists; what the window manager would do with them is not checked here.
TEST_F(SdlWindowTest, ListsMonitorsAndCarriesOutPointerAndFullscreenRequests) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    GTEST_SKIP() << "no display";
  }
  auto loop = make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();
  std::unique_ptr<Window> window;
  std::string failure;
  auto handler = [&](const Event&, ActiveEventLoop& active) {
    if (window) return active.exit();
    WindowAttributes attributes;
    attributes.inner_size = glm::uvec2(320, 200);
    attributes.title = "torvu monitors";
    attributes.active = false;
    attributes.x11_window_type = X11WindowType::Utility;
    GlContextRequest request;
    request.vsync = VSyncMode::Off;
    auto made = active.create_window(attributes, request);
    if (!made) {
      failure = made.error();
      return active.exit();
    }
    window = std::move(*made);
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_TRUE(window) << failure;

  const std::vector<MonitorHandle> monitors = window->available_monitors();
  ASSERT_FALSE(monitors.empty());
  for (usize i = 0; i < monitors.size(); ++i) {
    EXPECT_EQ(monitors[i].index, i);
    ASSERT_FALSE(monitors[i].video_modes.empty());
    for (const VideoMode& mode : monitors[i].video_modes) {
      EXPECT_EQ(mode.monitor, i);
      EXPECT_EQ(mode.refresh_rate_millihertz % 1000, 0u);  // SDL counts whole hertz
      EXPECT_GT(mode.bit_depth, 0u);
    }
  }
  const std::optional<MonitorHandle> current = window->current_monitor();
  ASSERT_TRUE(current);
  EXPECT_EQ(*current, monitors[current->index]);
  EXPECT_EQ(window->primary_monitor(), monitors.front());

  EXPECT_FALSE(window->fullscreen());
  window->set_fullscreen(Fullscreen{Fullscreen::Borderless{monitors.front()}});
  ASSERT_TRUE(window->fullscreen());
  EXPECT_TRUE(std::holds_alternative<Fullscreen::Borderless>(window->fullscreen()->value));
  window->set_fullscreen(std::nullopt);
  EXPECT_FALSE(window->fullscreen());

  EXPECT_TRUE(window->set_cursor_grab(CursorGrabMode::None));
  EXPECT_TRUE(window->set_cursor_position(glm::dvec2(10.0, 20.0)));
  window->set_cursor_visible(false);
  window->set_cursor_visible(true);
}

// The size a window reports is the one its GL frame has on the X server, whatever SDL believes:
// Xvfb has no window manager, so the shell itself makes a fullscreen request cover the monitor,
// gives the window its place back when it leaves, and tells of every change as a resize.
TEST_F(SdlWindowTest, TheReportedSizeIsTheXServersThroughFullscreenAndResizes) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  auto loop = make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();
  struct Stage {
    const char* name;
    std::function<void(Window&)> act;
  };
  std::unique_ptr<Window> window;
  std::optional<glm::uvec2> monitor;
  const std::vector<Stage> stages = {
      {"created borderless", [](Window&) {}},
      {"left fullscreen", [](Window& w) { w.set_fullscreen(std::nullopt); }},
      {"resized", [](Window& w) { w.request_inner_size(glm::uvec2(320, 240)); }},
      {"borderless again", [](Window& w) { w.set_fullscreen(Fullscreen{Fullscreen::Borderless{}}); }},
  };
  struct Seen {
    glm::uvec2 reported{0};
    std::optional<glm::uvec2> x_server;
    std::vector<glm::uvec2> resized;
  };
  std::vector<Seen> seen(stages.size());
  usize stage = 0, turns = 0;
  std::string failure;
  auto handler = [&](const Event& event, ActiveEventLoop& active) {
    active.set_poll();
    if (const auto* resized = event.window_event<window_event::Resized>(); resized && stage < stages.size())
      seen[stage].resized.push_back(glm::uvec2(resized->width, resized->height));
    if (!event.get_if<shell_event::AboutToWait>()) return;
    if (!window) {
      WindowAttributes attributes;
      attributes.title = "torvu sizes";
      attributes.fullscreen = Fullscreen{Fullscreen::Borderless{}};
      auto made = active.create_window(attributes, GlContextRequest{VSyncMode::Off, {}, false});
      if (!made) {
        failure = made.error();
        return active.exit();
      }
      window = std::move(*made);
      if (const auto current = window->current_monitor()) monitor = current->size;
      return;
    }
    // A stage ends once the window reports its expected size and told of it (the X server's
    // answers take some turns of the loop), or after some seconds.
    const glm::uvec2 want = stage == 1   ? glm::uvec2(800, 600)
                            : stage == 2 ? glm::uvec2(320, 240)
                                         : monitor.value_or(glm::uvec2(0));
    const bool told = stage == 0 || !seen[stage].resized.empty();
    if (++turns < 20000 && !(window->inner_size() == want && told)) {
      std::this_thread::sleep_for(std::chrono::microseconds(250));
      return;
    }
    turns = 0;
    seen[stage].reported = window->inner_size();
    seen[stage].x_server = engine_testing::x_server_window_size(window->x11_window_id().value_or(0));
    if (++stage == stages.size()) return active.exit();
    stages[stage].act(*window);
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(monitor);
  const glm::uvec2 expected[] = {*monitor, glm::uvec2(800, 600), glm::uvec2(320, 240), *monitor};
  for (usize i = 0; i < stages.size(); ++i) {
    SCOPED_TRACE(stages[i].name);
    ASSERT_TRUE(seen[i].x_server);
    EXPECT_EQ(*seen[i].x_server, expected[i]);
    EXPECT_EQ(seen[i].reported, *seen[i].x_server);
    if (i > 0) {
      ASSERT_FALSE(seen[i].resized.empty()) << "a change is told as a resize";
      EXPECT_EQ(seen[i].resized.back(), expected[i]);
    }
  }
}

// An owner may let the loop go before a window of it: the window closes with the loop, and going
// later touches neither the loop nor what SDL freed (seen by the address sanitizer).
TEST_F(SdlWindowTest, AWindowThatOutlivesItsLoopIsClosedWithIt) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  std::unique_ptr<Window> window;
  auto loop = make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();
  std::string failure;
  auto handler = [&](const Event& event, ActiveEventLoop& active) {
    active.set_poll();
    if (!event.get_if<shell_event::AboutToWait>()) return;
    auto made = active.create_window(WindowAttributes{}, GlContextRequest{VSyncMode::Off, {}, false});
    if (made)
      window = std::move(*made);
    else
      failure = made.error();
    active.exit();
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(window);
  const std::optional<u64> x11 = window->x11_window_id();
  ASSERT_TRUE(x11);
  EXPECT_TRUE(engine_testing::x_server_window_size(*x11)) << "open while the loop runs";
  loop->reset();
  EXPECT_FALSE(engine_testing::x_server_window_size(*x11)) << "closed with its loop";
  EXPECT_FALSE(window->current_monitor()) << "a closed window is on no monitor";
  window.reset();
}

// The GL driver comes with a loop's first window and stays when the loop ends (SDL closes the
// display then, and Mesa would unload its driver): a later loop's window finds it loaded.
TEST_F(SdlWindowTest, TheGlDriverStaysLoadedFromOneLoopToTheNext) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  struct Modules {
    std::vector<std::string> open, after;
  };
  const auto window_on_its_own_loop = [](Modules& seen) {
    auto loop = make_sdl_event_loop();
    ASSERT_TRUE(loop) << loop.error();
    std::string failure;
    auto handler = [&](const Event& event, ActiveEventLoop& active) {
      active.set_poll();
      if (!event.get_if<shell_event::AboutToWait>()) return;
      auto made = active.create_window(WindowAttributes{}, GlContextRequest{VSyncMode::Off, {}, false});
      if (made)
        seen.open = loaded_modules();
      else
        failure = made.error();
      active.exit();
    };
    ASSERT_TRUE((*loop)->run(handler));
    ASSERT_EQ(failure, "");
    loop->reset();
    seen.after = loaded_modules();
  };
  const auto missing = [](const std::vector<std::string>& from, const std::vector<std::string>& in) {
    std::vector<std::string> out;
    for (const std::string& path : from)
      if (std::ranges::find(in, path) == in.end()) out.push_back(path);
    return out;
  };
  Modules first, second;
  window_on_its_own_loop(first);
  if (HasFatalFailure()) return;
  window_on_its_own_loop(second);
  if (HasFatalFailure()) return;
  EXPECT_EQ(missing(first.open, first.after), std::vector<std::string>{}) << "unloaded with the first loop";
  // What the second window loads for the first time (an EGL vendor library, now and then) is no
  // reload; what the first window had must still be there for the second.
  EXPECT_EQ(missing(first.open, second.open), std::vector<std::string>{}) << "gone before the second";
  EXPECT_EQ(missing(second.open, second.after), std::vector<std::string>{}) << "unloaded with the second loop";
}

// Operations a shell does not implement say so instead of pretending.
TEST(WindowDefaults, NewOperationsAreNotSupported) {
  struct Bare final : Window {
    glm::uvec2 inner_size() const override { return glm::uvec2(1); }
    std::optional<glm::ivec2> outer_position() const override { return std::nullopt; }
    std::string title() const override { return ""; }
    bool is_resizable() const override { return false; }
    bool is_maximized() const override { return false; }
    bool is_decorated() const override { return false; }
    std::optional<bool> is_visible() const override { return std::nullopt; }
    void request_redraw() override {}
    void swap_buffers() override {}
    GlProcAddressLoader gl_proc_address_loader() const override { return nullptr; }
    std::string gl_context_version() const override { return ""; }
  } bare;
  EXPECT_EQ(bare.set_cursor_grab(CursorGrabMode::Locked).error(), "not supported");
  EXPECT_EQ(bare.set_cursor_position(glm::dvec2(0.0)).error(), "not supported");
  EXPECT_EQ(bare.set_swap_interval(1).error(), "not supported");
  bare.set_fullscreen(Fullscreen{Fullscreen::Borderless{}});
  EXPECT_FALSE(bare.fullscreen());
  EXPECT_TRUE(bare.available_monitors().empty());
  EXPECT_FALSE(bare.current_monitor());
  EXPECT_FALSE(bare.primary_monitor());
}

}  // namespace
}  // namespace torvu::sdl_shell_test
