#pragma once

// The GL context, graphics server and scene renderer every renderer benchmark draws with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
inline std::optional<BenchRenderer> make_bench_renderer(benchmark::State& state, glm::uvec2 size = {640, 360}) {
  Log::set_level_enabled(LogLevel::Info, false);
  auto context = test::EglTestContext::create(test::requested_gl_kind());
  if (!context) {
    state.SkipWithError("no EGL context");
    return std::nullopt;
  }
  BenchRenderer out{std::move(*context), nullptr, std::nullopt};
  out.server = out.context->make_server(false);
  auto renderer = Renderer::create(out.server, size);
  if (!renderer) {
    state.SkipWithError("renderer not created");
    return std::nullopt;
  }
  out.renderer.emplace(std::move(*renderer));
  return out;
}

// Times `frame` (one whole frame, the GPU finished) for every iteration into "median_ms", then
// five frames pass by pass: the counters "share_<pass>" are each pass's part of the frame whose
// total is the median of those five.
inline void measure_frames(benchmark::State& state, Renderer& renderer, GraphicsServer& server,
                           const std::function<void()>& frame) {
  std::vector<double> frames;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame();
    server.finish();
    frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::ranges::sort(frames);
  state.counters["median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1e3;
  renderer.set_pass_timing(true);
  std::vector<FramePassTimes> timed;
  for (int i = 0; i < 5; ++i) {
    frame();
    timed.push_back(renderer.pass_times());
  }
  renderer.set_pass_timing(false);
  std::ranges::sort(timed, {}, &FramePassTimes::total);
  const FramePassTimes& middle = timed[timed.size() / 2];
  static constexpr std::pair<FramePass, const char*> kPasses[] = {
      {FramePass::GBuffer, "share_gbuffer"},
      {FramePass::DirectionalShadow, "share_sun_shadow"},
      {FramePass::SpotShadow, "share_spot_shadow"},
      {FramePass::PointShadow, "share_point_shadow"},
      {FramePass::Lighting, "share_lighting"},
      {FramePass::Forward, "share_forward"},
      {FramePass::PostProcess, "share_post"},
      {FramePass::Interface, "share_ui"},
  };
  for (const auto& [pass, name] : kPasses)
    state.counters[name] = middle.total() > 0.0 ? middle[pass] / middle.total() : 0.0;
  const auto& stats = renderer.statistics();
  state.counters["draws"] = static_cast<double>(stats.geometry.draw_calls);
  state.counters["sun_shadow_maps"] = static_cast<double>(stats.lighting.directional_shadow_maps);
  state.counters["point_shadow_maps"] = static_cast<double>(stats.lighting.point_shadow_maps);
  state.counters["spot_shadow_maps"] = static_cast<double>(stats.lighting.spot_shadow_maps);
  state.counters["point_lights"] = static_cast<double>(stats.lighting.point_lights);
  state.counters["spot_lights"] = static_cast<double>(stats.lighting.spot_lights);
}

}  // namespace torvu::renderer_bench
