#include "torvu-animation/animation.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "torvu-test/expect_panic.hpp"

namespace torvu::animation_test {
namespace {

struct Target {};
using H = Handle<Target>;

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
  const Uuid id = track.id;
  animation.add_track_with_binding(TrackBinding<H>(target), std::move(track));
  ASSERT_EQ(track_count(animation), 1u);
  EXPECT_EQ(animation.track_bindings.at(id).target, target);

  animation.max_event_capacity = 8;
  Animation<H> copy = animation;
  EXPECT_EQ(copy.max_event_capacity, kDefaultMaxEventCapacity);
  EXPECT_EQ(copy.tracks_data, animation.tracks_data);
  copy.add_track_with_binding(TrackBinding<H>(target),
                              Track(TrackDataContainer(TrackValueKind::Real), ValueBinding::scale()));
  EXPECT_EQ(track_count(animation), 2u);
  // The binding map is the copy's own.
  EXPECT_EQ(animation.track_bindings.size(), 1u);
}

TEST(Animation, TrackIsDroppedWithoutLoadedList) {
  Animation<H> animation;
  animation.tracks_data =
      AnimationTracksDataResource(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::Embedded));
  animation.add_track_with_binding(TrackBinding<H>(H(1, 1)), Track());
  EXPECT_TRUE(animation.track_bindings.empty());
}

TEST(Animation, TimePositionInSlice) {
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
    animation.set_time_slice({c.start, c.end});
    animation.set_time_position(c.time);
    EXPECT_NEAR(animation.time_position, c.expected, 1e-5) << c.time;
  }
  Animation<H> animation;
  animation.time_position = 3.0f;
  animation.looped = false;
  animation.set_time_slice({0.0f, 2.5f});
  EXPECT_EQ(animation.time_position, 2.5f);
  EXPECT_PANIC(animation.set_time_slice({1.0f, 0.0f}),
               "assertion failed: time_slice.start <= time_slice.end");
}

TEST(Animation, TickMovesThroughTheSliceAndSampleReadsEnabledTracks) {
  Animation<H> animation;
  animation.set_time_slice({0.0f, 2.0f});
  TrackDataContainer frames(TrackValueKind::Vector3);
  frames.set_curve(
      0, Curve({CurveKey(0.0f, 0.0f, CurveKeyKind::linear()), CurveKey(2.0f, 4.0f, CurveKeyKind::linear())}));
  animation.add_track_with_binding(TrackBinding<H>(H(1, 1)), Track(frames, ValueBinding::position()));
  TrackBinding<H> off(H(2, 1));
  off.enabled = false;
  animation.add_track_with_binding(off, Track(frames, ValueBinding::scale()));

  const auto sampled = [&] {
    std::vector<std::pair<H, f32>> out;
    animation.sample([&](H target, const ValueBinding& binding, const TrackValue& value) {
      EXPECT_EQ(binding, ValueBinding::position());
      out.emplace_back(target, std::get<glm::vec3>(value).x);
    });
    return out;
  };
  animation.speed = 2.0f;
  animation.tick(0.25f);
  EXPECT_EQ(sampled(), (std::vector<std::pair<H, f32>>{{H(1, 1), 1.0f}}));

  const struct {
    bool looped;
    bool enabled;
    f32 dt;
    f32 expected;
  } cases[] = {
      {true, true, 1.0f, 0.5f},   // 0.5 + 2 wraps to 0.5
      {false, true, 1.0f, 2.0f},  // held at the end
      {true, false, 1.0f, 0.5f},  // a disabled animation stays
      {true, true, std::numeric_limits<f32>::quiet_NaN(), 0.5f},
      {true, true, std::numeric_limits<f32>::infinity(), 0.5f},
  };
  for (const auto& c : cases) {
    animation.looped = c.looped;
    animation.enabled = c.enabled;
    animation.set_time_position(0.5f);
    animation.tick(c.dt);
    EXPECT_EQ(animation.time_position, c.expected) << c.looped << c.enabled << c.dt;
  }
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
  for (const Animation<H>& animation : container.pool) names.emplace_back(animation.name.as_str());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
}

}  // namespace
}  // namespace torvu::animation_test
