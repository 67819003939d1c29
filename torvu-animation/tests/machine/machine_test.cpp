#include "torvu-animation/machine/machine.hpp"

#include <limits>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "machine_test_support.hpp"

namespace torvu::machine::machine_test {
namespace {

using namespace machine_testing;
using Ev = Event<H>;

const H kShared(1, 1);
const H kOnlyB(2, 1);
const H kArm(3, 1);

// A state whose root plays `animation`.
Handle<State<H>> play_state(MachineLayer<H>& layer, std::string name, Handle<Animation<H>> animation) {
  const auto root = layer.add_node(PoseNode<H>::make_play_animation(animation));
  return layer.add_state(State<H>(std::move(name), root));
}

// A state whose root blends clips, each by the weight parameter named with it.
Handle<State<H>> blend_state(MachineLayer<H>& layer,
                             std::initializer_list<std::pair<const char*, Handle<Animation<H>>>> inputs) {
  std::vector<BlendPose<H>> poses;
  for (const auto& [parameter, clip] : inputs)
    poses.emplace_back(PoseWeight::parameter(parameter),
                       layer.add_node(PoseNode<H>::make_play_animation(clip)));
  return layer.add_state(
      State<H>("Blend", layer.add_node(PoseNode<H>(BlendAnimations<H>(std::move(poses))))));
}

// Drops what every blend of `machine` kept: its next evaluation works each one out afresh.
void forget_kept_blends(const Machine<H>& machine) {
  for (const MachineLayer<H>& layer : machine.layers())
    for (const PoseNode<H>& node : layer.nodes())
      if (const auto* blend = node.as<BlendAnimations<H>>()) blend->seen.valid = false;
}

std::vector<std::string> event_names(const MachineLayer<H>& layer) {
  std::vector<std::string> names;
  for (const Ev& event : layer.events().events()) {
    static constexpr const char* kNames[] = {"StateEnter", "StateLeave", "ActiveStateChanged",
                                             "ActiveTransitionChanged"};
    names.emplace_back(kNames[event.cases.index()]);
  }
  return names;
}

TEST(Machine, EmptyMachineTicksNothing) {
  Machine<H> machine;
  machine.layers_mut().clear();
  Animations animations;
  const auto h = animations.add(holding({{kShared, 1.0f}}));
  EXPECT_TRUE(machine.evaluate_pose(animations, 0.1f).is_empty());
  EXPECT_EQ(animations.get(h)->time_position, 0.0f);

  // A layer whose active state's root names nothing contributes nothing either.
  Machine<H> rootless;
  rootless.layers_mut()[0].add_state(State<H>("A", Handle<PoseNode<H>>(7, 1)));
  EXPECT_TRUE(rootless.evaluate_pose(animations, 0.1f).is_empty());
}

TEST(Machine, TransitionBlendsFromSourceToDestination) {
  Animations animations;
  const auto anim_a = animations.add(holding({{kShared, 0.0f}}));
  const auto anim_b = animations.add(holding({{kShared, 10.0f}, {kOnlyB, 5.0f}}));
  Machine<H> machine;
  machine.parameters_mut().add("Go", Parameter::rule(false));
  MachineLayer<H>& layer = machine.layers_mut()[0];
  layer.set_debug(true);
  const auto a = play_state(layer, "Idle", anim_a);
  const auto b = play_state(layer, "Run", anim_b);
  layer.states_mut().borrow_mut(a).on_leave_actions.push_back(
      StateActionWrapper<H>{StateAction<H>(typename StateAction<H>::DisableAnimation{anim_a})});
  layer.states_mut().borrow_mut(b).on_enter_actions.push_back(
      StateActionWrapper<H>{StateAction<H>(typename StateAction<H>::RewindAnimation{anim_b})});
  const auto t = layer.add_transition(Transition<H>("AB", a, b, 0.3f, "Go"));
  // B's clip has a pose of its own from before: it is not ticked while B is inactive.
  animations.get_mut(anim_b)->tick(0.0f);
  auto log = Log::add_listener();
  Log::set_level_enabled(LogLevel::Info, true);

  EXPECT_EQ(x_of(machine.evaluate_pose(animations, 0.1f), kShared), 0.0f);
  EXPECT_NEAR(animations.get(anim_a)->time_position, 0.1f, 1e-6);
  EXPECT_EQ(animations.get(anim_b)->time_position, 0.0f);  // only the active state's animations tick

  machine.parameters_mut().set("Go", Parameter::rule(true));
  const AnimationPose<H>& first = machine.evaluate_pose(animations, 0.1f);
  EXPECT_EQ(x_of(first, kShared), 0.0f);  // blend factor 0
  EXPECT_EQ(x_of(first, kOnlyB), 5.0f);   // only B animates it
  EXPECT_FALSE(animations.get(anim_a)->enabled);
  EXPECT_EQ(event_names(layer), (std::vector<std::string>{"StateLeave", "StateEnter", "ActiveTransitionChanged"}));
  EXPECT_EQ(std::get<Ev::ActiveTransitionChanged>(layer.events().events()[2].cases).transition, t);
  EXPECT_NEAR(layer.transitions().borrow(t).blend_factor, 1.0f / 3.0f, 1e-5);

  machine.parameters_mut().set("Go", Parameter::rule(false));  // a running transition goes on
  EXPECT_NEAR(x_of(machine.evaluate_pose(animations, 0.1f), kShared), 10.0f / 3.0f, 1e-4);
  EXPECT_NEAR(x_of(machine.evaluate_pose(animations, 0.1f), kShared), 20.0f / 3.0f, 1e-4);
  EXPECT_EQ(layer.active_state(), b);
  EXPECT_TRUE(layer.active_transition().is_none());
  ASSERT_EQ(layer.events().len(), 5u);
  const auto changed = std::get<Ev::ActiveStateChanged>(layer.events().events()[4].cases);
  EXPECT_EQ(changed.prev, a);
  EXPECT_EQ(changed.new_, b);
  EXPECT_EQ(x_of(machine.evaluate_pose(animations, 0.1f), kShared), 10.0f);

  std::vector<std::string> infos;
  while (auto message = log->try_recv()) {
    if (message->level == LogLevel::Info) infos.push_back(message->text);
  }
  Log::set_level_enabled(LogLevel::Info, false);
  EXPECT_EQ(infos, (std::vector<std::string>{"Leaving state: Idle\n", "Entering state: Run\n",
                                             "Active state changed: Run\n"}));
}

TEST(Machine, ZeroTimeTransitionStartsAndFinishesInOneEvaluation) {
  Animations animations;
  const auto anim_a = animations.add(holding({{kShared, 0.0f}}));
  const auto anim_b = animations.add(holding({{kShared, 10.0f}}));
  Machine<H> machine;
  machine.parameters_mut().add("Go", Parameter::rule(true));
  MachineLayer<H>& layer = machine.layers_mut()[0];
  const auto a = play_state(layer, "A", anim_a);
  const auto b = play_state(layer, "B", anim_b);
  layer.add_transition(Transition<H>("AB", a, b, 0.0f, "Go"));
  EXPECT_EQ(x_of(machine.evaluate_pose(animations, 0.1f), kShared), 0.0f);
  EXPECT_EQ(layer.active_state(), b);
  EXPECT_EQ(layer.events().len(), 5u);
}

// Locomotion plays legs and arm; the upper body, masked off the legs, blends two arm clips by a
// weight parameter and is layered on at 0.5.
TEST(Machine, TwoLayersOverASequenceOfParameterChanges) {
  Animations animations;
  const auto walk = animations.add(holding({{kShared, 2.0f}, {kArm, 0.0f}}));
  const auto aim_low = animations.add(holding({{kShared, 100.0f}, {kArm, 4.0f}}));
  const auto aim_high = animations.add(holding({{kShared, 100.0f}, {kArm, 8.0f}}));
  Machine<H> machine;
  machine.parameters_mut().add("Aim", Parameter::weight(0.0f));
  machine.layers_mut()[0].set_weight(0.2f);  // the first layer's weight never shows
  play_state(machine.layers_mut()[0], "Walk", walk);
  machine.layers_mut().emplace_back();
  MachineLayer<H>& upper = machine.layers_mut()[1];
  upper.set_weight(0.5f);
  upper.set_mask(LayerMask<H>({H(kShared.index(), 9)}));
  const auto low = upper.add_node(PoseNode<H>::make_play_animation(aim_low));
  const auto high = upper.add_node(PoseNode<H>::make_play_animation(aim_high));
  const auto blend = upper.add_node(PoseNode<H>(BlendAnimations<H>(
      {BlendPose<H>(PoseWeight::constant(1.0f), low), BlendPose<H>(PoseWeight::parameter("Aim"), high)})));
  upper.add_state(State<H>("Aim", blend));

  const struct {
    f32 aim;
    f32 arm;  // 0 · 0.5 + (4 + (8 − 4) · aim) · 0.5
  } steps[] = {{0.0f, 2.0f}, {0.5f, 3.0f}, {1.0f, 4.0f}, {0.25f, 2.5f}};
  for (const auto& step : steps) {
    machine.parameters_mut().set("Aim", Parameter::weight(step.aim));
    const AnimationPose<H>& pose = machine.evaluate_pose(animations, 0.05f);
    EXPECT_NEAR(x_of(pose, kArm), step.arm, 1e-5) << step.aim;
    EXPECT_EQ(x_of(pose, kShared), 2.0f) << step.aim;  // masked: the locomotion value
  }
  EXPECT_EQ(machine.animations_cache().size(), 3u);
  for (const auto h : {walk, aim_low, aim_high}) EXPECT_NEAR(animations.get(h)->time_position, 0.2f, 1e-5);
}

// Each layer's pose is blended in as a copy of its state's pose without the masked bones would
// be, bit for bit; the layer's own pose reads the same, also from copies and moves of the machine
// made before anyone read it, and a mask set after an evaluation leaves that evaluation's pose.
TEST(Machine, LayersBlendWhatCopiesOfTheirStatesPosesWould) {
  Animations animations;
  const CurveKeyKind lin = CurveKeyKind::linear();
  const auto a = animations.add(bones_clip(1.0f, 0.5f, lin));
  const auto b = animations.add(bones_clip(0.95f, 2.0f, lin, true, 0.04f));
  const auto c = animations.add(bones_clip(-0.9f, -1.0f, lin, false, 0.03f));
  Machine<H> machine;
  MachineLayer<H>& base = machine.layers_mut()[0];
  const auto base_blend = base.add_node(PoseNode<H>(BlendAnimations<H>(
      {BlendPose<H>(PoseWeight::constant(1.0f), base.add_node(PoseNode<H>::make_play_animation(a))),
       BlendPose<H>(PoseWeight::constant(0.4f), base.add_node(PoseNode<H>::make_play_animation(b)))})));
  base.add_state(State<H>("Base", base_blend));
  const struct {
    Handle<Animation<H>> clip;
    f32 weight;
    std::vector<H> masked;
  } upper[] = {{c, 0.6f, {H(2, 1)}}, {b, 0.3f, {H(1, 1), H(4, 7)}}};
  for (const auto& layer : upper) {
    MachineLayer<H>& added = machine.layers_mut().emplace_back();
    added.set_weight(layer.weight);
    added.set_mask(LayerMask<H>(layer.masked));
    play_state(added, "Upper", layer.clip);
  }
  // The layer's pose as it was made before: its state's pose copied, the masked bones dropped.
  const auto copied_pose = [](const MachineLayer<H>& layer) {
    AnimationPose<H> copy;
    layer.states().borrow(layer.active_state()).pose(layer.nodes())->clone_into(copy);
    copy.remove_nodes_if([&](H node) { return layer.mask().contains(node); });
    return copy;
  };
  for (const f32 dt : {0.13f, 0.37f, 0.29f}) {
    const std::vector<u32> got = pose_bits(machine.evaluate_pose(animations, dt));
    const std::optional<RootMotion> motion = machine.final_pose().root_motion;
    AnimationPose<H> expected;
    std::vector<std::vector<u32>> layer_bits;
    for (const MachineLayer<H>& layer : machine.layers()) {
      const AnimationPose<H> copy = copied_pose(layer);
      expected.blend_with(copy, layer.weight());
      layer_bits.push_back(pose_bits(copy));
    }
    EXPECT_EQ(got, pose_bits(expected)) << dt;
    EXPECT_EQ(motion, expected.root_motion) << dt;

    machine.layers_mut()[1].set_mask(LayerMask<H>());
    EXPECT_EQ(pose_bits(machine.layers()[1].final_pose()), layer_bits[1]) << dt;
    machine.layers_mut()[1].set_mask(LayerMask<H>(upper[0].masked));
    const Machine<H> copy = machine;
    Machine<H> moved_from = machine;
    const MachineLayer<H> moved = std::move(moved_from.layers_mut()[2]);
    for (usize i = 0; i < machine.layers().size(); ++i) {
      EXPECT_EQ(pose_bits(copy.layers()[i].final_pose()), layer_bits[i]) << dt << " layer " << i;
      EXPECT_EQ(pose_bits(machine.layers()[i].final_pose()), layer_bits[i]) << dt << " layer " << i;
    }
    EXPECT_EQ(pose_bits(moved.final_pose()), layer_bits[2]) << dt;
    EXPECT_TRUE(moved_from.layers()[2].final_pose().is_empty());
  }
}

// A masked layer's blends may leave the masked objects' values unworked: the objects it shows
// get, bit for bit, what the same blends give them without a mask, whichever mask it has now.
TEST(Machine, AMaskedLayerShowsWhatItsUnmaskedBlendsGiveAsTheMaskChanges) {
  const CurveKeyKind lin = CurveKeyKind::linear();
  const auto build = [&](Animations& animations) {
    Machine<H> machine;
    MachineLayer<H>& layer = machine.layers_mut()[0];
    // The first clip sampled into the output, then blends of weight 0 (run together) and others.
    const struct {
      f32 w, x, z, weight;
    } clips[] = {{1.0f, 0.5f, 0.0f, 1.0f},   {0.95f, 2.0f, 0.04f, 0.0f}, {-0.9f, -1.0f, 0.03f, 0.0f},
                 {0.8f, 1.5f, 0.02f, 0.35f}, {0.9f, -0.5f, 0.05f, 0.0f}, {-0.7f, 0.25f, 0.01f, 0.6f}};
    std::vector<BlendPose<H>> inputs;
    for (const auto& c : clips) {
      const auto clip = animations.add(bones_clip(c.w, c.x, lin, false, c.z));
      inputs.emplace_back(PoseWeight::constant(c.weight), layer.add_node(PoseNode<H>::make_play_animation(clip)));
    }
    layer.add_state(State<H>("Blend", layer.add_node(PoseNode<H>(BlendAnimations<H>(std::move(inputs))))));
    return machine;
  };
  Animations masked_clips;
  Animations plain_clips;
  Machine<H> masked = build(masked_clips);
  Machine<H> plain = build(plain_clips);
  const std::vector<H> masks[] = {{H(2, 1)}, {H(2, 1)}, {H(1, 1), H(3, 1)}, {}, {H(3, 1), H(9, 1)}, {H(2, 1)}};
  f32 dt = 0.07f;
  for (const std::vector<H>& mask : masks) {
    masked.layers_mut()[0].set_mask(LayerMask<H>(mask));
    const std::vector<u32> got = pose_bits(masked.evaluate_pose(masked_clips, dt));
    AnimationPose<H> expected = plain.evaluate_pose(plain_clips, dt);
    expected.remove_nodes_if([&](H node) { return masked.layers()[0].mask().contains(node); });
    EXPECT_EQ(got, pose_bits(expected)) << mask.size() << " masked, dt " << dt;
    dt += 0.11f;
  }
}

// A clip of three bones holding one rotation and one position: the same samples at every time.
Animation<H> still_clip(f32 w, f32 x) {
  Animation<H> animation;
  animation.set_time_slice({0.0f, 1.0f});
  const auto key = [](f32 v) { return Curve({CurveKey(0.0f, v, CurveKeyKind::linear())}); };
  for (u32 bone = 1; bone <= 3; ++bone) {
    TrackDataContainer rotation(TrackValueKind::UnitQuaternion);
    rotation.set_curve(0, key(0.1f * static_cast<f32>(bone)));
    rotation.set_curve(1, key(-0.02f));
    rotation.set_curve(2, key(0.03f));
    rotation.set_curve(3, key(w));
    animation.add_track_with_binding(TrackBinding<H>(H(bone, 1)), Track(rotation, ValueBinding::rotation()));
    TrackDataContainer position(TrackValueKind::Vector3);
    position.set_curve(0, key(x));
    position.set_curve(1, key(1.0f));
    position.set_curve(2, key(-x));
    animation.add_track_with_binding(TrackBinding<H>(H(bone, 1)), Track(position, ValueBinding::position()));
  }
  return animation;
}

// Blends keep their values while what makes them stays the same: the machine gives, bit for
// bit, what the same machine working every blend out afresh gives, over evaluations with clips
// of one key and of many, weights held and changed, clips paused, a clip's keys edited and the
// mask changed.
TEST(Machine, BlendsKeepingTheirValuesGiveWhatWorkingThemOutGives) {
  const CurveKeyKind lin = CurveKeyKind::linear();
  struct Clips {
    Animations animations;
    Handle<Animation<H>> still_a, still_b, moving_a, moving_b;
  };
  const auto build = [&](Clips& clips) {
    clips.still_a = clips.animations.add(still_clip(0.9f, 1.0f));
    clips.still_b = clips.animations.add(still_clip(-0.8f, 2.0f));
    clips.moving_a = clips.animations.add(bones_clip(0.95f, 0.5f, lin, false, 0.04f));
    clips.moving_b = clips.animations.add(bones_clip(0.7f, -1.5f, lin, false, 0.02f, true));
    Machine<H> machine;
    for (const auto& name : {"A", "B", "C", "D"}) machine.parameters_mut().add(name, Parameter::weight(0.0f));
    // Clips of one key alone, then clips of one key and of many together: a run of weight-0
    // blends ending with a rotation that turns to the other side of the sphere takes samples.
    blend_state(machine.layers_mut()[0], {{"A", clips.still_a}, {"B", clips.still_b}, {"C", clips.still_b}});
    machine.layers_mut().emplace_back().set_weight(0.5f);
    blend_state(machine.layers_mut()[1],
                {{"A", clips.still_a}, {"B", clips.still_b}, {"C", clips.moving_a}, {"D", clips.moving_b}});
    return machine;
  };
  Clips kept_clips;
  Clips fresh_clips;
  Machine<H> kept = build(kept_clips);
  Machine<H> fresh = build(fresh_clips);
  const struct {
    f32 a, b, c, d;
    bool moving;    // the clips of many keys run
    f32 still_b_w;  // a new W for the second clip of one key, paused then, or 0 for none
    std::vector<H> mask;
  } steps[] = {
      {1.0f, 0.0f, 0.0f, 0.0f, true, 0.0f, {}},         {1.0f, 0.0f, 0.0f, 0.0f, true, 0.0f, {}},
      {1.0f, 0.0f, 0.0f, 0.0f, true, 0.0f, {}},        {1.0f, 0.0f, 0.0f, 0.0f, true, 0.0f, {}},
      {1.0f, 0.3f, 0.0f, 0.6f, false, 0.0f, {}},        {1.0f, 0.3f, 0.0f, 0.6f, false, 0.0f, {}},
      {1.0f, 0.3f, 0.0f, 0.6f, false, -0.6f, {}},       {1.0f, 0.3f, 0.0f, 0.6f, false, 0.0f, {}},
      {1.0f, 0.0f, 0.0f, 0.0f, false, 0.85f, {}},       {1.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, {H(2, 1)}},
      {1.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, {H(2, 1)}}, {1.0f, 0.0f, 0.0f, 0.0f, false, 0.0f, {H(1, 1)}},
      {0.5f, 0.0f, 0.4f, 0.0f, true, 0.0f, {H(1, 1)}},  {0.5f, 0.0f, 0.4f, 0.0f, false, 0.0f, {H(1, 1)}},
      {0.5f, 0.0f, 0.4f, 0.0f, false, 0.0f, {H(1, 1)}}, {1.0f, 0.0f, 0.0f, 0.0f, true, 0.0f, {}},
  };
  f32 dt = 0.07f;
  usize step = 0;
  for (const auto& s : steps) {
    for (Clips* clips : {&kept_clips, &fresh_clips}) {
      for (const auto clip : {clips->moving_a, clips->moving_b})
        clips->animations.get_mut(clip)->enabled = s.moving;
      // An edited clip not ticked keeps its plan: the edit shows through its track list alone.
      clips->animations.get_mut(clips->still_b)->enabled = s.still_b_w == 0.0f;
      if (s.still_b_w != 0.0f) {
        auto list = clips->animations.get(clips->still_b)->tracks_data.data_ref();
        for (Track& track : list->tracks)
          if (track.frames.kind == TrackValueKind::UnitQuaternion)
            track.frames.set_curve(3, Curve({CurveKey(0.0f, s.still_b_w, lin)}));
        list->touch();
      }
    }
    for (Machine<H>* machine : {&kept, &fresh}) {
      ParameterContainer& parameters = machine->parameters_mut();
      parameters.set("A", Parameter::weight(s.a));
      parameters.set("B", Parameter::weight(s.b));
      parameters.set("C", Parameter::weight(s.c));
      parameters.set("D", Parameter::weight(s.d));
      if (machine->layers()[1].mask().excluded_bones != s.mask)
        machine->layers_mut()[1].set_mask(LayerMask<H>(s.mask));
    }
    forget_kept_blends(fresh);
    const AnimationPose<H>& got = kept.evaluate_pose(kept_clips.animations, dt);
    const AnimationPose<H>& expected = fresh.evaluate_pose(fresh_clips.animations, dt);
    ASSERT_FALSE(expected.is_empty());
    EXPECT_EQ(pose_bits(got), pose_bits(expected)) << "step " << step;
    EXPECT_EQ(got.root_motion, expected.root_motion) << "step " << step;
    dt += 0.05f;
    ++step;
  }
}

// The bits of a root motion's deltas, none for no root motion.
std::vector<u32> motion_bits(const std::optional<RootMotion>& motion) {
  if (!motion) return {};
  const glm::vec3& p = motion->delta_position;
  const glm::quat& q = motion->delta_rotation;
  return {std::bit_cast<u32>(p.x), std::bit_cast<u32>(p.y), std::bit_cast<u32>(p.z), std::bit_cast<u32>(q.w),
          std::bit_cast<u32>(q.x), std::bit_cast<u32>(q.y), std::bit_cast<u32>(q.z)};
}

// A blend input whose node is freed, or whose record then holds another node, is not the input
// the blend kept its values from: the machine gives, bit for bit, what working the blend out
// afresh gives, with the input gone, with a new node in its record under a new generation, and
// with the blend pointed at that node.
TEST(Machine, ABlendInputReplacedInItsRecordIsNotTakenForTheOneItKept) {
  struct Built {
    Animations animations;
    Machine<H> machine;
    Handle<PoseNode<H>> blend, second;
    Handle<Animation<H>> other;
  };
  const auto build = [](Built& b) {
    b.machine.parameters_mut().add("A", Parameter::weight(1.0f));
    b.machine.parameters_mut().add("B", Parameter::weight(0.4f));
    MachineLayer<H>& layer = b.machine.layers_mut()[0];
    blend_state(layer, {{"A", b.animations.add(still_clip(0.9f, 1.0f))},
                        {"B", b.animations.add(still_clip(-0.8f, 2.0f))}});
    b.other = b.animations.add(still_clip(0.6f, -1.0f));
    for (auto [handle, node] : layer.nodes().iter_with_handles())
      if (const auto* blend = node.as<BlendAnimations<H>>()) {
        b.blend = handle;
        b.second = blend->pose_sources[1].pose_source;
      }
  };
  Built kept, fresh;
  build(kept);
  build(fresh);
  const auto step = [&](const char* what) {
    forget_kept_blends(fresh.machine);
    const std::vector<u32> got = pose_bits(kept.machine.evaluate_pose(kept.animations, 0.05f));
    EXPECT_EQ(got, pose_bits(fresh.machine.evaluate_pose(fresh.animations, 0.05f))) << what;
    return got;
  };
  const std::vector<u32> both = step("both inputs");
  EXPECT_EQ(step("again"), both);
  Handle<PoseNode<H>> spawned;
  for (Built* b : {&kept, &fresh}) {
    Pool<PoseNode<H>>& nodes = b->machine.layers_mut()[0].nodes_mut();
    nodes.free(b->second);
  }
  const std::vector<u32> first_alone = step("the second input freed");
  EXPECT_NE(first_alone, both);
  for (Built* b : {&kept, &fresh}) {
    spawned = b->machine.layers_mut()[0].nodes_mut().spawn(PoseNode<H>::make_play_animation(b->other));
    ASSERT_EQ(spawned.index(), b->second.index());
    ASSERT_NE(spawned, b->second);
  }
  EXPECT_EQ(step("another node in the freed record"), first_alone);
  for (Built* b : {&kept, &fresh})
    b->machine.layers_mut()[0].nodes_mut().try_borrow_mut(b->blend).value()->as_mut<BlendAnimations<H>>()
        ->pose_sources[1].pose_source = spawned;
  const std::vector<u32> replaced = step("the blend pointed at the new node");
  EXPECT_NE(replaced, both);
  EXPECT_NE(replaced, first_alone);
  EXPECT_EQ(step("held"), replaced);
}

// Blends that share nodes: one play node feeding two inputs of a blend, two play nodes of one
// clip, a second state's blend reading the first one's play nodes, and a constant weight. Every
// node's pose and the machine's are, bit for bit, what working the blends out afresh gives, over
// weights held and changed, clips paused and run, and the weights' names looked up anew (a
// later definition of a name shadowing the first, then the list edited in place).
TEST(Machine, BlendsSharingNodesKeepWhatWorkingThemOutGives) {
  const CurveKeyKind lin = CurveKeyKind::linear();
  struct Built {
    Animations animations;
    Machine<H> machine;
    Handle<Animation<H>> moving;
  };
  const auto build = [&](Built& b) {
    for (const auto& name : {"A", "B", "C"}) b.machine.parameters_mut().add(name, Parameter::weight(0.0f));
    MachineLayer<H>& layer = b.machine.layers_mut()[0];
    b.moving = b.animations.add(bones_clip(0.95f, 0.5f, lin, false, 0.04f));
    const auto still_a = layer.add_node(PoseNode<H>::make_play_animation(b.animations.add(still_clip(0.9f, 1.0f))));
    const auto still_b = layer.add_node(PoseNode<H>::make_play_animation(b.animations.add(still_clip(-0.8f, 2.0f))));
    const auto moving = layer.add_node(PoseNode<H>::make_play_animation(b.moving));
    const auto moving_again = layer.add_node(PoseNode<H>::make_play_animation(b.moving));
    std::vector<BlendPose<H>> first{{PoseWeight::parameter("A"), still_a},
                                    {PoseWeight::parameter("B"), still_b},
                                    {PoseWeight::parameter("A"), still_a},
                                    {PoseWeight::parameter("C"), moving},
                                    {PoseWeight::constant(0.25f), moving_again}};
    std::vector<BlendPose<H>> second{{PoseWeight::parameter("B"), still_b}, {PoseWeight::parameter("C"), moving}};
    layer.set_entry_state(
        layer.add_state(State<H>("First", layer.add_node(PoseNode<H>(BlendAnimations<H>(std::move(first)))))));
    layer.add_state(State<H>("Second", layer.add_node(PoseNode<H>(BlendAnimations<H>(std::move(second))))));
  };
  Built kept, fresh;
  build(kept);
  build(fresh);
  enum class Names { Kept, Shadowed, Edited };
  const struct {
    f32 a, b, c;
    bool moving;
    Names names;
  } steps[] = {
      {1.0f, 0.0f, 0.0f, false, Names::Kept},     {1.0f, 0.0f, 0.0f, false, Names::Kept},
      {1.0f, 0.0f, 0.0f, true, Names::Kept},      {1.0f, 0.0f, 0.0f, true, Names::Kept},
      {0.5f, 0.3f, 0.0f, false, Names::Kept},     {0.5f, 0.3f, 0.0f, false, Names::Kept},
      {0.5f, 0.3f, 0.0f, false, Names::Shadowed}, {0.5f, 0.3f, 0.0f, false, Names::Kept},
      {0.5f, 0.3f, 0.6f, false, Names::Kept},     {0.5f, 0.3f, 0.6f, false, Names::Edited},
      {0.5f, 0.3f, 0.6f, true, Names::Kept},      {0.0f, 0.0f, 0.0f, false, Names::Kept},
      {0.0f, 0.0f, 0.0f, false, Names::Kept},
  };
  usize step = 0;
  f32 shadow = 0.8f;
  for (const auto& s : steps) {
    for (Built* b : {&kept, &fresh}) {
      b->animations.get_mut(b->moving)->enabled = s.moving;
      ParameterContainer& parameters = b->machine.parameters_mut();
      if (s.names == Names::Edited) {
        std::vector<ParameterDefinition>& list = parameters.definitions_mut();
        std::swap(list[0], list[2]);
      }
      for (const auto& [name, value] : {std::pair{"A", s.a}, {"B", s.b}, {"C", s.c}})
        *parameters.get_mut(name) = Parameter::weight(value);
      // From now on the weight of "B" is the later definition's, another than the first holds.
      if (s.names == Names::Shadowed) parameters.add("B", Parameter::weight(shadow));
    }
    shadow -= 0.1f;
    forget_kept_blends(fresh.machine);
    const AnimationPose<H>& got = kept.machine.evaluate_pose(kept.animations, 0.06f);
    const AnimationPose<H>& expected = fresh.machine.evaluate_pose(fresh.animations, 0.06f);
    ASSERT_FALSE(expected.is_empty());
    EXPECT_EQ(pose_bits(got), pose_bits(expected)) << "step " << step;
    EXPECT_EQ(got.root_motion, expected.root_motion) << "step " << step;
    const Pool<PoseNode<H>>& kept_nodes = kept.machine.layers()[0].nodes();
    const Pool<PoseNode<H>>& fresh_nodes = fresh.machine.layers()[0].nodes();
    for (auto [handle, node] : kept_nodes.iter_with_handles())
      EXPECT_EQ(pose_bits(node.pose()), pose_bits(fresh_nodes.borrow(handle).pose()))
          << "step " << step << ", node " << handle.index();
    ++step;
  }
}

// Two blends of more inputs than a repeat check takes at once, their later weights changed and
// their names looked up anew, a transition from one to the other started and ended, and a play
// node past the first inputs replaced in its record under a new generation, then named by the
// blend: every node's pose and the machine's are, bit for bit, what working the blends out
// afresh gives.
TEST(Machine, LongBlendsKeepWhatWorkingThemOutGivesAcrossTransitionsAndReplacedNodes) {
  const CurveKeyKind lin = CurveKeyKind::linear();
  constexpr usize kInputs = 40;
  constexpr usize kLate = 35;
  const auto weight_name = [](usize i) { return "W" + std::to_string(i); };
  struct Built {
    Animations animations;
    Machine<H> machine;
    Handle<PoseNode<H>> walk_blend, late;
    Handle<Animation<H>> moving, other;
  };
  const auto build = [&](Built& b) {
    ParameterContainer& parameters = b.machine.parameters_mut();
    parameters.add("Go", Parameter::rule(false));
    for (usize i = 0; i < kInputs; ++i) parameters.add(weight_name(i), Parameter::weight(i == 0 ? 1.0f : 0.0f));
    MachineLayer<H>& layer = b.machine.layers_mut()[0];
    const auto still_a = b.animations.add(still_clip(0.9f, 1.0f));
    const auto still_b = b.animations.add(still_clip(-0.8f, 2.0f));
    b.moving = b.animations.add(bones_clip(0.95f, 0.5f, lin, false, 0.04f));
    b.other = b.animations.add(still_clip(0.6f, -1.0f));
    const auto blend = [&](usize skew, Handle<PoseNode<H>>* late) {
      std::vector<BlendPose<H>> inputs;
      for (usize i = 0; i < kInputs; ++i) {
        const auto clip = i % 5 == 4 ? b.moving : (i % 2 == 0 ? still_a : still_b);
        inputs.emplace_back(PoseWeight::parameter(weight_name((i + skew) % kInputs)),
                            layer.add_node(PoseNode<H>::make_play_animation(clip)));
        if (late != nullptr && i == kLate) *late = inputs.back().pose_source;
      }
      return layer.add_node(PoseNode<H>(BlendAnimations<H>(std::move(inputs))));
    };
    b.walk_blend = blend(0, &b.late);
    const auto walk = layer.add_state(State<H>("Walk", b.walk_blend));
    const auto run = layer.add_state(State<H>("Run", blend(9, nullptr)));
    layer.set_entry_state(walk);
    layer.add_transition(Transition<H>("WalkRun", walk, run, 0.2f, "Go"));
  };
  Built kept, fresh;
  build(kept);
  build(fresh);
  enum class Edit { None, Shadow, Replace, Repoint };
  const struct {
    std::vector<std::pair<usize, f32>> weights;
    bool go;
    bool moving;
    Edit edit;
  } steps[] = {
      {{}, false, true, Edit::None},
      {{}, false, false, Edit::None},
      {{{kLate, 0.5f}}, false, false, Edit::None},
      {{}, false, false, Edit::None},
      {{{33, 0.25f}, {kLate, 0.0f}}, false, true, Edit::None},
      {{}, false, false, Edit::None},
      {{}, false, false, Edit::Shadow},
      {{}, false, false, Edit::None},
      {{{38, 0.3f}}, true, false, Edit::None},
      {{}, false, false, Edit::None},
      {{{kLate, 0.7f}}, false, false, Edit::None},
      {{}, false, true, Edit::None},
      {{}, false, false, Edit::None},
      {{}, false, false, Edit::Replace},
      {{}, false, false, Edit::None},
      {{}, false, false, Edit::Repoint},
      {{}, false, false, Edit::None},
      {{{0, 0.0f}, {kLate, 1.0f}}, false, false, Edit::None},
      {{}, false, false, Edit::None},
  };
  usize step = 0;
  f32 shadow = 0.45f;
  for (const auto& s : steps) {
    for (Built* b : {&kept, &fresh}) {
      b->animations.get_mut(b->moving)->enabled = s.moving;
      ParameterContainer& parameters = b->machine.parameters_mut();
      for (const auto& [input, value] : s.weights) parameters.set(weight_name(input), Parameter::weight(value));
      parameters.set("Go", Parameter::rule(s.go));
      // A later definition of the late input's weight: the lookup is rebuilt, the weight another.
      if (s.edit == Edit::Shadow) parameters.add(weight_name(kLate), Parameter::weight(shadow));
      MachineLayer<H>& layer = b->machine.layers_mut()[0];
      if (s.edit == Edit::Replace) {
        Pool<PoseNode<H>>& nodes = layer.nodes_mut();
        nodes.free(b->late);
        const auto spawned = nodes.spawn(PoseNode<H>::make_play_animation(b->other));
        ASSERT_EQ(spawned.index(), b->late.index());
        ASSERT_NE(spawned, b->late);
        b->late = spawned;
      }
      if (s.edit == Edit::Repoint)
        layer.nodes_mut().try_borrow_mut(b->walk_blend).value()->as_mut<BlendAnimations<H>>()
            ->pose_sources[kLate].pose_source = b->late;
    }
    forget_kept_blends(fresh.machine);
    const AnimationPose<H>& got = kept.machine.evaluate_pose(kept.animations, 0.06f);
    const AnimationPose<H>& expected = fresh.machine.evaluate_pose(fresh.animations, 0.06f);
    ASSERT_FALSE(expected.is_empty());
    EXPECT_EQ(pose_bits(got), pose_bits(expected)) << "step " << step;
    EXPECT_EQ(got.root_motion, expected.root_motion) << "step " << step;
    EXPECT_EQ(kept.machine.layers()[0].active_state(), fresh.machine.layers()[0].active_state()) << "step " << step;
    const Pool<PoseNode<H>>& kept_nodes = kept.machine.layers()[0].nodes();
    const Pool<PoseNode<H>>& fresh_nodes = fresh.machine.layers()[0].nodes();
    for (auto [handle, node] : kept_nodes.iter_with_handles())
      EXPECT_EQ(pose_bits(node.pose()), pose_bits(fresh_nodes.borrow(handle).pose()))
          << "step " << step << ", node " << handle.index();
    ++step;
  }
  // The transition ran to its end.
  EXPECT_TRUE(kept.machine.layers()[0].active_transition().is_none());
  EXPECT_NE(kept.machine.layers()[0].active_state(), kept.machine.layers()[0].entry_state());
}

// A blend keeping its values blends the root motions of its inputs (clips without any) again
// unless that gives the deltas it holds: bit for bit what blending them afresh gives, for the
// blend's own root motion and the machine's, over weights held and changed, a weight that is not
// a number, and deltas the blend holds moved from outside (as a pose copied over it would).
TEST(Machine, AKeptBlendsRootMotionIsWhatBlendingItsInputsAgainGives) {
  const auto build = [&](Animations& animations) {
    Machine<H> machine;
    for (const auto& name : {"A", "B", "C"}) machine.parameters_mut().add(name, Parameter::weight(0.0f));
    blend_state(machine.layers_mut()[0], {{"A", animations.add(still_clip(0.9f, 1.0f))},
                                          {"B", animations.add(still_clip(-0.8f, 2.0f))},
                                          {"C", animations.add(still_clip(0.6f, -1.0f))}});
    return machine;
  };
  const auto blend_of = [](const Machine<H>& machine) -> const BlendAnimations<H>& {
    for (const PoseNode<H>& node : machine.layers()[0].nodes())
      if (const auto* blend = node.as<BlendAnimations<H>>()) return *blend;
    throw std::logic_error("no blend");
  };
  Animations kept_clips;
  Animations fresh_clips;
  Machine<H> kept = build(kept_clips);
  Machine<H> fresh = build(fresh_clips);
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const struct {
    f32 a, b, c;
    // Deltas written over the blend's root motion before the evaluation, when `moved`.
    bool moved;
    glm::vec3 position;
    glm::quat rotation;
  } steps[] = {
      {1.0f, 0.0f, 0.0f, false, {}, {}},
      {1.0f, 0.0f, 0.0f, false, {}, {}},
      {1.0f, 0.0f, 0.0f, false, {}, {}},
      {1.0f, 0.3f, 0.0f, false, {}, {}},
      {1.0f, 0.3f, 0.0f, false, {}, {}},
      {1.0f, 0.3f, 0.0f, true, {0.5f, -0.25f, 1.0f}, {0.9f, 0.1f, -0.2f, 0.3f}},
      {1.0f, 0.3f, 0.0f, false, {}, {}},
      {1.0f, 0.3f, 0.0f, false, {}, {}},
      {1.0f, 0.3f, 0.0f, true, {-0.0f, 0.0f, -0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},
      {1.0f, 0.3f, 0.0f, false, {}, {}},
      {1.0f, 0.0f, -0.5f, false, {}, {}},
      {1.0f, 0.0f, -0.5f, true, {2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}},
      {1.0f, 0.0f, -0.5f, false, {}, {}},
      {1.0f, 0.0f, 0.0f, false, {}, {}},
      {1.0f, 0.0f, 0.0f, true, {0.0f, 3.0f, 0.0f}, {0.8f, 0.0f, 0.6f, 0.0f}},
      {1.0f, 0.0f, 0.0f, false, {}, {}},
      {1.0f, 0.0f, 0.0f, false, {}, {}},
      {1.0f, nan, 0.0f, false, {}, {}},
      {1.0f, nan, 0.0f, false, {}, {}},
      {1.0f, 0.0f, 0.0f, true, {}, {1.0f, 0.0f, 0.0f, 0.0f}},
      {1.0f, 0.0f, 0.0f, false, {}, {}},
  };
  f32 dt = 0.07f;
  usize step = 0;
  for (const auto& s : steps) {
    for (Machine<H>* machine : {&kept, &fresh}) {
      ParameterContainer& parameters = machine->parameters_mut();
      parameters.set("A", Parameter::weight(s.a));
      parameters.set("B", Parameter::weight(s.b));
      parameters.set("C", Parameter::weight(s.c));
      if (s.moved) {
        std::optional<RootMotion>& motion = blend_of(*machine).output_pose.root_motion;
        if (!motion) motion.emplace();
        motion->delta_position = s.position;
        motion->delta_rotation = s.rotation;
      }
    }
    forget_kept_blends(fresh);
    const AnimationPose<H>& got = kept.evaluate_pose(kept_clips, dt);
    const AnimationPose<H>& expected = fresh.evaluate_pose(fresh_clips, dt);
    ASSERT_TRUE(blend_of(kept).seen.valid) << "step " << step;
    EXPECT_EQ(pose_bits(got), pose_bits(expected)) << "step " << step;
    EXPECT_EQ(motion_bits(blend_of(kept).output_pose.root_motion), motion_bits(blend_of(fresh).output_pose.root_motion))
        << "step " << step;
    EXPECT_EQ(motion_bits(got.root_motion), motion_bits(expected.root_motion)) << "step " << step;
    dt += 0.05f;
    ++step;
  }
}

// The final pose keeps its values while every layer gives the very pose, weight and mask it
// had: the machine gives, bit for bit, what the same machine blending its layers afresh gives,
// over layer weights and masks changed alone, blend weights changed, a layer dropped and added
// again, and layers swapped. Where nothing changed, the final pose is the one it was.
TEST(Machine, AFinalPoseKeptFromRepeatedLayersIsWhatBlendingThemAfreshGives) {
  const auto build = [&](Animations& animations) {
    Machine<H> machine;
    for (const auto& name : {"A", "B"}) machine.parameters_mut().add(name, Parameter::weight(0.0f));
    machine.layers_mut().emplace_back();
    machine.layers_mut().emplace_back();
    // Clips of their own in each layer: a layer's weight and mask show in the final pose.
    const f32 clip_keys[3][4] = {
        {0.9f, 1.0f, -0.8f, 2.0f}, {0.6f, -1.0f, 0.7f, 0.5f}, {-0.5f, 3.0f, 0.95f, -2.0f}};
    for (usize i = 0; i < 3; ++i)
      blend_state(machine.layers_mut()[i],
                  {{"A", animations.add(still_clip(clip_keys[i][0], clip_keys[i][1]))},
                   {"B", animations.add(still_clip(clip_keys[i][2], clip_keys[i][3]))}});
    return machine;
  };
  Animations kept_clips;
  Animations fresh_clips;
  Machine<H> kept = build(kept_clips);
  Machine<H> fresh = build(fresh_clips);
  const struct {
    f32 a, b, upper, top;  // blend weights, then the weights of the second and third layer
    std::vector<H> mask;   // of the second layer
    usize layers;
    bool swap;  // the last two layers trade places
    bool keeps;
  } steps[] = {
      {1.0f, 0.3f, 0.5f, 0.25f, {}, 3, false, false},
      {1.0f, 0.3f, 0.5f, 0.25f, {}, 3, false, true},
      {1.0f, 0.3f, 0.7f, 0.25f, {}, 3, false, false},
      {1.0f, 0.3f, 0.7f, 0.25f, {}, 3, false, true},
      {1.0f, 0.3f, 0.7f, 0.25f, {H(2, 1)}, 3, false, false},
      {1.0f, 0.3f, 0.7f, 0.25f, {H(2, 1)}, 3, false, true},
      {1.0f, 0.3f, 0.7f, 0.25f, {H(3, 1)}, 3, false, false},
      {1.0f, 0.6f, 0.7f, 0.25f, {H(3, 1)}, 3, false, false},
      {1.0f, 0.6f, 0.7f, 0.25f, {H(3, 1)}, 2, false, false},
      {1.0f, 0.6f, 0.7f, 0.25f, {H(3, 1)}, 2, false, true},
      {1.0f, 0.6f, 0.7f, 0.25f, {H(3, 1)}, 3, false, false},
      {1.0f, 0.6f, 0.7f, 0.25f, {H(3, 1)}, 3, false, true},
      {1.0f, 0.6f, 0.7f, 0.25f, {H(3, 1)}, 3, true, false},
      {1.0f, 0.6f, 0.7f, 0.25f, {H(3, 1)}, 3, false, true},
      {1.0f, 0.6f, 0.7f, 0.0f, {H(3, 1)}, 3, false, false},
      {1.0f, 0.6f, 0.7f, -0.0f, {H(3, 1)}, 3, false, false},
  };
  // The third layer as it was built, to add again after it was dropped.
  const MachineLayer<H> third = kept.layers()[2];
  f32 dt = 0.07f;
  usize step = 0;
  for (const auto& s : steps) {
    for (Machine<H>* machine : {&kept, &fresh}) {
      machine->parameters_mut().set("A", Parameter::weight(s.a));
      machine->parameters_mut().set("B", Parameter::weight(s.b));
      std::vector<MachineLayer<H>>& layers = machine->layers_mut();
      if (layers.size() > s.layers) layers.pop_back();
      if (layers.size() < s.layers) layers.push_back(third);
      if (s.swap) std::swap(layers[1], layers[2]);
      layers[1].set_weight(s.upper);
      layers[2].set_weight(s.top);
      if (layers[1].mask().excluded_bones != s.mask) layers[1].set_mask(LayerMask<H>(s.mask));
    }
    forget_kept_blends(fresh);
    const u64 before = kept.final_pose().stamp();
    const AnimationPose<H>& got = kept.evaluate_pose(kept_clips, dt);
    const AnimationPose<H>& expected = fresh.evaluate_pose(fresh_clips, dt);
    ASSERT_FALSE(expected.is_empty());
    EXPECT_EQ(pose_bits(got), pose_bits(expected)) << "step " << step;
    EXPECT_EQ(got.root_motion, expected.root_motion) << "step " << step;
    EXPECT_EQ(got.stamp() == before, s.keeps) << "step " << step;
    dt += 0.05f;
    ++step;
  }
}

TEST(Machine, SharedAnimationsTickOncePerEvaluation) {
  Animations animations;
  const auto shared = animations.add(holding({{kShared, 1.0f}}));
  Machine<H> machine;
  play_state(machine.layers_mut()[0], "A", shared);
  machine.layers_mut().emplace_back();
  play_state(machine.layers_mut()[1], "B", shared);
  machine.evaluate_pose(animations, 0.25f);
  EXPECT_EQ(animations.get(shared)->time_position, 0.25f);
}

// The ticked set follows edits of a layer's graph and a layer added or replaced after the
// machine has been evaluated.
TEST(Machine, TicksWhatTheGraphPlaysAfterItChanges) {
  Animations animations;
  const auto a = animations.add(holding({{kShared, 1.0f}}));
  const auto b = animations.add(holding({{kShared, 2.0f}}));
  const auto c = animations.add(holding({{kShared, 3.0f}}));
  Machine<H> machine;
  const auto state = play_state(machine.layers_mut()[0], "A", a);
  const auto time_of = [&](Handle<Animation<H>> h) { return animations.get(h)->time_position; };
  machine.evaluate_pose(animations, 0.25f);
  EXPECT_EQ(time_of(a), 0.25f);

  const auto root = machine.layers()[0].states().borrow(state).root;
  machine.layers_mut()[0].nodes_mut().borrow_mut(root).as_mut<PlayAnimation<H>>()->animation = b;
  EXPECT_EQ(x_of(machine.evaluate_pose(animations, 0.25f), kShared), 2.0f);
  EXPECT_EQ(time_of(a), 0.25f);
  EXPECT_EQ(time_of(b), 0.25f);

  MachineLayer<H> other;
  play_state(other, "C", c);
  machine.layers_mut().push_back(other);
  machine.evaluate_pose(animations, 0.25f);
  EXPECT_EQ(time_of(c), 0.25f);
  machine.layers_mut()[1] = machine.layers()[0];
  machine.evaluate_pose(animations, 0.25f);
  EXPECT_EQ(time_of(b), 0.75f);
  EXPECT_EQ(time_of(c), 0.25f);
}

TEST(Machine, SavedFormReadsBackEqualInBothEncodings) {
  Machine<H> machine;
  machine.parameters_mut().add("Go", Parameter::rule(true));
  machine.parameters_mut().add("Aim", Parameter::weight(0.5f));
  MachineLayer<H>& layer = machine.layers_mut()[0];
  layer.set_name("Locomotion");
  const auto a = play_state(layer, "A", Handle<Animation<H>>(1, 1));
  const auto b = play_state(layer, "B", Handle<Animation<H>>(2, 1));
  layer.add_transition(Transition<H>("AB", a, b, 0.5f, "Go"));
  machine.layers_mut().emplace_back();
  machine.layers_mut()[1].set_name("UpperBody");
  machine.layers_mut()[1].set_mask(LayerMask<H>({H(3, 1)}));
  // Start the transition so that the running one is stored.
  Animations animations;
  machine.evaluate_pose(animations, 0.1f);
  const Handle<Transition<H>> running = machine.layers()[0].active_transition();
  ASSERT_TRUE(running.is_some());

  Visitor writer;
  ASSERT_TRUE(machine.visit("Machine", writer));
  for (const bool binary : {false, true}) {
    auto reader = binary ? Visitor::load_from_memory(*writer.save_binary_to_vec())
                         : Visitor::load_from_memory(writer.save_ascii_to_string());
    ASSERT_TRUE(reader);
    Machine<H> loaded;
    ASSERT_TRUE(loaded.visit("Machine", *reader));
    EXPECT_EQ(loaded, machine);
    EXPECT_EQ(loaded.layers()[0].active_transition(), running);
    EXPECT_EQ(*loaded.parameters().get("Aim"), Parameter::weight(0.5f));
  }
}

TEST(Machine, StoredHandlesThatNameNothingAreSkipped) {
  Machine<H> machine;
  MachineLayer<H>& layer = machine.layers_mut()[0];
  play_state(layer, "A", Handle<Animation<H>>(1, 1));
  Visitor writer;
  ASSERT_TRUE(machine.visit("Machine", writer));
  std::string text = writer.save_ascii_to_string();
  // A running transition that names no transition of the layer.
  const usize at = text.find("ActiveTransition[Index<u32:0>Generation<u32:0>]");
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, 47, "ActiveTransition[Index<u32:5>Generation<u32:1>]");
  auto reader = Visitor::load_from_memory(text);
  Machine<H> loaded;
  ASSERT_TRUE(loaded.visit("Machine", *reader));
  Animations animations;
  EXPECT_TRUE(loaded.evaluate_pose(animations, 0.1f).is_empty());
  EXPECT_TRUE(loaded.layers()[0].active_transition().is_none());
}

}  // namespace
}  // namespace torvu::machine::machine_test
