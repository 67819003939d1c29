#include "client/net/remote_interp.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace varlen::client {
namespace remote_interp_test {

using namespace std::chrono_literals;
using Instant = std::chrono::steady_clock::time_point;

PlayerSnapshot at(u64 tick, glm::vec3 position, glm::vec3 velocity = glm::vec3(0.0f)) {
  PlayerSnapshot s;
  s.server_tick = tick;
  s.position = position;
  s.velocity = velocity;
  return s;
}

std::vector<u64> ticks_of(const InterpTrack& track) {
  std::vector<u64> out;
  for (const PlayerSnapshot& s : track.buffer) out.push_back(s.server_tick);
  return out;
}

TEST(InsertSnapshot, KeepsTickOrderDropsRepeatsAndAFullBufferRefusesWhatIsOlderThanAll) {
  InterpTrack track = InterpTrack::make();
  EXPECT_GE(track.buffer.capacity(), kInterpBufferCapacity);
  EXPECT_FALSE(track.rendered);
  for (u64 tick : {30u, 10u, 20u}) EXPECT_TRUE(insert_snapshot(track, at(tick, glm::vec3(tick))));
  EXPECT_FALSE(insert_snapshot(track, at(20, glm::vec3(-1.0f)))) << "a resend of tick 20";
  EXPECT_EQ(ticks_of(track), (std::vector<u64>{10, 20, 30}));
  EXPECT_EQ(track.buffer[1].position, glm::vec3(20.0f)) << "the first copy stays";

  // Full: even ticks 100 to 226.
  track.buffer.clear();
  for (u64 i = 0; i < kInterpBufferCapacity; ++i) insert_snapshot(track, at(100 + 2 * i, glm::vec3(0.0f)));
  ASSERT_EQ(track.buffer.size(), kInterpBufferCapacity);
  EXPECT_FALSE(insert_snapshot(track, at(99, glm::vec3(0.0f)))) << "older than every sample";
  EXPECT_FALSE(insert_snapshot(track, at(150, glm::vec3(0.0f))));
  EXPECT_TRUE(insert_snapshot(track, at(151, glm::vec3(0.0f))));
  EXPECT_FALSE(insert_snapshot(track, at(101, glm::vec3(0.0f)))) << "100 made room: 102 is the oldest now";
  EXPECT_TRUE(insert_snapshot(track, at(103, glm::vec3(0.0f)))) << "older than all but the oldest";
  EXPECT_TRUE(insert_snapshot(track, at(500, glm::vec3(0.0f))));
  EXPECT_EQ(track.buffer.size(), kInterpBufferCapacity);
  EXPECT_TRUE(std::ranges::is_sorted(ticks_of(track)));
  EXPECT_EQ(track.buffer.front().server_tick, 104u) << "100, 102 and 103 made room";
  EXPECT_EQ(track.buffer.back().server_tick, 500u);
  EXPECT_TRUE(std::ranges::binary_search(ticks_of(track), 151u));
}

TEST(InterpolateSnapshot, GoldenPoses) {
  const std::vector<PlayerSnapshot> pair = {at(0, {0, 0, 0}, {1, 0, 0}), at(96, {1, 0, 0}, {3, 0, 0})};
  struct Case {
    const char* name;
    f64 r;
    glm::vec3 position;
    glm::vec3 velocity;
    u64 tick;
  };
  // Over 0.5 s with t = 0.5: h00 = h01 = 0.5, h10 = 0.125, h11 = -0.125, so
  // x = 0.125 * 0.5 * 1 + 0.5 * 1 - 0.125 * 0.5 * 3 = 0.375.
  const Case cases[] = {
      {"before the oldest", -10.0, {0, 0, 0}, {1, 0, 0}, 0},
      {"on the oldest (t = 0)", 0.0, {0, 0, 0}, {1, 0, 0}, 0},
      {"Hermite midpoint", 48.0, {0.375f, 0, 0}, {2, 0, 0}, 0},
      {"on the newest", 96.0, {1, 0, 0}, {3, 0, 0}, 96},
      {"19.2 ticks past: 0.1 s", 96.0 + 19.2, {1.3f, 0, 0}, {3, 0, 0}, 96},
      {"46.08 ticks past: 0.24 s", 96.0 + 46.08, {1.72f, 0, 0}, {3, 0, 0}, 96},
      {"100 ticks past: still 0.24 s", 196.0, {1.72f, 0, 0}, {3, 0, 0}, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlayerSnapshot pose = interpolate_snapshot(pair, c.r);
    EXPECT_NEAR(pose.position.x, c.position.x, 1e-5f);
    EXPECT_NEAR(pose.velocity.x, c.velocity.x, 1e-5f);
    EXPECT_EQ(pose.server_tick, c.tick);
  }

  // A sample inside a longer buffer: t = 0 gives that sample exactly.
  const std::vector<PlayerSnapshot> three = {at(10, {0, 0, 0}, {5, 0, 0}), at(20, {2, 1, 0}, {5, 0, 0}),
                                             at(30, {4, 0, 0}, {5, 0, 0})};
  EXPECT_EQ(interpolate_snapshot(three, 20.0).position, glm::vec3(2, 1, 0));
  const std::vector<PlayerSnapshot> one = {at(50, {7, 0, 0}, {9, 0, 0})};
  EXPECT_EQ(interpolate_snapshot(one, 500.0).position, glm::vec3(7, 0, 0))
      << "a lone sample is not extrapolated";
}

TEST(InterpolateSnapshot, RotationTakesTheShortArcAndIntentsSwitchAtTheMiddle) {
  PlayerSnapshot a = at(0, glm::vec3(0.0f));
  PlayerSnapshot b = at(10, glm::vec3(0.0f));
  a.rotation = glm::angleAxis(0.7f, glm::vec3(0, 1, 0));
  b.rotation = -a.rotation;  // the same orientation
  a.intent_x = -1, a.intent_z = 1;
  b.intent_x = 1, b.intent_z = -1;
  const std::vector<PlayerSnapshot> buffer = {a, b};
  for (f64 r : {2.0, 5.0, 8.0}) {
    SCOPED_TRACE(r);
    const PlayerSnapshot pose = interpolate_snapshot(buffer, r);
    EXPECT_NEAR(glm::length(pose.rotation), 1.0f, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(pose.rotation, a.rotation)), 1.0f, 1e-5f)
        << "no spin through another heading";
  }
  EXPECT_EQ(interpolate_snapshot(buffer, 4.9).intent_x, -1);
  EXPECT_EQ(interpolate_snapshot(buffer, 5.0).intent_x, 1);
  EXPECT_EQ(interpolate_snapshot(buffer, 5.0).intent_z, -1);

  // A quarter turn: the midpoint is normalised halfway.
  b.rotation = glm::angleAxis(0.7f + std::numbers::pi_v<f32> / 2.0f, glm::vec3(0, 1, 0));
  const std::vector<PlayerSnapshot> turn = {a, b};
  const glm::quat mid = interpolate_snapshot(turn, 5.0).rotation;
  EXPECT_NEAR(glm::angle(mid * glm::inverse(a.rotation)), std::numbers::pi_v<f32> / 4.0f, 1e-4f);
}

TEST(AdvanceRenderClock, StartsOnTheTargetThenRunsInRealTimeWithABoundedStepAndAPull) {
  const Instant t0 = Instant{} + 1h;
  const std::pair<Instant, u64> newest{t0, 1000};
  EXPECT_DOUBLE_EQ(advance_render_clock(std::nullopt, newest, t0), 996.0) << "4 ticks behind";
  EXPECT_DOUBLE_EQ(advance_render_clock(std::nullopt, newest, t0 - 1s), 996.0)
      << "a past reading counts as 0";

  struct Case {
    const char* name;
    std::chrono::nanoseconds frame;
    f64 expected;
  };
  const auto pulled = [](f64 value, f64 target, f64 dt) {
    value += 192.0 * dt;
    return value + (target - value) * (1.0 - std::exp(-dt / 0.15));
  };
  const Case cases[] = {
      // On target: one tick of real time keeps it on target.
      {"one tick", 5'208'333ns, pulled(996.0, 996.0 + 192.0 * 0.005208333, 0.005208333)},
      // A long frame applies 0.1 s only: 19.2 ticks plus the pull toward the target 96 ticks on.
      {"half a second", 500ms, pulled(996.0, 1092.0, 0.1)},
      {"clock behind", -5ms, 996.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const f64 value = advance_render_clock(std::pair{t0, 996.0}, newest, t0 + c.frame);
    EXPECT_NEAR(value, c.expected, 1e-9);
    EXPECT_LE(value, 996.0 + 19.2 + (1092.0 - 996.0 - 19.2));
  }
  EXPECT_LT(advance_render_clock(std::pair{t0, 996.0}, newest, t0 + 500ms), 996.0 + 19.2 + 37.4);
}

TEST(HeadingFromRotation, AYawRotationGivesItsAngleOverTheWholeTurn) {
  // Beyond ±π/2 the body faces behind: a spawn facing the other way, a ragdoll falling backwards.
  for (f32 yaw : {-3.0f, -2.0f, -1.2f, 0.0f, 0.4f, 1.5f, 2.5f, 3.1f}) {
    SCOPED_TRACE(yaw);
    EXPECT_NEAR(heading_from_rotation(glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * 3.0f), yaw, 1e-5f)
        << "scaled quaternions are normalised first";
  }
  EXPECT_NEAR(heading_from_rotation(glm::quat(0.70710678f, 0.0f, 0.70710678f, 0.0f)),
              std::numbers::pi_v<f32> / 2, 1e-3f);
  EXPECT_NEAR(std::abs(heading_from_rotation(glm::quat(0.0f, 0.0f, 1.0f, 0.0f))), std::numbers::pi_v<f32>, 1e-5f);
}

}  // namespace remote_interp_test
}  // namespace varlen::client
