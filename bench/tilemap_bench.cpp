// Tile maps: drawing a view of a small and of a large map, the animation lookup and cache, the
// collider mesh of many tiles, and loading a tile set.
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include "alloc_counter.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/tilemap/loaders.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/object_tree_loader.hpp"

namespace {

using namespace torvu;
using namespace torvu::tilemap;

// Appends into one growing buffer, as the renderer's bundles do.
class CountingStorage final : public RenderDataBundleStorageTrait {
 public:
  CountingStorage() : vertices_(*VertexBuffer::new_with_layout(TileVertex::layout(), 0, {})) {}
  // Runs fill at once on the shared buffers and counts one quad per call, whatever the callback
  // appends.
  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor>,
                      const MaterialResource&, RenderPath, u64, Handle<Node>,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override {
    fill(vertices_, triangles_);
    ++quads;
  }
  void push(const SurfaceResource&, const MaterialResource&, RenderPath, u64, SurfaceInstanceData) override {}
  // Empties the geometry between frames but leaves quads running, because the draw benchmark
  // checks the total over all frames. The vertex count is stored apart from the bytes and has to
  // be reset with them.
  void clear() {
    vertices_.data.clear();
    vertices_.vertex_count = 0;
    triangles_.triangles.clear();
  }
  usize quads = 0;

 private:
  VertexBuffer vertices_;
  TriangleBuffer triangles_;
};

// Makes an atlas page at (0, 0) with eight tiles in row -1, and an animation page at (1, 0) whose
// four frames point at the first four of those tiles.
TileSet bench_tile_set() {
  TileSet set;
  TileMaterial atlas;
  TileData data;
  // The same id is used for the "Walls" entry below; it ties each tile's rectangle to the layer
  // that the collider benchmark asks for by name.
  data.colliders[uuid_literal("5d6e7f80-1a2b-4c3d-8e9f-0a1b2c3d4e5f")] = TileCollider::Rectangle{};
  for (i32 x = 0; x < 8; ++x) atlas.tiles.insert({x, -1}, data);
  set.colliders.push_back(
      {uuid_literal("5d6e7f80-1a2b-4c3d-8e9f-0a1b2c3d4e5f"), ImmutableString("Walls"), Color{}});
  set.pages[{0, 0}] = TileSetPage{{0, 0, 0, -1}, TileSetPageSource::Atlas{std::move(atlas)}};
  AnimationTiles frames;
  for (i32 x = 0; x < 4; ++x)
    frames.tiles.insert({x, 0}, TileDefinitionHandle{0, 0, static_cast<i16>(x), -1});
  set.pages[{1, 0}] = TileSetPage{{0, 0, 0, -1}, TileSetPageSource::Animation{std::move(frames)}};
  // Called last, when both pages are in place.
  set.after_load();
  return set;
}

// Fills the cells from (0, 0) to (side - 1, side - 1). The tile column is (x + y) % 8, so cell (3,
// 7) uses column 2, and the result stays within the eight columns of the atlas.
TileMap square_map(i32 side) {
  TileMap map;
  map.tile_set.replace_and_mark(TileSetResource::new_embedded(bench_tile_set()));
  TileMapData& data = map.tiles.get()->data_ref().get_mut();
  for (i32 y = 0; y < side; ++y) {
    for (i32 x = 0; x < side; ++x) data.set({x, y}, {0, 0, static_cast<i16>((x + y) % 8), -1});
  }
  return map;
}

// A camera in front of the map's middle seeing 40 by 23 tiles.
void BM_TileMapDrawView(benchmark::State& state) {
  const i32 side = static_cast<i32>(state.range(0));
  Graph graph;
  const Handle<Node> handle = graph.add_node(Node(square_map(side)));
  graph.update(glm::vec2(1.0f), 0.0f, GraphUpdateSwitches{});
  auto& map = *graph.node_mut(handle).cast<TileMap>();
  // The middle has a negative x because the map extends towards negative x in the world: a side of
  // 64 gives (-32, 32, 0).
  const glm::vec3 centre(-side / 2.0f, side / 2.0f, 0.0f);
  const glm::mat4 view = glm::lookAt(centre + glm::vec3(0, 0, 10), centre, glm::vec3(0, 1, 0));
  const glm::mat4 projection = glm::ortho(-20.0f, 20.0f, -11.5f, 11.5f, 0.1f, 20.0f);
  CountingStorage storage;
  DynamicSurfaceCache cache;
  ObserverView observer;
  observer.view_projection_matrix = projection * view;
  RenderCollectContext context;
  context.frustum = Frustum::from_view_projection_matrix(observer.view_projection_matrix);
  context.storage = &storage;
  context.dynamic_surface_cache = &cache;
  context.observer = &observer;
  context.render_pass_name = "Forward";
  (void)map.collect_render_data(context);  // grows the buffers once
  // Read before the loop as the reference for the check below; clear does not reset it.
  const usize per_frame = storage.quads;
  storage.clear();
  {
    // Lives only around the measured loop, so the warm-up frame before it and the check after it
    // fall outside.
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      (void)map.collect_render_data(context);
      storage.clear();
    }
  }
  // The extra one is the warm-up frame. With 920 quads a frame and 100 iterations the total has to
  // be 101 * 920 = 92920.
  if (storage.quads != per_frame * (static_cast<usize>(state.iterations()) + 1)) {
    state.SkipWithError("a frame drew another number of tiles than the first");
  }
  state.counters["tiles"] = static_cast<double>(per_frame);
  // The inverted rate is seconds per tile, which the console prints with a suffix: 1000 tiles over
  // 1000 iterations in 0.02 s shows as 20n.
  state.counters["ns_per_tile"] =
      benchmark::Counter(static_cast<double>(per_frame) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// The 40 by 23 view fits inside both maps, so the two sizes draw a like number of tiles and a gap
// between their times comes from the size of the map.
BENCHMARK(BM_TileMapDrawView)->Arg(64)->Arg(1024)->Unit(benchmark::kMicrosecond);

// Looks up atlas tile (1, -1), which is also the second frame of the animation, while time moves
// on by a millisecond a call so that the lookup does not stay on one moment.
void BM_TileSetAnimatedVersion(benchmark::State& state) {
  const TileSet set = bench_tile_set();
  f32 time = 0.0f;
  varlen_bench::AllocationsPerIteration allocations(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(set.get_animated_version({0, 0, 1, -1}, time));
    time += 0.001f;
  }
}
BENCHMARK(BM_TileSetAnimatedVersion);

// Lays the frames out 100 to a row, each holding a different tile handle: frame 2345 sits at (45,
// 23). Only the rebuild is timed, and the cell count is passed on for the linear fit over the two
// sizes.
void BM_TileSetAnimationCache(benchmark::State& state) {
  TileSet set;
  AnimationTiles frames;
  const i32 cells = static_cast<i32>(state.range(0));
  for (i32 i = 0; i < cells; ++i)
    frames.tiles.insert({i % 100, i / 100},
                        TileDefinitionHandle{0, 0, static_cast<i16>(i % 100), static_cast<i16>(i / 100)});
  set.pages[{1, 0}] = TileSetPage{{0, 0, 0, 0}, TileSetPageSource::Animation{std::move(frames)}};
  for (auto _ : state) set.rebuild_animation_cache();
  state.SetComplexityN(cells);
}
BENCHMARK(BM_TileSetAnimationCache)
    ->Arg(2500)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

void BM_TileMapColliderMesh(benchmark::State& state) {
  const TileMap map = square_map(256);  // 65 536 rectangle tiles
  // Kept outside the loop: clearing a vector keeps its capacity, so later iterations do not pay
  // for growth.
  std::vector<glm::vec2> vertices;
  std::vector<std::array<u32, 3>> triangles;
  for (auto _ : state) {
    vertices.clear();
    triangles.clear();
    benchmark::DoNotOptimize(map.append_layer_triangles("Walls", glm::mat4(1.0f), vertices, triangles));
  }
  state.counters["triangles"] = static_cast<double>(triangles.size());
}
BENCHMARK(BM_TileMapColliderMesh)->Unit(benchmark::kMillisecond);

// Saves an atlas of 40 columns and 25 rows going down from row -1; the last tile, 999, lands at
// (39, -25). The tiles carry default data, without colliders.
std::vector<u8> thousand_tile_file() {
  TileSet set;
  TileMaterial atlas;
  for (i32 i = 0; i < 1000; ++i) atlas.tiles.insert({i % 40, -1 - i / 40}, TileData{});
  set.pages[{0, 0}] = TileSetPage{{0, 0, 0, -1}, TileSetPageSource::Atlas{std::move(atlas)}};
  Visitor writer;
  (void)set.visit("TileSet", writer);
  return *writer.save_binary_to_vec();
}

// Against the same tree read as a plain visit of its map (the loader's own share is the rest).
void BM_TileSetLoad(benchmark::State& state) {
  const std::vector<u8> bytes = thousand_tile_file();
  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  // The shader and the material constructor are registered before the loop, so the timing covers
  // the load alone.
  manager.add_built_in(standard_tile_shader());
  manager.add_constructor<Material>();
  const std::optional<ResourceManager> on_board(manager);
  for (auto _ : state)
    benchmark::DoNotOptimize(load_object_tree_from_memory<tilemap::TileSetFile>(bytes, on_board));
}
BENCHMARK(BM_TileSetLoad)->Unit(benchmark::kMillisecond);

// The lowest of the three load timings. Taking it from the tree-and-visit time leaves the cost of
// the visit, and taking that time from the full load leaves the loader's own steps.
void BM_TileSetLoadTreeOnly(benchmark::State& state) {
  const std::vector<u8> bytes = thousand_tile_file();
  for (auto _ : state) {
    auto visitor = Visitor::load_from_memory(std::span<const u8>(bytes));
    benchmark::DoNotOptimize(visitor);
  }
}
BENCHMARK(BM_TileSetLoadTreeOnly)->Unit(benchmark::kMillisecond);

// The tree read and the tile set visited from it (its materials need the manager), without the
// loader's own steps.
void BM_TileSetLoadTreeAndVisit(benchmark::State& state) {
  const std::vector<u8> bytes = thousand_tile_file();
  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  manager.add_built_in(standard_tile_shader());
  manager.add_constructor<Material>();
  for (auto _ : state) {
    auto visitor = Visitor::load_from_memory(std::span<const u8>(bytes));
    if (!visitor) {
      state.SkipWithError("the tree did not read back");
      // SkipWithError does not leave the loop by itself, and going on would dereference a failed
      // result.
      break;
    }
    // Has to be on the blackboard before the visit, which looks there for the manager. This
    // wrapper is made anew for each visitor, so its small cost is part of the timing.
    visitor->blackboard().register_object(std::make_shared<ResourceManager>(manager));
    TileSet set;
    if (!set.visit(TileSet::kRootName, *visitor)) {
      state.SkipWithError("the tile set did not read back");
      break;
    }
    benchmark::DoNotOptimize(set);
  }
}
BENCHMARK(BM_TileSetLoadTreeAndVisit)->Unit(benchmark::kMillisecond);

}  // namespace
