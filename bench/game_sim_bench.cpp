// The shared simulation on the default map: one player's tick (movement and the collision pass)
// per player-tick, running around the yard, and the wallbang walk of one shot through the wooden
// door. The goal: 10 players at 192 Hz in under 5% of a core, at most 26 µs per player-tick.
// Also the collision pass alone, for a player running along the outside of mid's west wall and
// then through its west doorway.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "game/scene_loader.hpp"
#include "game/scene_util.hpp"
#include "game/simulate.hpp"
#include "game/tuning.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-core/dyn_type.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/physics/cast_culling.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/serialization_context.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "varlen-tools/glb_writer.hpp"
#include "yard_scene.hpp"

namespace game_sim_bench {

using namespace varlen;
using namespace varlen::game;

using yard_bench::yard;

// Runs, strafes and jumps around the yard, turning slowly, into walls, crates and the ramp.
void BM_PlayerTick(benchmark::State& state) {
  reset_tunables_to_defaults();
  const torvu::Graph& graph = yard().scene.graph;
  PlayerState s;
  s.position = WorldPos(0.0f, 0.0f, -25.0f);
  u32 tick = 0;
  for (auto _ : state) {
    PlayerInput in;
    in.forward = true;
    in.left = (tick / 300) % 2 == 1;
    in.jump = tick % 200 < 3;
    in.mouse_delta = {0.004f, 0.0f};
    execute_player_simulation_tick(s, in, graph, false, std::nullopt, 1.0f, 0.924f);
    ++tick;
  }
  state.counters["per_player_tick"] = benchmark::Counter(
      static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlayerTick);

// A rifle shot from the south through the wooden door (wallbang_50) and on to the north wall.
void BM_WallbangWalk(benchmark::State& state) {
  const yard_bench::Yard& y = yard();
  const f32 factor = penetration_factor(WeaponType::Rifle);
  usize entries = 0;
  for (auto _ : state) {
    auto result = raycast_scene_walk_wallbangs(y.scene.graph, {0.0f, 1.5f, -20.0f}, {0.0f, 0.0f, 1.0f},
                                               y.handles.collider_softness, 200.0f, factor);
    entries = result.entries.size();
    benchmark::DoNotOptimize(result.remaining_factor);
  }
  state.counters["surfaces_crossed"] = static_cast<double>(entries);
}
BENCHMARK(BM_WallbangWalk);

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
// cannot be touched, 2 also takes the body's first contacts in closed form where it can.
void BM_CollisionPassWallAndDoorway(benchmark::State& state) {
  torvu::physics::set_shape_cast_culling(state.range(0) != 0);
  torvu::physics::set_closed_form_cylinder_sweeps(state.range(0) == 2);
  const torvu::Graph& graph = yard().scene.graph;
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
  torvu::physics::set_closed_form_cylinder_sweeps(true);
  state.counters["per_pass"] = benchmark::Counter(static_cast<double>(state.iterations() * route.size()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CollisionPassWallAndDoorway)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace game_sim_bench
