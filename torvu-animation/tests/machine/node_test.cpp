/*
 * Tests how pose nodes turn ticked animations into a single pose: blending by weight, cross-fading
 * by an index, blending by a point in a plane, graphs that loop, and saving. Most tests spawn
 * nodes that refer to each other by handle into the pools of a fixture, evaluate one of them and
 * read an object's X back. Animations are ticked first, and a node gets its own time step through
 * the context. Two tests instead compare the output bit for bit with a pose built directly through
 * blend_with. Spawned records are copies, so state that a node keeps is read from the pool.
 */
#include "torvu-animation/machine/node.hpp"

#include <bit>

#include <gtest/gtest.h>

#include <utility>

#include "machine_test_support.hpp"

namespace torvu::machine::node_test {
namespace {

using namespace machine_testing;
using Nodes = Pool<PoseNode<H>>;

// No pool holds these targets: the handles only serve as keys, for binding tracks and for finding
// an object in a pose.
const H kObject(1, 1);
const H kOnlyB(2, 1);

// Two play nodes over constant animations: `a` holds kObject at X 0, `b` holds it at 10 and also
// has kOnlyB at 5. With 0 and 10 the X of a blend shows the share of `b` directly: 7 means 70 %.
struct Fixture {
  Animations animations;
  Nodes nodes;
  ParameterContainer parameters;
  Handle<PoseNode<H>> a, b;

  Fixture() {
    Animation<H> anim_a = holding({{kObject, 0.0f}});
    Animation<H> anim_b = holding({{kObject, 10.0f}, {kOnlyB, 5.0f}});
    const auto ha = animations.add(std::move(anim_a));
    const auto hb = animations.add(std::move(anim_b));
    // A step of 0 brings the animations up to date without moving their time, before any node
    // takes a pose from them. It comes after both adds so that it reaches both animations.
    for (Animation<H>& animation : animations.pool) animation.tick(0.0f);
    a = nodes.spawn(PoseNode<H>::make_play_animation(ha));
    b = nodes.spawn(PoseNode<H>::make_play_animation(hb));
  }
  // Hands out a reference, not a copy: read it before the node is evaluated again or the node pool
  // changes.
  const AnimationPose<H>& eval(Handle<PoseNode<H>> node, f32 dt = 0.0f) {
    return nodes.borrow(node).eval_pose(PoseContext<H>{nodes, parameters, animations, dt});
  }
};

// The first live input is the base and its weight has no effect; later ones pull shared objects
// toward themselves by their weight.
TEST(BlendAnimations, WeightsMoveSharedObjectsAndTheFirstInputIsUnscaled) {
  Fixture f;
  f.parameters.add("R", Parameter::rule(true));
  // Case 1 goes from 0 toward 10 by 0.7, giving 7. In the other two `b` weighs 0, so kObject stays
  // where `a` has it.
  const struct {
    PoseWeight wa, wb;
    f32 expected;
  } cases[] = {
      {PoseWeight::constant(0.3f), PoseWeight::constant(0.7f), 7.0f},
      {PoseWeight::constant(0.0f), PoseWeight::constant(0.0f), 0.0f},
      {PoseWeight::constant(1.0f), PoseWeight::parameter("R"), 0.0f},  // a Rule weighs 0
  };
  for (const auto& c : cases) {
    const auto blend =
        f.nodes.spawn(PoseNode<H>(BlendAnimations<H>({BlendPose<H>(c.wa, f.a), BlendPose<H>(c.wb, f.b)})));
    const AnimationPose<H>& pose = f.eval(blend);
    EXPECT_NEAR(x_of(pose, kObject), c.expected, 1e-5);
    // An object that only one input has comes in whole, even where that input weighs 0; scaling it
    // would give 3.5 in the first case.
    EXPECT_EQ(x_of(pose, kOnlyB), 5.0f);
  }
  // No node lives at index 40, so that input is passed over and `b` becomes the base: X is 10 in
  // spite of its weight of 0.
  const auto dead_first = f.nodes.spawn(PoseNode<H>(BlendAnimations<H>(
      {BlendPose<H>(PoseWeight::constant(1.0f), Handle<PoseNode<H>>(40, 1)),
       BlendPose<H>(PoseWeight::constant(0.0f), f.b)})));
  EXPECT_EQ(x_of(f.eval(dead_first), kObject), 10.0f);

  AnimationSet<H> set;
  // Two inputs share one play node, and its animation must be collected once.
  const auto twice = f.nodes.spawn(PoseNode<H>(BlendAnimations<H>(
      {BlendPose<H>(PoseWeight::constant(1.0f), f.a), BlendPose<H>(PoseWeight::constant(1.0f), f.a)})));
  f.nodes.borrow(twice).collect_animations(f.nodes, set);
  EXPECT_EQ(set.size(), 1u);
}

// Inputs of weight 0 are taken in without sampling where that cannot show: the output is, bit
// for bit, what blending every input's sampled pose in order gives, also where it cannot be
// skipped (a rotation on the other side, a cubic clip, a -0 to be signed, a bone only one clip
// has, a weight of -0).
TEST(BlendAnimations, InputsOfWeightZeroGiveWhatBlendingEverySampledPoseGives) {
  Animations animations;
  const CurveKeyKind lin = CurveKeyKind::linear();
  const std::vector<Handle<Animation<H>>> clips = {
      animations.add(bones_clip(1.0f, 0.5f, lin)),                        // 0
      animations.add(bones_clip(0.95f, 2.0f, lin)),                       // 1
      animations.add(bones_clip(0.9f, -1.0f, lin)),                       // 2
      animations.add(bones_clip(-1.0f, 3.0f, lin)),                       // 3: the other side
      animations.add(bones_clip(1.0f, 1.0f, CurveKeyKind::cubic(1, 1))),  // 4: not bounded
      animations.add(bones_clip(1.0f, -0.0f, CurveKeyKind::constant())),  // 5: X is -0
      animations.add(bones_clip(1.0f, 4.0f, lin, true)),                  // 6: a fourth bone
      animations.add(bones_clip(0.9f, 1.5f, lin, false, 0.04f)),          // 7: no zero component
      animations.add(bones_clip(-0.9f, 2.5f, lin, false, -0.03f)),        // 8: 7's other side
      animations.add(bones_clip(0.9f, 0.7f, lin, false, 0.05f, true)),    // 9: crosses sides
  };
  // Equal to 0 when compared, yet with the sign bit set, so it takes the zero-weight path while
  // its products can differ in sign.
  const f32 nz = -0.0f;
  // Each pair is an index into `clips` and the weight of that input, in blending order. The sign
  // of zero matters in the case that starts with clip 5: -0 plus 2.0 * 0 is +0, so leaving the
  // input out altogether would keep a sign bit that blending clears.
  const std::vector<std::vector<std::pair<usize, f32>>> cases = {
      {{0, 1.0f}, {1, 0.0f}, {2, 0.0f}, {1, 0.6f}, {2, 0.0f}},
      {{0, 1.0f}, {3, 0.0f}, {1, 0.0f}},
      {{0, 1.0f}, {1, 0.0f}, {4, 0.0f}, {2, 0.0f}, {4, 0.3f}},
      {{5, 1.0f}, {1, 0.0f}, {2, 0.0f}},
      {{0, 1.0f}, {1, 0.0f}, {6, 0.0f}, {2, 0.0f}},
      {{0, 1.0f}, {1, nz}, {2, 0.0f}, {3, nz}},
      {{3, 0.0f}, {1, 0.0f}, {2, 0.5f}, {0, 0.0f}},
      // Runs all on the other side, and runs that cross from side to side member by member.
      {{7, 1.0f}, {8, 0.0f}, {3, 0.0f}},
      {{7, 1.0f}, {8, 0.0f}, {1, 0.0f}, {8, 0.0f}, {2, 0.0f}, {3, 0.0f}, {7, 0.0f}},
      {{8, 1.0f}, {4, 0.0f}, {7, 0.0f}, {3, 0.0f}, {8, 0.4f}, {1, 0.0f}},
      // Runs with members whose range spans both sides: the last member decides, by its range
      // or by its sample; a rotation with a zero component goes member by member.
      {{7, 1.0f}, {9, 0.0f}, {1, 0.0f}},
      {{7, 1.0f}, {1, 0.0f}, {9, 0.0f}},
      {{7, 1.0f}, {9, 0.0f}, {8, 0.0f}, {9, 0.0f}},
      {{8, 1.0f}, {9, 0.0f}, {9, 0.0f}, {3, 0.0f}, {9, 0.0f}},
      {{9, 1.0f}, {7, 0.0f}, {9, 0.0f}},
      {{0, 1.0f}, {9, 0.0f}, {1, 0.0f}, {9, 0.0f}},
      // Sampled inputs in a row, one from the other side, then a run.
      {{0, 1.0f}, {1, 0.6f}, {2, 0.3f}, {3, 0.8f}, {1, 0.0f}, {6, 0.5f}},
  };
  // The clips are shared by all cases and are not rewound, so a case starts at the time the
  // previous one reached. The nodes are new for each case, so nothing they keep carries over.
  // Every input gets its own play node, even when a clip occurs twice.
  for (usize c = 0; c < cases.size(); ++c) {
    Nodes nodes;
    std::vector<BlendPose<H>> inputs;
    for (const auto& [clip, weight] : cases[c])
      inputs.emplace_back(PoseWeight::constant(weight), nodes.spawn(PoseNode<H>::make_play_animation(clips[clip])));
    const auto blend = nodes.spawn(PoseNode<H>(BlendAnimations<H>(std::move(inputs))));
    const ParameterContainer parameters;
    // Twice over, at times inside spans and on a key, with what the node kept in between.
    for (const f32 dt : {0.13f, 0.37f, 0.29f}) {
      // Each clip is ticked once per step however many inputs play it; the node itself is then
      // evaluated with a step of 0.
      for (Animation<H>& animation : animations.pool) animation.tick(dt);
      const AnimationPose<H>& got = nodes.borrow(blend).eval_pose(PoseContext<H>{nodes, parameters, animations, 0.0f});
      // The reference starts empty, so the first blend_with supplies the base, just as the node's
      // first input does.
      AnimationPose<H> expected;
      for (const auto& [clip, weight] : cases[c]) expected.blend_with(animations.get(clips[clip])->pose(), weight);
      // Bits are compared because == on floats would let -0 pass for +0.
      EXPECT_EQ(pose_bits(got), pose_bits(expected)) << "case " << c << " dt " << dt;
      // Compared separately, since pose_bits covers just the values bound to nodes.
      EXPECT_EQ(got.root_motion, expected.root_motion) << "case " << c;
    }
  }
}

// A weight-0 input whose track list is edited between ticks is taken in by what the list holds
// now: its rotations moved to the other side turn the output round.
TEST(BlendAnimations, InputsOfWeightZeroFollowEditsOfTheirTrackLists) {
  Animations animations;
  const CurveKeyKind lin = CurveKeyKind::linear();
  const auto first = animations.add(bones_clip(0.9f, 1.5f, lin, false, 0.04f));
  const auto edited = animations.add(bones_clip(0.95f, 2.0f, lin, false, 0.02f));
  Nodes nodes;
  // The edited clip is played by two inputs in a row, so the edit has to reach a run of
  // zero-weight inputs and not just a single one.
  const auto blend = nodes.spawn(PoseNode<H>(BlendAnimations<H>(
      {BlendPose<H>(PoseWeight::constant(1.0f), nodes.spawn(PoseNode<H>::make_play_animation(first))),
       BlendPose<H>(PoseWeight::constant(0.0f), nodes.spawn(PoseNode<H>::make_play_animation(edited))),
       BlendPose<H>(PoseWeight::constant(0.0f), nodes.spawn(PoseNode<H>::make_play_animation(edited)))})));
  const ParameterContainer parameters;
  // The same node sees W on the base's side, then on the other, then back, so anything kept from
  // an earlier step would show. With the base's W near 0.86, the second step gives a product of
  // about -0.8, and the negative sign is what turns the output round.
  for (const f32 w : {0.95f, -0.95f, 0.8f}) {
    {
      // The inner block ends the life of this reference before the clips are ticked and evaluated.
      auto list = animations.get(edited)->tracks_data.data_ref();
      for (Track& track : list->tracks)
        if (track.frames.kind == TrackValueKind::UnitQuaternion)
          track.frames.set_curve(3, Curve({CurveKey(0.0f, w, lin), CurveKey(1.0f, w, lin)}));
      // The curves are replaced inside each track's frames, without a call on the list, so the
      // list is marked once after the last of them.
      list->touch();
    }
    for (Animation<H>& animation : animations.pool) animation.tick(0.1f);
    const AnimationPose<H>& got = nodes.borrow(blend).eval_pose(PoseContext<H>{nodes, parameters, animations, 0.0f});
    AnimationPose<H> expected;
    expected.blend_with(animations.get(first)->pose(), 1.0f);
    expected.blend_with(animations.get(edited)->pose(), 0.0f);
    expected.blend_with(animations.get(edited)->pose(), 0.0f);
    EXPECT_EQ(pose_bits(got), pose_bits(expected)) << "w " << w;
  }
}

// Follows one node through its states: no index yet, first index shown directly, a fade to another
// index, and settled.
TEST(BlendAnimationsByIndex, CrossFadesOverTheTargetsBlendTime) {
  Fixture f;
  BlendAnimationsByIndex<H> record;
  record.index_parameter = "Which";
  record.inputs = {{0.5f, f.a}, {0.5f, f.b}};
  const auto node = f.nodes.spawn(PoseNode<H>(record));
  // Borrows afresh on each call, so it shows the node's present state; `record` was copied at the
  // spawn and stays as it was.
  const auto state = [&] { return f.nodes.borrow(node).as<BlendAnimationsByIndex<H>>(); };

  EXPECT_TRUE(f.eval(node, 0.1f).is_empty());  // no parameter: nothing, no index taken
  EXPECT_FALSE(state()->prev_index);
  f.parameters.add("Which", Parameter::index(1));
  EXPECT_EQ(x_of(f.eval(node, 0.1f), kObject), 10.0f);
  EXPECT_EQ(state()->prev_index, 1u);

  // Input 0 is now the target, and its blend time of 0.5 sets the pace: a step of 0.1 moves k by
  // 0.1 / 0.5 = 0.2.
  f.parameters.set("Which", Parameter::index(0));
  EXPECT_NEAR(x_of(f.eval(node, 0.1f), kObject), 8.0f, 1e-4);  // k = 0.2: 80 % input 1
  // Takes k through 0.4 and 0.6 to 0.8; the evaluation after the loop ends the fade, which moves
  // prev_index to the target and resets blend_time.
  for (int i = 0; i < 3; ++i) f.eval(node, 0.1f);
  EXPECT_NEAR(x_of(f.eval(node, 0.1f), kObject), 0.0f, 1e-4);  // k reaches 1
  EXPECT_EQ(state()->prev_index, 0u);
  EXPECT_EQ(state()->blend_time, 0.0f);
  const AnimationPose<H>& settled = f.eval(node, 0.1f);
  EXPECT_EQ(x_of(settled, kObject), 0.0f);
  EXPECT_TRUE(std::isnan(x_of(settled, kOnlyB)));  // a copy of input 0 alone

  // A parameter of another kind counts as no index: the pose is empty, but the index last reached
  // is kept.
  f.parameters.set("Which", Parameter::weight(1.0f));
  EXPECT_TRUE(f.eval(node, 0.1f).is_empty());
  EXPECT_EQ(state()->prev_index, 0u);
}

TEST(BlendAnimationsByIndex, ZeroBlendTimeSwitchesAtOnceAndOutOfRangeIsDirect) {
  Fixture f;
  f.parameters.add("Which", Parameter::index(5));
  BlendAnimationsByIndex<H> record;
  record.index_parameter = "Which";
  record.inputs = {{0.0f, f.a}, {-1.0f, f.b}};
  const auto node = f.nodes.spawn(PoseNode<H>(record));
  EXPECT_TRUE(f.eval(node, 0.1f).is_empty());  // first index beyond the inputs
  f.parameters.set("Which", Parameter::index(1));
  EXPECT_EQ(x_of(f.eval(node, 0.1f), kObject), 10.0f);  // shown at once, no cross-fade
  // The first index is taken even though it lies beyond the inputs, and showing input 1 directly
  // leaves it in place.
  EXPECT_EQ(f.nodes.borrow(node).as<BlendAnimationsByIndex<H>>()->prev_index, 5u);

  // Set by hand because it still holds 5: a switch has to start from an existing input to reach
  // the fade with a blend time of 0.
  f.nodes.borrow_mut(node).as_mut<BlendAnimationsByIndex<H>>()->prev_index = 1;
  f.parameters.set("Which", Parameter::index(0));
  const AnimationPose<H>& pose = f.eval(node, 0.1f);
  EXPECT_EQ(x_of(pose, kObject), 0.0f);  // a blend time of 0 completes the switch, no 0/0
  EXPECT_EQ(f.nodes.borrow(node).as<BlendAnimationsByIndex<H>>()->prev_index, 0u);
}

// Triangles clamp a point outside them to the nearest edge, while a pair of points yields nothing
// beyond its ends. For (1, 1) the nearest spot on the hypotenuse is (0.5, 0.5), half of point 1
// and half of point 2. A triangle naming point 9 of 3 yields nothing.
TEST(BlendSpace, WeightsAroundTheSamplingPoint) {
  using node_detail::blend_space_weights;
  const std::vector<glm::vec2> tri_points{{0, 0}, {1, 0}, {0, 1}};
  const std::vector<TriangleDefinition> tri{TriangleDefinition{{0, 1, 2}}};
  const std::vector<glm::vec2> two_points{{0, 0}, {1, 0}};
  // Keeps `points` by reference, so the vectors must be named variables that outlive the cases.
  struct Case {
    const char* name;
    const std::vector<glm::vec2>& points;
    std::vector<TriangleDefinition> triangles;
    glm::vec2 p;
    std::optional<std::array<f32, 3>> weights;  // of points 0, 1, 2
  };
  const Case cases[] = {
      {"inside", tri_points, tri, {0.25f, 0.25f}, std::array<f32, 3>{0.5f, 0.25f, 0.25f}},
      {"beyond the hypotenuse", tri_points, tri, {1, 1}, std::array<f32, 3>{0.0f, 0.5f, 0.5f}},
      {"on the first edge", tri_points, tri, {0.5f, 0}, std::array<f32, 3>{0.5f, 0.5f, 0.0f}},
      {"two points between", two_points, {}, {0.25f, 0}, std::array<f32, 3>{0.75f, 0.25f, 0.0f}},
      {"two points beyond", two_points, {}, {2, 0}, std::nullopt},
      {"triangle past the points", tri_points, {TriangleDefinition{{0, 1, 9}}}, {0.25f, 0.25f}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto chosen = blend_space_weights(c.points, c.triangles, c.p);
    ASSERT_EQ(chosen.has_value(), c.weights.has_value()) << c.name;
    if (!chosen) continue;
    // Summed by point index, so the check does not depend on the order of the chosen points, and a
    // point left out counts as 0.
    std::array<f32, 3> per_point{};
    for (const auto& w : *chosen) per_point.at(w.index) += w.weight;
    for (usize i = 0; i < 3; ++i) EXPECT_NEAR(per_point[i], (*c.weights)[i], 1e-5) << c.name << " point " << i;
  }
}

TEST(BlendSpace, BlendsThePosesOfTheChosenPoints) {
  Fixture f;
  BlendSpace<H> record;
  record.sampling_parameter = "At";
  record.points = {{{0, 0}, f.a}, {{1, 0}, f.b}};
  const auto node = f.nodes.spawn(PoseNode<H>(record));
  f.parameters.add("At", Parameter::sampling_point({0.25f, 0.0f}));
  EXPECT_NEAR(x_of(f.eval(node), kObject), 2.5f, 1e-5);
  // Point 1 carries a quarter of the weight here. Losing its source empties the whole pose, unlike
  // BlendAnimations, which carries on with its other inputs.
  f.nodes.borrow_mut(node).as_mut<BlendSpace<H>>()->points[1].pose_source = Handle<PoseNode<H>>(40, 1);
  EXPECT_TRUE(f.eval(node).is_empty());  // a chosen point without a live source
}

TEST(PoseNode, LoopsFromAFileAddNothingAndAreReported) {
  Fixture f;
  // Added before the evaluation, so that the warning reaches this listener.
  auto log = Log::add_listener();
  const auto first = f.nodes.spawn(PoseNode<H>(BlendAnimations<H>()));
  const auto second = f.nodes.spawn(PoseNode<H>(
      BlendAnimations<H>({BlendPose<H>(PoseWeight::constant(1.0f), first), BlendPose<H>(PoseWeight::constant(1.0f), f.a)})));
  // A loop cannot be made by spawning alone, as each node needs the other's handle; `first` is
  // therefore spawned empty and pointed back afterwards.
  f.nodes.borrow_mut(first).as_mut<BlendAnimations<H>>()->pose_sources = {
      BlendPose<H>(PoseWeight::constant(1.0f), second)};
  const AnimationPose<H>& pose = f.eval(second);
  // The way back through `first` adds nothing, so `a` alone gives the pose. Collecting must come
  // to an end on the same loop too.
  EXPECT_EQ(x_of(pose, kObject), 0.0f);
  AnimationSet<H> set;
  f.nodes.borrow(second).collect_animations(f.nodes, set);
  EXPECT_EQ(set.size(), 1u);
  int warnings = 0;
  while (auto message = log->try_recv())
    warnings += message->level == LogLevel::Warning && message->text.find("pose node graph loops") != std::string::npos;
  // The warning is said once per process: repeats of this test in one run hear nothing more.
  static bool first_run = true;
  // The exchange returns true on the first run only and clears the flag, which outlives the test
  // body because it is static.
  EXPECT_EQ(warnings, std::exchange(first_run, false) ? 1 : 0);
}

TEST(PoseNode, SavedFormsReadBack) {
  Fixture f;
  BlendAnimationsByIndex<H> by_index;
  by_index.index_parameter = "I";
  by_index.inputs = {{0.25f, f.a}};
  // Given a value so that the round trip starts from a filled optional, not the default empty one.
  by_index.prev_index = 0;
  BlendSpace<H> space;
  space.points = {{{0, 0}, f.a}, {{1, 0}, f.b}, {{0, 1}, f.b}};
  space.triangles = {TriangleDefinition{{0, 1, 2}}};
  space.sampling_parameter = "P";
  std::vector<PoseNode<H>> saved{
      PoseNode<H>::make_play_animation(Handle<Animation<H>>(3, 2)),
      PoseNode<H>(BlendAnimations<H>({BlendPose<H>(PoseWeight::parameter("W"), f.a)})), PoseNode<H>(by_index),
      PoseNode<H>(space)};
  // A value in the base part, so that the comparison does not run on defaults alone there.
  saved[0].base_mut().position = glm::vec2(4, 5);
  for (PoseNode<H>& node : saved) {
    Visitor writer;
    ASSERT_TRUE(node.visit("Data", writer));
    auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
    ASSERT_TRUE(reader);
    PoseNode<H> loaded;
    ASSERT_TRUE(loaded.visit("Data", *reader));
    EXPECT_EQ(loaded, node) << node.id();
  }
  // Saves as text so that the id of the node's kind can be swapped. Both strings have 9
  // characters, and replace would throw if the id were not found. Reading must then fail with an
  // error that names the id.
  Visitor writer;
  ASSERT_TRUE(saved[0].visit("Data", writer));
  std::string text = writer.save_ascii_to_string();
  text.replace(text.find("Id<u32:0>"), 9, "Id<u32:4>");
  PoseNode<H> loaded;
  auto reader = Visitor::load_from_memory(text);
  const auto result = loaded.visit("Data", *reader);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().to_string().find("Unknown ID for type `PoseNode`: `4`"), std::string::npos);
}

}  // namespace
}  // namespace torvu::machine::node_test
