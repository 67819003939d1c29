/*
 * Checks poses stored as lists of position and rotation, matched to bones by index alone.
 * enumerate_descendants fixes the bone order, capture_bones reads a pose in that order,
 * interpolate_poses blends two poses and apply_pose writes one back to the graph. Capture and
 * apply must therefore share the same bone list. Blending and applying stop at the end of the
 * shorter list.
 */
#include "game/character/pose_capture.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/pivot.hpp"

namespace varlen::game::pose_capture_test {
namespace {

using torvu::Graph;
using torvu::Handle;
using torvu::Node;

// An empty parent handle skips the linking, which is how the root bone is made.
Handle<Node> add_bone(Graph& graph, const char* name, Handle<Node> parent) {
  const Handle<Node> bone =
      graph.add_node(Node(torvu::Pivot(torvu::BaseBuilder().with_name(name).build_base())));
  if (parent.is_some()) {
    EXPECT_TRUE(graph.link_nodes(bone, parent));
  }
  return bone;
}

glm::quat turn(f32 angle) { return glm::angleAxis(angle, glm::vec3(0, 1, 0)); }

TEST(Pose, InterpolatesOverTheCommonBonesAlongTheShorterArc) {
  const std::vector<BonePose> from{{{0, 0, 0}, turn(0.2f)}, {{1, 1, 1}, turn(0.0f)}};
  // The first rotation is negated to test the choice of arc, and the third bone has no partner in
  // `from`, so the blend has two entries.
  const std::vector<BonePose> to{{{2, 0, 4}, -turn(0.6f)}, {{3, 1, 1}, turn(1.0f)}, {{9, 9, 9}, turn(0.0f)}};
  const CapturedPose half = interpolate_poses(from, to, 0.5f);
  ASSERT_EQ(half->size(), 2u);
  EXPECT_EQ((*half)[0].position, glm::vec3(1, 0, 2));
  // The negated quaternion is the same rotation: halfway is 0.4, not the long way round.
  EXPECT_NEAR(std::fabs(glm::dot((*half)[0].rotation, turn(0.4f))), 1.0f, 1e-5f);
  // A quaternion and its negative are the same rotation, so the absolute dot product is compared:
  // 1 means equal, whichever sign came out.
  EXPECT_NEAR(std::fabs(glm::dot((*half)[1].rotation, turn(0.5f))), 1.0f, 1e-5f);
  const CapturedPose start = interpolate_poses(from, to, 0.0f);
  EXPECT_EQ((*start)[1].position, from[1].position);
}

TEST(Pose, CaptureRewindAndRestore) {
  Graph graph;
  const Handle<Node> root = add_bone(graph, "root", Handle<Node>());
  const Handle<Node> hips = add_bone(graph, "hips", root);
  const Handle<Node> spine = add_bone(graph, "spine", hips);
  const Handle<Node> thigh = add_bone(graph, "thigh", hips);
  EXPECT_TRUE(enumerate_descendants(graph, spine).empty());
  EXPECT_TRUE(enumerate_descendants(graph, Handle<Node>(999, 1)).empty());
  const auto bones = enumerate_descendants(graph, root);
  // The start node itself is not in the list. The order matters below, since index 1 is the thigh
  // and index 2 the spine.
  EXPECT_EQ(bones, (std::vector<Handle<Node>>{hips, thigh, spine}));  // last child first

  const auto set = [&](Handle<Node> bone, glm::vec3 p, glm::quat q) {
    auto& transform = graph.node_mut(bone)->base_mut().local_transform_mut();
    transform.set_position(p);
    transform.set_rotation(q);
  };
  set(hips, {0, 1, 0}, turn(0.1f));
  set(spine, {0, 0.3f, 0}, turn(0.2f));
  const CapturedPose present = capture_bones(graph, bones);
  // Two entries for three bones: hips and thigh are overwritten, while the spine at index 2 keeps
  // its 0.2 turn.
  const std::vector<BonePose> rewound{{{5, 1, 0}, turn(1.0f)}, {{0, 0, 0}, turn(0.5f)}};  // shorter
  apply_pose(graph, bones, rewound);
  EXPECT_EQ(graph.node(hips)->base().local_transform().position().get(), glm::vec3(5, 1, 0));
  EXPECT_EQ(graph.node(spine)->base().local_transform().rotation().get(),
            turn(0.2f));  // past the common length
  apply_pose(graph, bones, *present);
  EXPECT_EQ(*capture_bones(graph, bones), *present);

  graph.remove_node(spine);
  // The list still holds the removed spine's handle. Its entry is filled rather than skipped, so
  // the indexes of the other bones stay valid.
  const CapturedPose after = capture_bones(graph, bones);
  EXPECT_EQ((*after)[2], BonePose{});  // a removed bone reads as the origin and the identity
}

}  // namespace
}  // namespace varlen::game::pose_capture_test
