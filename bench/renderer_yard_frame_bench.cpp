// A frame of the lit yard as the playing client draws it: the client's own map load (the map's
// sun and lights, its materials and shaders) with the camera at the start spawn, rendered at
// 640x360 on llvmpipe through EGL with the client's quality settings (soft 2048 shadow maps for
// the sun, spot and point lights, FXAA on, no SSAO). The figure is the median whole frame with
// the GPU finished; the counters "share_<pass>" are each pass's part of the frame, measured in a
// separate timed run that finishes the GPU after every pass.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/app/game_struct.hpp"
#include "client/map/game/game_map_load.hpp"
#include "game/log.hpp"
#include "renderer_bench_support.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "varlen-tools/data_set.hpp"

namespace renderer_yard_frame_bench {

using namespace varlen;
namespace fs = std::filesystem;

constexpr std::string_view kYard = "data/maps/yard/map_baked.glb";

// The generated maps and shaders in a temporary folder, the working directory while it lives,
// and the client's scene loaded on it.
struct LitYard {
  fs::path previous = fs::current_path();
  fs::path root = fs::temp_directory_path() / ("varlen-yard-frame-bench-" + std::to_string(::getpid()));
  std::unique_ptr<torvu::ResourceManager> manager;
  std::unique_ptr<client::Game> game;
  torvu::SceneContainer scenes;
  std::string error;

  LitYard() {
    game::log::set_filter(*game::log::Filter::parse("warn"));
    fs::remove_all(root);
    const tools::DataPart parts[] = {tools::DataPart::Maps, tools::DataPart::Shaders, tools::DataPart::Sounds};
    (void)tools::write_data_set(root / "data", parts);
    fs::current_path(root);
    manager = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                       std::make_shared<torvu::TaskPool>(1));
    torvu::register_model_resources(*manager);
    torvu::sound::register_sound_resources(*manager);
    manager->update_or_load_registry();
    game = std::make_unique<client::Game>();
    game->scene = scenes.add(torvu::Scene::make_new());
    game->camera = torvu::CameraBuilder(torvu::BaseBuilder()).build(scenes.try_get(game->scene)->graph);
    auto model = manager->request<torvu::Model>(std::string(kYard));
    (void)torvu::block_on(model.wait());
    game->map_join.pending_map_load = model;
    if (auto done = client::finish_map_load_for_client(*game, scenes, *manager, kYard); !done) {
      error = done.error().message;
      return;
    }
    scenes.try_get(game->scene)->update({640.0f, 360.0f}, 0.0f, {});
  }
  ~LitYard() {
    game->preloaded_sound_buffers.clear();
    game->sound_cues.bomb_beep_track.reset();
    game.reset();
    scenes.pool = {};
    manager.reset();
    fs::current_path(previous);
    std::error_code ec;
    fs::remove_all(root, ec);
    game::log::init_from_env();
  }
};

LitYard& lit_yard() {
  static LitYard yard;
  return yard;
}

void BM_RendererLitYardFrame640x360(benchmark::State& state) {
  LitYard& yard = lit_yard();
  if (!yard.error.empty()) {
    state.SkipWithError(yard.error.c_str());
    return;
  }
  auto bench = torvu::renderer_bench::make_bench_renderer(state);
  if (!bench) return;
  auto& server = bench->server;
  torvu::Renderer& renderer = *bench->renderer;
  if (!renderer.set_quality_settings(client::client_quality_settings(true))) {
    state.SkipWithError("quality settings not taken");
    return;
  }
  auto color = server->create_2d_render_target("Screen", torvu::PixelKind::RGBA8, 640, 360).value();
  renderer.set_back_buffer(server->create_frame_buffer(std::nullopt, {torvu::Attachment::color(color)}).value());
  // The first frame builds the scene's targets and compiles shaders.
  (void)renderer.render_frame(yard.scenes.pool, 0.0f, false);
  server->finish();
  std::vector<double> frames;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    (void)renderer.render_frame(yard.scenes.pool, 0.0f, false);
    server->finish();
    frames.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::ranges::sort(frames);
  state.counters["median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2] * 1e3;
  // The shares, from the frame of the median total among frames timed pass by pass.
  renderer.set_pass_timing(true);
  std::vector<torvu::FramePassTimes> timed;
  for (int i = 0; i < 5; ++i) {
    (void)renderer.render_frame(yard.scenes.pool, 0.0f, false);
    timed.push_back(renderer.pass_times());
  }
  renderer.set_pass_timing(false);
  std::ranges::sort(timed, {}, &torvu::FramePassTimes::total);
  const torvu::FramePassTimes& middle = timed[timed.size() / 2];
  static constexpr std::pair<torvu::FramePass, const char*> kPasses[] = {
      {torvu::FramePass::GBuffer, "share_gbuffer"},
      {torvu::FramePass::DirectionalShadow, "share_sun_shadow"},
      {torvu::FramePass::SpotShadow, "share_spot_shadow"},
      {torvu::FramePass::PointShadow, "share_point_shadow"},
      {torvu::FramePass::Lighting, "share_lighting"},
      {torvu::FramePass::Forward, "share_forward"},
      {torvu::FramePass::PostProcess, "share_post"},
      {torvu::FramePass::Interface, "share_ui"},
  };
  for (const auto& [pass, name] : kPasses)
    state.counters[name] = middle.total() > 0.0 ? middle[pass] / middle.total() : 0.0;
  const auto& stats = renderer.statistics();
  state.counters["draws"] = static_cast<double>(stats.geometry.draw_calls);
  state.counters["point_shadow_maps"] = static_cast<double>(stats.lighting.point_shadow_maps);
  state.counters["spot_shadow_maps"] = static_cast<double>(stats.lighting.spot_shadow_maps);
  state.counters["point_lights"] = static_cast<double>(stats.lighting.point_lights);
  state.counters["spot_lights"] = static_cast<double>(stats.lighting.spot_lights);
}
BENCHMARK(BM_RendererLitYardFrame640x360)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace renderer_yard_frame_bench
