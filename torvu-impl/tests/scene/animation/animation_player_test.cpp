/*
 * Checks the node that plays animations on other nodes, from its builder to its saved text. In an
 * update the player samples each enabled animation's tracks into values bound to nodes, writes
 * them to local transforms or to properties found by path, and then advances the time; global
 * transforms follow in the next graph update. The pose tests call apply_animation_pose directly
 * and count the local changes that bones were told of, so they can tell a write from a value that
 * was already there. Each test builds a graph or node of its own, so no state passes between them.
 */
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-animation/machine/machine.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <random>

#include "scene/scene_test_support.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu::animation_player_test {
namespace {

using namespace scene_testing;

TEST(AnimationPlayerBuilder, BuildsUnderTheRootWithItsAnimations) {
  Scene scene = Scene::make_new();
  Graph& graph = scene.graph;
  NodeAnimationContainer animations;
  NodeAnimation walk;
  walk.set_name("Walk");
  animations.add(std::move(walk));
  // Taken before the build, this is the slot the next node gets. The player landing in it shows
  // that the builder adds no other node first.
  const Handle<Node> expected = next_free_handle(graph.pool());
  const Handle<Node> player = AnimationPlayerBuilder(BaseBuilder().with_name("AnimationPlayer"))
                                  .with_animations(std::move(animations))
                                  .build(graph);
  EXPECT_EQ(player, expected);
  // No parent was named, so the builder puts the player under the root.
  EXPECT_EQ(graph.node(player).parent(), graph.root());
  const AnimationPlayer& node = *graph.try_get_as<AnimationPlayer>(player);
  EXPECT_TRUE(node.auto_apply);
  ASSERT_EQ(node.animations.get().len(), 1u);
  EXPECT_EQ((*node.animations.get().pool.begin()).name.as_str(), "Walk");
  EXPECT_EQ(graph.node(player)->id().to_string(), "44d1c94e-354f-4f9a-b918-9d31c28aa16a");
  EXPECT_EQ(AnimationPlayer::constructor().group, "Animation");
}

TEST(AnimationPlayer, InstanceTracksTargetTheCopiedNodes) {
  Scene prefab = Scene::make_new();
  const Handle<Node> model_root = add_pivot(prefab.graph, "Model");
  const Handle<Node> door = add_pivot(prefab.graph, "Door", model_root);
  NodeAnimationContainer animations;
  NodeAnimation open;
  // The track has no curves; only its binding to the door matters here.
  open.add_track_with_binding(TrackBinding<Handle<Node>>(door),
                              Track(TrackDataContainer(TrackValueKind::Vector3), ValueBinding::position()));
  animations.add(std::move(open));
  const Handle<Node> player = AnimationPlayerBuilder(BaseBuilder().with_name("AnimationPlayer"))
                                  .with_animations(std::move(animations))
                                  .build(prefab.graph);
  // The builder put the player under the scene's root. Moving it makes it a sibling of the door,
  // where the lookup below finds it.
  ASSERT_TRUE(prefab.graph.link_nodes(player, model_root));
  const ModelResource model = ModelResource::new_embedded(Model(std::move(prefab), NodeMapping::UseNames));

  Scene scene = Scene::make_new();
  const Handle<Node> root = instantiate_model(model, scene);
  const Graph& graph = scene.graph;
  // The instance's root stands for the prefab's root, whose first child is "Model".
  const Handle<Node> copied_model = graph.node(root).children()[0];
  Handle<Node> copied_door, copied_player;
  // Told apart by name, so the order of the two children does not matter.
  for (const Handle<Node> child : graph.node(copied_model).children()) {
    (graph.node(child).name() == "Door" ? copied_door : copied_player) = child;
  }
  const NodeAnimation& animation =
      *(graph.try_get_as<AnimationPlayer>(copied_player)->animations.get().pool.begin());
  ASSERT_EQ(animation.track_bindings.size(), 1u);
  // The copied track must name the copied door. Had the prefab's handle been kept, the animation
  // would drive some other node of this scene or none.
  EXPECT_EQ(animation.track_bindings.begin()->second.target, copied_door);
}

Curve line(f32 from, f32 to, f32 length) {
  // Between its two linear keys the curve is a straight line: line(0, 2, 2) gives 1 at time 1.
  return Curve({CurveKey(0.0f, from, CurveKeyKind::linear()), CurveKey(length, to, CurveKeyKind::linear())});
}

TEST(AnimationPlayer, UpdateWritesSampledValuesToTheTargets) {
  Scene scene = Scene::make_new();
  Graph& graph = scene.graph;
  const Handle<Node> door = add_pivot(graph, "Door");
  const Handle<Node> face = MeshBuilder(BaseBuilder().with_name("Face"))
                                .with_blend_shapes({{0.0f, "smile"}, {0.0f, "blink"}})
                                .build(graph);

  NodeAnimation open;
  open.set_time_slice({0.0f, 2.0f});
  TrackDataContainer position(TrackValueKind::Vector3);
  position.set_curve(0, line(0.0f, 2.0f, 2.0f));
  open.add_track_with_binding(TrackBinding<Handle<Node>>(door), Track(position, ValueBinding::position()));
  TrackDataContainer rotation(TrackValueKind::UnitQuaternion);
  // Curves 1 and 3 are the y and w of the quaternion. At time 1 both are 0.5, which has to be
  // normalized to a unit quaternion: y = w = sqrt(0.5), a quarter turn about the y axis.
  rotation.set_curve(1, line(0.0f, 1.0f, 2.0f));
  rotation.set_curve(3, line(1.0f, 0.0f, 2.0f));
  open.add_track_with_binding(TrackBinding<Handle<Node>>(door), Track(rotation, ValueBinding::rotation()));
  TrackDataContainer weight(TrackValueKind::Real);
  // Halfway through the two seconds this gives 50, the weight expected of "blink" below.
  weight.set_curve(0, line(0.0f, 100.0f, 2.0f));
  open.add_track_with_binding(
      TrackBinding<Handle<Node>>(face),
      Track(weight, ValueBinding::property("blend_shapes[1].weight", ValueType::F32)));
  // Paths that lead nowhere and values of another shape are left alone.
  open.add_track_with_binding(
      TrackBinding<Handle<Node>>(face),
      Track(weight, ValueBinding::property("blend_shapes[7].weight", ValueType::F32)));
  // A single number bound to a scale, which needs three: the scale has to stay at 1.
  open.add_track_with_binding(TrackBinding<Handle<Node>>(door), Track(weight, ValueBinding::scale()));
  NodeAnimationContainer animations;
  animations.add(std::move(open));
  const Handle<Node> player = AnimationPlayerBuilder(BaseBuilder().with_name("AnimationPlayer"))
                                  .with_animations(std::move(animations))
                                  .build(graph);

  // Sampled at the time position, then advanced: the second step shows t = 1.
  graph.update(glm::vec2(1.0f), 1.0f, {});
  // The first update samples time 0 and moves on to 1; this one samples 1 and moves on to 2.
  graph.update(glm::vec2(1.0f), 1.0f, {});
  const Transform& transform = graph.node(door)->base().local_transform();
  EXPECT_FLOAT_EQ(transform.position().get().x, 1.0f);
  const glm::quat q = transform.rotation().get();
  EXPECT_NEAR(q.y, std::sqrt(0.5f), 1e-6);
  EXPECT_NEAR(q.w, std::sqrt(0.5f), 1e-6);
  EXPECT_EQ(transform.scale().get(), glm::vec3(1.0f));
  const auto& shapes = graph.try_get_as<Mesh>(face)->blend_shapes.get();
  // The track names blend_shapes[1], so its neighbour must keep its 0.
  EXPECT_FLOAT_EQ(shapes[0].weight, 0.0f);
  EXPECT_FLOAT_EQ(shapes[1].weight, 50.0f);
  // The next update makes the new local transform global (and applies t = 2).
  graph.update(glm::vec2(1.0f), 0.0f, {});
  // The global position lags one update behind: it shows the value written for time 1, while the
  // local one already holds that for time 2. The time stands exactly at the end of the slice and
  // is not wrapped to 0.
  EXPECT_FLOAT_EQ(graph.node(door)->base().global_position().x, 1.0f);
  EXPECT_FLOAT_EQ(graph.node(door)->base().local_transform().position().get().x, 2.0f);

  // Without auto_apply the player leaves its targets and its time alone.
  graph.try_get_as_mut<AnimationPlayer>(player)->auto_apply = false;
  // A position the animation does not have at this time, so a write by the player would show.
  graph.node_mut(door)->base_mut().local_transform_mut().set_position(glm::vec3(5.0f));
  graph.update(glm::vec2(1.0f), 1.0f, {});
  EXPECT_FLOAT_EQ(graph.node(door)->base().local_transform().position().get().x, 5.0f);
  EXPECT_EQ((*graph.try_get_as<AnimationPlayer>(player)->animations.get().pool.begin()).time_position, 2.0f);
}

// A pose applied again where the bones already hold its values, to the bit, writes nothing: no
// transform message, the cached matrix kept. A value that differs, if only in a zero's sign, is
// written. Over a sequence of poses,
// repeated and changed at random along a chain of bones, the world transforms stay what a full
// recomputation gives.
TEST(AnimationPlayer, APoseAppliedAgainWritesOnlyWhatItChanges) {
  Scene scene = Scene::make_new();
  Graph& graph = scene.graph;
  // A chain: each bone is the child of the one before, so a stale matrix high up would spoil all
  // those below it.
  std::vector<Handle<Node>> bones;
  for (int i = 0; i < 6; ++i)
    bones.push_back(add_linker(graph, "Bone" + std::to_string(i), i == 0 ? Handle<Node>{} : bones.back()));
  // Settles the new nodes first, so that the counts taken below start from a graph at rest.
  graph.update(glm::vec2(1.0f), 0.0f, {});
  // The number of local transform changes each bone has been told of so far. Tests compare two
  // such lists, taken before and after a pose and its update.
  const auto changes = [&] {
    std::vector<u32> out;
    for (const Handle<Node> bone : bones) out.push_back(graph.try_get_as<Linker>(bone)->local_changes);
    return out;
  };
  // Each bone gets two values, rotation and position, which are judged and written separately.
  const auto pose_of = [&](const std::vector<glm::quat>& turns, const std::vector<glm::vec3>& places) {
    AnimationPose<Handle<Node>> pose;
    for (usize i = 0; i < bones.size(); ++i) {
      pose.add_bound_value(bones[i], BoundValue{ValueBinding::rotation(), turns[i]});
      pose.add_bound_value(bones[i], BoundValue{ValueBinding::position(), places[i]});
    }
    return pose;
  };

  // The first pose turns and moves every bone.
  std::vector<glm::quat> turns(bones.size(), glm::normalize(glm::quat(0.9f, 0.1f, 0.3f, 0.0f)));
  std::vector<glm::vec3> places(bones.size(), glm::vec3(0.0f, 1.0f, 0.0f));
  places[0] = glm::vec3(0.5f);
  std::vector<u32> before = changes();
  apply_animation_pose(graph.pool_mut(), pose_of(turns, places));
  graph.update(glm::vec2(1.0f), 0.0f, {});
  std::vector<u32> after = changes();
  for (usize i = 0; i < bones.size(); ++i) EXPECT_GT(after[i], before[i]) << i;
  // Again: nothing is written.
  apply_animation_pose(graph.pool_mut(), pose_of(turns, places));
  // Looked at before the update: a write would have marked the transform for recomputing.
  for (const Handle<Node> bone : bones) EXPECT_FALSE(graph.node(bone)->base().local_transform().is_dirty());
  graph.update(glm::vec2(1.0f), 0.0f, {});
  EXPECT_EQ(changes(), after);
  // Equal, but of another sign: written.
  places[2].x = -0.0f;
  apply_animation_pose(graph.pool_mut(), pose_of(turns, places));
  graph.update(glm::vec2(1.0f), 0.0f, {});
  before = after;
  after = changes();
  // One value of one bone differs, so bone 2 is told once and the others not at all.
  for (usize i = 0; i < bones.size(); ++i) EXPECT_EQ(after[i], before[i] + (i == 2 ? 1u : 0u)) << i;
  // The bit pattern of -0.0f, where only the sign bit is set.
  EXPECT_EQ(std::bit_cast<u32>(graph.node(bones[2])->base().local_transform().position().get().x), 0x80000000u);

  // The fixed seed gives the same poses in each run of a build, so a failing step can be repeated.
  std::mt19937 random(5);
  std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
  for (int step = 0; step < 200; ++step) {
    // Most steps repeat the last pose but for a bone or two; some move a bone outside the pose.
    for (usize i = 0; i < bones.size(); ++i) {
      // A bone changes in one of four steps on average, which is about one and a half of the six
      // per step. The other bones must be skipped without their matrices going stale.
      if (random() % 4 != 0) continue;
      // Normalized, since a rotation must have unit length.
      turns[i] = glm::normalize(glm::quat(unit(random), unit(random), unit(random), unit(random)));
      if (random() % 2 == 0) places[i] = glm::vec3(unit(random), 1.0f + unit(random), unit(random));
    }
    // Scale is not part of the pose. Such a bone needs a new matrix although the pose values it
    // holds are unchanged.
    if (random() % 10 == 0)
      graph.node_mut(bones[random() % bones.size()])->base_mut().local_transform_mut().set_scale(glm::vec3(1.5f));
    apply_animation_pose(graph.pool_mut(), pose_of(turns, places));
    graph.update(glm::vec2(1.0f), 0.0f, {});
    // Copies, taken before the recomputation below overwrites the matrices in place.
    std::vector<glm::mat4> seen;
    for (const Handle<Node> bone : bones) seen.push_back(graph.node(bone)->base().global_transform());
    // Starting at the first bone covers the whole chain, as the rest are its descendants.
    Graph::update_global_transform_recursively(graph.pool_mut(), graph.sound_context, graph.physics,
                                               graph.physics2d, bones[0]);
    // Compared byte by byte, with no tolerance: skipping writes must not change even the last bit.
    // ASSERT stops at the first mismatch, as later steps build on this state.
    for (usize i = 0; i < bones.size(); ++i)
      ASSERT_EQ(0, std::memcmp(&seen[i], &graph.node(bones[i])->base().global_transform(), sizeof(glm::mat4)))
          << "step " << step << " bone " << i;
  }
}

// Whether a value is held is judged against the node as the values before it in the list left
// it: a list that turns a bone away and back to what it held ends where it started, written.
// A bone that holds a value but no longer has it marked (it follows its prefab again) gets it
// written and marked.
TEST(AnimationPlayer, HeldValuesAreJudgedAgainstTheNodeAsItIsThen) {
  Scene scene = Scene::make_new();
  Graph& graph = scene.graph;
  const Handle<Node> bone = add_linker(graph, "Bone");
  // glm takes w first: this is w = 0.9, x = 0.1, y = 0.3, z = 0.
  const glm::quat held = glm::normalize(glm::quat(0.9f, 0.1f, 0.3f, 0.0f));
  const glm::quat other = glm::normalize(glm::quat(0.2f, 0.7f, 0.0f, 0.4f));
  const glm::vec3 place(0.25f, 1.0f, -2.0f);
  graph.node_mut(bone)->base_mut().local_transform_mut().set_rotation(held);
  graph.node_mut(bone)->base_mut().local_transform_mut().set_position(place);
  // Lets the changes from setting up the bone be counted before `before` is read.
  graph.update(glm::vec2(1.0f), 0.0f, {});
  const auto local_changes = [&] { return graph.try_get_as<Linker>(bone)->local_changes; };
  // Bits instead of ==, which would take 0 and -0 for the same and a NaN for different from
  // itself.
  const auto rotation_bits = [&] {
    return std::bit_cast<std::array<u32, 4>>(graph.node(bone)->base().local_transform().rotation().get());
  };

  const u32 before = local_changes();
  // If the list were judged against the node as it was at the start, the last value would count as
  // held and be skipped, and the bone would be left at `other`.
  AnimationPose<Handle<Node>> away_and_back;
  away_and_back.add_bound_value(bone, BoundValue{ValueBinding::rotation(), other});
  away_and_back.add_bound_value(bone, BoundValue{ValueBinding::position(), place});
  away_and_back.add_bound_value(bone, BoundValue{ValueBinding::rotation(), held});
  apply_animation_pose(graph.pool_mut(), away_and_back);
  const std::array<u32, 4> held_bits = std::bit_cast<std::array<u32, 4>>(held);
  EXPECT_EQ(rotation_bits(), held_bits);
  graph.update(glm::vec2(1.0f), 0.0f, {});
  // Both rotations were written; the held position was not.
  EXPECT_EQ(local_changes(), before + 2);

  // Takes away the marks of modified values while the values themselves stay, as the next line
  // makes sure.
  graph.node_mut(bone).set_inheritance_data(Handle<Node>{}, std::nullopt);
  ASSERT_FALSE(graph.node(bone)->base().local_transform().rotation().is_modified());
  AnimationPose<Handle<Node>> same;
  same.add_bound_value(bone, BoundValue{ValueBinding::rotation(), held});
  apply_animation_pose(graph.pool_mut(), same);
  // The value was the same to the bit, yet it had to be written so that the mark came back. The
  // position was not in the pose and so stays unmarked.
  EXPECT_TRUE(graph.node(bone)->base().local_transform().rotation().is_modified());
  EXPECT_FALSE(graph.node(bone)->base().local_transform().position().is_modified());
  graph.update(glm::vec2(1.0f), 0.0f, {});
  // One more than the two before: the write that set the mark.
  EXPECT_EQ(local_changes(), before + 3);
}

// A bone that keeps its pose values while it is moved under another parent writes nothing, and
// still its world transform, and those of the bones below it, follow the new parent.
TEST(AnimationPlayer, AHeldPoseFollowsABoneMovedUnderAnotherParent) {
  Scene scene = Scene::make_new();
  Graph& graph = scene.graph;
  const Handle<Node> left = add_pivot(graph, "Left");
  const Handle<Node> right = add_pivot(graph, "Right");
  // The parents differ in position and one is also turned, so a bone still computed under the old
  // parent would have a clearly different matrix.
  graph.node_mut(left)->base_mut().local_transform_mut().set_position(glm::vec3(-3.0f, 0.0f, 0.0f));
  graph.node_mut(right)->base_mut().local_transform_mut().set_position(glm::vec3(4.0f, 2.0f, 0.5f));
  graph.node_mut(right)->base_mut().local_transform_mut().set_rotation(
      glm::normalize(glm::quat(0.5f, 0.5f, 0.1f, 0.2f)));
  std::vector<Handle<Node>> bones;
  // Only the first bone hangs under "Left"; the others follow it in a chain, so one link moves all
  // three.
  for (int i = 0; i < 3; ++i)
    bones.push_back(add_linker(graph, "Bone" + std::to_string(i), i == 0 ? left : bones.back()));
  AnimationPose<Handle<Node>> pose;
  for (usize i = 0; i < bones.size(); ++i) {
    // Gives each bone values of its own: the positions are 1, 2 and 3 along y.
    const f32 at = static_cast<f32>(i);
    pose.add_bound_value(bones[i], BoundValue{ValueBinding::position(), glm::vec3(0.0f, 1.0f + at, 0.0f)});
    pose.add_bound_value(bones[i], BoundValue{ValueBinding::rotation(),
                                              glm::normalize(glm::quat(0.9f, 0.0f, 0.2f * at, 0.1f))});
  }
  apply_animation_pose(graph.pool_mut(), pose);
  graph.update(glm::vec2(1.0f), 0.0f, {});
  const auto locals = [&] {
    std::vector<u32> out;
    for (const Handle<Node> bone : bones) out.push_back(graph.try_get_as<Linker>(bone)->local_changes);
    return out;
  };
  const std::vector<u32> before = locals();

  // Only the parent changes. The local values stay, so the pose applied next finds them all held
  // and writes nothing.
  ASSERT_TRUE(graph.link_nodes(bones[0], right));
  apply_animation_pose(graph.pool_mut(), pose);
  graph.update(glm::vec2(1.0f), 0.0f, {});
  // The link reported the move; the pose added nothing.
  EXPECT_EQ(locals()[1], before[1]);
  EXPECT_EQ(locals()[2], before[2]);
  std::vector<glm::mat4> seen;
  // Copied before the recomputation, which starts at the new parent and so reaches the whole
  // chain.
  for (const Handle<Node> bone : bones) seen.push_back(graph.node(bone)->base().global_transform());
  EXPECT_NE(0, std::memcmp(&seen[0][3], &graph.node(left)->base().global_transform()[3], sizeof(glm::vec4)));
  Graph::update_global_transform_recursively(graph.pool_mut(), graph.sound_context, graph.physics,
                                             graph.physics2d, right);
  for (usize i = 0; i < bones.size(); ++i)
    EXPECT_EQ(0, std::memcmp(&seen[i], &graph.node(bones[i])->base().global_transform(), sizeof(glm::mat4)))
        << i;
}

// Numeric properties of each kind a track can drive by path.
class Dial final : public NodeOf<Dial> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("00000000-0000-4000-8000-0000000000d1");
  Base base;
  // The integers start at 7, which no case writes, so a field that was left alone can be told from
  // one set to 0.
  u8 level = 7;
  i32 count = 7;
  bool lit = false;
  f64 exact = 0.0;

  // This node is not saved in these tests, so it reads and writes nothing.
  VisitResult visit(std::string_view, Visitor&) override { return {}; }
  // Track values find a field by its reflected name, so a field that is not listed here cannot be
  // reached by a path.
  TORVU_REFLECT(Dial, "torvu_impl::scene::test::Dial", "torvu-impl-tests", reflect_derived<Node>(),
                TORVU_FIELD(base), TORVU_FIELD(level), TORVU_FIELD(count), TORVU_FIELD(lit),
                TORVU_FIELD(exact))
};

TEST(AnimationPlayer, PropertyValuesAreConvertedToTheirType) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  // The last four columns are the state of all fields after the write, not just of the one named,
  // so a value that lands in the wrong field is caught. Converting to an integer cuts towards
  // zero, -12.75 to -12. For a bool anything but zero is true, a NaN included. Where binding type
  // and field type differ, nothing is written.
  const struct {
    const char* path;
    ValueType type;
    f32 value;
    u8 level;
    i32 count;
    bool lit;
    f64 exact;
  } cases[] = {
      {"level", ValueType::U8, 300.0f, 255, 7, false, 0.0},  // clamped into the type
      {"level", ValueType::U8, -4.0f, 0, 7, false, 0.0},
      {"level", ValueType::U8, nan, 0, 7, false, 0.0},  // a NaN gives 0
      {"lit", ValueType::Bool, nan, 7, 7, true, 0.0},
      {"count", ValueType::I32, -12.75f, 7, -12, false, 0.0},
      {"lit", ValueType::Bool, 0.5f, 7, 7, true, 0.0},
      {"exact", ValueType::F64, 0.25f, 7, 7, false, 0.25},
      {"level", ValueType::I32, 3.0f, 7, 7, false, 0.0},  // the binding's type must be the field's
      {"count", ValueType::Vector3F32, 3.0f, 7, 7, false, 0.0},
  };
  for (const auto& c : cases) {
    // A new graph for each case, so every field starts from its default.
    Graph graph;
    const Handle<Node> dial = graph.add_node(Node(Dial()));
    apply_track_value(graph.pool_mut(), dial, ValueBinding::property(c.path, c.type), TrackValue(c.value));
    const Dial& d = *graph.try_get_as<Dial>(dial);
    EXPECT_EQ(d.level, c.level) << c.path << " " << c.value;
    EXPECT_EQ(d.count, c.count) << c.path << " " << c.value;
    EXPECT_EQ(d.lit, c.lit) << c.path << " " << c.value;
    EXPECT_EQ(d.exact, c.exact) << c.path << " " << c.value;
  }
}

// A track of `kind` holding the constant `value` in every component, bound to `target` by `binding`.
NodeAnimation constant_track(Handle<Node> target, TrackValueKind kind, ValueBinding binding, f32 value) {
  // The single constant key makes the result independent of the time, so the tests can check for
  // exact values after any step.
  NodeAnimation animation;
  animation.set_time_slice({0.0f, 1.0f});
  TrackDataContainer data(kind);
  // The kind decides the number of curves, for example three for a Vector3, and each of them gets
  // the same value.
  for (u32 c = 0; c < track_value_kind_components(kind); ++c)
    data.set_curve(c, Curve({CurveKey(0.0f, value, CurveKeyKind::constant())}));
  animation.add_track_with_binding(TrackBinding<Handle<Node>>(target), Track(data, std::move(binding)));
  return animation;
}

// What cannot be written is logged once per update and left out; a later value of the same
// animation and a node that is gone do not stop the others.
TEST(AnimationPlayer, ValuesThatCannotBeAppliedAreLoggedAndSkipped) {
  // The door exists, Empty is a handle that names no node, and Removed is a node deleted after the
  // animation was bound to it.
  enum class Target { Door, Empty, Removed };
  // `errors` is what a single update logs. The last case expects none: a node that is gone is
  // passed over silently, while an empty handle is reported.
  const struct Case {
    TrackValueKind kind;
    ValueBinding binding;
    Target target;
    std::vector<std::string> errors;
  } cases[] = {
      {TrackValueKind::Vector2,
       ValueBinding::position(),
       Target::Door,
       {"Unable to apply position, because underlying type is not Vector3!"}},
      {TrackValueKind::UnitQuaternion,
       ValueBinding::scale(),
       Target::Door,
       {"Unable to apply scaling, because underlying type is not Vector3!"}},
      {TrackValueKind::Vector3,
       ValueBinding::rotation(),
       Target::Door,
       {"Unable to apply rotation, because underlying type is not UnitQuaternion!"}},
      {TrackValueKind::Vector3,
       ValueBinding::position(),
       Target::Empty,
       {"Invalid node handle found for animation pose, most likely it means that animation retargeting "
        "failed!"}},
      {TrackValueKind::Vector3, ValueBinding::position(), Target::Removed, {}},
  };
  for (const Case& c : cases) {
    Scene scene = Scene::make_new();
    Graph& graph = scene.graph;
    const Handle<Node> door = add_pivot(graph, "Door");
    const Handle<Node> gone = add_pivot(graph, "Gone");
    const Handle<Node> target = c.target == Target::Door    ? door
                                : c.target == Target::Empty ? Handle<Node>()
                                                            : gone;
    NodeAnimation animation = constant_track(target, c.kind, c.binding, 0.5f);
    // A good value after the bad one still reaches the door.
    TrackDataContainer lift(TrackValueKind::Vector3);
    // Lifts the door to y = 3. This track is added after the one under test, so it shows that a
    // refused value does not end the pass.
    lift.set_curve(1, Curve({CurveKey(0.0f, 3.0f, CurveKeyKind::constant())}));
    animation.add_track_with_binding(TrackBinding<Handle<Node>>(door), Track(lift, ValueBinding::position()));
    NodeAnimationContainer animations;
    animations.add(std::move(animation));
    AnimationPlayerBuilder(BaseBuilder()).with_animations(std::move(animations)).build(graph);
    // Removed only after the player was built, so that the track holds a handle whose node is no
    // longer there.
    graph.remove_node(gone);
    const auto logged = logged_during([&] {
      graph.update(glm::vec2(1.0f), 0.1f, {});
      graph.update(glm::vec2(1.0f), 0.1f, {});
    });
    // Two updates were run, so each message is expected twice: it is logged anew in each update,
    // not just the first time.
    std::vector<std::string> expected;
    for (int update = 0; update < 2; ++update)
      expected.insert(expected.end(), c.errors.begin(), c.errors.end());
    EXPECT_EQ(texts_at(logged, LogLevel::Error), expected) << static_cast<int>(c.kind);
    const Transform& t = graph.node(door)->base().local_transform();
    EXPECT_EQ(t.position().get().y, 3.0f);
    // The scale and the rotation keep their defaults, since the values meant for them had the
    // wrong kind. glm::quat takes w first, so this is the identity.
    EXPECT_EQ(t.scale().get(), glm::vec3(1.0f));
    EXPECT_EQ(t.rotation().get(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  }
}

TEST(AnimationPlayer, ADisabledAnimationStaysWhileALaterOneStillPlays) {
  Scene scene = Scene::make_new();
  Graph& graph = scene.graph;
  const Handle<Node> door = add_pivot(graph, "Door");
  NodeAnimationContainer animations;
  // The two animations write different properties of one node, so the result shows which of them
  // ran. The disabled one is first in the container, which must not end the pass.
  const auto off = animations.add(constant_track(door, TrackValueKind::Vector3, ValueBinding::scale(), 4.0f));
  const auto on =
      animations.add(constant_track(door, TrackValueKind::Vector3, ValueBinding::position(), 2.0f));
  animations.get_mut(off)->enabled = false;
  const Handle<Node> player =
      AnimationPlayerBuilder(BaseBuilder()).with_animations(std::move(animations)).build(graph);
  graph.update(glm::vec2(1.0f), 0.25f, {});
  const NodeAnimationContainer& after = graph.try_get_as<AnimationPlayer>(player)->animations.get();
  // A disabled animation neither advances nor writes: the time stays 0 and the scale 1, not 4.
  EXPECT_EQ(after.get(off)->time_position, 0.0f);
  EXPECT_EQ(after.get(on)->time_position, 0.25f);
  EXPECT_EQ(graph.node(door)->base().local_transform().scale().get(), glm::vec3(1.0f));
  EXPECT_EQ(graph.node(door)->base().local_transform().position().get(), glm::vec3(2.0f));
}

TEST(AnimationPlayer, AnswersForItselfItsContainerAndItsFlag) {
  Node node = AnimationPlayerBuilder(BaseBuilder()).with_auto_apply(false).build_node();
  const auto* player = node.cast<AnimationPlayer>();
  // The container is marked as modified even though no animations were given to the builder.
  EXPECT_EQ(player->animations.flags(), VariableFlags::MODIFIED);
  // Which address each type must lead to. The container is answered for only in the variable that
  // wraps it; asking for the bare container or for the base gives nothing.
  const struct {
    TypeId type;
    const void* expected;
  } cases[] = {
      {TypeId::of<AnimationPlayer>(), player},
      {TypeId::of<InheritableVariable<NodeAnimationContainer>>(), &player->animations},
      {TypeId::of<bool>(), &player->auto_apply},
      {TypeId::of<NodeAnimationContainer>(), nullptr},
      {TypeId::of<Base>(), nullptr},
  };
  for (const auto& c : cases) {
    const auto ref = node.query_component_ref(c.type);
    // Comparing addresses shows that the answer is the member itself and not a copy. The constant
    // and the mutable query must agree.
    EXPECT_EQ(ref ? ref->ptr : nullptr, c.expected);
    const auto mut = node.query_component_mut(c.type);
    EXPECT_EQ(mut ? static_cast<const void*>(mut->ptr) : nullptr, c.expected);
  }
}

TEST(AnimationPlayer, SavedForm) {
  NodeAnimation walk;
  walk.set_name("Walk");
  walk.set_time_slice({0.0f, 1.5f});
  TrackDataContainer frames(TrackValueKind::Real);
  Curve curve(
      {CurveKey(uuid_literal("00000000-0000-4000-8000-0000000000c1"), 0.5f, 2.0f, CurveKeyKind::constant())});
  curve.set_id(uuid_literal("00000000-0000-4000-8000-0000000000c0"));
  frames.set_curve(0, curve);
  Track track(frames, ValueBinding::property("blend_shapes[0].weight", ValueType::F32));
  track.id = uuid_literal("00000000-0000-4000-8000-0000000000b0");
  // The handle leads to no node here. Saving needs only its index and generation, 4 and 2.
  walk.add_track_with_binding(TrackBinding<Handle<Node>>(Handle<Node>(4, 2)), std::move(track));
  NodeAnimationContainer animations;
  animations.add(std::move(walk));
  Node node = AnimationPlayerBuilder(BaseBuilder().with_name("AnimationPlayer"))
                  .with_animations(std::move(animations))
                  .with_auto_apply(false)
                  .build_node();

  Visitor writer;
  ASSERT_TRUE(node->visit("NodeData", writer));
  const std::string text = writer.save_ascii_to_string();
  // The text is compared from here on only; the flag, which stands earlier, has a check of its own
  // below.
  const usize from = text.find("Animations[");
  ASSERT_NE(from, std::string::npos) << text;
  std::string tail;
  // Tabs and line breaks are dropped, so the expected text does not depend on the layout. Spaces
  // are kept.
  for (const char c : std::string_view(text).substr(from)) {
    if (c != '\t' && c != '\n') tail.push_back(c);
  }
  // The embedded track list has a fresh UUID of its own.
  const usize uuid_at = tail.find("TracksData[Uuid<uuid:");
  ASSERT_NE(uuid_at, std::string::npos) << tail;
  // The searched text is 21 characters long and a UUID is written with 36, so exactly the id is
  // replaced by a fixed word.
  tail.replace(uuid_at + 21, 36, "<tracks>");
  EXPECT_NE(text.find("NodeData[AutoApply<bool:false>]"), std::string::npos) << text;
  EXPECT_EQ(
      tail,
      "Animations[Flags<u8:1>]{Value[]{Pool[]{Records[Length<u32:1>]{Item0[Generation<u32:1>]{Payload[IsSome<"
      "u8:1>]{"
      "Data[Name<str:\"Walk\">TimePosition<f32:0>Speed<f32:1>Looped<bool:true>Enabled<bool:true>"
      "MaxEventCapacity<u64:32>]{"
      "TracksData[Uuid<uuid:<tracks>>]{Embedded[Id<u64:1>]{"
      "ArcData[TypeUuid<uuid:044d9f7c-5c6c-4b29-8de9-d0d975a48256>]{Data[Length<u32:1>]{"
      "Item0[Id<uuid:00000000-0000-4000-8000-0000000000b0>]{"
      "Binding[Id<u32:3>Name<str:\"blend_shapes[0].weight\">]{ValueType[Id<u32:1>]{}}"
      "Frames[]{Curves[Length<u32:1>]{Item0[Id<uuid:00000000-0000-4000-8000-0000000000c0>Name<str:\"\">]{"
      "Keys[Length<u32:1>]{Item0[Id<uuid:00000000-0000-4000-8000-0000000000c1>Location<f32:0.5>Value<f32:2>]{"
      "Kind[Id<u32:0>]{}}}}}Kind[Id<u32:0>]{}}}}}}}"
      "TrackBindings[Count<u32:1>]{Item0[Key<uuid:00000000-0000-4000-8000-0000000000b0>]{"
      "Value[Enabled<bool:true>]{Target[Index<u32:4>Generation<u32:2>]{}}}}"
      "TimeSlice[Start<f32:0>End<f32:1.5>]{}Signals[Length<u32:0>]{}RootMotionSettings[IsSome<u8:0>]{}}}}}"
      "FreeStack[Length<u32:0>]{}}}}}}");

  // Read back with the track list's constructor (what model loading registers) and written again,
  // it is the same text.
  auto tasks = std::make_shared<TaskPool>(1);
  auto manager = std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), tasks);
  // The tracks are saved as an embedded resource with the UUID of its type, and the manager needs
  // this constructor to make an object of that type again.
  manager->add_constructor<AnimationTracksData>();
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  // The context and the manager must both be on the blackboard before the player is visited.
  reader->blackboard().register_object(make_context());
  reader->blackboard().register_object(manager);
  AnimationPlayer loaded;
  ASSERT_TRUE(loaded.visit("NodeData", *reader));
  Visitor again;
  ASSERT_TRUE(loaded.visit("NodeData", again));
  // Compared with the full text, not with the edited tail, so the UUID of the track list has to
  // come back as well.
  EXPECT_EQ(again.save_ascii_to_string(), text);
  // Players are built with the flag on, so false shows that it was read.
  EXPECT_FALSE(loaded.auto_apply);

  // A player saved without its flag does not load.
  std::string without_flag = text;
  const usize flag_at = without_flag.find("AutoApply<bool:false>");
  ASSERT_NE(flag_at, std::string::npos);
  // Only the field is cut out. The text still parses, as the ASSERT below shows, and it is the
  // visit that has to fail.
  without_flag.erase(flag_at, std::string_view("AutoApply<bool:false>").size());
  auto flagless = Visitor::load_from_memory(without_flag);
  ASSERT_TRUE(flagless);
  flagless->blackboard().register_object(make_context());
  flagless->blackboard().register_object(manager);
  AnimationPlayer broken;
  EXPECT_FALSE(broken.visit("NodeData", *flagless));

  NodeConstructorContainer registry;
  registry.add<AnimationPlayer>();
  // Makes a player from nothing but its type id.
  auto made = registry.try_create(AnimationPlayer::kTypeUuid);
  ASSERT_TRUE(made);
  EXPECT_EQ((*made)->id(), AnimationPlayer::kTypeUuid);
}

}  // namespace
}  // namespace torvu::animation_player_test

namespace torvu::animation_player_test {
namespace {

// The animation types are instantiated over scene-node handles; their reflected names say so.
TEST(AnimationTypes, ReflectedNamesOverSceneNodes) {
  using H = Handle<Node>;
  // The part the names below have in common: each is its prefix followed by this argument.
  const std::string_view node_handle = "<torvu_core::pool::handle::Handle<torvu_impl::scene::node::Node>>";
  const struct {
    std::string_view name;
    std::string_view prefix;
  } cases[] = {
      {type_name_v<Animation<H>>, "torvu_animation::Animation"},
      {type_name_v<AnimationContainer<H>>, "torvu_animation::AnimationContainer"},
      {type_name_v<TrackBinding<H>>, "torvu_animation::track::TrackBinding"},
      {type_name_v<machine::Machine<H>>, "torvu_animation::machine::Machine"},
      {type_name_v<machine::MachineLayer<H>>, "torvu_animation::machine::layer::MachineLayer"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, std::string(c.prefix) + std::string(node_handle));
  // The parameter container does not depend on the node handle, so its name has no argument.
  EXPECT_EQ(type_name_v<machine::ParameterContainer>,
            "torvu_animation::machine::parameter::ParameterContainer");
}

}  // namespace
}  // namespace torvu::animation_player_test
