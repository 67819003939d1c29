#include "server/lag_compensation.hpp"

#include <gtest/gtest.h>

namespace varlen::server {
namespace {

TEST(LagCompensation, RewindInterpolatesBetweenSamplesAndClampsAtTheEnds) {
  std::deque<PoseSample> h;
  push_pose_sample(h, {1000, {0.0f, 0.0f, 0.0f}, 3.1f, 0.0f, 0.0f});
  push_pose_sample(h, {1001, {2.0f, 0.0f, 4.0f}, -3.1f, 0.4f, 1.0f});
  auto mid = rewind_pose(h, 1000.5);
  ASSERT_TRUE(mid);
  EXPECT_FLOAT_EQ(mid->position.x, 1.0f);
  EXPECT_FLOAT_EQ(mid->position.z, 2.0f);
  EXPECT_FLOAT_EQ(mid->pitch, 0.2f);
  EXPECT_FLOAT_EQ(mid->crouch, 0.5f);
  // Across π, not through 0.
  EXPECT_GT(std::abs(mid->body_yaw), 3.1f);
  EXPECT_EQ(rewind_pose(h, 2000.0)->position, h.back().position);
  EXPECT_FALSE(rewind_pose(h, 999.9));
  EXPECT_FALSE(rewind_pose({}, 5.0));
}

TEST(LagCompensation, HistoryKeeps192AndTheWindowIs77Ticks) {
  std::deque<PoseSample> h;
  for (u64 t = 1; t <= 193; ++t) push_pose_sample(h, {t, {}, 0.0f, 0.0f, 0.0f});
  EXPECT_EQ(h.size(), 192u);
  EXPECT_EQ(h.front().tick, 2u);
  EXPECT_TRUE(rewind_in_window(23.0, 100));
  EXPECT_FALSE(rewind_in_window(22.0, 100));
  EXPECT_FALSE(rewind_in_window(100.5, 100));
}

}  // namespace
}  // namespace varlen::server
