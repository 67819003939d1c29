#pragma once

// The GL context, graphics server and scene renderer every renderer benchmark draws with.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"

namespace torvu::renderer_bench {

struct BenchRenderer {
  std::unique_ptr<test::EglTestContext> context;
  std::shared_ptr<GlGraphicsServer> server;
  std::optional<Renderer> renderer;
};

// A renderer for a 640x360 frame on llvmpipe, or nothing with the benchmark marked skipped.
inline std::optional<BenchRenderer> make_bench_renderer(benchmark::State& state) {
  Log::set_level_enabled(LogLevel::Info, false);
  auto context = test::EglTestContext::create(test::requested_gl_kind());
  if (!context) {
    state.SkipWithError("no EGL context");
    return std::nullopt;
  }
  BenchRenderer out{std::move(*context), nullptr, std::nullopt};
  out.server = out.context->make_server(false);
  auto renderer = Renderer::create(out.server, {640, 360});
  if (!renderer) {
    state.SkipWithError("renderer not created");
    return std::nullopt;
  }
  out.renderer.emplace(std::move(*renderer));
  return out;
}

}  // namespace torvu::renderer_bench
