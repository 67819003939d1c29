// The UI animation widgets: one update of a player playing 100 animations of 4 tracks each over
// 100 widgets, and one update of a state machine widget with 2 layers of 8 states, one of them
// in a running transition, over a player's animations.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "alloc_counter.hpp"
#include "torvu-ui/absm/state_machine.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/user_interface.hpp"

namespace ui_animation_bench {
namespace {

using namespace torvu;
using H = Handle<UiNode>;

constexpr u32 kWidgets = 100;
constexpr u32 kTracks = 4;

// Moves each of `nodes` along a looping second of 8 keys.
UiAnimation wandering(std::span<const H> nodes, u32 seed) {
  UiAnimation animation;
  animation.set_time_slice({0.0f, 1.0f});
  for (const H node : nodes) {
    TrackDataContainer frames(TrackValueKind::Vector2);
    for (usize c = 0; c < 2; ++c) {
      std::vector<CurveKey> keys;
      for (u32 k = 0; k < 8; ++k) {
        const f32 t = static_cast<f32>(k) / 7.0f;
        keys.emplace_back(t, 50.0f * std::sin(6.28f * t + static_cast<f32>(seed + c)),
                          CurveKeyKind::linear());
      }
      frames.set_curve(c, Curve(std::move(keys)));
    }
    animation.add_track_with_binding(TrackBinding<H>(node),
                                     Track(std::move(frames), ValueBinding::position()));
  }
  return animation;
}

struct Widgets {
  UserInterface ui{glm::vec2(1280.0f, 720.0f)};
  std::vector<H> nodes;

  Widgets() {
    BuildContext ctx(ui);
    for (u32 i = 0; i < kWidgets; ++i)
      nodes.push_back(BorderBuilder(WidgetBuilder().with_width(20.0f).with_height(20.0f)).build(ctx));
    ui.update(ui.screen_size, 0.0f);
  }
  // The widgets animation `i` drives: four neighbours, wrapping around.
  std::array<H, kTracks> four(u32 i) const {
    std::array<H, kTracks> out;
    for (u32 t = 0; t < kTracks; ++t) out[t] = nodes[(i + t) % kWidgets];
    return out;
  }
};

// Times `update` only; the layout pass that the written positions ask for runs untimed, so the
// layout events do not pile up. Allocations are counted inside `update` alone.
template <class F>
void run_frames(benchmark::State& state, UserInterface& ui, F&& update) {
  for (int warm = 0; warm < 3; ++warm) {
    update();
    ui.update_layout(ui.screen_size);
  }
  unsigned long long allocations = 0;
  for (auto _ : state) {
    const unsigned long long before = varlen_bench::allocations();
    update();
    allocations += varlen_bench::allocations() - before;
    state.PauseTiming();
    ui.update_layout(ui.screen_size);
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] =
      static_cast<double>(allocations) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_UiAnimationPlayerUpdate(benchmark::State& state) {
  Widgets w;
  UiAnimationContainer animations;
  for (u32 i = 0; i < kWidgets; ++i) animations.add(wandering(w.four(i), i));
  // Updated as the UI updates it: out of the pool, so it stands apart here.
  ui::AnimationPlayer player;
  player.animations = InheritableVariable<UiAnimationContainer>(std::move(animations));
  run_frames(state, w.ui, [&] { player.update(1.0f / 60.0f, w.ui); });
  state.counters["animations"] = static_cast<double>(player.animations.get().len());
}
BENCHMARK(BM_UiAnimationPlayerUpdate)->Unit(benchmark::kMicrosecond);

void BM_UiStateMachineUpdate(benchmark::State& state) {
  Widgets w;
  UiAnimationContainer animations;
  UiMachine machine = ui::empty_machine();
  machine.parameters_mut().add("Go", machine::Parameter::rule(true));
  for (u32 l = 0; l < 2; ++l) {
    UiMachineLayer& layer = machine.layers_mut().emplace_back();
    layer.set_weight(l == 0 ? 1.0f : 0.5f);
    std::vector<Handle<UiState>> states;
    for (u32 s = 0; s < 8; ++s) {
      const auto animation = animations.add(wandering(w.four(l * 50 + s * 4), l * 8 + s));
      states.push_back(layer.add_state(
          UiState("S" + std::to_string(s), layer.add_node(UiPoseNode::make_play_animation(animation)))));
    }
    // The first layer runs a transition that lasts: source and destination blend all along.
    if (l == 0) layer.add_transition(UiTransition("S0->S1", states[0], states[1], 1.0e9f, "Go"));
  }
  UserInterface& ui = w.ui;
  const H player = ui::AnimationPlayerBuilder(WidgetBuilder())
                       .with_animations(std::move(animations))
                       .build(BuildContext(ui));
  ui::AnimationBlendingStateMachine absm;
  absm.machine = InheritableVariable<UiMachine>(std::move(machine));
  absm.animation_player = InheritableVariable<H>(player);
  const f32 dt = 1.0f / 60.0f;
  run_frames(state, ui, [&] { absm.update(dt, ui); });

  // What one more update advances: the active path's animations only (2 + 1).
  const UiAnimationContainer& played = ui.try_get_of<ui::AnimationPlayer>(player)->animations.get();
  std::vector<f32> before;
  for (const UiAnimation& a : played.pool) before.push_back(a.time_position);
  absm.update(dt, ui);
  usize ticked = 0, i = 0;
  for (const UiAnimation& a : played.pool) ticked += a.time_position != before[i++];
  state.counters["ticked"] = static_cast<double>(ticked);
  state.counters["active_path"] = static_cast<double>(absm.machine.get().animations_cache().size());
}
BENCHMARK(BM_UiStateMachineUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ui_animation_bench
