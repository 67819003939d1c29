// The blending state machine of a character: a locomotion layer blending 25 clips and an
// upper-body layer blending 9, on a 60-bone skeleton, evaluated once per server tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "torvu-animation/machine/machine.hpp"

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
    animation.add_track_with_binding(TrackBinding<H>(H(bone + 1, 1)), Track(rotation, ValueBinding::rotation()));
    if (bone == 0) {
      TrackDataContainer position(TrackValueKind::Vector3);
      position.set_curve(2, Curve({CurveKey(0.0f, 0.0f, CurveKeyKind::linear()),
                                   CurveKey(1.0f, 1.5f, CurveKeyKind::linear())}));
      animation.add_track_with_binding(TrackBinding<H>(H(1, 1)), Track(position, ValueBinding::position()));
    }
  }
  return animation;
}

void add_blend_layer(Machine<H>& machine, MachineLayer<H>& layer, AnimationContainer<H>& animations, u32 clips,
                     const std::string& prefix) {
  std::vector<BlendPose<H>> inputs;
  for (u32 i = 0; i < clips; ++i) {
    const auto animation = animations.add(clip(i * 7 + static_cast<u32>(prefix.size())));
    const std::string parameter = prefix + std::to_string(i);
    machine.parameters_mut().add(parameter, Parameter::weight(i == 0 ? 1.0f : 0.0f));
    inputs.emplace_back(PoseWeight::parameter(parameter), layer.add_node(PoseNode<H>::make_play_animation(animation)));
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

}  // namespace
}  // namespace animation_machine_bench
