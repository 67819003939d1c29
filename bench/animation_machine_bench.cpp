// The blending state machine of a character: a locomotion layer blending 25 clips and an
// upper-body layer blending 9, on a 60-bone skeleton, evaluated once per server tick; then the
// generated soldier's machine node, one update of it as the graph makes it (clips advanced,
// layers blended, the pose written into the bones).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "soldier_world.hpp"
#include "torvu-animation/machine/machine.hpp"
#include "torvu-impl/scene/animation/absm.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace animation_machine_bench {
namespace {

using namespace torvu;
using namespace torvu::machine;

struct Bone {};
using H = Handle<Bone>;

constexpr u32 kBones = 60;
constexpr u32 kKeys = 24;

// A clip turning every bone a little on a looping second, with the root moving forward.
Animation<H> clip(u32 seed) {
  Animation<H> animation;
  animation.set_time_slice({0.0f, 1.0f});
  for (u32 bone = 0; bone < kBones; ++bone) {
    TrackDataContainer rotation(TrackValueKind::UnitQuaternion);
    for (u32 c = 0; c < 4; ++c) {
      std::vector<CurveKey> keys;
      for (u32 k = 0; k < kKeys; ++k) {
        const f32 t = static_cast<f32>(k) / (kKeys - 1);
        const f32 v = c == 3 ? 1.0f : 0.1f * std::sin(6.28f * t + static_cast<f32>(seed + bone + c));
        keys.emplace_back(t, v, CurveKeyKind::linear());
      }
      rotation.set_curve(c, Curve(std::move(keys)));
    }
    animation.add_track_with_binding(TrackBinding<H>(H(bone + 1, 1)),
                                     Track(rotation, ValueBinding::rotation()));
    if (bone == 0) {
      TrackDataContainer position(TrackValueKind::Vector3);
      position.set_curve(2, Curve({CurveKey(0.0f, 0.0f, CurveKeyKind::linear()),
                                   CurveKey(1.0f, 1.5f, CurveKeyKind::linear())}));
      animation.add_track_with_binding(TrackBinding<H>(H(1, 1)), Track(position, ValueBinding::position()));
    }
  }
  return animation;
}

void add_blend_layer(Machine<H>& machine, MachineLayer<H>& layer, AnimationContainer<H>& animations,
                     u32 clips, const std::string& prefix) {
  std::vector<BlendPose<H>> inputs;
  for (u32 i = 0; i < clips; ++i) {
    const auto animation = animations.add(clip(i * 7 + static_cast<u32>(prefix.size())));
    const std::string parameter = prefix + std::to_string(i);
    machine.parameters_mut().add(parameter, Parameter::weight(i == 0 ? 1.0f : 0.0f));
    inputs.emplace_back(PoseWeight::parameter(parameter),
                        layer.add_node(PoseNode<H>::make_play_animation(animation)));
  }
  const auto blend = layer.add_node(PoseNode<H>(BlendAnimations<H>(std::move(inputs))));
  layer.set_entry_state(layer.add_state(State<H>(prefix, blend)));
}

void BM_EvaluateTwoLayerCharacterMachine(benchmark::State& state) {
  AnimationContainer<H> animations;
  Machine<H> machine;
  machine.layers_mut().emplace_back();
  add_blend_layer(machine, machine.layers_mut()[0], animations, 25, "Loco");
  add_blend_layer(machine, machine.layers_mut()[1], animations, 9, "Upper");
  std::vector<H> lower;
  for (u32 bone = 1; bone <= 20; ++bone) lower.emplace_back(bone, 1);
  machine.layers_mut()[1].set_mask(LayerMask<H>(lower));
  // A run and a strafe blended, aiming half up.
  machine.parameters_mut().set("Loco1", Parameter::weight(0.6f));
  machine.parameters_mut().set("Loco3", Parameter::weight(0.4f));
  machine.parameters_mut().set("Upper1", Parameter::weight(0.5f));
  const f32 dt = 1.0f / 192.0f;
  for (auto _ : state) {
    const AnimationPose<H>& pose = machine.evaluate_pose(animations, dt);
    benchmark::DoNotOptimize(&pose);
  }
  state.counters["bones"] = static_cast<double>(machine.final_pose().len());
}
BENCHMARK(BM_EvaluateTwoLayerCharacterMachine)->Unit(benchmark::kMicrosecond);

// The soldier running: one character, its machine node ready after a first graph update.
struct RunningSoldier {
  bench_support::SoldierWorld world;
  Handle<torvu::Node> machine;
  Handle<torvu::Node> player;

  RunningSoldier() {
    if (!world.manager) return;
    varlen::game::CharacterUpdate u = world.update(1, glm::vec3(0.0f));
    u.animation_state = varlen::game::AnimationState::Running;
    world.manager->update_player(world.scene, u);
    world.scene.graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    const varlen::game::CharacterInstance& body = world.manager->characters().begin()->second;
    machine = body.absm;
    player = body.animation_player;
  }
  bool ready() const { return world.scene.graph.pool().is_valid_handle(machine); }
};

// The engine's node, updated as the graph updates it.
void BM_SoldierMachineNodeUpdate(benchmark::State& state) {
  RunningSoldier soldier;
  if (!soldier.ready()) return state.SkipWithError("no soldier");
  torvu::Graph& graph = soldier.world.scene.graph;
  for (auto _ : state) {
    auto [ticket, node] = graph.pool_mut().take_out(soldier.machine);
    torvu::NodeUpdateContext context{glm::vec2(1.0f), 1.0f / 192.0f,   graph.pool_mut(),
                                     graph.physics,   graph.physics2d, graph.sound_context};
    node->update(context);
    graph.pool_mut().put_back(std::move(ticket), std::move(node));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SoldierMachineNodeUpdate)->Unit(benchmark::kMicrosecond);

// What the game's own node did in its update before the engine's node replaced it: the same
// machine evaluated against the player's animations, the pose written into the bones.
void BM_SoldierFormerMachineNodeUpdate(benchmark::State& state) {
  RunningSoldier soldier;
  if (!soldier.ready()) return state.SkipWithError("no soldier");
  torvu::Graph& graph = soldier.world.scene.graph;
  auto* node = graph.try_get_as_mut<torvu::AnimationBlendingStateMachine>(soldier.machine);
  Machine<Handle<torvu::Node>>& machine = node->machine.get_value_mut_silent();
  for (auto _ : state) {
    // The graph takes every node out of its slot for its update, the former one too.
    auto [ticket, taken] = graph.pool_mut().take_out(soldier.machine);
    auto* player = graph.try_get_as_mut<torvu::AnimationPlayer>(soldier.player);
    if (player == nullptr || !graph.node(soldier.player).base().is_globally_enabled()) {
      graph.pool_mut().put_back(std::move(ticket), std::move(taken));
      continue;
    }
    const auto& pose = machine.evaluate_pose(player->animations.get_value_mut_silent(), 1.0f / 192.0f);
    torvu::apply_animation_pose(graph.pool_mut(), pose);
    graph.pool_mut().put_back(std::move(ticket), std::move(taken));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SoldierFormerMachineNodeUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace animation_machine_bench
