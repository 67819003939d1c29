// The remote-character pass of the client: ten living remote players posed, pulled back, outlined
// and blended in one frame (and the rig's own updates alone, to tell the two apart); the ragdoll
// frame of ten live ragdolls with its contact scan after a physics step; one ragdoll's build.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "client/app/game_struct.hpp"
#include "client/fx/ragdoll.hpp"
#include "game/character/character_manager.hpp"
#include "soldier_world.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "varlen-tools/data_set.hpp"

namespace client_remote_char_bench {
namespace {

using bench_support::SoldierWorld;
using torvu::f32;
using torvu::u32;
using torvu::usize;
using varlen::game::PlayerId;
constexpr f32 kFrame = 1.0f / 60.0f;

void add_floor(torvu::Graph& graph) {
  torvu::TransformBuilder at;
  at.with_local_position(glm::vec3(0.0f, -0.5f, 0.0f));
  const auto body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_local_transform(at.build()))
                        .with_body_type(torvu::RigidBodyType::Static)
                        .build(graph);
  const auto collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                            .with_shape(torvu::ColliderShape::cuboid(glm::vec3(60.0f, 0.5f, 60.0f)))
                            .build(graph);
  (void)graph.link_nodes(collider, body);
}

varlen::game::protocol::NetworkPlayer walker(u32 id) {
  varlen::game::protocol::NetworkPlayer p;
  p.id = PlayerId(id);
  p.name = "Player" + std::to_string(id);
  p.team = id % 2 == 0 ? varlen::game::Team::Red : varlen::game::Team::Blue;
  p.position = glm::vec3(3.0f * static_cast<f32>(id), 0.0f, 4.0f);
  p.velocity = glm::vec3(0.0f, 0.0f, id % 3 == 0 ? 6.0f : 2.0f);
  p.intent_z = 1;
  p.health = 100.0f;
  p.is_alive = true;
  p.is_grounded = true;
  p.is_crouching = id % 4 == 3;
  return p;
}

// The remote-character pass over ten walking, running and crouching players (outlines and
// nameplates on), between graph steps that are not timed.
void BM_RemoteCharacterPassTenPlayers(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  const varlen::tools::DataPart fonts[] = {varlen::tools::DataPart::Fonts};
  if (!varlen::tools::write_data_set(world.root / "data", fonts)) return state.SkipWithError("no font");
  add_floor(world.scene.graph);
  varlen::client::Game g;
  g.settings.enemy_outline_enabled = true;
  g.roster.local_team = varlen::game::Team::Red;
  g.character_manager.emplace(std::move(*world.manager));
  for (u32 id = 2; id < 12; ++id) g.remote.remote_players[PlayerId(id)] = walker(id);
  for (int i = 0; i < 3; ++i) {
    g.update_remote_characters(world.scene, *world.resources, kFrame);
    world.scene.graph.update(glm::vec2(1.0f), kFrame, {});
  }
  for (auto _ : state) {
    g.update_remote_characters(world.scene, *world.resources, kFrame);
    state.PauseTiming();
    world.scene.graph.update(glm::vec2(1.0f), kFrame, {});
    state.ResumeTiming();
  }
  state.counters["characters"] = static_cast<double>(g.character_manager->characters().size());
}
BENCHMARK(BM_RemoteCharacterPassTenPlayers)->Unit(benchmark::kMicrosecond);

// The rig's part of that frame alone: the ten `update_player` calls.
void BM_RigUpdatesOfTenPlayers(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  std::vector<varlen::game::CharacterUpdate> updates;
  for (u32 id = 2; id < 12; ++id) {
    const auto p = walker(id);
    varlen::game::CharacterUpdate u = world.update(id, p.position);
    u.velocity = p.velocity;
    u.dt = kFrame;
    u.is_crouching = p.is_crouching;
    u.animation_state = p.is_crouching ? varlen::game::AnimationState::CrouchWalking
                                       : varlen::game::AnimationState::Walking;
    updates.push_back(u);
  }
  for (const auto& u : updates) world.manager->update_player(world.scene, u);
  world.scene.graph.update(glm::vec2(1.0f), kFrame, {});
  for (auto _ : state) {
    for (const auto& u : updates) world.manager->update_player(world.scene, u);
    state.PauseTiming();
    world.scene.graph.update(glm::vec2(1.0f), kFrame, {});
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RigUpdatesOfTenPlayers)->Unit(benchmark::kMicrosecond);

// Ten soldiers laid out and turned into ragdolls in mid-fall.
std::vector<varlen::client::Ragdoll> ten_ragdolls(SoldierWorld& world) {
  std::vector<varlen::client::Ragdoll> ragdolls;
  for (u32 id = 1; id <= 10; ++id)
    world.manager->update_player(world.scene, world.update(id, glm::vec3(1.5f * static_cast<f32>(id), 0.3f, 0.0f)));
  world.scene.graph.update(glm::vec2(1.0f), kFrame, {});
  for (auto& [id, c] : world.manager->characters_mut()) {
    world.scene.graph.remove_node(c.collider_body);
    ragdolls.push_back(varlen::client::ragdoll::spawn(world.scene, c.root, c.weapon, glm::vec3(0.0f),
                                                      glm::vec3(1.0f, 0.0f, 0.0f), 4.0f, glm::vec3(0.0f)));
  }
  return ragdolls;
}

// The ragdoll frame (ageing, settling, the contact scan) of ten live ragdolls tumbling on a
// floor, after each physics step (not timed).
void BM_TenRagdollsFrameAfterPhysicsStep(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  add_floor(world.scene.graph);
  std::vector<varlen::client::Ragdoll> ragdolls = ten_ragdolls(world);
  std::vector<varlen::client::Ragdoll*> live;
  for (auto& r : ragdolls) live.push_back(&r);
  std::vector<varlen::client::ragdoll::FrameResult> results;
  for (int i = 0; i < 10; ++i) world.scene.graph.update(glm::vec2(1.0f), kFrame, {});
  usize impacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    world.scene.graph.update(glm::vec2(1.0f), kFrame, {});
    // Kept young and loose, so that every frame scans.
    for (auto* r : live) r->age = 0.5f, r->settle_timer = 0.0f, r->global_impact_cooldown = 0.0f;
    state.ResumeTiming();
    varlen::client::ragdoll::advance(world.scene.graph, live, kFrame, results);
    for (const auto& result : results) impacts += result.impact.has_value();
  }
  state.counters["impacts_per_frame"] = static_cast<double>(impacts) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TenRagdollsFrameAfterPhysicsStep)->Unit(benchmark::kMicrosecond);

// One ragdoll built from a posed soldier (the soldier's spawn and the despawn not timed).
void BM_OneRagdollSpawn(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  add_floor(world.scene.graph);
  u32 id = 1;
  for (auto _ : state) {
    state.PauseTiming();
    world.manager->update_player(world.scene, world.update(id, glm::vec3(0.0f)));
    world.scene.graph.update(glm::vec2(1.0f), kFrame, {});
    auto taken = world.manager->characters_mut().extract(PlayerId(id++));
    varlen::game::CharacterInstance& c = taken.mapped();
    world.scene.graph.remove_node(c.collider_body);
    state.ResumeTiming();
    const varlen::client::Ragdoll r = varlen::client::ragdoll::spawn(
        world.scene, c.root, c.weapon, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f), 5.0f, glm::vec3(0.0f));
    state.PauseTiming();
    varlen::client::ragdoll::despawn(world.scene, r);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OneRagdollSpawn)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace client_remote_char_bench
