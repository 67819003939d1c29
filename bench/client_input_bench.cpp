// The client's input on the yard: a press and a release of a bound movement key (goal: at most
// 1 µs per event), the crosshair stage of a rifle on the run (goal: at most 1 µs), and the
// material wallbang walk of a rifle shot through the wooden door (goal: at most 1.1× the shared
// walk, BM_WallbangWalk).
#include <benchmark/benchmark.h>

#include "bench_headless.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "game/tuning.hpp"
#include "game/weapon/weapon_type.hpp"
#include "yard_scene.hpp"

namespace client_input_bench {

using namespace varlen;

client::Game playing_game() {
  client::Game g;
  g.settings = client::GameSettings::make_default();
  g.game_state = client::GameState::Playing;
  g.player = client::PlayerController::local(800);
  return g;
}

void BM_BoundKeyEvent(benchmark::State& state) {
  client::Game g = playing_game();
  const torvu::PhysicalKey w = torvu::PhysicalKey::named(torvu::KeyCode::KeyW);
  for (auto _ : state) {
    g.process_keyboard_input(w, true, U'w');
    g.process_keyboard_input(w, false, std::nullopt);
    benchmark::DoNotOptimize(g.controls.input.forward);
  }
  state.counters["per_event"] = benchmark::Counter(static_cast<double>(state.iterations() * 2),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoundKeyEvent);

// A rifle in hand, running on the ground: the ring follows the speed every frame, nothing to
// rebuild after the first call.
void BM_CrosshairStage(benchmark::State& state) {
  game::reset_tunables_to_defaults();
  bench_support::Headless headless;
  client::Game g = playing_game();
  g.player.weapons.primary = game::Weapon::full(game::WeaponType::Rifle);
  g.player.weapons.switch_to_slot(game::WeaponSlot::Primary);
  g.player.state.is_grounded = true;
  g.player.state.velocity = game::WorldVec(4.0f, 0.0f, 1.0f);
  auto context = headless.context();
  client::update_dynamic_crosshair(g, context);
  for (auto _ : state) {
    client::update_dynamic_crosshair(g, context);
    benchmark::DoNotOptimize(g.crosshair_view.crosshair_runtime);
  }
}
BENCHMARK(BM_CrosshairStage);

// The shot of BM_WallbangWalk, each crossed surface and the stop named by its material.
void BM_MaterialWallbangWalk(benchmark::State& state) {
  const yard_bench::Yard& y = yard_bench::yard();
  client::Game g;
  g.map_scene.surface_colliders = {y.handles.collider_materials.begin(), y.handles.collider_materials.end()};
  g.map_scene.wallbang_softness = y.handles.collider_softness;
  g.map_scene.invisible_collider = y.handles.invisible_col_collider;
  const game::f32 factor = game::penetration_factor(game::WeaponType::Rifle);
  std::size_t crossed = 0;
  for (auto _ : state) {
    client::SceneWallbangWalk walk = g.perform_scene_raycast_walking_wallbangs(
        y.scene.graph, {0.0f, 1.5f, -20.0f}, {0.0f, 0.0f, 1.0f}, 200.0f, factor);
    crossed = walk.crossed.size();
    benchmark::DoNotOptimize(walk.remaining);
  }
  state.counters["surfaces_crossed"] = static_cast<double>(crossed);
}
BENCHMARK(BM_MaterialWallbangWalk);

}  // namespace client_input_bench
