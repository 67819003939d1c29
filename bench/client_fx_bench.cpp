// The first-person weapon and the local fire on the yard: a 100-pellet shotgun shot with its
// traces, impacts and request (goal: at most 1 ms, a fifth of a tick), a switch between two
// weapons already imported (goal: at most 2 ms; the first import is reported as a counter), and
// one frame of the sound-effects pass with a shot, a local and three remote footsteps, ten
// remote sounds and a grenade with its echoes (goal: at most 0.3 ms).
#include <benchmark/benchmark.h>

#include <chrono>

#include "client/app/game_struct.hpp"
#include "client/fx/viewmodel.hpp"
#include "game/tuning.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "varlen-tools/data_set.hpp"
#include "yard_scene.hpp"

namespace client_fx_bench {

using namespace varlen;
using game::WeaponType;
namespace proto = game::protocol;

// A living player on the yard's open ground looking down the long side.
client::Game player_on_yard() {
  client::Game g;
  g.game_state = client::GameState::Playing;
  const auto& handles = yard_bench::yard().handles;
  g.map_scene.surface_colliders = {handles.collider_materials.begin(), handles.collider_materials.end()};
  g.map_scene.wallbang_softness = {handles.collider_softness.begin(), handles.collider_softness.end()};
  g.map_scene.invisible_collider = handles.invisible_col_collider;
  game::PlayerState& s = g.player.state;
  s.position = game::WorldPos(0.0f, 0.0f, -25.0f);
  s.is_alive = true;
  s.is_grounded = true;
  return g;
}

void BM_ShotgunHundredPellets(benchmark::State& state) {
  game::reset_tunables_to_defaults();
  game::client_apply("weapon_shotgun_pellet_count", 100.0f);
  torvu::Scene& scene = yard_bench::yard().scene;
  client::Game g = player_on_yard();
  game::WeaponInventory& w = g.player.weapons;
  w.primary = game::Weapon::full(WeaponType::Shotgun);
  w.current_slot = game::WeaponSlot::Primary;
  for (auto _ : state) {
    state.PauseTiming();
    w.primary = game::Weapon::full(WeaponType::Shotgun);
    g.controls.fire_release_required = false;
    g.effects.pending_tracers.clear();
    g.effects.pending_impact_particles.clear();
    g.effects.pending_shells.clear();
    g.shot_requests.pending_shot.reset();
    g.controls.input.fire = true;
    state.ResumeTiming();
    g.attempt_weapon_fire(&scene, 0);
    benchmark::DoNotOptimize(g.shot_requests.pending_shot);
  }
  game::reset_tunables_to_defaults();
}
BENCHMARK(BM_ShotgunHundredPellets)->Unit(benchmark::kMicrosecond);

// The generated weapons beside the yard, imported through the yard's resource manager.
const torvu::ResourceManager& weapons() {
  static const bool written = [] {
    const tools::DataPart parts[] = {tools::DataPart::Weapons};
    return tools::write_data_set(yard_bench::yard().root / "data", parts).has_value();
  }();
  (void)written;
  return *yard_bench::yard().manager;
}

void BM_SwitchBetweenImportedWeapons(benchmark::State& state) {
  const torvu::ResourceManager& resources = weapons();
  torvu::Scene scene = torvu::Scene::make_new();
  const auto camera = torvu::CameraBuilder(torvu::BaseBuilder()).build(scene.graph);
  client::Viewmodel vm = client::Viewmodel::create(scene, camera);
  const auto start = std::chrono::steady_clock::now();
  vm.switch_weapon(scene, WeaponType::Rifle, resources);
  const auto imported = std::chrono::steady_clock::now();
  vm.switch_weapon(scene, WeaponType::Pistol, resources);
  state.counters["first_rifle_import_ms"] =
      std::chrono::duration<double, std::milli>(imported - start).count();
  bool rifle = true;
  for (auto _ : state) {
    vm.switch_weapon(scene, rifle ? WeaponType::Rifle : WeaponType::Pistol, resources);
    rifle = !rifle;
  }
}
BENCHMARK(BM_SwitchBetweenImportedWeapons)->Unit(benchmark::kMicrosecond);

void BM_SoundPassBusyFrame(benchmark::State& state) {
  torvu::ResourceManager& resources = *yard_bench::yard().manager;
  static const bool sounds = [&] {
    torvu::sound::register_sound_resources(resources);
    return true;
  }();
  (void)sounds;
  torvu::Scene& scene = yard_bench::yard().scene;
  client::Game g = player_on_yard();
  g.player.state.velocity = game::WorldVec(glm::vec3(0.0f, 0.0f, 6.0f));
  const glm::vec3 near{2.0f, 0.0f, -20.0f};
  using PS = proto::PlayerSoundType;
  const PS remote[] = {PS::Footstep, PS::FootstepWalk, PS::Footstep, PS::Jump,     PS::Land,
                       PS::Reload,   PS::WeaponSwitch, PS::Zoom,     PS::DryFire, PS::KnifeSwing,
                       PS::GrenadeThrow, PS::Impact,   PS::WeaponPickup};
  game::f32 phase = 0.0f;
  for (auto _ : state) {
    state.PauseTiming();
    g.fx_sounds.pending_weapon_sound =
        std::pair{std::string_view("data/sounds/weapons/ak47-1.ogg"), WeaponType::Rifle};
    // Half a bob period on: the footstep oscillator changes sign.
    phase += 3.14159265f / 2.25f;
    g.arms.viewmodel.bob_phase = phase;
    for (const PS sound : remote)
      g.net_sounds.pending_remote_player_sounds.emplace_back(near, sound,
                                                             game::weapon_index(WeaponType::Shotgun), true);
    g.fx_sounds.pending_grenade_sounds.emplace_back(glm::vec3(0.0f, 0.5f, -10.0f), WeaponType::HE);
    g.sound_schedule.scheduled_audio.queue.clear();
    state.ResumeTiming();
    g.update_sfx(scene, resources, 1.0f / 144.0f);
  }
}
BENCHMARK(BM_SoundPassBusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace client_fx_bench
