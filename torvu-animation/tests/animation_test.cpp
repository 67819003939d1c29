/*
 * Drives animations through gtest cases: tracks and signals go in, a time slice and time position
 * are set, a tick runs, and the pose, queued events, root motion and new time are read back. The
 * order matters: a tick poses at the current time first and moves the time afterwards, and
 * changing the slice also fits the time into it. Copies of an animation share its track list but
 * keep their own bindings, which several tests rely on to compare two instances. The last tests
 * place animations in a container, save and reload them, and check that handles and order survive.
 */
#include "torvu-animation/animation.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "torvu-core/task_pool.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::animation_test {
namespace {

// An empty type that serves as the parameter of the handles below. The tests build handles from
// plain number pairs and compare them by value, so no Target object has to exist.
struct Target {
  TORVU_REFLECT(Target, "torvu_animation::tests::Target", "torvu-animation-tests")
};
using H = Handle<Target>;

// Reads through data_ref(), so the track resource has to be loaded when this is called; the test
// with a pending resource checks the bindings instead.
usize track_count(const Animation<H>& animation) { return animation.tracks_data.data_ref()->tracks.size(); }

TEST(Animation, DefaultsAndSharedTrackList) {
  Animation<H> animation;
  EXPECT_EQ(animation.name.as_str(), "");
  EXPECT_TRUE(animation.looped);
  EXPECT_TRUE(animation.enabled);
  EXPECT_EQ(animation.speed, 1.0f);
  EXPECT_EQ(animation.time_slice, (Range<f32>{0.0f, 0.0f}));
  EXPECT_TRUE(animation.tracks_data.is_ok());
  EXPECT_EQ(animation.tracks_data.kind(), ResourceKind::Embedded);

  const H target(3, 1);
  Track track(TrackDataContainer(TrackValueKind::Vector3), ValueBinding::position());
  // Taken before the track is moved away, because the binding map is keyed by the track's id.
  const Uuid id = track.id;
  animation.add_track_with_binding(TrackBinding<H>(target), std::move(track));
  ASSERT_EQ(track_count(animation), 1u);
  EXPECT_EQ(animation.track_bindings.at(id).target, target);

  // The copy below does not take over this value: it starts again from the default capacity.
  animation.max_event_capacity = 8;
  Animation<H> copy = animation;
  EXPECT_EQ(copy.max_event_capacity, kDefaultMaxEventCapacity);
  EXPECT_EQ(copy.tracks_data, animation.tracks_data);
  // Adding through the copy raises the original's count from 1 to 2, since both hold the same
  // track list resource.
  copy.add_track_with_binding(TrackBinding<H>(target),
                              Track(TrackDataContainer(TrackValueKind::Real), ValueBinding::scale()));
  EXPECT_EQ(track_count(animation), 2u);
  // The binding map is the copy's own.
  EXPECT_EQ(animation.track_bindings.size(), 1u);
}

TEST(Animation, TrackIsDroppedWithoutLoadedList) {
  Animation<H> animation;
  // Replaces the loaded list with one that is still pending, so there is nowhere to store a track.
  // The add then leaves no binding either, which would otherwise name a track that no list holds.
  animation.tracks_data =
      AnimationTracksDataResource(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded));
  animation.add_track_with_binding(TrackBinding<H>(H(1, 1)), Track());
  EXPECT_TRUE(animation.track_bindings.empty());
}

TEST(Animation, TimePositionInSlice) {
  // Looped times wrap and others clamp: 2.75 in 0..1 becomes 0.75 when looped, and 1.05 becomes
  // 1.0 when not. A looped time exactly on the end stays at 1.0 and does not jump to 0. A slice of
  // zero length gives its start, so 3.0 in 2..2 becomes 2.0.
  const struct {
    f32 start, end;
    bool looped;
    f32 time;
    f32 expected;
  } cases[] = {
      {0, 1, true, 1.05f, 0.05f},  {0, 1, true, 2.75f, 0.75f}, {0, 1, true, 1.0f, 1.0f},
      {0, 1, true, -0.05f, 0.95f}, {0, 0, true, 5.0f, 0.0f},   {0, 1, false, 1.05f, 1.0f},
      {0, 1, false, -1.0f, 0.0f},  {2, 2, true, 3.0f, 2.0f},
  };
  for (const auto& c : cases) {
    Animation<H> animation;
    animation.looped = c.looped;
    // The slice goes first, because the time is wrapped or clamped against the slice in force when
    // it is set.
    animation.set_time_slice({c.start, c.end});
    animation.set_time_position(c.time);
    EXPECT_NEAR(animation.time_position, c.expected, 1e-5) << c.time;
  }
  Animation<H> animation;
  animation.time_position = 3.0f;
  animation.looped = false;
  // Setting a slice re-fits the time already held: 3.0 lies past the new end and is clamped to
  // 2.5.
  animation.set_time_slice({0.0f, 2.5f});
  EXPECT_EQ(animation.time_position, 2.5f);
  // Equal ends are accepted, as the 0..0 and 2..2 rows above show; a start beyond the end panics.
  EXPECT_PANIC(animation.set_time_slice({1.0f, 0.0f}),
               "assertion failed: time_slice.start <= time_slice.end");
}

// A tick's advance lands where setting the advanced time would put it, to the bit: inside the
// slice, on its ends, past them (wrapped or clamped), backwards, from a slice read reversed or
// of one instant, and by steps that are not finite.
TEST(Animation, TickAdvancesAsSettingTheAdvancedTimeWould) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const struct {
    f32 start, end;
    bool looped;
    f32 time, speed, dt;
  } cases[] = {
      {0, 1, true, 0.25f, 1, 0.1f},      {0, 1, true, 0.9f, 1, 0.1f},      {0, 1, true, 0.95f, 1, 0.1f},
      {0, 1, false, 0.95f, 1, 0.1f},     {0, 1, true, 0.05f, -1, 0.1f},    {0, 1, false, 0.05f, -1, 0.1f},
      {0, 1, true, 0.0f, -1, 0.0f},      {0.5f, 2, true, 0.5f, 2, 0.75f},  {0, 0, true, 0.0f, 1, 0.1f},
      {2, 2, false, 2.0f, 1, 0.1f},      {1, 0, false, 1.0f, 1, 0.1f},     {1, 0, true, 1.0f, 1, 0.1f},
      {0, 1, true, 0.5f, nan, 0.1f},     {0, 1, true, 0.5f, 1, inf},       {0, 1, false, 0.5f, inf, 0.1f},
      {0, 1, true, 0.0f, -1, 0.0f},      {-1, 1, false, -0.0f, 1, 0.0f},   {0, 3, true, 2.9999998f, 1, 1e-7f},
  };
  for (const auto& c : cases) {
    Animation<H> animation;
    animation.looped = c.looped;
    // A reversed slice cannot be set, only read from a file.
    animation.time_slice = {c.start, c.end};
    // Written to the field directly, so the time enters the tick exactly as listed, with no
    // wrapping or clamping first.
    animation.time_position = c.time;
    animation.speed = c.speed;
    Animation<H> expected = animation;
    expected.set_time_position(c.time + c.dt * c.speed);
    // The test is on the product, so a finite dt with an infinite or NaN speed counts too. The
    // second call overwrites the first result: a step that is not finite is expected to leave the
    // playback at its old time.
    if (!std::isfinite(c.dt * c.speed)) expected.set_time_position(c.time);
    animation.tick(c.dt);
    // Comparing bits tells -0.0 from 0.0, which == treats as equal. The row starting at -0.0 with
    // a zero step depends on it: -0.0 + 0.0 is +0.0, so the sign has to change.
    EXPECT_EQ(std::bit_cast<u32>(animation.time_position), std::bit_cast<u32>(expected.time_position))
        << c.start << ".." << c.end << (c.looped ? " looped" : "") << " from " << c.time << " by " << c.dt * c.speed;
  }
}

// A straight ramp with one key at time 0 and one at `length`; equal `from` and `to` give a
// constant.
Curve line(f32 from, f32 to, f32 length) {
  return Curve({CurveKey(0.0f, from, CurveKeyKind::linear()), CurveKey(length, to, CurveKeyKind::linear())});
}

// A position track along X from 0 to `to` over the slice 0..`length`.
Track x_track(f32 to, f32 length) {
  TrackDataContainer frames(TrackValueKind::Vector3);
  // Curve 0 drives X. Curves 1 and 2 are left as constructed, and the poses read Y and Z as 0.
  frames.set_curve(0, line(0.0f, to, length));
  return Track(frames, ValueBinding::position());
}

TEST(Animation, TickPosesEnabledTracksBeforeTheAdvance) {
  Animation<H> animation;
  animation.set_time_slice({0.0f, 2.0f});
  animation.add_track_with_binding(TrackBinding<H>(H(1, 1)), x_track(4.0f, 2.0f));
  TrackBinding<H> off(H(2, 1));
  off.enabled = false;
  animation.add_track_with_binding(off, x_track(4.0f, 2.0f));
  Track unbound = x_track(4.0f, 2.0f);
  const Uuid unbound_id = unbound.id;
  animation.add_track_with_binding(TrackBinding<H>(H(3, 1)), std::move(unbound));
  // The track stays in the list while its binding goes, which gives the third situation: one track
  // bound and enabled, one bound but disabled, one not bound at all. The first alone may reach the
  // pose.
  animation.track_bindings.erase(unbound_id);

  animation.set_time_position(0.5f);
  animation.speed = 2.0f;
  // Moves the time by 0.25 * 2 = 0.5, from 0.5 to 1.0.
  animation.tick(0.25f);
  EXPECT_EQ(animation.time_position, 1.0f);
  ASSERT_EQ(animation.pose().len(), 1u);
  const NodePose<H>* node = animation.pose().node_pose(H(1, 1));
  ASSERT_NE(node, nullptr);
  // X is 4 * 0.5 / 2 = 1, the value at the time before the advance. Sampling after it, at 1.0,
  // would give 2.
  EXPECT_EQ(std::get<glm::vec3>(node->values.values.at(0).value), glm::vec3(1, 0, 0));

  // Speed is still 2 here, so a dt of 1 is a step of 2. Steps that are not finite keep the time at
  // 0.5.
  const struct {
    bool looped;
    f32 dt;
    f32 expected;
  } cases[] = {
      {true, 1.0f, 0.5f},   // 0.5 + 2 wraps to 0.5
      {false, 1.0f, 2.0f},  // held at the end
      {true, std::numeric_limits<f32>::quiet_NaN(), 0.5f},
      {true, std::numeric_limits<f32>::infinity(), 0.5f},
  };
  for (const auto& c : cases) {
    animation.looped = c.looped;
    animation.set_time_position(0.5f);
    animation.tick(c.dt);
    EXPECT_EQ(animation.time_position, c.expected) << c.looped << c.dt;
  }
}

// A tick after the first poses and advances as the first tick of a copy at the same time would,
// to the bit: steps inside the slice and past its ends (wrapped or clamped), backwards, with a
// signal to fire, and by steps that are not finite.
TEST(Animation, LaterTicksPoseAndAdvanceAsAFirstTickWould) {
  const f32 inf = std::numeric_limits<f32>::infinity();
  // All cases run on the slice 0..0.5. In the first, the time climbs from 0.05 in steps of 0.1 and
  // passes the end on the fifth tick, near 0.55, which wraps to about 0.05; the remaining ticks
  // continue from there.
  const struct {
    bool looped;
    f32 start_time, speed;
    std::vector<f32> dts;
    std::vector<f32> signals;
  } cases[] = {
      {true, 0.05f, 1.0f, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {}},
      {false, 0.05f, 1.0f, {0.2f, 0.2f, 0.2f, 0.2f, 0.2f}, {}},
      {true, 0.35f, -1.5f, {0.05f, 0.05f, 0.1f, 0.2f, 0.3f, 0.05f}, {}},
      {false, 0.35f, -1.5f, {0.05f, 0.1f, 0.2f, 0.05f}, {}},
      {true, 0.05f, 1.0f, {0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, {0.25f}},
      {true, 0.1f, 1.0f, {0.1f, inf, 0.1f, 0.0f, 0.1f}, {}},
  };
  usize index = 0;
  for (const auto& c : cases) {
    Animation<H> animation;
    animation.looped = c.looped;
    animation.set_time_slice({0.0f, 0.5f});
    animation.add_track_with_binding(TrackBinding<H>(H(1, 1)), x_track(4.0f, 0.5f));
    for (const f32 time : c.signals) {
      AnimationSignal signal;
      signal.name = ImmutableString("S");
      signal.time = time;
      animation.signals.push_back(signal);
    }
    animation.speed = c.speed;
    animation.set_time_position(c.start_time);
    usize step = 0;
    for (const f32 dt : c.dts) {
      // Copied before each tick, so both start from the same time. A copy has an empty pose and no
      // queued events, so its tick cannot reuse anything that earlier ticks left behind in
      // `animation`.
      Animation<H> first = animation;
      animation.tick(dt);
      first.tick(dt);
      const auto x_bits = [](const Animation<H>& a) {
        const NodePose<H>* node = a.pose().node_pose(H(1, 1));
        // The fallback ~0u is a NaN bit pattern, so a missing node cannot be mistaken for a finite
        // X.
        return node ? std::bit_cast<u32>(std::get<glm::vec3>(node->values.values.at(0).value).x) : ~0u;
      };
      const std::string where = "case " + std::to_string(index) + ", tick " + std::to_string(step);
      ASSERT_NE(animation.pose_sample(), nullptr) << where;
      ASSERT_NE(first.pose_sample(), nullptr) << where;
      EXPECT_EQ(std::bit_cast<u32>(animation.pose_sample()->time), std::bit_cast<u32>(first.pose_sample()->time))
          << where;
      EXPECT_EQ(x_bits(animation), x_bits(first)) << where;
      EXPECT_EQ(std::bit_cast<u32>(animation.time_position), std::bit_cast<u32>(first.time_position)) << where;
      EXPECT_EQ(animation.event_count(), first.event_count()) << where;
      // Empties the queue so that the next comparison counts the events of one tick. The fresh
      // copy starts at zero, and leftovers here would make the counts differ.
      while (animation.pop_event()) {
      }
      ++step;
    }
    ++index;
  }
}

// Every tick sees the bindings as they are now, however they were changed since the last one.
TEST(Animation, TickFollowsChangedBindings) {
  Animation<H> animation;
  animation.set_time_slice({0.0f, 2.0f});
  Track track = x_track(4.0f, 2.0f);
  const Uuid id = track.id;
  animation.add_track_with_binding(TrackBinding<H>(H(1, 1)), std::move(track));
  // Ticks by zero so the time stays put and a changed result can come from the bindings alone. The
  // handles are returned in pose order.
  const auto targets = [&] {
    animation.tick(0.0f);
    std::vector<H> out;
    for (const NodePose<H>& node : animation.pose().poses()) out.push_back(node.node);
    return out;
  };
  EXPECT_EQ(targets(), (std::vector<H>{H(1, 1)}));
  // Writes straight into the map without calling a method of the animation, so a tick cannot count
  // on being told that a binding changed.
  animation.track_bindings.at(id).target = H(2, 1);
  EXPECT_EQ(targets(), (std::vector<H>{H(2, 1)}));
  animation.track_bindings.at(id).enabled = false;
  EXPECT_TRUE(targets().empty());
  animation.track_bindings.at(id).enabled = true;
  animation.add_track_with_binding(TrackBinding<H>(H(3, 1)), x_track(1.0f, 2.0f));
  EXPECT_EQ(targets(), (std::vector<H>{H(2, 1), H(3, 1)}));
  animation.track_bindings.erase(id);
  EXPECT_EQ(targets(), (std::vector<H>{H(3, 1)}));
  // Through reflection, as prefab copies remap their targets.
  ReflectMut::of(animation).field_mut("track_bindings", [](std::optional<ReflectMut> field) {
    ASSERT_TRUE(field);
    downcast_mut<TrackBindings<H>>(*field, [](TrackBindings<H>* bindings) {
      ASSERT_NE(bindings, nullptr);
      // After the erase above one binding is left, so begin() is the one that was aimed at H(3,
      // 1).
      bindings->begin()->second.target = H(4, 1);
    });
  });
  EXPECT_EQ(targets(), (std::vector<H>{H(4, 1)}));
  // And by position through the map view, each of its two writable positional reads.
  for (const H target : {H(5, 1), H(6, 1)}) {
    ReflectMut::of(animation).field_mut("track_bindings", [&](std::optional<ReflectMut> field) {
      ASSERT_TRUE(field);
      field->as_hash_map_mut([&](std::optional<ReflectHashMapMut> map) {
        ASSERT_TRUE(map);
        const ReflectMut value =
            target == H(5, 1) ? map->reflect_get_at_mut(0)->second : *map->reflect_get_nth_value_mut(0);
        downcast_mut<TrackBinding<H>>(value, [&](TrackBinding<H>* binding) {
          ASSERT_NE(binding, nullptr);
          binding->target = target;
        });
      });
    });
    EXPECT_EQ(targets(), (std::vector<H>{target}));
  }
}

TEST(Animation, SignalsFireWhenPlaybackCrossesThem) {
  // One tick from `from` by dt * speed; `fired` lists the expected event names in the order they
  // are popped.
  struct Case {
    const char* name;
    f32 from;
    f32 dt;
    f32 speed;
    std::vector<f32> signals;
    usize capacity;
    std::vector<std::string> fired;
  };
  // The start of a step is excluded and its end included, so a signal at 0.5 fires when a tick
  // arrives there and not again when the next one leaves. A step from 0.95 that wraps to 0.05 does
  // not fire a signal at 0.02. When the queue fills, signals earlier in the list win, even
  // backwards: going from 0.9 to 0.1 keeps s0 and s1, though s2 at 0.4 is passed first.
  const Case cases[] = {
      {"forward", 0.4f, 0.2f, 1.0f, {0.5f}, 32, {"s0"}},
      {"backward", 0.6f, 0.2f, -1.0f, {0.5f}, 32, {"s0"}},
      {"starting on it", 0.5f, 0.1f, 1.0f, {0.5f}, 32, {}},
      {"ending on it", 0.25f, 0.25f, 1.0f, {0.5f}, 32, {"s0"}},
      {"across the loop point", 0.95f, 0.1f, 1.0f, {0.02f}, 32, {}},
      {"after the loop point", 0.05f, 0.1f, 1.0f, {0.02f}, 32, {}},
      {"standing still", 0.4f, 0.2f, 0.0f, {0.5f}, 32, {}},
      {"capacity forward", 0.1f, 0.8f, 1.0f, {0.2f, 0.3f, 0.4f}, 2, {"s0", "s1"}},
      {"capacity backward", 0.9f, 0.8f, -1.0f, {0.2f, 0.3f, 0.4f}, 2, {"s0", "s1"}},
      {"capacity zero", 0.1f, 0.8f, 1.0f, {0.2f}, 0, {}},
  };
  for (const Case& c : cases) {
    Animation<H> animation;
    animation.set_time_slice({0.0f, 1.0f});
    animation.speed = c.speed;
    animation.max_event_capacity = c.capacity;
    for (usize i = 0; i < c.signals.size(); ++i) {
      AnimationSignal signal;
      signal.name = ImmutableString(fmt::format("s{}", i));
      signal.time = c.signals[i];
      animation.signals.push_back(signal);
    }
    animation.set_time_position(c.from);
    animation.tick(c.dt);
    std::vector<std::string> fired;
    while (auto event = animation.pop_event()) {
      fired.emplace_back(event->name.as_str());
      // Indexing by pop order works because the expected events are in each case the leading
      // signals of the list.
      EXPECT_EQ(event->signal_id, animation.signals.at(fired.size() - 1).id);
    }
    EXPECT_EQ(fired, c.fired) << c.name;
  }
  // The same crossing as the "forward" case, 0.4 to 0.6 over a signal at 0.5, but with the signal
  // disabled.
  Animation<H> quiet;
  quiet.set_time_slice({0.0f, 1.0f});
  AnimationSignal disabled;
  disabled.time = 0.5f;
  disabled.enabled = false;
  quiet.signals.push_back(disabled);
  quiet.set_time_position(0.4f);
  quiet.tick(0.2f);
  EXPECT_FALSE(quiet.pop_event());
}

TEST(Animation, RootMotionOfALoopingWalk) {
  const H root(1, 1);
  Animation<H> walk;
  walk.set_time_slice({0.0f, 1.0f});
  TrackDataContainer frames(TrackValueKind::Vector3);
  frames.set_curve(0, line(0.0f, 10.0f, 1.0f));  // 10 m per cycle along X
  frames.set_curve(1, line(1.0f, 1.0f, 1.0f));   // a constant height
  walk.add_track_with_binding(TrackBinding<H>(root), Track(frames, ValueBinding::position()));
  RootMotionSettings<H> settings;
  settings.node = root;
  // Takes the height out of the motion: delta Y stays 0 and the pose keeps the track's own Y of 1.
  settings.ignore_y_movement = true;
  walk.root_motion_settings = settings;

  // Ticks once, checks that the root node is held in place in the pose, and returns the movement
  // that was taken out of it.
  const auto step = [&](f32 dt) {
    walk.tick(dt);
    const glm::vec3 pinned = std::get<glm::vec3>(walk.pose().node_pose(root)->values.values.at(0).value);
    EXPECT_EQ(pinned, glm::vec3(0.0f, 1.0f, 0.0f));  // X pinned to the slice start, Y kept
    return walk.root_motion()->delta_position;
  };
  walk.set_time_position(0.5f);
  step(0.2f);  // sampled at 0.5: the first delta counts from the default previous position
  const glm::vec3 d1 = step(0.2f);  // sampled at 0.7
  // From 0.5 to 0.7 of a 10 m cycle: 7 - 5 = 2 m.
  EXPECT_NEAR(d1.x, 2.0f, 1e-4);
  EXPECT_EQ(d1.y, 0.0f);
  const glm::vec3 d2 = step(0.2f);  // sampled at 0.9, wraps to 0.1
  EXPECT_NEAR(d2.x, 2.0f, 1e-4);
  // The tick that wraps stores the distance still to go, (1.0 - 0.9) * 10 = 1 m, and the next
  // delta adds it. Without it, the step over the loop point would come out 1 m short.
  ASSERT_TRUE(walk.root_motion()->position_offset_remainder);
  EXPECT_NEAR(walk.root_motion()->position_offset_remainder->x, 1.0f, 1e-4);  // 0.9 → end of the cycle
  const glm::vec3 d3 = step(0.2f);  // sampled at 0.1: remainder 1 m plus 1 m from the cycle start
  EXPECT_NEAR(d3.x, 2.0f, 1e-4);

  // Settings naming an object no track animates: no motion at all.
  walk.root_motion_settings->node = H(5, 1);
  walk.tick(0.2f);
  EXPECT_EQ(*walk.root_motion(), RootMotion{});
}

TEST(Animation, CopyAndSavedForm) {
  Animation<H> animation;
  animation.set_name("Walk");
  animation.set_time_slice({0.0f, 1.0f});
  animation.add_track_with_binding(TrackBinding<H>(H(1, 1)), x_track(1.0f, 1.0f));
  animation.max_event_capacity = 8;
  AnimationSignal signal;
  signal.time = 0.5f;
  animation.signals.push_back(signal);
  animation.set_time_position(0.4f);
  // Goes from 0.4 to 0.6 over the signal at 0.5, so the original holds a pose and one event that
  // the copy must come without.
  animation.tick(0.2f);
  ASSERT_EQ(animation.event_count(), 1u);

  const Animation<H> copy = animation;
  EXPECT_EQ(copy.max_event_capacity, kDefaultMaxEventCapacity);
  EXPECT_EQ(copy.event_count(), 0u);
  EXPECT_TRUE(copy.pose().is_empty());
  EXPECT_EQ(copy.tracks_data, animation.tracks_data);

  AnimationContainer<H> container;
  container.add(animation);
  // Freed below to leave a hole between two live animations. The saved text then has to list one
  // free slot, index 1, and the third animation has to be found under its old handle after
  // loading.
  const auto removed = container.add(Animation<H>());
  const auto third = container.add(animation);
  container.pool.free(removed);
  // Set on the stored animation, since adding `animation` copies it and a copy falls back to the
  // default capacity. The saved form does keep the value, as the check after loading shows.
  container.get_mut(third)->max_event_capacity = 8;
  Visitor writer;
  ASSERT_TRUE(container.visit("Animations", writer));
  const std::string text = writer.save_ascii_to_string();
  EXPECT_NE(text.find("FreeStack[Length<u32:1>Item0<u32:1>]"), std::string::npos) << text;
  auto manager = std::make_shared<ResourceManager>(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  manager->add_constructor<AnimationTracksData>();
  auto reader = Visitor::load_from_memory(text);
  ASSERT_TRUE(reader);
  // Registered before the visit, so that the manager and its AnimationTracksData constructor are
  // available while the track resources are read.
  reader->blackboard().register_object(manager);
  AnimationContainer<H> loaded;
  ASSERT_TRUE(loaded.visit("Animations", *reader));
  ASSERT_NE(loaded.get(third), nullptr);
  EXPECT_EQ(loaded.get(third)->name.as_str(), "Walk");
  EXPECT_EQ(loaded.get(third)->max_event_capacity, 8u);
  EXPECT_EQ(loaded.get(third)->signals, animation.signals);
  EXPECT_EQ(loaded.get(removed), nullptr);
  // A second reader over the same text, so the pool already filled by the first load is what
  // differs. Loading into it panics instead of merging or replacing.
  auto again = Visitor::load_from_memory(text);
  again->blackboard().register_object(manager);
  EXPECT_PANIC((void)loaded.visit("Animations", *again),
               "Animation pool must be empty on load!");
}

TEST(AnimationContainer, KeepsSpawnOrderAndHandles) {
  AnimationContainer<H> container;
  Animation<H> a;
  a.set_name("a");
  Animation<H> b;
  b.set_name("b");
  const auto ha = container.add(std::move(a));
  const auto hb = container.add(std::move(b));
  EXPECT_EQ(container.len(), 2u);
  EXPECT_EQ(container.get(ha)->name.as_str(), "a");
  EXPECT_EQ(container.get(hb)->name.as_str(), "b");
  std::vector<std::string> names;
  // Walks the pool itself, without handles, and meets the animations in the order they were added.
  for (const Animation<H>& animation : container.pool) names.emplace_back(animation.name.as_str());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace torvu::animation_test
