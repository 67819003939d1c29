// The world effects of the fight: one shotgun blast's effects with their resources (50 streaks,
// 20 bursts, the flash and a casing; goal at most 3 ms), one frame's steps of 50 tracers, 20
// bursts and 10 casings (goal at most 0.5 ms), the smoke volumes of a smoke grenade (720 puffs,
// goal 5 ms) and of the bomb (1 500, goal 10 ms), and the rendered bomb beep track (goal 50 ms,
// its samples reported as "track_bytes", goal at most 7 MB).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "client/audio/bomb_beep.hpp"
#include "client/fx/game_grenade_smoke.hpp"
#include "client/fx/impact_vfx.hpp"
#include "client/fx/muzzle_flash.hpp"
#include "client/fx/shell_eject.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace client_world_fx_bench {

using namespace varlen;
using namespace varlen::client;
using game::f32;
using game::u32;

// A floor to strike and a roof for the shade rays.
torvu::Scene floor_and_roof() {
  // Both slabs are static bodies at the origin, centred at y = -0.5 and y = 6, so nothing here
  // falls or drifts while effects are timed. The collider is built as a node of its own and acts
  // for the body once it is linked under it.
  torvu::Scene scene = torvu::Scene::make_new();
  for (const f32 y : {-0.5f, 6.0f}) {
    torvu::TransformBuilder at;
    at.with_local_position({0.0f, y, 0.0f});
    const auto body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_local_transform(at.build()))
                          .with_body_type(torvu::RigidBodyType::Static)
                          .build(scene.graph);
    const auto collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                              .with_shape(torvu::ColliderShape::cuboid({40.0f, 0.5f, 40.0f}))
                              .build(scene.graph);
    (void)scene.graph.link_nodes(collider, body);
  }
  // The graph is updated once with both bodies in it before the scene is handed out, so effects
  // are not launched into a graph that has never been stepped.
  scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  return scene;
}

// One opaque white pixel made in memory, so no image file is read for the effects.
EffectTexture white() {
  return EffectTexture::new_embedded(*torvu::Texture::from_bytes(
      torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8, {255, 255, 255, 255}));
}

// Records of one blast's effects. The nodes themselves live in the graph, and clear finds them
// through the handles kept here, so it must be given the graph the blast was launched into.
struct Blast {
  std::vector<BulletTracer> tracers;
  std::vector<ImpactCluster> bursts;
  std::vector<MuzzleFlash> flashes;
  std::vector<Shell> shells;
};

void launch_blast(torvu::Graph& graph, const EffectTexture& texture, u32 shot, Blast& out, int casings = 1) {
  const glm::vec3 muzzle(0.0f, 1.5f, 0.0f), forward(0.0f, 0.0f, 1.0f), right(-1.0f, 0.0f, 0.0f);
  for (u32 i = 0; i < 50; ++i) {
    // The angle grows by 0.37 rad a tracer, nearly three turns over the 50, which spreads the end
    // points on an ellipse: x within 1.5 of the middle and z from 11 to 13. Tracer 0 ends at (0,
    // 0, 13).
    const f32 a = static_cast<f32>(i) * 0.37f;
    const glm::vec3 end(std::sin(a) * 1.5f, 0.0f, 12.0f + std::cos(a));
    out.tracers.push_back(launch_tracer(graph, muzzle, end, 500.0f, game::WeaponType::Shotgun, texture));
    // The first 20 end points also get a burst. Its seed mixes the point with the shot number, so
    // two shots at the same points pass different seeds.
    if (i < 20)
      out.bursts.push_back(impact_vfx::spawn(graph, end, impact_profile(game::SurfaceMaterial::Concrete),
                                             effect_seed(end, shot), texture, {0.0f, 1.0f, 0.0f},
                                             {0.3f, -1.0f, 0.2f}));
  }
  out.flashes.push_back(launch_muzzle_flash(graph, muzzle, forward, FlashParams{1.3f, 1.2f, 0.04f}, shot, texture));
  // Casing c is spawned with number shot + c, so casings of one blast differ. A spawn may give no
  // shell, and then the list ends up shorter than asked for.
  for (int c = 0; c < casings; ++c)
    if (auto shell = shell_eject::spawn(graph, muzzle, forward, right, game::WeaponType::Shotgun, shot + c, true))
      out.shells.push_back(*shell);
}

// Takes the nodes of a blast out of the graph. A cluster has a node for each chip and a flash has
// two, mesh and light, so walking the top lists alone would leave nodes behind. Emptying the
// record last drops the stale handles, and a second call finds nothing to remove.
void clear(torvu::Graph& graph, Blast& b) {
  for (BulletTracer& t : b.tracers) remove_effect_node(graph, t.node);
  for (ImpactCluster& c : b.bursts)
    for (Chip& chip : c.chips) remove_effect_node(graph, chip.handle);
  for (MuzzleFlash& f : b.flashes) {
    remove_effect_node(graph, f.mesh_handle);
    remove_effect_node(graph, f.light_handle);
  }
  for (Shell& s : b.shells) remove_effect_node(graph, s.handle);
  b = {};
}

void BM_ShotgunBlastEffects(benchmark::State& state) {
  torvu::Scene scene = floor_and_roof();
  const EffectTexture texture = white();
  u32 shot = 0;
  for (auto _ : state) {
    Blast blast;
    launch_blast(scene.graph, texture, ++shot, blast);
    // Removal is not part of the cost of a blast, but it has to happen in each iteration: the
    // scene is shared by the whole run and would otherwise grow with the iteration count.
    state.PauseTiming();
    clear(scene.graph, blast);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShotgunBlastEffects)->Unit(benchmark::kMillisecond);

void BM_EffectStepsOfOneFrame(benchmark::State& state) {
  torvu::Scene scene = floor_and_roof();
  const EffectTexture texture = white();
  Blast blast;
  launch_blast(scene.graph, texture, 1, blast, 10);
  constexpr f32 kDt = 1.0f / 240.0f;
  std::optional<ShellContact> contact;
  for (auto _ : state) {
    for (BulletTracer& t : blast.tracers) {
      t.elapsed = std::fmod(t.elapsed, 0.02f);  // never arrives
      benchmark::DoNotOptimize(step_tracer(scene.graph, t, kDt));
    }
    for (ImpactCluster& c : blast.bursts) {
      // The age is folded back below 0.25 s before the step, so the bursts do not grow old however
      // many iterations run.
      c.elapsed = std::fmod(c.elapsed, 0.25f);
      benchmark::DoNotOptimize(impact_vfx::step(scene.graph, c, kDt));
    }
    for (Shell& s : blast.shells) {
      // An old casing is thrown again from muzzle height with its contact flag cleared. Without
      // this a long run would mostly time casings that have finished their flight.
      if (s.age > 0.9f) {
        s.age = 0.0f;
        s.position = {0.0f, 1.5f, 0.0f};
        s.velocity = {1.0f, 1.0f, 0.0f};
        s.hit_surface = false;
      }
      benchmark::DoNotOptimize(shell_eject::step(scene.graph, s, kDt, contact));
    }
  }
  clear(scene.graph, blast);
}
BENCHMARK(BM_EffectStepsOfOneFrame)->Unit(benchmark::kMicrosecond);

void BM_SmokeVolume(benchmark::State& state) {
  torvu::Scene scene = torvu::Scene::make_new();
  const auto count = static_cast<game::usize>(state.range(0));
  for (auto _ : state) {
    SmokeVolume v = build_smoke_volume(scene.graph, {1.0f, 0.5f, 2.0f}, 0x00CDC8C8u, 0x009B9696u, count, 6.0f);
    state.PauseTiming();
    // The volume keeps its handles in two lists, and both are emptied from the shared scene with
    // the timer paused. The lists' own memory is freed at the end of the body, after timing
    // resumes.
    for (SmokeRotor& r : v.rotors) remove_effect_node(scene.graph, r.handle);
    for (auto& n : v.nodes) remove_effect_node(scene.graph, n);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SmokeVolume)->Arg(720)->Arg(1500)->Unit(benchmark::kMillisecond);

void BM_BombBeepTrack(benchmark::State& state) {
  constexpr game::usize kRate = 44100;
  // An eighth of a second: 44100 / 8 gives 5512 samples. The sine moves 0.2 rad a sample, about
  // 1400 Hz, with a peak of 0.4.
  std::vector<f32> beep(kRate / 8);
  for (game::usize i = 0; i < beep.size(); ++i) beep[i] = 0.4f * std::sin(0.2f * static_cast<f32>(i));
  game::usize bytes = 0;
  for (auto _ : state) {
    BeepTrack track = render_bomb_beep_track(beep, kRate);
    bytes = track.samples.size() * sizeof(f32);
    benchmark::DoNotOptimize(track.samples.data());
  }
  state.counters["track_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BombBeepTrack)->Unit(benchmark::kMillisecond);

}  // namespace client_world_fx_bench
