// Costs of the lighting passes that do not run every frame or scale with the scene: one point
// light's six-face shadow map over a field of casters, the image-based-light convolutions of a
// sky, and a reflection probe's six-face capture (GPU-bound on llvmpipe; the figures are the
// whole call with a finish).
#include <benchmark/benchmark.h>

#include "renderer_bench_support.hpp"
#include "torvu-impl/renderer/ibl/convolution.hpp"
#include "torvu-impl/renderer/shadow/point.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"

namespace torvu::renderer_lighting_bench {
namespace {

// A ring of `count` default cubes around the origin, some in every face of a cube map there.
void add_caster_ring(Graph& graph, i64 count) {
  for (i64 i = 0; i < count; ++i) {
    const f32 a = static_cast<f32>(i) * 0.37f;
    const glm::vec3 p(std::cos(a) * (2.0f + static_cast<f32>(i % 7)), static_cast<f32>(i % 5) - 2.0f,
                      std::sin(a) * (2.0f + static_cast<f32>(i % 7)));
    MeshBuilder(BaseBuilder().with_local_transform(TransformBuilder().with_local_position(p).build()))
        .with_surfaces({Surface::make_default()})
        .build(graph);
  }
}

void BM_RendererPointShadowSixFaces(benchmark::State& state) {
  auto bench = renderer_bench::make_bench_renderer(state);
  if (!bench) return;
  Renderer& renderer = *bench->renderer;
  Scene scene = Scene::make_new();
  add_caster_ring(scene.graph, state.range(0));
  scene.update(glm::vec2(640, 360), 0.0f, {});
  auto point = PointShadowMapRenderer::create(*bench->server, 256, 1).value();
  UniformMemoryAllocator uniforms(65536, 256);
  usize draws = 0;
  for (auto _ : state) {
    uniforms.clear();
    auto drawn = point.render({*bench->server, scene.graph, BitMask::all(), 0.0f, renderer.geometry_cache(),
                               renderer.shader_cache(), renderer.texture_cache(), renderer.resources(),
                               uniforms, renderer.dynamic_surface_cache(), 0, glm::vec3(0.0f), 12.0f});
    if (!drawn) {
      state.SkipWithError("point shadow failed");
      return;
    }
    draws = drawn->draw_calls;
    bench->server->finish();
  }
  state.counters["draws"] = static_cast<f64>(draws);
}
BENCHMARK(BM_RendererPointShadowSixFaces)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_RendererSkyConvolution(benchmark::State& state) {
  auto bench = renderer_bench::make_bench_renderer(state);
  if (!bench) return;
  GraphicsServer& server = *bench->server;
  const usize edge = static_cast<usize>(state.range(0));
  std::vector<u8> bytes(edge * edge * 6 * 4, 160);
  GpuTextureDescriptor d;
  d.name = "Sky";
  d.kind = GpuTextureKind::cube(edge);
  d.pixel_kind = PixelKind::RGBA8;
  d.data = std::span<const u8>(bytes);
  const GpuTexture sky = server.create_texture(d).value();
  auto shaders = ConvolutionShaders::create(server).value();
  auto specular = EnvironmentMapSpecularConvolution::create(server, edge).value();
  auto irradiance = EnvironmentMapIrradianceConvolution::create(server).value();
  UniformBufferCache uniforms;
  for (auto _ : state) {
    uniforms.mark_all_free();
    const RendererResources& res = bench->renderer->resources();
    if (!specular.render(server, sky, uniforms, res, shaders) ||
        !irradiance.render(server, sky, uniforms, res, shaders)) {
      state.SkipWithError("convolution failed");
      return;
    }
    server.finish();
  }
}
BENCHMARK(BM_RendererSkyConvolution)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(3);

// One capture of a probe that updates every frame, among `range(0)` casters; no camera, so the
// frame is the capture and the copy to the screen.
void BM_RendererProbeCapture128(benchmark::State& state) {
  auto bench = renderer_bench::make_bench_renderer(state);
  if (!bench) return;
  Renderer& renderer = *bench->renderer;
  Pool<Scene> scenes;
  Scene scene = Scene::make_new();
  add_caster_ring(scene.graph, state.range(0));
  ReflectionProbeBuilder(BaseBuilder()).with_resolution(128).with_update_mode(UpdateMode::EachFrame).build(scene.graph);
  const Handle<Scene> handle = scenes.spawn(std::move(scene));
  for (auto _ : state) {
    scenes.borrow_mut(handle).update(glm::vec2(640, 360), 0.016f, {});
    if (!renderer.render_frame(scenes, 0.0f, false)) {
      state.SkipWithError("frame failed");
      return;
    }
    bench->server->finish();
  }
}
BENCHMARK(BM_RendererProbeCapture128)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace torvu::renderer_lighting_bench
