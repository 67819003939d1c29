#include "torvu-impl/window/sdl_shell.hpp"

#include <cstdio>
#include <cstdlib>

#include "engine/engine_test_support.hpp"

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

}  // namespace
}  // namespace torvu::sdl_shell_test
