// What a shot leaves in the world, against a wall of static boxes: one remote 100-pellet blast's
// rays, 50 streaks, 100 bursts, 100 decals and their scheduled sounds (goal at most 4 ms), a frame's ageing of 1 500 live
// decals (goal 1 ms), one 60-shard glass break (goal 2 ms), and a physics step with 256 live
// shards in their first second against the same step without them (goal at most 1.5x plus 0.5 ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/geometric.hpp>

#include "client/audio/audio_gains.hpp"
#include "client/audio/scheduled_audio.hpp"
#include "client/audio/sfx_tables.hpp"
#include "client/fx/glass_shards.hpp"
#include "client/fx/impact_vfx.hpp"
#include "client/fx/remote_shots.hpp"
#include "game/glass.hpp"
#include "game/weapon/spread.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace client_shot_world_bench {

using namespace varlen;
using namespace varlen::client;
using game::f32;
using game::u32;
using game::usize;
using Surfaces = std::unordered_map<torvu::Handle<torvu::Node>, game::SurfaceMaterial>;

// A floor and a concrete wall 12 m ahead, both tagged.
struct Yard {
  torvu::Scene scene = torvu::Scene::make_new();
  // Keyed by the collider's handle, not the body's; cast_shot_ray is given this map along with the
  // graph.
  Surfaces surfaces;
  Yard() {
    // Half extents put the floor's top at y = -0.5 + 0.5 = 0 and the wall's near face at z = 12.5
    // - 0.5 = 12, which is where the ageing benchmark lays its decals.
    add({0.0f, -0.5f, 0.0f}, {40.0f, 0.5f, 40.0f}, game::SurfaceMaterial::Dirt);
    add({0.0f, 2.0f, 12.5f}, {20.0f, 2.5f, 0.5f}, game::SurfaceMaterial::Concrete);
    scene.graph.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  }
  // The body carries the position and the collider is linked under it with no offset of its own.
  // The second argument holds half extents, so {40, 0.5, 40} gives a box of 80 by 1 by 80.
  void add(glm::vec3 centre, glm::vec3 half, game::SurfaceMaterial m) {
    torvu::TransformBuilder at;
    at.with_local_position(centre);
    const auto body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_local_transform(at.build()))
                          .with_body_type(torvu::RigidBodyType::Static)
                          .build(scene.graph);
    const auto collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                              .with_shape(torvu::ColliderShape::cuboid(half))
                              .build(scene.graph);
    (void)scene.graph.link_nodes(collider, body);
    surfaces[collider] = m;
  }
};

// A single opaque white texel built in memory, so the effects need no texture file.
EffectTexture white() {
  return EffectTexture::new_embedded(*torvu::Texture::from_bytes(
      torvu::TextureKind::rectangle(1, 1), torvu::TexturePixelKind::RGBA8, {255, 255, 255, 255}));
}

// A pane 1.8 wide and 1.4 high (twice the half extents), centred 3 ahead of the origin. The normal
// is the cross product of basis_x and basis_y; keep the three consistent when turning the pane.
game::GlassPane big_pane() {
  game::GlassPane p;
  p.origin = {0.0f, 2.0f, 3.0f};
  p.basis_x = {1.0f, 0.0f, 0.0f};
  p.basis_y = {0.0f, 1.0f, 0.0f};
  p.normal = {0.0f, 0.0f, 1.0f};
  p.half_extents = {0.9f, 0.7f};
  p.thickness = 0.006f;
  return p;
}

// Each iteration fires one blast: every pellet is cast as a ray, and its hit feeds the streak,
// burst, decal and sound in turn. The effects are removed outside the timing, so each blast starts
// with the same two boxes.
void BM_RemoteShotgunBlastIntoAWall(benchmark::State& state) {
  Yard yard;
  const EffectTexture texture = white();
  const glm::vec3 muzzle(0.0f, 1.6f, 0.0f), forward(0.0f, 0.0f, 1.0f);
  std::vector<BulletTracer> tracers;
  std::vector<ImpactCluster> bursts;
  std::vector<BulletHole> holes;
  ScheduledAudio sounds;
  const AudioInstant now = std::chrono::steady_clock::now();
  u32 shot = 0;
  for (auto _ : state) {
    // The growing shot number seeds the spread, so successive blasts do not repeat the same pellet
    // pattern.
    const auto rays = game::shotgun_pellet_directions(forward, 100, ++shot, 0.05f);
    for (std::size_t i = 0; i < rays.size(); ++i) {
      const ShotRayHit hit = cast_shot_ray(yard.scene.graph, muzzle, rays[i], yard.surfaces, {});
      const glm::vec3 end = muzzle + rays[i] * hit.distance;
      // Even indices only, so 100 rays launch 50 streaks. This comes before the surface check, so
      // a ray without a tagged surface can still leave a streak.
      if (i % 2 == 0)
        tracers.push_back(launch_tracer(yard.scene.graph, muzzle, end, kRemoteBulletSpeed, game::WeaponType::Shotgun, texture));
      if (!hit.surface) continue;
      bursts.push_back(impact_vfx::spawn(yard.scene.graph, end, impact_profile(*hit.surface), impact_seed(end, shot),
                                         texture, hit.normal, {0.3f, -1.0f, 0.2f}));
      holes.push_back(spawn_bullet_hole(yard.scene.graph, end, glm::normalize(hit.normal), bullet_hole_colour(*hit.surface)));
      // The pellet index cycles through the surface's sound variants: with three, pellets 0 to 3
      // would take 0, 1, 2, 0.
      const std::string path = surface_impact_sound_path(*hit.surface, i % surface_impact_variants(*hit.surface));
      sounds.schedule({now, end, SoundClass::SurfaceImpact, {}, audio_gain(sound_stem_of_path(path)), 1.0, true,
                       "surface_impact"},
                      now);
    }
    // Nodes must leave the graph before the vectors are cleared, because the vectors hold the
    // handles needed to remove them. Otherwise the graph would grow with each blast and slow later
    // iterations.
    state.PauseTiming();
    for (auto& t : tracers) remove_effect_node(yard.scene.graph, t.node);
    for (auto& b : bursts)
      for (auto& c : b.chips) remove_effect_node(yard.scene.graph, c.handle);
    for (auto& h : holes) remove_effect_node(yard.scene.graph, h.handle);
    // Read before holes is cleared; each iteration overwrites it, so the report shows the last
    // blast's count.
    state.counters["decals"] = static_cast<double>(holes.size());
    tracers.clear();
    bursts.clear();
    holes.clear();
    sounds.queue.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RemoteShotgunBlastIntoAWall)->Unit(benchmark::kMillisecond);

void BM_AgeingOf1500Decals(benchmark::State& state) {
  Yard yard;
  std::vector<BulletHole> holes;
  // Spaced 0.01 apart, the decals run from x = 0 to 14.99, within the wall's half width of 20.
  for (int i = 0; i < 1500; ++i)
    holes.push_back(spawn_bullet_hole(yard.scene.graph, {0.01f * static_cast<f32>(i), 0.0f, 12.0f}, {0.0f, 0.0f, -1.0f},
                                      bullet_hole_colour(game::SurfaceMaterial::Concrete)));
  for (auto _ : state) {
    for (BulletHole& h : holes) {
      // Resetting the age before each step also keeps the decals from growing older as iterations
      // add up, so the load stays the same however long the benchmark runs.
      h.age = 1.0f;  // steady, as most live decals are
      benchmark::DoNotOptimize(step_bullet_hole(yard.scene.graph, h, 1.0f / 192.0f));
    }
  }
}
BENCHMARK(BM_AgeingOf1500Decals)->Unit(benchmark::kMillisecond);

// Fracturing the pane and spawning its shards are both timed, while removing them is not. A new
// seed for each break varies the cells.
void BM_SixtyShardBreak(benchmark::State& state) {
  Yard yard;
  const game::GlassPane pane = big_pane();
  std::vector<GlassShard> shards;
  u32 seed = 0;
  for (auto _ : state) {
    const auto cells = glass::fracture(pane, {{0.0f, 0.0f}, {0.0f, 0.0f, -5.0f}, ++seed, 0});
    for (const auto& cell : cells) shards.push_back(glass::spawn_shard(yard.scene.graph, pane, cell, std::nullopt));
    state.PauseTiming();
    state.counters["shards"] = static_cast<double>(shards.size());
    // A limit of 0 clears all shards, so the next break starts from an empty list; the counter has
    // to be taken before this.
    glass::trim_shards(yard.scene.graph, shards, 0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SixtyShardBreak)->Unit(benchmark::kMillisecond);

// The argument is the number of live shards: 0 gives the baseline step, 256 the loaded one.
void BM_PhysicsStepWithShards(benchmark::State& state) {
  Yard yard;
  const game::GlassPane pane = big_pane();
  const auto wanted = static_cast<usize>(state.range(0));
  std::vector<GlassShard> shards;
  u32 seed = 0;
  // Breaks panes until exactly the wanted number is live and drops the last break's surplus: at 60
  // cells a break, 256 takes five breaks, with 16 cells used from the fifth. The loop relies on
  // each fracture yielding cells; with 0 wanted it is never entered.
  const auto respawn = [&] {
    glass::trim_shards(yard.scene.graph, shards, 0);
    while (shards.size() < wanted)
      for (const auto& cell : glass::fracture(pane, {{0.0f, 0.0f}, {0.0f, 0.0f, -5.0f}, ++seed, 0}))
        if (shards.size() < wanted) shards.push_back(glass::spawn_shard(yard.scene.graph, pane, cell, std::nullopt));
  };
  // The steps of the shards' first second, flight and landing, while none sleeps yet: every
  // 192 steps the shards are made again.
  respawn();
  usize steps = 0, awake = 0, counted = 0;
  for (auto _ : state) {
    yard.scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    // 192 steps of 1/192 s make one simulated second. The baseline leaves here every time, so it
    // never pauses the timer.
    if (++steps % 192 != 0 || wanted == 0) continue;
    state.PauseTiming();
    // Counts the shards still awake at the end of their second, and must run before respawn()
    // replaces them.
    for (const GlassShard& s : shards)
      if (const auto* body = yard.scene.graph.try_get_as<torvu::RigidBody>(s.body); body && !body->is_sleeping())
        ++awake;
    counted += shards.size();
    respawn();
    state.ResumeTiming();
  }
  // Share of shards awake, over all full seconds: 384 awake of 512 counted gives 0.75. It is 0 for
  // the baseline, or when fewer than 192 steps ran, which also avoids dividing by zero.
  state.counters["awake_at_1s"] = counted == 0 ? 0.0 : static_cast<double>(awake) / static_cast<double>(counted);
}
BENCHMARK(BM_PhysicsStepWithShards)->Arg(0)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace client_shot_world_bench
