// Character rig work per player and per shot: capturing a body's pose with the spine twist and
// look-at applied, and one shot ray against ten bodies (broad capsule, then CPU skinning of the
// triangles near the ray). First on generated stand-ins of the soldier's size (a skinned cylinder
// of 2 000 triangles on 18 bones under a 60-node skeleton), then on the generated soldier itself
// through the character manager: one player's update with the graph step and pose capture, and
// one shot through ten soldiers.
#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"

#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "game/character/aim_twist.hpp"
#include "game/character/hitbox_cast.hpp"
#include "game/character/look_at.hpp"
#include "game/character/pose_capture.hpp"
#include "game/character/step_pose.hpp"
#include "soldier_world.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"

namespace game_rig_bench {
namespace {

using namespace varlen::game;
using torvu::Node;
using torvu::f32;
using torvu::u32;

constexpr u32 kSkeletonNodes = 60;
constexpr u32 kSkinBones = 18;
constexpr u32 kSegments = 40;
constexpr u32 kRings = 25;

NodeHandle add_pivot(torvu::Graph& graph, NodeHandle parent, glm::vec3 position) {
  torvu::TransformBuilder transform;
  transform.with_local_position(position);
  const NodeHandle node =
      graph.add_node(Node(torvu::Pivot(torvu::BaseBuilder().with_local_transform(transform.build()).build_base())));
  (void)graph.link_nodes(node, parent);
  return node;
}

// A 1.8 m cylinder of radius 0.3, each ring skinned to the bone at its height.
torvu::SurfaceResource body_surface() {
  std::vector<torvu::AnimatedVertex> vertices;
  for (u32 r = 0; r <= kRings; ++r) {
    const f32 y = 1.8f * static_cast<f32>(r) / kRings;
    const auto bone = static_cast<torvu::u8>(std::min<u32>(kSkinBones - 1, r * kSkinBones / (kRings + 1)));
    for (u32 s = 0; s < kSegments; ++s) {
      const f32 a = 6.2831853f * static_cast<f32>(s) / kSegments;
      torvu::AnimatedVertex v;
      v.position = glm::vec3(0.3f * std::cos(a), y, 0.3f * std::sin(a));
      v.bone_weights = glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
      v.bone_indices = {bone, 0, 0, 0};
      vertices.push_back(v);
    }
  }
  torvu::TriangleBuffer triangles;
  for (u32 r = 0; r < kRings; ++r) {
    for (u32 s = 0; s < kSegments; ++s) {
      const u32 a = r * kSegments + s, b = r * kSegments + (s + 1) % kSegments;
      triangles.triangles.push_back(torvu::TriangleDefinition{{a, b, a + kSegments}});
      triangles.triangles.push_back(torvu::TriangleDefinition{{b, b + kSegments, a + kSegments}});
    }
  }
  return torvu::SurfaceResource::new_embedded(
      torvu::SurfaceData(*torvu::VertexBuffer::from_vertices<torvu::AnimatedVertex>(vertices), std::move(triangles)));
}

struct Body {
  NodeHandle root;
  std::vector<NodeHandle> skin_bones;
  std::vector<NodeHandle> all_bones;
};

// A skeleton of 60 nodes (a spine of 18 skinning bones plus limbs of plain nodes) and its mesh.
Body make_body(torvu::Graph& graph, const torvu::SurfaceResource& surface, glm::vec3 at) {
  Body body;
  body.root = add_pivot(graph, graph.root(), at);
  NodeHandle parent = body.root;
  for (u32 i = 0; i < kSkinBones; ++i) {
    parent = add_pivot(graph, parent, glm::vec3(0.0f, i == 0 ? 0.0f : 0.1f, 0.0f));
    body.skin_bones.push_back(parent);
  }
  for (u32 i = kSkinBones; i + 1 < kSkeletonNodes; ++i)
    add_pivot(graph, body.skin_bones[i % kSkinBones], glm::vec3(0.05f, 0.0f, 0.0f));
  torvu::Surface skinned(surface, torvu::MaterialResource(), body.skin_bones);
  const NodeHandle mesh = torvu::MeshBuilder(torvu::BaseBuilder()).with_surfaces({skinned}).build(graph);
  (void)graph.link_nodes(mesh, body.root);
  body.all_bones = enumerate_descendants(graph, body.root);
  return body;
}

void BM_CaptureWithTwistAndLookAt(benchmark::State& state) {
  torvu::Scene scene = torvu::Scene::make_new();
  const Body body = make_body(scene.graph, body_surface(), glm::vec3(0.0f));
  scene.graph.update(glm::vec2(1.0f), 0.0f, {});
  const glm::vec3 axis = look_at::pitch_axis(0.0f);
  f32 aim = 0.0f;
  for (auto _ : state) {
    aim = aim > 1.0f ? 0.0f : aim + 0.01f;
    aim_twist::apply_twist_to_bone(scene.graph, body.skin_bones[4], glm::vec3(0, 1, 0), 0.4f * aim);
    aim_twist::apply_twist_to_bone(scene.graph, body.skin_bones[6], glm::vec3(0, 1, 0), 0.6f * aim);
    const look_at::Angles angles{aim, 0.3f};
    auto w = look_at::apply_one(scene.graph, body.skin_bones[14], axis, look_at::kSpineWeight, angles, std::nullopt);
    w = look_at::apply_one(scene.graph, body.skin_bones[15], axis, look_at::kNeckWeight, angles, w);
    look_at::apply_one(scene.graph, body.skin_bones[16], axis, look_at::kHeadWeight, angles, w);
    CapturedPose pose = capture_bones(scene.graph, body.all_bones);
    benchmark::DoNotOptimize(pose);
  }
}
BENCHMARK(BM_CaptureWithTwistAndLookAt)->Unit(benchmark::kMicrosecond);

void BM_ShotAgainstTenBodies(benchmark::State& state) {
  torvu::Scene scene = torvu::Scene::make_new();
  const torvu::SurfaceResource surface = body_surface();
  std::vector<Body> bodies;
  // Ten players standing along the shot's line: every one passes the broad phase.
  for (u32 i = 0; i < 10; ++i) bodies.push_back(make_body(scene.graph, surface, glm::vec3(2.0f * i + 3.0f, 0, 0)));
  scene.graph.update(glm::vec2(1.0f), 0.0f, {});
  hitbox_cast::Scratch scratch;
  for (auto _ : state) {
    int hits = 0;
    for (const Body& body : bodies) {
      hits += hitbox_cast::raycast_body(scene.graph, body.root, {0, 1.4f, 0}, {1, 0, 0}, 100.0f, body.skin_bones,
                                        scratch)
                  .has_value();
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ShotAgainstTenBodies)->Unit(benchmark::kMicrosecond);

using bench_support::SoldierWorld;

// What the server does per player and tick: the manager's update, the graph step that runs the
// animation machine, the pose capture.
void BM_SoldierUpdateAndCapture(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  CharacterUpdate u = world.update(1, glm::vec3(0.0f));
  world.manager->update_player(world.scene, u);
  world.scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  const CharacterInstance& body = world.manager->characters().begin()->second;
  const std::vector<NodeHandle> bones = enumerate_descendants(world.scene.graph, body.root);
  f32 t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 192.0f;
    u.position = glm::vec3(std::sin(t), 0.0f, std::cos(t));
    u.velocity = glm::vec3(4.0f, 0.0f, 0.0f);
    u.yaw = t;
    u.animation_state = AnimationState::Running;
    world.manager->update_player(world.scene, u);
    world.scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    CapturedPose pose = capture_bones(world.scene.graph, bones);
    benchmark::DoNotOptimize(pose);
  }
}
BENCHMARK(BM_SoldierUpdateAndCapture)->Unit(benchmark::kMicrosecond);

// Marking every inheritable property of the soldier's nodes as the graph's resolve does for a
// node that is no prefab instance, resources skipped; items are nodes.
void BM_MarkSoldierInheritableProperties(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  world.manager->update_player(world.scene, world.update(1, glm::vec3(0.0f)));
  const CharacterInstance& body = world.manager->characters().begin()->second;
  std::vector<NodeHandle> nodes = enumerate_descendants(world.scene.graph, body.root);
  nodes.push_back(body.root);
  const torvu::TypeId skipped[] = {torvu::TypeId::of<torvu::UntypedResource>()};
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    for (const NodeHandle node : nodes)
      torvu::mark_inheritable_properties_modified(torvu::ReflectMut::of(world.scene.graph[node]), skipped);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(nodes.size()));
  state.counters["nodes"] = static_cast<double>(nodes.size());
}
BENCHMARK(BM_MarkSoldierInheritableProperties)->Unit(benchmark::kMicrosecond);

// Soldier `i` of a walking crowd at time `t`: heading round, aim swaying and pitching, moved on
// by one step at `speed`.
void walk_soldier(CharacterUpdate& u, u32 i, f32 t, f32 speed) {
  const f32 heading = t * 0.7f + 0.63f * static_cast<f32>(i);
  u.velocity = glm::vec3(std::sin(heading), 0.0f, std::cos(heading)) * speed;
  u.position += u.velocity * u.dt;
  u.yaw = 0.4f * static_cast<f32>(i) + 0.2f * std::sin(t);
  u.pitch = 0.6f * std::sin(t + static_cast<f32>(i));
}

// The bodies of a ten-player tick: soldiers running, strafing, walking and crouching in every
// direction with their aims pitched up and down, updated and animated together by one graph
// step, their spines twisted toward the aim and their heads turned by the look-at.
void BM_TenSoldiersAnimatedTogether(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  std::vector<CharacterUpdate> updates;
  for (u32 i = 0; i < 10; ++i) updates.push_back(world.update(i + 1, {3.0f * static_cast<f32>(i), 0.0f, 0.0f}));
  for (const CharacterUpdate& u : updates) world.manager->update_player(world.scene, u);
  world.scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  f32 t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 192.0f;
    for (u32 i = 0; i < updates.size(); ++i) {
      CharacterUpdate& u = updates[i];
      const f32 speed = i % 3 == 0 ? 6.0f : (i % 3 == 1 ? 2.0f : 4.0f);
      u.is_crouching = i % 4 == 3;
      walk_soldier(u, i, t, u.is_crouching ? 1.5f : speed);
      u.animation_state = u.is_crouching ? AnimationState::CrouchWalking
                                         : (speed > 4.325f ? AnimationState::Running : AnimationState::Walking);
      world.manager->update_player(world.scene, u);
    }
    world.scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    world.manager->apply_aim_twist_all(world.scene.graph);
    world.manager->apply_look_at_all(world.scene.graph);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TenSoldiersAnimatedTogether)->Unit(benchmark::kMicrosecond);

// A crowd's frame of posing: 64 soldiers walking and turning, one in four drawn near (twisted,
// turned toward its aim, its feet placed) and the others far (posed on a tick of a few), through
// the graph step, the posing after it and the blend toward the recorded poses.
void BM_CrowdOfSoldiersPosedAfterEachStep(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  constexpr u32 kSoldiers = 64;
  std::vector<CharacterUpdate> updates;
  for (u32 i = 0; i < kSoldiers; ++i)
    updates.push_back(world.update(i + 1, {2.0f * static_cast<f32>(i % 8), 0.0f, 2.0f * static_cast<f32>(i / 8)}));
  for (const CharacterUpdate& u : updates) world.manager->update_player(world.scene, u);
  for (auto& [id, c] : world.manager->characters_mut())
    c.body_drawing = id.value % 4 == 0 ? BodyDrawing::Whole : BodyDrawing::Far;
  torvu::Graph& graph = world.scene.graph;
  graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  f32 t = 0.0f;
  for (auto _ : state) {
    t += 1.0f / 192.0f;
    for (u32 i = 0; i < updates.size(); ++i) {
      CharacterUpdate& u = updates[i];
      walk_soldier(u, i, t, 2.0f);
      u.animation_state = AnimationState::Walking;
      world.manager->update_player(world.scene, u);
    }
    graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    pose_after_step(graph, *world.manager, 1.0f / 192.0f, t);
    blend_recorded_poses(graph, *world.manager, t);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CrowdOfSoldiersPosedAfterEachStep)->Unit(benchmark::kMicrosecond);

// A crowd's near bodies, 16 soldiers drawn whole and walking, over drawn frames of three steps
// each (the posing, the blend and the graph step after it): arg 0 all in view and large on the
// screen (posed and turned on every frame), 1 all in view but small on it (at a far body's rate,
// turned when posed), 2 all out of view (their shadow alone seen: at a far body's rate, unturned).
void BM_CrowdsNearBodiesPosedByTheirSize(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  constexpr u32 kSoldiers = 16;
  constexpr f32 kFrame = 3.0f / 192.0f;
  std::vector<CharacterUpdate> updates;
  for (u32 i = 0; i < kSoldiers; ++i)
    updates.push_back(world.update(i + 1, {2.0f * static_cast<f32>(i % 4), 0.0f, 2.0f * static_cast<f32>(i / 4)}));
  for (const CharacterUpdate& u : updates) world.manager->update_player(world.scene, u);
  for (auto& [id, c] : world.manager->characters_mut()) {
    c.body_drawing = BodyDrawing::WholeWithFarShadow;
    c.half_rate_pose = state.range(0) == 1;
    c.in_view = state.range(0) != 2;
  }
  torvu::Graph& graph = world.scene.graph;
  graph.update(glm::vec2(1.0f), kFrame, {});
  f32 t = 0.0f;
  for (auto _ : state) {
    t += kFrame;
    for (u32 i = 0; i < updates.size(); ++i) {
      CharacterUpdate& u = updates[i];
      walk_soldier(u, i, t, 2.0f);
      u.animation_state = AnimationState::Walking;
      world.manager->update_player(world.scene, u);
    }
    pose_after_step(graph, *world.manager, kFrame, t);
    blend_recorded_poses(graph, *world.manager, t);
    graph.update(glm::vec2(1.0f), kFrame, {});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CrowdsNearBodiesPosedByTheirSize)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_ShotThroughTenSoldiers(benchmark::State& state) {
  SoldierWorld world;
  if (!world.manager) return state.SkipWithError("no soldier");
  for (u32 i = 0; i < 10; ++i) world.manager->update_player(world.scene, world.update(i + 1, {0, 0, -2.0f * i - 3}));
  world.scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
  usize hits = 0;
  for (auto _ : state) {
    hits += world.manager
                ->raycast_all_sorted(world.scene.graph, varlen::game::PlayerId(0), {0, 1.3f, 0}, {0, 0, -1}, 100.0f)
                .size();
  }
  benchmark::DoNotOptimize(hits);
  state.counters["hits_per_shot"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ShotThroughTenSoldiers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace game_rig_bench
