// Per-frame CPU work of the visual nodes: a particle system of 10 000 particles stepped and
// collected into its batch, 1 000 small meshes batched statically and dynamically, and a crowd's
// collections walking the tree each or sharing one walk.
#include <benchmark/benchmark.h>

#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "alloc_counter.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/renderer/observer.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/batch.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/navmesh.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/terrain/terrain.hpp"

namespace impl_nodes_bench {

using namespace torvu;

// A system kept at 10 000 living particles: long lives, a spawn rate that refills what dies.
ParticleSystem ten_thousand() {
  SphereEmitter sphere;
  sphere.radius = 2.0f;
  sphere.emitter.max_particles = 10000;
  // At 100 000 a second, the single 0.2 s step below asks for 20 000 particles, twice what
  // max_particles allows, so one step is enough to fill the system.
  sphere.emitter.particle_spawn_rate = 100000;
  // The shortest life outlasts 50 × 60 = 3 000 steps of 1/60 s, so a benchmark loop sees few
  // deaths until it has run that long.
  sphere.emitter.lifetime = {50.0f, 100.0f};
  ParticleSystem system =
      ParticleSystemBuilder(BaseBuilder()).with_emitters({Emitter::sphere(sphere)}).build_particle_system();
  system.simulate(0.2f);
  return system;
}

void BM_ParticleUpdate10k(benchmark::State& state) {
  ParticleSystem system = ten_thousand();
  for (auto _ : state) {
    system.simulate(1.0f / 60.0f);
    benchmark::DoNotOptimize(system.particles.data());
  }
  // Read after the loop, so the report shows the count that the last step left, not the intended
  // 10 000.
  state.counters["particles"] = static_cast<f64>(system.particles.size());
}
BENCHMARK(BM_ParticleUpdate10k)->Unit(benchmark::kMicrosecond);

// Takes the place of the real bundle storage, so that collecting is timed without building
// bundles. It ignores the layout it is handed and uses ParticleVertex throughout, so it suits
// particle systems only.
struct DiscardingStorage : RenderDataBundleStorageTrait {
  VertexBuffer vertices = *VertexBuffer::new_with_layout(ParticleVertex::layout(), 0, {});
  TriangleBuffer triangles;
  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>,
                      const MaterialResource&, RenderPath, u64, Handle<Node>,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override {
    // The buffers are shared by all calls. Without emptying them, each fill would append to the
    // last one's particles and the loop would grow slower as it ran. The vertex count is a field
    // of its own and has to be reset along with the bytes.
    vertices.data.clear();
    vertices.vertex_count = 0;
    triangles.triangles.clear();
    // The callback does the sorting and writing that the benchmark is after, so it must run here
    // even though nobody reads the result.
    fill(vertices, triangles);
  }
  void push(const SurfaceResource&, const MaterialResource&, RenderPath, u64, SurfaceInstanceData) override {}
};

// Sorting far to near and writing four vertices and two triangles per particle.
void BM_ParticleCollect10k(benchmark::State& state) {
  Graph graph;
  const Handle<Node> h = graph.add_node(Node(ten_thousand()));
  // A zero time step brings the graph up to date without advancing the particles' time.
  graph.update({1, 1}, 0.0f, {});
  ObserverView view;
  // The system keeps its default place, so the observer stands 6 units out along z, clear of the
  // emitter's sphere of radius 2.
  view.translation = {0, 1, 6};
  DiscardingStorage storage;
  DynamicSurfaceCache cache;
  for (auto _ : state) {
    // The context holds only the addresses of the storage, view, graph and cache, which is why
    // they are declared outside the loop and outlive it.
    RenderCollectContext context{std::nullopt, BitMask::all(), &storage, &view,
                                 &graph,       "Forward",      &cache,   0.0f};
    graph.node_mut(h)->collect_render_data(context);
    benchmark::DoNotOptimize(storage.vertices.data.data());
  }
}
BENCHMARK(BM_ParticleCollect10k)->Unit(benchmark::kMicrosecond);

// 1 000 cubes (24 vertices each) of one material in a 10 x 10 x 10 grid under one root.
struct SmallMeshes {
  Graph graph;
  Handle<Node> root;
  ObserverView view;

  // The two modes are separate because the benchmarks batch in different places: dynamic batching
  // is set on the children, static batching on the root that gathers them, and the unbatched
  // baseline sets neither.
  explicit SmallMeshes(BatchingMode children, BatchingMode root_mode) {
    // One cube and one material serve all the meshes. With a surface of its own for each, the
    // meshes would no longer be instances of the same thing and the bundle counts would mean
    // something else.
    const SurfaceResource cube = SurfaceResource::new_embedded(make_cube(glm::mat4(1.0f)));
    const MaterialResource material = Surface::make_default().material.get();
    root = MeshBuilder(BaseBuilder()).with_batching_mode(root_mode).build(graph);
    for (int i = 0; i < 1000; ++i) {
      // The digits of i are the grid cell: i = 234 gives x = 4 × 2 = 8, y = 3 × 2 = 6 and z = 2 ×
      // -2 = -4.
      const glm::vec3 at(f32(i % 10) * 2.0f, f32(i / 10 % 10) * 2.0f, f32(i / 100) * -2.0f);
      const Handle<Node> h =
          MeshBuilder(BaseBuilder().with_local_transform(TransformBuilder().with_local_position(at).build()))
              .with_surfaces({Surface(cube, material)})
              .with_batching_mode(children)
              .build(graph);
      (void)graph.link_nodes(h, root);
    }
    graph.update({1, 1}, 0.0f, {});
    // The grid spans 0 to 18 in x and y and 0 to -18 in z, so this is opposite the middle of its
    // front face, 20 units away.
    view.translation = {9, 9, 20};
  }

  // The storage is new on each call, but the cache belongs to the caller, who decides what
  // survives between frames: the dynamic benchmark clears it every time, while the others keep it.
  RenderDataBundleStorage collect(DynamicSurfaceCache& cache) {
    return RenderDataBundleStorage::from_graph(graph, BitMask::all(), view, "GBuffer", false, 0.0f, cache);
  }
};

// 256 bodies in a 16 x 16 grid before the view, each a pivot with a skeleton of 25 pivot bones (a
// spine of five, four limbs of five), two meshes beside the skeleton and one held by a hand bone.
struct Crowd {
  Graph graph;
  ObserverView view;

  Crowd() {
    (void)PivotBuilder(BaseBuilder()).build(graph);
    const SurfaceResource cube = SurfaceResource::new_embedded(make_cube(glm::mat4(1.0f)));
    const MaterialResource material = Surface::make_default().material.get();
    const auto at = [](glm::vec3 p) { return BaseBuilder().with_local_transform(TransformBuilder().with_local_position(p).build()); };
    const auto mesh = [&](glm::vec3 p, Handle<Node> parent) {
      (void)graph.link_nodes(MeshBuilder(at(p)).with_surfaces({Surface(cube, material)}).build(graph), parent);
    };
    // Each body adds 1 root, 5 spine bones, 20 limb bones and 3 meshes, 29 nodes in all. The crowd
    // comes to 7 424 nodes, of which only 768 are meshes, and that gap is what a shared walk can
    // save.
    for (int body = 0; body < 256; ++body) {
      // Body 17 is in column 1 of row 1 and lands at x = 2 - 15 = -13, z = -5 - 2 = -7. The last
      // row is at z = -35, well within the far plane of 200.
      const Handle<Node> root = PivotBuilder(at({f32(body % 16) * 2.0f - 15.0f, 0.0f, -5.0f - f32(body / 16) * 2.0f})).build(graph);
      Handle<Node> spine = root;
      for (int i = 0; i < 5; ++i) {
        const Handle<Node> bone = PivotBuilder(at({0, 0.2f, 0})).build(graph);
        (void)graph.link_nodes(bone, spine);
        // Each bone becomes the parent of the next, so after the loop this is the top of the
        // spine, and all four limbs branch from there.
        spine = bone;
      }
      for (int limb = 0; limb < 4; ++limb) {
        Handle<Node> up = spine;
        for (int i = 0; i < 5; ++i) {
          const Handle<Node> bone = PivotBuilder(at({0.1f, -0.1f, 0})).build(graph);
          (void)graph.link_nodes(bone, up);
          up = bone;
        }
        // Here up is the last bone of the first limb, ten links below the body's root, so this
        // mesh is reached only through the whole chain of bones.
        if (limb == 0) mesh({0.1f, 0, 0}, up);
      }
      mesh({0, 0.5f, 0}, root);
      mesh({0, 1.2f, 0}, root);
    }
    graph.update({1, 1}, 0.0f, {});
    view.projection_matrix = glm::perspective(1.2f, 16.0f / 9.0f, 0.1f, 200.0f);
    // The far distance is stored apart from the projection matrix, so the two values of 200 have
    // to be changed together.
    view.z_far = 200.0f;
  }

  // A frame's collections: the view's own, then three of its sun's cascades.
  usize frame(DynamicSurfaceCache& cache, const RenderWalk* walk) const {
    // A null walk makes each of the four collections traverse the graph itself; otherwise they all
    // read the given one. The cascades reuse the camera's view, so the two ways differ in the
    // traversal alone. The summed bundle count gives the caller a result that depends on every
    // collection.
    usize bundles =
        RenderDataBundleStorage::from_graph(graph, BitMask::all(), view, kGBufferPassName, true, 0.0f, cache,
                                            std::nullopt, walk).bundles.size();
    for (int cascade = 0; cascade < 3; ++cascade)
      bundles += RenderDataBundleStorage::from_graph(graph, BitMask::all(), view, kDirectionalShadowPassName, false,
                                                     0.0f, cache, std::nullopt, walk).bundles.size();
    return bundles;
  }
};

// Each collection walks every node of the tree, bones and pivots included.
void BM_CrowdCollectionsWalkTheTreeEach(benchmark::State& state) {
  const Crowd crowd;
  DynamicSurfaceCache cache;
  for (auto _ : state) benchmark::DoNotOptimize(crowd.frame(cache, nullptr));
  state.counters["nodes"] = static_cast<f64>(crowd.graph.node_count());
}
BENCHMARK(BM_CrowdCollectionsWalkTheTreeEach)->Unit(benchmark::kMicrosecond);

// The frame's one walk found first, then each collection visits only the nodes that draw.
void BM_CrowdCollectionsShareOneWalk(benchmark::State& state) {
  const Crowd crowd;
  DynamicSurfaceCache cache;
  for (auto _ : state) {
    // Made inside the timed loop, so the shared figure includes the cost of finding the walk and
    // compares fairly with four separate traversals.
    const RenderWalk walk = RenderWalk::of(crowd.graph);
    benchmark::DoNotOptimize(crowd.frame(cache, &walk));
  }
  state.counters["nodes"] = static_cast<f64>(crowd.graph.node_count());
}
BENCHMARK(BM_CrowdCollectionsShareOneWalk)->Unit(benchmark::kMicrosecond);

// Every frame: the 1 000 surfaces transformed on the CPU into the frame's one shared buffer.
void BM_DynamicBatching1kMeshes(benchmark::State& state) {
  SmallMeshes scene(BatchingMode::Dynamic, BatchingMode::None);
  DynamicSurfaceCache cache;
  usize bundles = 0;
  for (auto _ : state) {
    // Clearing the cache first and dropping unused entries last frames the iteration as one whole
    // frame, and both are part of the measured time.
    cache.clear();
    const RenderDataBundleStorage storage = scene.collect(cache);
    bundles = storage.bundles.size();
    cache.drop_unused();
  }
  state.counters["bundles"] = static_cast<f64>(bundles);
}
BENCHMARK(BM_DynamicBatching1kMeshes)->Unit(benchmark::kMicrosecond);

// A static root's frame once its batch is built: one instance, the children not visited.
void BM_StaticBatching1kMeshes(benchmark::State& state) {
  SmallMeshes scene(BatchingMode::None, BatchingMode::Static);
  // The collection that follows is untimed and builds the root's batch, so the loop measures only
  // frames that find it ready.
  DynamicSurfaceCache cache;
  (void)scene.collect(cache);
  usize bundles = 0;
  for (auto _ : state) bundles = scene.collect(cache).bundles.size();
  state.counters["bundles"] = static_cast<f64>(bundles);
}
BENCHMARK(BM_StaticBatching1kMeshes)->Unit(benchmark::kMicrosecond);

// The first frame of a static root: baking the 1 000 cubes into world space.
void BM_StaticBatchBuild1kMeshes(benchmark::State& state) {
  SmallMeshes scene(BatchingMode::None, BatchingMode::Static);
  DynamicSurfaceCache cache;
  for (auto _ : state) {
    // Emptying the root's batch makes the next collection bake it again. Without this, only the
    // first iteration would measure a build. The root comes from MeshBuilder, so the lookup as a
    // Mesh finds it.
    scene.graph.try_get_as_mut<Mesh>(scene.root)->batch_container.clear();
    benchmark::DoNotOptimize(scene.collect(cache).bundles.size());
  }
}
BENCHMARK(BM_StaticBatchBuild1kMeshes)->Unit(benchmark::kMicrosecond);

// The same 1 000 meshes unbatched: one bundle of 1 000 instances.
void BM_Unbatched1kMeshes(benchmark::State& state) {
  SmallMeshes scene(BatchingMode::None, BatchingMode::None);
  DynamicSurfaceCache cache;
  for (auto _ : state) benchmark::DoNotOptimize(scene.collect(cache).bundles.size());
}
BENCHMARK(BM_Unbatched1kMeshes)->Unit(benchmark::kMicrosecond);

// ---- Terrain and navigation meshes ---------------------------------------------------------

struct CountingStorage : RenderDataBundleStorageTrait {
  // Counts surface instances only: triangle pushes are dropped and their fill callback is not run.
  usize pushes = 0;
  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>,
                      const MaterialResource&, RenderPath, u64, Handle<Node>,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>&) override {}
  void push(const SurfaceResource&, const MaterialResource&, RenderPath, u64, SurfaceInstanceData) override {
    ++pushes;
  }
};

// The starting terrain seen from 2 m above a chunk corner, far plane 1000 m.
void BM_TerrainCollect(benchmark::State& state) {
  Terrain terrain = TerrainBuilder(BaseBuilder()).build_terrain();
  ObserverView observer;
  observer.translation = glm::vec3(16.0f, 2.0f, 16.0f);
  // The selection repeated below uses the same 1000 for its levels. If one changes alone, the node
  // count no longer describes what is timed.
  observer.z_far = 1000.0f;
  CountingStorage storage;
  RenderCollectContext context;
  context.storage = &storage;
  context.observer = &observer;
  context.render_pass_name = kGBufferPassName;
  // One collection before the timing gives the pushes of a single frame and keeps any first-use
  // work out of the loop and out of the allocation count.
  terrain.collect_render_data(context);
  const usize per_frame = storage.pushes;
  usize selected = 0;
  {
    // Runs the node selection once more by hand, chunk by chunk, only to learn how many nodes the
    // per-node figures are to be divided by.
    std::vector<f32> levels;
    for (const Chunk& chunk : terrain.chunks.get()) {
      auto tree = chunk.quad_tree().lock();
      lod_levels(tree->max_level, 1000.0f, levels);
      std::vector<SelectedNode> out;
      const glm::mat4 t = glm::translate(glm::mat4(1.0f), chunk.position);
      tree->root.select(t, {259, 259}, {16, 16}, std::nullopt, observer.translation, levels, out);
      selected += out.size();
    }
  }
  // Taken after the setup, so the vectors of the selection above do not count as the loop's
  // allocations.
  const auto before = varlen_bench::allocations();
  for (auto _ : state) {
    storage.pushes = 0;
    terrain.collect_render_data(context);
    benchmark::DoNotOptimize(storage.pushes);
  }
  const auto made = static_cast<double>(varlen_bench::allocations() - before);
  const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["selected_nodes"] = static_cast<double>(selected);
  state.counters["pushes"] = static_cast<double>(per_frame);
  state.counters["allocs_per_node"] = made / iterations / static_cast<double>(std::max<usize>(selected, 1));
  // The library multiplies by the iterations, divides by the time and inverts, giving seconds per
  // node: 50 nodes in an iteration of 100 µs come out as 2e-6, or 2 µs.
  state.counters["us_per_node"] =
      benchmark::Counter(static_cast<double>(selected),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TerrainCollect)->Unit(benchmark::kMicrosecond);

void BM_TerrainQuadTree259(benchmark::State& state) {
  // The flat map is made once outside the loop, so only the building and release of the tree are
  // timed.
  const auto map = make_height_map_texture_internal(std::vector<f32>(259 * 259, 1.0f), {259, 259});
  for (auto _ : state) {
    QuadTree tree = make_quad_tree(map, {259, 259}, {33, 33});
    benchmark::DoNotOptimize(tree.max_level);
  }
}
BENCHMARK(BM_TerrainQuadTree259)->Unit(benchmark::kMicrosecond);

// 259 -> 515 on one chunk with varied heights.
void BM_TerrainHeightMapResize(benchmark::State& state) {
  for (auto _ : state) {
    // The resize changes the terrain, so every iteration needs a new one at the starting size,
    // prepared with the clock stopped.
    state.PauseTiming();
    Terrain terrain = TerrainBuilder(BaseBuilder(), TerrainSettings{.width_chunks = {0, 1},
                                                                    .length_chunks = {0, 1},
                                                                    .layers = std::nullopt})
                          .build_terrain();
    terrain.chunks.get_mut()[0].modify_heights([](ChunkHeightMutData d) {
      // Heights run from 0 to 9.6 in steps of 0.1 and then start again: sample 100 gets 3 × 0.1 =
      // 0.3.
      for (usize i = 0; i < d.heights.size(); ++i) d.heights[i] = static_cast<f32>(i % 97) * 0.1f;
    });
    state.ResumeTiming();
    terrain.set_height_map_size({515, 515});
    benchmark::DoNotOptimize(terrain.chunks.get().data());
  }
}
BENCHMARK(BM_TerrainHeightMapResize)->Unit(benchmark::kMillisecond);

// A grid mesh of about `triangles` triangles, two per cell.
void BM_NavmeshBuild(benchmark::State& state) {
  // Two triangles per cell and rounding down make the count approximate: 10 000 gives a side of 70
  // and 9 800 triangles, 100 000 a side of 223 and 99 458.
  const usize side = static_cast<usize>(std::sqrt(static_cast<double>(state.range(0)) / 2.0));
  std::vector<glm::vec3> vertices;
  std::vector<TriangleDefinition> triangles;
  for (usize z = 0; z <= side; ++z)
    for (usize x = 0; x <= side; ++x) vertices.emplace_back(static_cast<f32>(x), 0.0f, static_cast<f32>(z));
  for (usize z = 0; z < side; ++z) {
    for (usize x = 0; x < side; ++x) {
      // A row holds side + 1 vertices. With a side of 70, cell (1, 1) has a = 71 + 1 = 72, b = 73,
      // c = 72 + 71 = 143 and d = 144.
      const u32 a = static_cast<u32>(z * (side + 1) + x), b = a + 1, c = a + static_cast<u32>(side + 1),
                d = c + 1;
      // Both triangles share the diagonal from a to d and wind the same way, so their normals all
      // point up along +Y.
      triangles.push_back({{a, c, d}});
      triangles.push_back({{d, b, a}});
    }
  }
  for (auto _ : state) {
    auto mesh = Navmesh::create(triangles, vertices);
    benchmark::DoNotOptimize(mesh->graph().vertices.data());
  }
  // Reports the real number of triangles, as the argument is only a target.
  state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK(BM_NavmeshBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace impl_nodes_bench
