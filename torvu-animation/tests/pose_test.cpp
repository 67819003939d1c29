/*
 * Checks how an animation pose, a set of node poses found by handle plus an optional root motion,
 * blends, clones, compares, drops and refills its entries. The tests build small poses through
 * pose_at, run one operation, and look nodes up again through node_pose or position_of. Handles
 * are made from plain numbers, so no scene is needed. Much of the checking is about lookups: after
 * entries are removed, replaced or reused, a listed node must still be found and a dropped one
 * must give null. The stamp test covers the change marker that goes with the node poses and not
 * with the root motion.
 */
#include "torvu-animation/pose.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace torvu::pose_test {
namespace {

struct Target {};
using H = Handle<Target>;
using Pose = AnimationPose<H>;

// The result has one position value per listed node and leaves root_motion unset, which the clone
// test relies on when it expects the destination to lose its own.
Pose pose_at(std::initializer_list<std::pair<H, glm::vec3>> positions) {
  Pose pose;
  for (const auto& [node, p] : positions) pose.add_bound_value(node, BoundValue{ValueBinding::position(), p});
  return pose;
}

// Reads just the first value of the node, so that value has to be a vec3: at(0) throws on an empty
// list and std::get throws on another type.
glm::vec3 position_of(const Pose& pose, H node) {
  const NodePose<H>* found = pose.node_pose(node);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that returns one. The fallback of -1 matches no position expected here.
  EXPECT_NE(found, nullptr);
  return found ? std::get<glm::vec3>(found->values.values.at(0).value) : glm::vec3(-1.0f);
}

TEST(AnimationPose, BlendIsAsymmetric) {
  const H a(1, 1), b(2, 1);
  Pose other = pose_at({{a, {2, 0, 0}}});
  other.root_motion.emplace().delta_position = glm::vec3(4, 0, 0);
  Pose empty;
  // The node missing from the destination is taken over whole, (2, 0, 0), while a missing root
  // motion counts as zero and is weighted: 0 + (4 - 0) * 0.25 = 1.
  empty.blend_with(other, 0.25f);
  EXPECT_EQ(position_of(empty, a), glm::vec3(2, 0, 0));  // unscaled
  ASSERT_TRUE(empty.root_motion);
  EXPECT_EQ(empty.root_motion->delta_position, glm::vec3(1, 0, 0));

  // With the node on both sides the weight does apply: 0 + (4 - 0) * 0.25 = 1 for a. Node b has no
  // partner in the other pose and keeps its 7s.
  Pose mine = pose_at({{a, {0, 0, 0}}, {b, {7, 7, 7}}});
  mine.blend_with(pose_at({{a, {4, 0, 0}}}), 0.25f);
  EXPECT_EQ(position_of(mine, a), glm::vec3(1, 0, 0));
  EXPECT_EQ(position_of(mine, b), glm::vec3(7, 7, 7));
  EXPECT_TRUE(mine.root_motion);  // a blend always leaves a root motion
}

TEST(AnimationPose, CloneIntoReplacesTheDestination) {
  // The destination starts with more nodes than the source and with a root motion, so anything
  // left over from it would show up in the checks below.
  Pose dest = pose_at({{H(1, 1), {1, 1, 1}}, {H(2, 1), {2, 2, 2}}, {H(3, 1), {3, 3, 3}}});
  dest.root_motion.emplace();
  const Pose source = pose_at({{H(9, 2), {9, 0, 0}}});
  source.clone_into(dest);
  EXPECT_EQ(dest, source);
  EXPECT_EQ(dest.len(), 1u);
  EXPECT_EQ(dest.node_pose(H(1, 1)), nullptr);
  EXPECT_FALSE(dest.root_motion);
  // Many objects through the table's growth, then a refill of the same objects.
  Pose big;
  for (u32 i = 1; i <= 100; ++i) big.add_bound_value(H(i, 1), BoundValue{ValueBinding::position(), glm::vec3(i)});
  big.clone_into(dest);
  big.clone_into(dest);
  EXPECT_EQ(dest, big);
  EXPECT_EQ(position_of(dest, H(77, 1)), glm::vec3(77));
  // Same index, other second number: the lookup has to compare the whole handle, not the index
  // alone.
  EXPECT_EQ(dest.node_pose(H(77, 2)), nullptr);
}

// A stamp stays while only reads and root motion edits happen, and every change of the node
// poses, whatever member makes it, gives one never seen before.
TEST(AnimationPose, EveryChangeOfTheNodePosesGivesANewStamp) {
  const H a(1, 1), b(2, 1);
  // Lambdas without captures convert to the plain function pointer in the table. They cannot see a
  // and b, so the handles are written out again.
  const struct {
    const char* name;
    void (*change)(Pose&);
  } changes[] = {
      {"clear", [](Pose& p) { p.clear(); }},
      {"values_mut", [](Pose& p) { (void)p.values_mut(0); }},
      {"poses_mut", [](Pose& p) { (void)p.poses_mut(); }},
      {"node_pose_mut", [](Pose& p) { (void)p.node_pose_mut(H(1, 1)); }},
      {"node_pose_or_insert, found", [](Pose& p) { (void)p.node_pose_or_insert(H(1, 1)); }},
      {"node_pose_or_insert, new", [](Pose& p) { (void)p.node_pose_or_insert(H(5, 1)); }},
      {"add_bound_value",
       [](Pose& p) {
         p.add_bound_value(H(1, 1), BoundValue{ValueBinding::scale(), glm::vec3(1)});
       }},
      {"add_node_pose", [](Pose& p) { (void)p.add_node_pose(H(6, 1)); }},
      {"blend_with",
       [](Pose& p) {
         p.blend_with(pose_at({{H(1, 1), {4, 0, 0}}}), 0.5f);
       }},
      {"blend_with_if",
       [](Pose& p) {
         p.blend_with_if(pose_at({{H(2, 1), {4, 0, 0}}}), 0.5f, [](H) { return true; });
       }},
      {"remove_nodes_if", [](Pose& p) { p.remove_nodes_if([](H node) { return node.index() == 2; }); }},
      {"clone_into",
       [](Pose& p) {
         pose_at({{H(1, 1), {1, 0, 0}}}).clone_into(p);
       }},
      {"copy assignment",
       [](Pose& p) {
         p = pose_at({{H(3, 1), {1, 0, 0}}});
       }},
      {"move assignment",
       [](Pose& p) {
         p = Pose(pose_at({{H(3, 1), {1, 0, 0}}}));
       }},
      {"refill",
       [](Pose& p) {
         // The fill tagged 7 has to come back after the clear, under a new stamp. A failed ASSERT
         // leaves just this lambda; the checks in the loop below still run.
         p.tag_fill(7);
         p.clear();
         (void)p.stamp();
         ASSERT_TRUE(p.refill(7));
       }},
  };
  // Holds the stamps from before and after the earlier changes, so a stamp reused between two
  // separate poses is caught as well as one that did not move.
  std::vector<u64> seen;
  for (const auto& c : changes) {
    Pose pose = pose_at({{a, {1, 0, 0}}, {b, {2, 0, 0}}});
    const u64 before = pose.stamp();
    // Reads and the root motion leave it.
    (void)pose.node_pose(a);
    (void)pose.poses();
    // root_motion is a plain member written directly, and the stamp must not follow it.
    pose.root_motion.emplace().delta_position = glm::vec3(1, 0, 0);
    EXPECT_EQ(pose.stamp(), before) << c.name;
    c.change(pose);
    const u64 after = pose.stamp();
    EXPECT_NE(after, before) << c.name;
    EXPECT_EQ(std::find(seen.begin(), seen.end(), after), seen.end()) << c.name;
    seen.push_back(before);
    seen.push_back(after);
  }
  // The pose a move emptied names a new state too.
  Pose from = pose_at({{a, {1, 0, 0}}});
  const u64 stamp = from.stamp();
  const Pose to(std::move(from));
  EXPECT_TRUE(from.is_empty());    // NOLINT(bugprone-use-after-move)
  EXPECT_NE(from.stamp(), stamp);  // NOLINT(bugprone-use-after-move)
}

TEST(AnimationPose, Equality) {
  const H a(1, 1), b(2, 1);
  Pose x;
  // glm::quat takes w first, so this is (w 0, x 1) and its partner below is (w 0, x -1). A
  // quaternion and its negation describe the same rotation.
  x.add_bound_value(a, BoundValue{ValueBinding::rotation(), glm::quat(0, 1, 0, 0)});
  x.add_bound_value(b, BoundValue{ValueBinding::position(), glm::vec3(1.0f)});
  Pose y;
  y.add_bound_value(b, BoundValue{ValueBinding::position(), glm::vec3(1.0f)});
  y.add_bound_value(a, BoundValue{ValueBinding::rotation(), glm::quat(0, -1, 0, 0)});
  EXPECT_EQ(x, y);  // entry order and the rotation's sign do not matter

  Pose p, q;
  p.add_bound_value(a, BoundValue{ValueBinding::position(), glm::vec3(1.0f)});
  p.add_bound_value(a, BoundValue{ValueBinding::scale(), glm::vec3(1.0f)});
  q.add_bound_value(a, BoundValue{ValueBinding::scale(), glm::vec3(1.0f)});
  q.add_bound_value(a, BoundValue{ValueBinding::position(), glm::vec3(1.0f)});
  EXPECT_NE(p, q);  // the value lists' order does
}

TEST(AnimationPose, RemovingNodesKeepsTheOthersFindable) {
  Pose pose;
  for (u32 i = 1; i <= 20; ++i) pose.add_bound_value(H(i, 1), BoundValue{ValueBinding::position(), glm::vec3(i)});
  // Drops 3, 6, 9, 12, 15 and 18, which leaves 14 of 20. The loop after it looks up dropped and
  // kept nodes alike, so a lookup still pointing at an entry's old place would be noticed.
  pose.remove_nodes_if([](H node) { return node.index() % 3 == 0; });
  EXPECT_EQ(pose.len(), 14u);
  for (u32 i = 1; i <= 20; ++i) EXPECT_EQ(pose.node_pose(H(i, 1)) == nullptr, i % 3 == 0) << i;
  pose.clear();
  EXPECT_TRUE(pose.is_empty());
  EXPECT_EQ(pose.node_pose(H(1, 1)), nullptr);
}

TEST(AnimationPose, RefillsInAnyOrderFindTheirObjects) {
  // Refills reuse the last fill's entries while they follow its order; these stray from it at
  // different points, skip objects, add new ones or write through a handed-out pose.
  const std::vector<std::vector<u32>> fills = {
      {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 9, 4}, {1, 2}, {1, 2, 3, 4, 5, 6, 7}, {7, 6, 5}, {5, 6, 7, 1}};
  Pose pose;
  for (usize round = 0; round < fills.size(); ++round) {
    pose.clear();
    // Adding the round makes the value differ from fill to fill: node 1 holds 1, then 2, then 3. A
    // value left from an earlier round therefore cannot pass.
    for (const u32 i : fills[round]) pose.add_bound_value(H(i, 1), BoundValue{ValueBinding::position(), glm::vec3(i + round)});
    EXPECT_EQ(pose.len(), fills[round].size()) << round;
    // The range 1 to 9 covers the numbers used in the fills, so nodes skipped in this round are
    // checked for absence too.
    for (u32 i = 1; i <= 9; ++i) {
      const bool listed = std::ranges::find(fills[round], i) != fills[round].end();
      ASSERT_EQ(pose.node_pose(H(i, 1)) != nullptr, listed) << round << " " << i;
      if (listed) {
        EXPECT_EQ(position_of(pose, H(i, 1)), glm::vec3(i + round)) << round << " " << i;
        // A reused entry must start with an empty value list; otherwise the new position would be
        // appended to the old one and the size would be 2.
        EXPECT_EQ(pose.node_pose(H(i, 1))->values.values.size(), 1u) << round << " " << i;
      }
    }
    // Node 8 is in no fill, so the absence check of the next round fails if the renamed entry
    // survives the clear.
    if (round == 3) pose.poses_mut()[0].node = H(8, 1);  // renamed in place: the next refill starts afresh
  }
}

}  // namespace
}  // namespace torvu::pose_test
