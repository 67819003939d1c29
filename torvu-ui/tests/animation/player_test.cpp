/*
 * Checks how an animation player advances time, writes poses to widgets and obeys messages, and
 * how a pose behaves when applied directly. The fixture creates two target widgets, lets a
 * callback build animations for them, and then advances with frame() or steers with send(); both
 * drain the queue before results are read. Many tests turn auto-apply off so that time positions
 * change through messages alone.
 */
#include "torvu-ui/animation/player.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "ui_animation_test_support.hpp"

namespace torvu::ui_animation_test {
namespace {

using Msg = ui::AnimationPlayerMessage;

// The probes are created by member initializers that use the UI, so it must stay declared before
// them. The player is built in the constructor body, since its animations need the probes'
// handles.
struct PlayerFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  H a = ui_test::add_probe(ui, WidgetBuilder());
  H b = ui_test::add_probe(ui, WidgetBuilder());
  H player;

  // `make` gets the two target widgets.
  explicit PlayerFixture(const std::function<std::vector<UiAnimation>(H, H)>& make, bool auto_apply = true) {
    UiAnimationContainer animations;
    for (UiAnimation& animation : make(a, b)) animations.add(std::move(animation));
    player = ui::AnimationPlayerBuilder(WidgetBuilder())
                 .with_animations(std::move(animations))
                 .with_auto_apply(auto_apply)
                 .build(BuildContext(ui));
    // A zero-length frame runs a first update without moving time, which also leaves the valid
    // layout that the pose test asserts before it starts.
    frame(0.0f);
  }
  ui::AnimationPlayer& get() { return *ui.try_get_of_mut<ui::AnimationPlayer>(player); }
  // Indexes by pool order, which the tests take to be the order of the callback's list. An index
  // past the end throws from at() instead of reading a wrong animation.
  UiAnimation& nth(usize i) {
    std::vector<UiAnimation*> all;
    for (UiAnimation& animation : get().animations.get_value_mut_silent().pool) all.push_back(&animation);
    return *all.at(i);
  }
  void frame(f32 dt) {
    ui.update(ui.screen_size, dt);
    ui_test::drain(ui);
  }
  void send(Msg message) {
    ui.send(player, std::move(message));
    ui_test::drain(ui);
  }
};

TEST(UiAnimationPlayer, WithoutAutoApplyNothingPlaysButMessagesStillAct) {
  PlayerFixture f(
      [](H a, H) { return std::vector{sliding("Walk", a, glm::vec2(3.0f), glm::vec2(10.0f, 3.0f), 2.0f)}; },
      false);
  // The slide starts at (3, 3), so a position still at the origin proves that not even the first
  // sample was applied.
  for (int i = 0; i < 3; ++i) f.frame(0.5f);
  EXPECT_EQ(f.nth(0).time_position, 0.0f);
  EXPECT_EQ(position_of(f.ui, f.a), glm::vec2(0.0f));
  f.send(Msg::SetTimePosition{"Walk", 1.5f});
  EXPECT_EQ(f.nth(0).time_position, 1.5f);
  f.send(Msg::Rewind{"Walk"});
  EXPECT_EQ(f.nth(0).time_position, 0.0f);
}

TEST(UiAnimationPlayer, ADisabledAnimationWaitsWhereItIsUntilEnabled) {
  PlayerFixture f([](H a, H) {
    UiAnimation walk = sliding("Walk", a, glm::vec2(5.0f, 0.0f), glm::vec2(15.0f, 0.0f), 4.0f);
    walk.enabled = false;
    return std::vector{std::move(walk)};
  });
  // The message moves the time even while the animation is disabled; the frame after it neither
  // advances nor applies it.
  f.send(Msg::SetTimePosition{"Walk", 1.0f});
  f.frame(0.5f);
  EXPECT_EQ(f.nth(0).time_position, 1.0f);
  EXPECT_EQ(position_of(f.ui, f.a), glm::vec2(0.0f));

  f.send(Msg::SetEnabled{"Walk", true});
  f.frame(0.5f);
  EXPECT_EQ(f.nth(0).time_position, 1.5f);
  // Sampling comes before advancing: at time 1 of 4 the slide gives 5 + 10 * 1/4 = 7.5, and the
  // time then moves to 1.5. Sampling afterwards would give 8.75.
  EXPECT_EQ(position_of(f.ui, f.a), glm::vec2(7.5f, 0.0f));  // sampled where it stood
}

TEST(UiAnimationPlayer, TheLaterAnimationInPoolOrderWinsASharedProperty) {
  // Running both orders shows that the place in the pool decides, not the name or the larger
  // value.
  for (const bool swapped : {false, true}) {
    PlayerFixture f([&](H a, H) {
      std::vector list{holding("One", {{a, glm::vec2(1.0f)}}), holding("Two", {{a, glm::vec2(2.0f)}})};
      if (swapped) std::swap(list[0], list[1]);
      return list;
    });
    f.frame(0.1f);
    EXPECT_EQ(position_of(f.ui, f.a), glm::vec2(swapped ? 1.0f : 2.0f)) << swapped;
  }
}

TEST(UiAnimationPlayer, MessagesReachTheFirstOfANameAndAlwaysMarkTheAnimations) {
  PlayerFixture f(
      [](H, H) {
        UiAnimation first = animation_named("Walk");
        first.set_time_slice({0.0f, 4.0f});
        UiAnimation second = first;
        return std::vector{std::move(first), std::move(second), animation_named("Run")};
      },
      false);
  // Cleared so that the flags below stem from the Rewind alone, although its name matches no
  // animation.
  f.get().animations.set_flags(VariableFlags::NONE);
  f.send(Msg::Rewind{"Missing"});
  EXPECT_EQ(f.get().animations.flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);

  f.send(Msg::SetTimePosition{"Walk", 3.0f});
  EXPECT_EQ(f.nth(0).time_position, 3.0f);
  EXPECT_EQ(f.nth(1).time_position, 0.0f);

  // Whatever the destination and direction: a report bubbling up from a child acts too.
  const H child = ui_test::add_probe(f.ui, WidgetBuilder());
  ui_test::link(f.ui, child, f.player);
  f.ui.post(child, Msg(Msg::SetTimePosition{"Run", 0.5f}));
  ui_test::drain(f.ui);
  EXPECT_EQ(f.nth(2).time_position, 0.5f);
}

TEST(UiAnimationPlayer, TimePositionsFollowTheSliceRule) {
  // Without looping, time is clamped to the slice. With looping it wraps: 6 in 1..3 is 5 past the
  // start, 5 mod 2 is 1, giving 2. Below the start it counts back from the end, so -1, exactly one
  // length under, gives 3 and not 1.
  const struct {
    f32 start, end;
    bool looped;
    f32 time, expected;
  } cases[] = {
      {0, 2, false, 5.0f, 2.0f},
      {0, 2, true, 5.0f, 1.0f},
      {1, 3, true, 6.0f, 2.0f},
      {1, 3, true, -1.0f, 3.0f},
      {1, 3, true, 2.5f, 2.5f},
      {0, 0, true, 7.0f, 0.0f},
      {1, 3, false, -4.0f, 1.0f},
      // A single instant away from 0 has nothing to wrap over: its start, never NaN.
      {1, 1, true, 5.0f, 1.0f},
      {1, 1, true, -5.0f, 1.0f},
  };
  for (const auto& c : cases) {
    PlayerFixture f(
        [&](H, H) {
          UiAnimation walk = animation_named("Walk");
          walk.looped = c.looped;
          walk.set_time_slice({c.start, c.end});
          return std::vector{std::move(walk)};
        },
        false);
    f.send(Msg::SetTimePosition{"Walk", c.time});
    EXPECT_EQ(f.nth(0).time_position, c.expected) << c.start << ".." << c.end << " at " << c.time;
    // Rewinding goes to the start of the slice, which is 1 and not 0 for the slices that begin
    // there.
    f.send(Msg::Rewind{"Walk"});
    EXPECT_EQ(f.nth(0).time_position, c.start);
  }
}

TEST(UiAnimationPose, EachEntryIsAppliedOrLoggedAndLiveNodesAreLaidOutAgain) {
  PlayerFixture f([](H, H) { return std::vector<UiAnimation>{}; });
  UiAnimationPose pose;
  // Seven entries yield four log lines. Position and width on the second probe succeed; the wrong
  // value type, the scale binding and the unknown property are reported. The empty handle gets the
  // invalid-handle line, while the handle that is set but matches no widget is passed over
  // silently.
  pose.add_bound_value(H(), BoundValue{ValueBinding::position(), glm::vec2(1.0f)});
  pose.add_bound_value(f.a, BoundValue{ValueBinding::position(), glm::vec3(1.0f, 2.0f, 3.0f)});
  pose.add_bound_value(H(77, 1), BoundValue{ValueBinding::position(), glm::vec2(1.0f)});
  pose.add_bound_value(f.b, BoundValue{ValueBinding::position(), glm::vec2(4.0f, 5.0f)});
  pose.add_bound_value(f.b, BoundValue{ValueBinding::scale(), glm::vec3(2.0f)});
  pose.add_bound_value(f.b, BoundValue{ValueBinding::property("widget.width", ValueType::F32), 42.0f});
  pose.add_bound_value(f.b, BoundValue{ValueBinding::property("widget.nope", ValueType::F32), 1.0f});
  f.ui.node_mut(f.b).widget_mut().desired_local_position.set_flags(VariableFlags::NONE);
  ASSERT_TRUE(f.ui.node(f.a).widget().measure_valid);

  LogLines log;
  ui::apply_animation_pose(pose, f.ui);
  const std::vector<std::string> lines{
      "Invalid node handle found for animation pose, most likely it means that animation retargeting failed!",
      "Unable to apply position, because underlying type is not Vector2!", "Implement me!",
      "Failed to set property widget.nope! Reason: UnknownField { s: \"nope\" }"};
  EXPECT_EQ(log.take(), lines);
  EXPECT_EQ(position_of(f.ui, f.a), glm::vec2(0.0f));
  // Layout is invalidated even though the only value for this widget was rejected.
  EXPECT_FALSE(f.ui.node(f.a).widget().measure_valid);
  EXPECT_FALSE(f.ui.node(f.a).widget().arrange_valid);
  const Widget& b = f.ui.node(f.b).widget();
  EXPECT_EQ(b.desired_local_position.get(), glm::vec2(4.0f, 5.0f));
  EXPECT_EQ(b.desired_local_position.flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  EXPECT_EQ(b.width.get(), 42.0f);

  // A widget applying every frame writes each distinct line once.
  ui::PoseLog once;
  for (int i = 0; i < 3; ++i) ui::apply_animation_pose(pose, f.ui, &once);
  EXPECT_EQ(log.take(), lines);
  // Another node with the same fault is another line.
  pose.add_bound_value(f.a, BoundValue{ValueBinding::scale(), glm::vec3(2.0f)});
  // The text equals an earlier line but concerns a different widget, so it is written; the four
  // known faults stay quiet.
  ui::apply_animation_pose(pose, f.ui, &once);
  EXPECT_EQ(log.take(), std::vector<std::string>{"Implement me!"});
}

TEST(UiAnimationPlayer, ABrokenTrackIsLoggedOnceAndTheUpdatingPlayerIsSkipped) {
  PlayerFixture f([](H, H) { return std::vector<UiAnimation>{}; });
  UiAnimation bad = animation_named("Bad");
  bad.add_track_with_binding(TrackBinding<H>(f.a),
                             track_of(TrackValueKind::Vector3, ValueBinding::scale(),
                                      {{{0.0f, 2.0f}}, {{0.0f, 2.0f}}, {{0.0f, 2.0f}}}));
  bad.add_track_with_binding(
      TrackBinding<H>(f.player),
      track_of(TrackValueKind::Vector2, ValueBinding::position(), {{{0.0f, 9.0f}}, {{0.0f, 9.0f}}}));
  // Added after construction because one track targets the player itself, whose handle the
  // callback never receives.
  f.get().animations.get_value_mut_silent().add(std::move(bad));
  LogLines log;
  for (int i = 0; i < 60; ++i) f.frame(1.0f / 60.0f);
  // Sixty frames give one line, for the scale track. The track on the player adds none, and its
  // constant 9 never reaches the player's position.
  EXPECT_EQ(log.take(), std::vector<std::string>{"Implement me!"});
  EXPECT_EQ(f.get().pose_log().len(), 1u);
  EXPECT_EQ(position_of(f.ui, f.player), glm::vec2(0.0f));
}

}  // namespace
}  // namespace torvu::ui_animation_test
