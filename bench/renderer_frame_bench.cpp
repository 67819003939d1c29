// The scene renderer's frame: CPU-side bundle extraction and uniform writing for 2 000 cubes
// (one draw each), and whole frames of that scene at 640x360 on llvmpipe (GPU work included);
// the same two for the generated default map seen from a spawn point, under its sun.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>

#include "renderer_bench_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "varlen-tools/map_description.hpp"

namespace torvu {
namespace {

// Cubes stand in rows of 50: x runs from -25 to 24 and rows are 1.5 apart from z = 5. For i = 1999
// the remainder 49 gives x = 24 and the whole quotient 39 gives z = 63.5, so 2000 cubes fill 40
// rows.
Scene make_cubes_scene(usize count) {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  const Surface surface = Surface::make_default();
  for (usize i = 0; i < count; ++i) {
    const f32 x = static_cast<f32>(i % 50) - 25.0f;
    // The division is done on integers before the cast, so a row's cubes share one z.
    const f32 z = static_cast<f32>(i / 50) * 1.5f + 5.0f;
    MeshBuilder(BaseBuilder().with_local_transform(TransformBuilder().with_local_position({x, -1.0f, z}).build()))
        .with_surfaces({surface})
        .build(scene.graph);
  }
  CameraBuilder(BaseBuilder()).build(scene.graph);
  DirectionalLightBuilder(BaseLightBuilder(BaseBuilder())).build(scene.graph);
  // The callers read the camera matrices or render without updating the scene themselves, so the
  // update has to come after the last node is built.
  scene.update({640.0f, 360.0f}, 0.0f, {});
  return scene;
}

// Needs no GL context: the bundles come straight from the scene graph and the uniforms go into the
// allocator's memory.
void BM_RendererBundlesAndUniforms2000(benchmark::State& state) {
  Scene scene = make_cubes_scene(2000);
  DynamicSurfaceCache dynamic;
  UniformMemoryAllocator allocator(65536, 256);
  ObserverView view;
  // The scene builder hands back no camera handle, so the camera is looked up by type; with
  // several cameras the last one visited would win.
  for (auto [h, node] : scene.graph.pool().iter_with_handles()) {
    if (const Camera* c = node.cast<Camera>()) {
      view.view_matrix = c->view_matrix();
      view.projection_matrix = c->projection_matrix();
    }
  }
  usize instances = 0;
  for (auto _ : state) {
    // The allocator outlives the loop; clearing it first keeps one iteration's blocks from piling
    // up on those of the one before.
    allocator.clear();
    auto storage = RenderDataBundleStorage::from_graph(scene.graph, BitMask::all(), view, "GBuffer", true, 0.0f, dynamic);
    BundlePassContext context;
    context.uniform_memory_allocator = &allocator;
    benchmark::DoNotOptimize(storage.write_global_uniform_blocks(context));
    const glm::mat4 vp = view.projection_matrix * view.view_matrix;
    for (const RenderDataBundle& b : storage.bundles) benchmark::DoNotOptimize(write_bundle_uniforms(b, vp, context));
    // Counts the first bundle alone, with 0 when nothing was extracted, so indexing an empty list
    // is avoided.
    instances = storage.bundles.empty() ? 0 : storage.bundles[0].instances.size();
  }
  state.counters["instances"] = static_cast<double>(instances);
}
BENCHMARK(BM_RendererBundlesAndUniforms2000)->Unit(benchmark::kMillisecond);

void BM_RendererFrame640x360(benchmark::State& state) {
  auto bench = renderer_bench::make_bench_renderer(state);
  if (!bench) return;
  auto& server = bench->server;
  auto& renderer = bench->renderer;
  Pool<Scene> scenes;
  // The pool takes the scene over; the handle is kept to find this scene's render data after the
  // loop.
  const Handle<Scene> handle = scenes.spawn(make_cubes_scene(static_cast<usize>(state.range(0))));
  for (auto _ : state) {
    (void)renderer->render_frame(scenes, 0.0f, false);
    // Waiting inside the loop puts the GPU's work into the measured time; otherwise an iteration
    // could end with drawing still pending.
    server->finish();
  }
  // These are the statistics left by the last frame, so they are read only after the loop has
  // rendered.
  state.counters["draws"] = static_cast<double>(renderer->scene_render_data(handle)->scene_data.statistics.geometry.draw_calls);
}
// Runs once with 200 cubes (4 rows) and once with 2000 (40 rows), five frames each instead of a
// count picked by the library.
BENCHMARK(BM_RendererFrame640x360)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The default map written by the map tool into a temporary folder, loaded as a model and
// instantiated, with a directional light along its sun and a camera at the first red spawn.
struct DefaultMapScene {
  // Initialised before the constructor body changes the working directory, so the destructor can
  // go back to it.
  std::filesystem::path previous = std::filesystem::current_path();
  // The process id keeps the folders of two simultaneous runs apart.
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("torvu-renderer-bench-" + std::to_string(::getpid()));
  std::unique_ptr<ResourceManager> manager;
  Scene scene = Scene::make_new();
  // Stays false on every early return of the constructor; the benchmarks check it before they
  // touch the scene.
  bool ok = false;

  DefaultMapScene() {
    Log::set_level_enabled(LogLevel::Info, false);
    std::filesystem::create_directories(root / "data/maps/yard");
    // The "data/..." paths below are relative, so this must precede writing and requesting the
    // map.
    std::filesystem::current_path(root);
    if (!varlen::tools::write_map_glb_file(varlen::tools::default_map(), "data/maps/yard/map.glb")) return;
    manager = std::make_unique<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
    register_model_resources(*manager);
    // The map file is already on disk and the model loader registered when the registry is read;
    // the request below comes after both.
    manager->update_or_load_registry();
    auto model = manager->request<Model>("data/maps/yard/map.glb");
    (void)block_on(model.wait());
    if (!model.is_ok() || instantiate_model(model, scene).is_none()) return;
    scene.sky_box.get_mut().reset();
    scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
    // The global transforms of the sun and the spawn are read below, so they are brought up to
    // date first.
    scene.graph.update_hierarchical_data_for_descendants(scene.graph.root());
    Handle<Node> sun, spawn;
    // Both nodes are found by name, a later duplicate replacing an earlier one; if either is
    // absent, the set is left not ok.
    for (auto [handle, node] : scene.graph.pool().iter_with_handles()) {
      if (node.base().name().as_str() == "sun") sun = handle;
      if (node.base().name().as_str() == "spawn_red_1") spawn = handle;
    }
    if (sun.is_none() || spawn.is_none()) return;
    // The right-hand factor applies first: the quarter turn about x takes local -Y to -Z, and the
    // sun's own rotation then turns that into the world.
    const glm::quat sun_rotation = glm::quat_cast(scene.graph.node(sun).base().global_transform()) *
                                   glm::angleAxis(glm::half_pi<f32>(), glm::vec3(1, 0, 0));
    DirectionalLightBuilder(
        BaseLightBuilder(BaseBuilder().with_local_transform(TransformBuilder().with_local_rotation(sun_rotation).build())))
        .build(scene.graph);
    const Base& at = scene.graph.node(spawn).base();
    // The eye is 1.7 above the spawn point and takes its rotation: a spawn at height 2 puts the
    // camera at 3.7.
    CameraBuilder(BaseBuilder().with_local_transform(TransformBuilder()
                                                         .with_local_position(at.global_position() + glm::vec3(0, 1.7f, 0))
                                                         .with_local_rotation(glm::quat_cast(at.global_transform()))
                                                         .build()))
        .build(scene.graph);
    scene.update({640.0f, 360.0f}, 0.0f, {});
    ok = true;
  }
  ~DefaultMapScene() {
    // The scene's contents are dropped while the manager still exists, and the folder is left
    // before it is deleted. The error code overload keeps a failed removal from throwing out of
    // the destructor.
    scene = Scene::make_new();
    manager.reset();
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

// The map is written and loaded on the first call only and lives until the program exits, so both
// default map benchmarks share it. A failed load is not retried; each of them then reports itself
// skipped.
DefaultMapScene& default_map() {
  static DefaultMapScene map;
  // Another set may have taken the working directory since: this set's files are found in its own.
  std::filesystem::current_path(map.root);
  return map;
}

// Bundle extraction, sorting and the uniform writes of the G-buffer pass: the CPU side of a frame.
void BM_RendererDefaultMapCpu(benchmark::State& state) {
  DefaultMapScene& map = default_map();
  if (!map.ok) {
    state.SkipWithError("default map not loaded");
    return;
  }
  DynamicSurfaceCache dynamic;
  UniformMemoryAllocator allocator(65536, 256);
  ObserverView view;
  for (auto [h, node] : map.scene.graph.pool().iter_with_handles()) {
    if (const Camera* c = node.cast<Camera>()) {
      view.view_matrix = c->view_matrix();
      view.projection_matrix = c->projection_matrix();
      view.view_projection_matrix = c->view_projection_matrix();
    }
  }
  usize draws = 0;
  for (auto _ : state) {
    allocator.clear();
    auto storage =
        RenderDataBundleStorage::from_graph(map.scene.graph, BitMask::all(), view, "GBuffer", true, 0.0f, dynamic);
    BundlePassContext context;
    context.uniform_memory_allocator = &allocator;
    benchmark::DoNotOptimize(storage.write_global_uniform_blocks(context));
    // Reset in every iteration, so the counter is one frame's total and not the sum over the run.
    // Bundles of 3 and 5 instances give 8.
    draws = 0;
    for (const RenderDataBundle& b : storage.bundles) {
      benchmark::DoNotOptimize(write_bundle_uniforms(b, view.view_projection_matrix, context));
      draws += b.instances.size();
    }
  }
  state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_RendererDefaultMapCpu)->Unit(benchmark::kMillisecond);

// A whole frame of the default map at 640x360 with cascaded shadows, waiting for llvmpipe.
void BM_RendererDefaultMapFrame640x360(benchmark::State& state) {
  DefaultMapScene& map = default_map();
  if (!map.ok) {
    state.SkipWithError("default map not loaded");
    return;
  }
  auto bench = renderer_bench::make_bench_renderer(state);
  if (!bench) return;
  auto& server = bench->server;
  auto& renderer = bench->renderer;
  // The frame is drawn into a texture of the renderer's own default size, set as the back buffer
  // before the first frame.
  auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, 640, 360).value();
  renderer->set_back_buffer(server->create_frame_buffer(std::nullopt, {Attachment::color(color)}).value());
  Pool<Scene> scenes;
  // The pool owns a clone, so the shared map scene stays intact for the other benchmark, whichever
  // runs first.
  const Handle<Scene> handle = scenes.spawn(map.scene.clone_one_to_one().first);
  for (auto _ : state) {
    (void)renderer->render_frame(scenes, 0.0f, false);
    server->finish();
  }
  state.counters["draws"] = static_cast<double>(renderer->scene_render_data(handle)->scene_data.statistics.geometry.draw_calls);
}
BENCHMARK(BM_RendererDefaultMapFrame640x360)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace torvu
