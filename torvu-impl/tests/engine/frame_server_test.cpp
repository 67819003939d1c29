/*
 * Checks the GL calls GlFrameServer makes to clear the back buffer, and how it reacts to an absent
 * GL function, with no GL driver involved. A loader hands the server fake entry points that write
 * their arguments as text into the vector behind gl_calls, so a test can compare the exact order
 * of calls. gl_calls has to point at a live vector before the server clears. The last test covers
 * the debug text of two EngineError forms.
 */
#include "torvu-impl/engine/frame_server.hpp"

#include <cstring>

#include "engine/engine_test_support.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::frame_server_test {
namespace {

using namespace engine_testing;

// Global because plain GL function pointers carry no user data. It points at a test's local
// vector, so both tests set it back to null before that vector goes.
std::vector<std::string>* gl_calls = nullptr;

void fake_viewport(i32 x, i32 y, i32 w, i32 h) { gl_calls->push_back(fmt::format("viewport {} {} {} {}", x, y, w, h)); }
void fake_clear_color(f32 r, f32 g, f32 b, f32 a) { gl_calls->push_back(fmt::format("color {} {} {} {}", r, g, b, a)); }
void fake_clear_depth(f32 d) { gl_calls->push_back(fmt::format("depth {}", d)); }
void fake_clear_stencil(i32 s) { gl_calls->push_back(fmt::format("stencil {}", s)); }
void fake_clear(u32 mask) { gl_calls->push_back(fmt::format("clear {:#x}", mask)); }

void* recording_loader(const char* name) {
  if (std::strcmp(name, "glViewport") == 0) return reinterpret_cast<void*>(&fake_viewport);
  if (std::strcmp(name, "glClearColor") == 0) return reinterpret_cast<void*>(&fake_clear_color);
  if (std::strcmp(name, "glClearDepthf") == 0) return reinterpret_cast<void*>(&fake_clear_depth);
  if (std::strcmp(name, "glClearStencil") == 0) return reinterpret_cast<void*>(&fake_clear_stencil);
  if (std::strcmp(name, "glClear") == 0) return reinterpret_cast<void*>(&fake_clear);
  return nullptr;
}

// Differs from recording_loader in one name, so the calls made before glClear still resolve and
// the panic comes from glClear alone.
void* loader_without_clear(const char* name) { return std::strcmp(name, "glClear") == 0 ? nullptr : recording_loader(name); }

TEST(GlFrameServer, ClearsTheWholeBackBufferThroughTheLoadedEntryPoints) {
  std::vector<std::string> calls;
  gl_calls = &calls;
  auto log = std::make_shared<ShellLog>();
  FakeWindow window(log, WindowAttributes{});
  GlFrameServer server(&recording_loader, window);
  server.clear_back_buffer(ViewportRect{0, 0, 64, 32}, Color::opaque(255, 0, 0), 1.0f, 0);
  server.swap_buffers();
  // The clear values come before the clear that uses them. The mask is 0x4000 (colour) + 0x400
  // (stencil) + 0x100 (depth) = 0x4500, so one glClear covers the three buffers.
  EXPECT_EQ(calls, (std::vector<std::string>{"viewport 0 0 64 32", "color 1 0 0 1", "depth 1", "stencil 0",
                                             "clear 0x4500"}));
  EXPECT_EQ(server.pipeline_statistics(), (FramePipelineStatistics{1, 1}));
  gl_calls = nullptr;
}

TEST(GlFrameServer, AMissingEntryPointStopsWhenItIsCalled) {
  std::vector<std::string> calls;
  gl_calls = &calls;
  auto log = std::make_shared<ShellLog>();
  FakeWindow window(log, WindowAttributes{});
  GlFrameServer server(&loader_without_clear, window);
  server.set_frame_size(8, 8);
  EXPECT_PANIC(server.clear_back_buffer(ViewportRect{0, 0, 8, 8}, Color{}, 1.0f, 0),
               "called glClear but it was not loaded.");
  gl_calls = nullptr;
}

TEST(EngineError, DiagnosticForms) {
  EXPECT_EQ(EngineError::custom("Graphics context is already initialized!").debug(),
            "Custom(\"Graphics context is already initialized!\")");
  EXPECT_EQ((EngineError{EngineError::Renderer{RenderError{"no GL"}}}).debug(), "Renderer(Custom(\"no GL\"))");
}

}  // namespace
}  // namespace torvu::frame_server_test
