#pragma once

// The GL context, graphics server and scene renderer every renderer benchmark draws with, and
// the client's set the client frame benchmarks draw.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/app/game_struct.hpp"
#include "game/log.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/data_set.hpp"

namespace torvu::renderer_bench {

struct BenchRenderer {
  std::unique_ptr<test::EglTestContext> context;
  std::shared_ptr<GlGraphicsServer> server;
  std::optional<Renderer> renderer;
  GpuFrameBuffer screen;  // the back buffer of the client sets' frames
};

// A renderer for a 640x360 frame on llvmpipe, or nothing with the benchmark marked skipped.
inline std::optional<BenchRenderer> make_bench_renderer(benchmark::State& state, glm::uvec2 size = {640, 360}) {
  Log::set_level_enabled(LogLevel::Info, false);
  auto context = test::EglTestContext::create(test::requested_gl_kind());
  if (!context) {
    state.SkipWithError("no EGL context");
    return std::nullopt;
  }
  BenchRenderer out{std::move(*context), nullptr, std::nullopt, {}};
  out.server = out.context->make_server(false);
  auto renderer = Renderer::create(out.server, size);
  if (!renderer) {
    state.SkipWithError("renderer not created");
    return std::nullopt;
  }
  out.renderer.emplace(std::move(*renderer));
  return out;
}

// The middle value of `values` (the upper one of an even count); 0 for none.
inline double median_of(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::ranges::sort(values);
  return values[values.size() / 2];
}

// Times `frame` (one whole frame, the GPU finished) for every iteration into "median_ms" (and
// the CPU time of all the process's threads into "cpu_ms"), then
// five frames pass by pass: the counters "share_<pass>" are each pass's part of the frame whose
// total is the median of those five, "draws_<pass>" and "tris_<pass>" what that pass drew in it.
inline void measure_frames(benchmark::State& state, Renderer& renderer, GraphicsServer& server,
                           const std::function<void()>& frame) {
  std::vector<double> frames;
  // The work of every thread (the software rasteriser's too), which other processes on the
  // machine stretch far less than the wall clock.
  std::vector<double> work;
  const auto process_seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  };
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = process_seconds();
    frame();
    server.finish();
    frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    work.push_back(process_seconds() - cpu_start);
  }
  state.counters["median_ms"] = median_of(std::move(frames)) * 1e3;
  state.counters["cpu_ms"] = median_of(std::move(work)) * 1e3;
  renderer.set_pass_timing(true);
  std::vector<FramePassTimes> timed;
  for (int i = 0; i < 5; ++i) {
    frame();
    timed.push_back(renderer.pass_times());
  }
  renderer.set_pass_timing(false);
  std::ranges::sort(timed, {}, &FramePassTimes::total);
  const FramePassTimes& middle = timed[timed.size() / 2];
  static constexpr std::pair<FramePass, std::string_view> kPasses[] = {
      {FramePass::GBuffer, "gbuffer"},
      {FramePass::DirectionalShadow, "sun_shadow"},
      {FramePass::SpotShadow, "spot_shadow"},
      {FramePass::PointShadow, "point_shadow"},
      {FramePass::Lighting, "lighting"},
      {FramePass::Forward, "forward"},
      {FramePass::PostProcess, "post"},
      {FramePass::Interface, "ui"},
  };
  for (const auto& [pass, name] : kPasses) {
    const std::string pass_name(name);
    state.counters["share_" + pass_name] = middle.total() > 0.0 ? middle[pass] / middle.total() : 0.0;
    state.counters["draws_" + pass_name] = static_cast<double>(middle.drawn_by(pass).draw_calls);
    state.counters["tris_" + pass_name] = static_cast<double>(middle.drawn_by(pass).triangles);
  }
  const auto& stats = renderer.statistics();
  state.counters["draws"] = static_cast<double>(stats.geometry.draw_calls);
  state.counters["sun_shadow_maps"] = static_cast<double>(stats.lighting.directional_shadow_maps);
  state.counters["point_shadow_maps"] = static_cast<double>(stats.lighting.point_shadow_maps);
  state.counters["spot_shadow_maps"] = static_cast<double>(stats.lighting.spot_shadow_maps);
  state.counters["point_lights"] = static_cast<double>(stats.lighting.point_lights);
  state.counters["spot_lights"] = static_cast<double>(stats.lighting.spot_lights);
}

// The generated data `parts` in a temporary folder named after `name`, the working directory
// while it lives; a resource manager on it with the resources `register_resources` adds and the
// registry read; a fresh client record and its scene container. The log shows warnings only
// until it goes.
struct ClientSet {
  ClientSet(std::string_view name, std::span<const varlen::tools::DataPart> parts,
            const std::function<void(ResourceManager&)>& register_resources)
      : root(std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()))) {
    varlen::game::log::set_filter(*varlen::game::log::Filter::parse("warn"));
    std::filesystem::remove_all(root);
    (void)varlen::tools::write_data_set(root / "data", parts);
    std::filesystem::current_path(root);
    manager = std::make_unique<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
    register_resources(*manager);
    manager->update_or_load_registry();
    game = std::make_unique<varlen::client::Game>();
  }
  ClientSet(const ClientSet&) = delete;
  ClientSet& operator=(const ClientSet&) = delete;
  ~ClientSet() {
    game.reset();
    scenes.pool = {};
    manager.reset();
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    varlen::game::log::init_from_env();
  }

  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path root;
  std::unique_ptr<ResourceManager> manager;
  std::unique_ptr<varlen::client::Game> game;
  SceneContainer scenes;
  std::string error;
};

// The renderer with the client's quality settings over a `size` back buffer, the first frame of
// `set` drawn (the scene's targets built, the shaders compiled); none with the benchmark skipped
// (also when the set failed).
inline std::optional<BenchRenderer> client_set_renderer(benchmark::State& state, ClientSet& set, glm::uvec2 size) {
  if (!set.error.empty()) {
    state.SkipWithError(set.error.c_str());
    return std::nullopt;
  }
  auto bench = make_bench_renderer(state, size);
  if (!bench) return std::nullopt;
  auto& server = bench->server;
  Renderer& renderer = *bench->renderer;
  if (!renderer.set_quality_settings(varlen::client::client_quality_settings(true))) {
    state.SkipWithError("quality settings not taken");
    return std::nullopt;
  }
  auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, size.x, size.y).value();
  bench->screen = server->create_frame_buffer(std::nullopt, {Attachment::color(color)}).value();
  renderer.set_back_buffer(bench->screen);
  // As the client's engine does: its task pool, a thread a core, helps write the frame's batches.
  renderer.set_task_pool(std::make_shared<TaskPool>());
  (void)renderer.render_frame(set.scenes.pool, 0.0f, false);
  server->finish();
  return bench;
}

}  // namespace torvu::renderer_bench
