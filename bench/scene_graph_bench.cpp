// Scene graph hot paths: the per-step update of a large scene and the copy of a subtree.
#include <benchmark/benchmark.h>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace scene_graph_bench {

using namespace torvu;

// Groups of `fan_out` pivots under the root, each with `fan_out - 1` children of its own, until
// `count` nodes; every group node is moved a little so that transforms are not all identity.
std::vector<Handle<Node>> fill(Graph& graph, Handle<Node> root, usize count, usize fan_out) {
  std::vector<Handle<Node>> groups;
  usize made = 1;
  while (made < count) {
    const Handle<Node> group = PivotBuilder(BaseBuilder().with_name("Group")).build(graph);
    (void)graph.link_nodes(group, root);
    graph.node_mut(group).base_mut().local_transform_mut().set_position({static_cast<f32>(groups.size()), 0, 0});
    groups.push_back(group);
    ++made;
    for (usize i = 1; i < fan_out && made < count; ++i, ++made) {
      const Handle<Node> leaf = PivotBuilder(BaseBuilder().with_name("Leaf")).build(graph);
      (void)graph.link_nodes(leaf, group);
    }
  }
  return groups;
}

// A step in which nothing changed: messages are drained, every node is synchronised and updated.
void BM_GraphUpdateIdle(benchmark::State& state) {
  Scene scene = Scene::make_new();
  fill(scene.graph, scene.graph.root(), static_cast<usize>(state.range(0)), 100);
  scene.graph.update({1, 1}, 1.0f / 192.0f, {});
  for (auto _ : state) scene.graph.update({1, 1}, 1.0f / 192.0f, {});
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GraphUpdateIdle)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// A step in which every group moved: every global transform is recomputed once.
void BM_GraphUpdateAllMoved(benchmark::State& state) {
  Scene scene = Scene::make_new();
  const std::vector<Handle<Node>> groups =
      fill(scene.graph, scene.graph.root(), static_cast<usize>(state.range(0)), 100);
  scene.graph.update({1, 1}, 1.0f / 192.0f, {});
  f32 x = 0.0f;
  for (auto _ : state) {
    x += 0.001f;
    for (const Handle<Node> group : groups) {
      scene.graph.node_mut(group).base_mut().local_transform_mut().set_position({x, 0, 0});
    }
    scene.graph.update({1, 1}, 1.0f / 192.0f, {});
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GraphUpdateAllMoved)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// A subtree copied into another graph at fresh handles, with the handles inside it remapped.
void BM_CopySubtree(benchmark::State& state) {
  Graph source;
  const Handle<Node> root = PivotBuilder(BaseBuilder().with_name("Root")).build(source);
  const Handle<Node> top = PivotBuilder(BaseBuilder().with_name("Top")).build(source);
  (void)source.link_nodes(top, root);
  fill(source, top, static_cast<usize>(state.range(0)), 10);
  for (auto _ : state) {
    Graph destination;
    NodeHandleMap<Node> map;
    benchmark::DoNotOptimize(source.copy_node(top, destination, map));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CopySubtree)->Arg(1'000)->Unit(benchmark::kMicrosecond);

}  // namespace scene_graph_bench
