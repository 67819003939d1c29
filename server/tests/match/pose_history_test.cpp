/*
 * Records timed poses in a deque and asks for the pose at a fractional tick. Samples go in with
 * rising ticks; a search before the oldest finds nothing, one after the newest returns the newest.
 */
#include "server/match/pose_history.hpp"

#include <deque>

#include <gtest/gtest.h>

namespace varlen::server::match {
namespace {

PoseSample pose_at(u64 tick, f32 x, f32 yaw, std::shared_ptr<const BoneList> bones = nullptr) {
  return PoseSample{std::move(bones), tick, glm::vec3(x, 0, 0), yaw, 0.1f};
}

TEST(PoseHistory, ChoosesAndBlendsTheSamplesAroundTheTick) {
  std::deque<PoseSample> h;
  EXPECT_FALSE(find_pose_at_tick(h, 5.0));
  record_pose(h, pose_at(10, 0.0f, 3.0f));
  record_pose(h, pose_at(12, 2.0f, -3.0f));
  EXPECT_FALSE(find_pose_at_tick(h, 9.5));
  EXPECT_EQ(find_pose_at_tick(h, 20.0)->position.x, 2.0f);
  EXPECT_EQ(find_pose_at_tick(h, 10.0)->position.x, 0.0f);
  const auto mid = find_pose_at_tick(h, 11.0);
  ASSERT_TRUE(mid);
  EXPECT_FLOAT_EQ(mid->position.x, 1.0f);
  // The way from 3.0 to -3.0 across pi is 0.283 long, so its middle is 3.0 + 0.1416.
  EXPECT_NEAR(mid->yaw, 3.1416f, 1e-3);  // through pi, not through 0
}

TEST(PoseHistory, BonesBlendOrComeFromTheNearerSample) {
  auto two = std::make_shared<const BoneList>(BoneList{{glm::vec3(0), glm::quat(1, 0, 0, 0)}, {glm::vec3(1), glm::quat(1, 0, 0, 0)}});
  auto one = std::make_shared<const BoneList>(BoneList{{glm::vec3(5), glm::quat(1, 0, 0, 0)}});
  std::deque<PoseSample> h;
  record_pose(h, pose_at(0, 0, 0, two));
  record_pose(h, pose_at(10, 0, 0, one));
  // Lists of two bones and of one are not blended; one is taken whole. Tick 4 is nearer to 0, and
  // the tie at 5 goes to the later sample.
  EXPECT_EQ(find_pose_at_tick(h, 4.0)->bones, two);
  EXPECT_EQ(find_pose_at_tick(h, 5.0)->bones, one);
  // q and -q are one orientation: the blend stays on it.
  auto q = std::make_shared<const BoneList>(BoneList{{glm::vec3(0), glm::quat(0.7071f, 0.7071f, 0, 0)}});
  auto nq = std::make_shared<const BoneList>(BoneList{{glm::vec3(2), glm::quat(-0.7071f, -0.7071f, 0, 0)}});
  std::deque<PoseSample> g;
  record_pose(g, pose_at(0, 0, 0, q));
  record_pose(g, pose_at(10, 0, 0, nq));
  const auto blend = find_pose_at_tick(g, 3.0);
  ASSERT_NE(blend->bones, q);
  EXPECT_NEAR((*blend->bones)[0].second.w, 0.7071f, 1e-4);
  // Tick 3 of 10 is 0.3 of the way from 0 to 2.
  EXPECT_NEAR((*blend->bones)[0].first.x, 0.6f, 1e-5);
}

TEST(PoseHistory, KeepsOneSecond) {
  std::deque<PoseSample> h;
  // Ticks 0 to 192 are 193 samples, one over the limit, so tick 0 falls out.
  for (u64 t = 0; t < 193; ++t) record_pose(h, pose_at(t, 0, 0));
  EXPECT_EQ(h.size(), kPoseHistoryLength);
  EXPECT_EQ(h.front().tick, 1u);
  EXPECT_FALSE(find_pose_at_tick(h, 0.5));
}

}  // namespace
}  // namespace varlen::server::match
