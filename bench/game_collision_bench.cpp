// The players' collision pass on the default map: a player running along the outside of mid's
// west wall and then through its west doorway, one pass per call, as the movement tick runs it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "game/scene_loader.hpp"
#include "game/scene_util.hpp"
#include "torvu-core/dyn_type.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/resource/model/model_loader.hpp"
#include "torvu-impl/scene/graph/physics/cast_culling.hpp"
#include "torvu-impl/scene.hpp"
#include "torvu-impl/serialization_context.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/glb_writer.hpp"

namespace game_collision_bench {

using namespace varlen::game;

// The built-in yard, written by the map tool into a temporary folder and loaded by the game's
// map loader.
struct CollisionYard {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("varlen-collision-bench-" + std::to_string(::getpid()));
  std::unique_ptr<torvu::ResourceManager> manager;
  torvu::Scene scene = torvu::Scene::make_new();

  CollisionYard() {
    std::filesystem::create_directories(root / "data/maps/yard");
    std::filesystem::current_path(root);
    (void)varlen::tools::write_map_glb_file(varlen::tools::default_map(), "data/maps/yard/map.glb");
    manager = std::make_unique<torvu::ResourceManager>(std::make_shared<torvu::FsResourceIo>(),
                                                       std::make_shared<torvu::TaskPool>(1));
    torvu::register_model_resources(*manager, std::make_shared<torvu::SerializationContext>(),
                                    std::make_shared<torvu::DynTypeConstructorContainer>());
    manager->update_or_load_registry();
    (void)load_map_into(scene, *manager, "data/maps/yard/map.glb");
    scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  }
  ~CollisionYard() {
    manager.reset();
    std::filesystem::current_path(previous);
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
};

CollisionYard& collision_yard() {
  static CollisionYard y;
  return y;
}

// Running north 0.05 m off the wall's face (x = -6.2), leaning into it, then east through the
// 2 m doorway at z = 0.
std::vector<PlayerState> wall_and_doorway_route() {
  std::vector<PlayerState> route;
  const auto add = [&](f32 x, f32 z, f32 vx, f32 vz) {
    PlayerState s;
    s.position = WorldPos(x, 0.0f, z);
    s.velocity = WorldVec(vx, 0.0f, vz);
    route.push_back(s);
  };
  for (int i = 0; i < 64; ++i) add(-6.65f, -5.5f + 5.5f * static_cast<f32>(i) / 64.0f, 0.4f, 6.0f);
  for (int i = 0; i < 64; ++i) add(-8.0f + 4.0f * static_cast<f32>(i) / 64.0f, 0.0f, 6.0f, 0.0f);
  return route;
}

// Argument 0 measures every candidate triangle (the reference path), 1 leaves out those that
// cannot be touched.
void BM_CollisionPassWallAndDoorway(benchmark::State& state) {
  torvu::physics::set_shape_cast_culling(state.range(0) != 0);
  const torvu::Graph& graph = collision_yard().scene.graph;
  const std::vector<PlayerState> route = wall_and_doorway_route();
  usize contacts = 0;
  for (auto _ : state) {
    for (const PlayerState& start : route) {
      PlayerState s = start;
      resolve_player_collision(s, graph, std::nullopt, true);
      contacts += s.wall_contact_normals.size();
    }
    benchmark::DoNotOptimize(contacts);
  }
  torvu::physics::set_shape_cast_culling(true);
  state.counters["per_pass"] = benchmark::Counter(static_cast<double>(state.iterations() * route.size()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollisionPassWallAndDoorway)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace game_collision_bench
