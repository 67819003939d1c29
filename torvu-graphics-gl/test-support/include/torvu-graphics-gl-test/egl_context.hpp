#pragma once

// A real OpenGL context for tests: Mesa's llvmpipe through EGL's surfaceless platform, no window
// and no X server. The environment variable TORVU_TEST_GL chooses the API: "es" gives an
// OpenGL ES 3.0 context (Mesa hands out 3.2), anything else a 3.3 core context (4.5 on Mesa),
// so that one test binary runs the desktop and the ES path.
//
// Link `torvu_gl_test_support` and derive fixtures from `GlTest`:
//
//   class MyTest : public torvu::test::GlTest {};
//   TEST_F(MyTest, Draws) {
//     auto target = server->create_2d_render_target("Color", PixelKind::RGBA8, 8, 8).value();
//     ...
//   }  // TearDown fails the test for every GL error the driver reported (KHR_debug)
//
// Each test gets a fresh context and a fresh server, so no state leaks from one test into the
// next. A machine without EGL skips the tests instead of failing them.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "torvu-graphics-gl/server.hpp"

namespace torvu::test {

// OpenGl unless TORVU_TEST_GL is "es".
GlKind requested_gl_kind();

class EglTestContext {
 public:
  // A surfaceless context made current on this thread, with debug output on; the reason when
  // EGL or the requested API is missing.
  static std::expected<std::unique_ptr<EglTestContext>, std::string> create(GlKind kind);
  ~EglTestContext();
  EglTestContext(const EglTestContext&) = delete;
  EglTestContext& operator=(const EglTestContext&) = delete;

  GlKind kind() const { return kind_; }
  // The context as the window layer would hand it to the server (no swap, no swap interval).
  GlContext gl_context() const;
  std::shared_ptr<GlGraphicsServer> make_server(bool named_objects = true);
  // The driver's error messages since the last call.
  std::vector<std::string> take_errors();
  // Messages of every severity since the last call (errors included).
  std::vector<std::string> take_messages();
  void* proc(const char* name) const;

 private:
  EglTestContext() = default;
  GlKind kind_ = GlKind::OpenGl;
  void* display_ = nullptr;
  void* context_ = nullptr;

 public:
  struct Messages {
    std::vector<std::string> errors;
    std::vector<std::string> all;
  };

 private:
  std::unique_ptr<Messages> messages_ = std::make_unique<Messages>();
};

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  bool es() const { return context->kind() == GlKind::OpenGlEs; }

  std::unique_ptr<EglTestContext> context;
  std::shared_ptr<GlGraphicsServer> server;
};

}  // namespace torvu::test
