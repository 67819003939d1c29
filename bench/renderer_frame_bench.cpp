// The scene renderer's frame: CPU-side bundle extraction and uniform writing for 2 000 cubes
// (one draw each), and whole frames of that scene at 640x360 on llvmpipe (GPU work included).
#include <benchmark/benchmark.h>

#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace torvu {
namespace {

Scene make_cubes_scene(usize count) {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  const Surface surface = Surface::make_default();
  for (usize i = 0; i < count; ++i) {
    const f32 x = static_cast<f32>(i % 50) - 25.0f;
    const f32 z = static_cast<f32>(i / 50) * 1.5f + 5.0f;
    MeshBuilder(BaseBuilder().with_local_transform(TransformBuilder().with_local_position({x, -1.0f, z}).build()))
        .with_surfaces({surface})
        .build(scene.graph);
  }
  CameraBuilder(BaseBuilder()).build(scene.graph);
  DirectionalLightBuilder(BaseLightBuilder(BaseBuilder())).build(scene.graph);
  scene.update({640.0f, 360.0f}, 0.0f, {});
  return scene;
}

void BM_RendererBundlesAndUniforms2000(benchmark::State& state) {
  Scene scene = make_cubes_scene(2000);
  DynamicSurfaceCache dynamic;
  UniformMemoryAllocator allocator(65536, 256);
  ObserverView view;
  for (auto [h, node] : scene.graph.pool().iter_with_handles()) {
    if (const Camera* c = node.cast<Camera>()) {
      view.view_matrix = c->view_matrix();
      view.projection_matrix = c->projection_matrix();
    }
  }
  usize instances = 0;
  for (auto _ : state) {
    allocator.clear();
    auto storage = RenderDataBundleStorage::from_graph(scene.graph, BitMask::all(), view, "GBuffer", true, 0.0f, dynamic);
    BundlePassContext context;
    context.uniform_memory_allocator = &allocator;
    benchmark::DoNotOptimize(storage.write_global_uniform_blocks(context));
    const glm::mat4 vp = view.projection_matrix * view.view_matrix;
    for (const RenderDataBundle& b : storage.bundles) benchmark::DoNotOptimize(write_bundle_uniforms(b, vp, context));
    instances = storage.bundles.empty() ? 0 : storage.bundles[0].instances.size();
  }
  state.counters["instances"] = static_cast<double>(instances);
}
BENCHMARK(BM_RendererBundlesAndUniforms2000)->Unit(benchmark::kMillisecond);

void BM_RendererFrame640x360(benchmark::State& state) {
  Log::set_level_enabled(LogLevel::Info, false);
  auto context = test::EglTestContext::create(test::requested_gl_kind());
  if (!context) {
    state.SkipWithError("no EGL context");
    return;
  }
  auto server = (*context)->make_server(false);
  auto renderer = Renderer::create(server, {640, 360});
  if (!renderer) {
    state.SkipWithError("renderer not created");
    return;
  }
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(make_cubes_scene(static_cast<usize>(state.range(0))));
  for (auto _ : state) {
    (void)renderer->render_frame(scenes, 0.0f, false);
    server->finish();
  }
  state.counters["draws"] = static_cast<double>(renderer->scene_render_data(handle)->scene_data.statistics.geometry.draw_calls);
}
BENCHMARK(BM_RendererFrame640x360)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace torvu
