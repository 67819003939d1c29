// Per-frame CPU work of the visual nodes: a particle system of 10 000 particles stepped and
// collected into its batch.
#include <benchmark/benchmark.h>

#include <functional>

#include "torvu-impl/graph.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/renderer/observer.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"

namespace impl_nodes_bench {

using namespace torvu;

// A system kept at 10 000 living particles: long lives, a spawn rate that refills what dies.
ParticleSystem ten_thousand() {
  SphereEmitter sphere;
  sphere.radius = 2.0f;
  sphere.emitter.max_particles = 10000;
  sphere.emitter.particle_spawn_rate = 100000;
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
  state.counters["particles"] = static_cast<f64>(system.particles.size());
}
BENCHMARK(BM_ParticleUpdate10k)->Unit(benchmark::kMicrosecond);

struct DiscardingStorage : RenderDataBundleStorageTrait {
  VertexBuffer vertices = *VertexBuffer::new_with_layout(ParticleVertex::layout(), 0, {});
  TriangleBuffer triangles;
  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>, const MaterialResource&,
                      RenderPath, u64, Handle<Node>,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override {
    vertices.data.clear();
    vertices.vertex_count = 0;
    triangles.triangles.clear();
    fill(vertices, triangles);
  }
  void push(const SurfaceResource&, const MaterialResource&, RenderPath, u64, SurfaceInstanceData) override {}
};

// Sorting far to near and writing four vertices and two triangles per particle.
void BM_ParticleCollect10k(benchmark::State& state) {
  Graph graph;
  const Handle<Node> h = graph.add_node(Node(ten_thousand()));
  graph.update({1, 1}, 0.0f, {});
  ObserverView view;
  view.translation = {0, 1, 6};
  DiscardingStorage storage;
  DynamicSurfaceCache cache;
  for (auto _ : state) {
    RenderCollectContext context{std::nullopt, BitMask::all(), &storage, &view, &graph, "Forward", &cache, 0.0f};
    graph.node_mut(h)->collect_render_data(context);
    benchmark::DoNotOptimize(storage.vertices.data.data());
  }
}
BENCHMARK(BM_ParticleCollect10k)->Unit(benchmark::kMicrosecond);

}  // namespace impl_nodes_bench
