// A frame of the lit yard as the playing client draws it: the client's own map load (the map's
// sun and lights, its materials and shaders) with the camera at the start spawn, rendered at
// 640x360 on llvmpipe through EGL with the client's quality settings (soft 2048 shadow maps for
// the sun, spot and point lights, FXAA on, no SSAO). The figure is the median whole frame with
// the GPU finished; the counters "share_<pass>" are each pass's part of the frame, measured in a
// separate timed run that finishes the GPU after every pass.
#include <benchmark/benchmark.h>
#include <glm/gtc/quaternion.hpp>

#include <optional>

#include "lit_yard.hpp"
#include "renderer_bench_support.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace renderer_yard_frame_bench {

using namespace varlen;

using lit_yard_bench::LitYard;
using lit_yard_bench::lit_yard;

// The renderer with the client's quality settings over a 640x360 back buffer, its first frame
// drawn (the scene's targets built, the shaders compiled); none with the benchmark skipped.
std::optional<torvu::renderer_bench::BenchRenderer> yard_renderer(benchmark::State& state, LitYard& yard) {
  return torvu::renderer_bench::client_set_renderer(state, yard, {640, 360});
}

void BM_RendererLitYardFrame640x360(benchmark::State& state) {
  LitYard& yard = lit_yard();
  auto bench = yard_renderer(state, yard);
  if (!bench) return;
  torvu::renderer_bench::measure_frames(state, *bench->renderer, *bench->server,
                                        [&] { (void)bench->renderer->render_frame(yard.scenes.pool, 0.0f, false); });
}
BENCHMARK(BM_RendererLitYardFrame640x360)->Unit(benchmark::kMillisecond)->Iterations(9);

// The same frame with the camera walking and turning from the start spawn every frame, as a
// player does: no view-dependent work (sun cascades, visibility, the picture) can be kept from
// the frame before. The path goes out and back, so every iteration sees a new place.
void BM_RendererLitYardMovingFrame640x360(benchmark::State& state) {
  LitYard& yard = lit_yard();
  auto bench = yard_renderer(state, yard);
  if (!bench) return;
  torvu::Scene& scene = *yard.scenes.try_get(yard.game->scene);
  torvu::Transform& camera = scene.graph.try_get_node_mut(yard.game->camera).value()->base_mut().local_transform_mut();
  const glm::vec3 start = camera.position().get();
  const glm::quat facing = camera.rotation().get();
  int step = 0;
  const auto walk = [&] {
    // 0.15 m and 1.5 degrees a frame, back after 20 frames.
    const float t = static_cast<float>(step % 40 < 20 ? step % 40 : 40 - step % 40);
    ++step;
    const glm::quat turned = glm::angleAxis(glm::radians(1.5f * t), glm::vec3(0.0f, 1.0f, 0.0f)) * facing;
    camera.set_position(start + turned * glm::vec3(0.0f, 0.0f, -0.15f * t));
    camera.set_rotation(turned);
    scene.graph.update_hierarchical_data_for_descendants(yard.game->camera);
    // The view matrix follows the transform in the scene's update, which the loop does not run.
    scene.graph.try_get_as_mut<torvu::Camera>(yard.game->camera)->calculate_matrices({640.0f, 360.0f});
  };
  torvu::renderer_bench::measure_frames(state, *bench->renderer, *bench->server, [&] {
    walk();
    (void)bench->renderer->render_frame(yard.scenes.pool, 0.0f, false);
  });
  camera.set_position(start);
  camera.set_rotation(facing);
  scene.graph.update_hierarchical_data_for_descendants(yard.game->camera);
  scene.graph.try_get_as_mut<torvu::Camera>(yard.game->camera)->calculate_matrices({640.0f, 360.0f});
}
BENCHMARK(BM_RendererLitYardMovingFrame640x360)->Unit(benchmark::kMillisecond)->Iterations(9);

}  // namespace renderer_yard_frame_bench
