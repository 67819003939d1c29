/*
 * Checks that pose samples pushed oldest first can be read back at a fractional tick. Each test
 * fills its own deque through push_pose_sample and queries it with rewind_pose, or asks
 * rewind_in_window whether a tick may be rewound to at all.
 */
#include "server/lag_compensation.hpp"

#include <deque>

#include <gtest/gtest.h>

namespace varlen::server {
namespace {

TEST(LagCompensation, RewindInterpolatesBetweenSamplesAndClampsAtTheEnds) {
  std::deque<PoseSample> h;
  push_pose_sample(h, {1000, {0.0f, 0.0f, 0.0f}, 3.1f, 0.0f, 0.0f, nullptr});
  // The yaws 3.1 and -3.1 are only about 0.08 rad apart across π, yet their plain average is 0.
  push_pose_sample(h, {1001, {2.0f, 0.0f, 4.0f}, -3.1f, 0.4f, 1.0f, nullptr});
  auto mid = rewind_pose(h, 1000.5);
  ASSERT_TRUE(mid);
  EXPECT_FLOAT_EQ(mid->position.x, 1.0f);
  EXPECT_FLOAT_EQ(mid->position.z, 2.0f);
  EXPECT_FLOAT_EQ(mid->pitch, 0.2f);
  EXPECT_FLOAT_EQ(mid->crouch, 0.5f);
  // Across π, not through 0.
  EXPECT_GT(std::abs(mid->body_yaw), 3.1f);
  // Past the newest sample the pose holds; before the oldest, or with no samples, there is none.
  EXPECT_EQ(rewind_pose(h, 2000.0)->position, h.back().position);
  EXPECT_FALSE(rewind_pose(h, 999.9));
  EXPECT_FALSE(rewind_pose({}, 5.0));
}

TEST(LagCompensation, RewoundBonePosesBlendWhenTheyMatchElseTheNearerSampleHolds) {
  auto pose = [](std::vector<game::BonePose> bones) {
    return std::make_shared<const std::vector<game::BonePose>>(std::move(bones));
  };
  // A quarter of the way from y 0 to y 2 gives the 0.5 expected at tick 10.25.
  const game::BonePose rest{}, moved{{0.0f, 2.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}};
  const auto a = pose({rest, rest}), b = pose({moved, moved}), longer = pose({moved, moved, moved});
  struct Case {
    game::CapturedPose from, to;
    f64 at;
    std::optional<f32> bone_y;  // none: no pose at all
    game::CapturedPose same_as;
  };
  const Case cases[] = {
      {a, b, 10.25, 0.5f, nullptr},
      {a, longer, 10.25, std::nullopt, a},  // lengths differ: the nearer sample's pose
      {a, longer, 10.75, std::nullopt, longer},
      {nullptr, b, 10.25, std::nullopt, nullptr},
  };
  for (const Case& c : cases) {
    std::deque<PoseSample> h;
    push_pose_sample(h, {10, {}, 0.0f, 0.0f, 0.0f, c.from});
    push_pose_sample(h, {11, {}, 0.0f, 0.0f, 0.0f, c.to});
    const auto r = rewind_pose(h, c.at);
    ASSERT_TRUE(r);
    if (c.bone_y) {
      ASSERT_TRUE(r->pose);
      ASSERT_EQ(r->pose->size(), 2u);
      EXPECT_FLOAT_EQ((*r->pose)[1].position.y, *c.bone_y) << c.at;
    } else {
      // Compares pointers, so the captured pose itself must come back, not an equal copy.
      EXPECT_EQ(r->pose, c.same_as) << c.at;
    }
  }
}

TEST(LagCompensation, HistoryKeeps192AndTheWindowIs77Ticks) {
  std::deque<PoseSample> h;
  // The 193rd push drops tick 1.
  for (u64 t = 1; t <= 193; ++t) push_pose_sample(h, {t, {}, 0.0f, 0.0f, 0.0f, nullptr});
  EXPECT_EQ(h.size(), 192u);
  EXPECT_EQ(h.front().tick, 2u);
  // 100 - 23 = 77 is the last age accepted; 78 is too old, and 100.5 lies ahead of the current
  // tick.
  EXPECT_TRUE(rewind_in_window(23.0, 100));
  EXPECT_FALSE(rewind_in_window(22.0, 100));
  EXPECT_FALSE(rewind_in_window(100.5, 100));
}

}  // namespace
}  // namespace varlen::server
