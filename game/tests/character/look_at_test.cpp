/*
 * Checks how a look direction bends the upper body: look_angles gives limited yaw and pitch
 * relative to the body, turn_bone gives one bone its weighted share, and apply_one does the same
 * on nodes of a scene graph. Calls run from spine to neck to head, because the neck and head steps
 * take the world rotation returned by the bone above. Out of order, the shares would not add up to
 * the whole turn.
 */
#include "game/character/look_at.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::game::look_at_test {
namespace {

using namespace look_at;

TEST(LookAt, AnglesAreRelativeToTheBodyAndLimited) {
  EXPECT_FALSE(look_angles(0.7f, 0.7f, 0.0f));  // straight along the body: nothing to bend
  // Row one exceeds the yaw limit and is cut to it. Row two gives 0.5 - 0.2 = 0.3 yaw, while its
  // pitch of 1.5 is cut. Row three gives -3 - 3 = -6, and adding a full turn leaves about 0.283.
  const struct {
    f32 aim_yaw, body_yaw, pitch;
    f32 yaw_out, pitch_out;
  } cases[] = {
      {2.0f, 0.0f, 0.0f, kYawLimit, 0.0f},
      {0.5f, 0.2f, 1.5f, 0.3f, kPitchLimit},
      {-3.0f, 3.0f, -0.2f, -6.0f + 2.0f * 3.14159265f, -0.2f},  // wrapped the short way round
  };
  for (const auto& c : cases) {
    const auto angles = look_angles(c.aim_yaw, c.body_yaw, c.pitch);
    ASSERT_TRUE(angles);
    EXPECT_NEAR(angles->yaw, c.yaw_out, 1e-4f) << c.aim_yaw;
    EXPECT_NEAR(angles->pitch, c.pitch_out, 1e-6f) << c.aim_yaw;
  }
  EXPECT_NEAR(glm::length(pitch_axis(0.3f)), 1.0f, 1e-6f);
}

TEST(LookAt, ChainSharesAddUpToTheWholeTurn) {
  // A chain of identity bones under an identity parent, yaw only: the head's world rotation
  // turns by the whole yaw, split 20/30/50.
  const Angles angles{1.222f, 0.0f};
  const glm::vec3 axis = pitch_axis(0.0f);
  const glm::quat identity(1, 0, 0, 0);
  const BoneTurn spine = turn_bone(identity, identity, axis, kSpineWeight, angles);
  EXPECT_NEAR(glm::angle(spine.local), 0.2f * 1.222f, 1e-5f);
  // The neck starts from the spine's world rotation, already turned by 20%, and adds its 30%;
  // starting from identity would lose the spine's share.
  const BoneTurn neck = turn_bone(spine.world, identity, axis, kNeckWeight, angles);
  const BoneTurn head = turn_bone(neck.world, identity, axis, kHeadWeight, angles);
  EXPECT_NEAR(glm::angle(head.world), 1.222f, 1e-5f);
  EXPECT_NEAR(kSpineWeight + kNeckWeight + kHeadWeight, 1.0f, 1e-6f);

  // Pitch only: the whole chain pitches by the limited pitch.
  const Angles pitch{0.0f, kPitchLimit};
  const BoneTurn p1 = turn_bone(identity, identity, axis, kSpineWeight, pitch);
  const BoneTurn p2 = turn_bone(p1.world, identity, axis, kNeckWeight, pitch);
  const BoneTurn p3 = turn_bone(p2.world, identity, axis, kHeadWeight, pitch);
  EXPECT_NEAR(glm::angle(p3.world), kPitchLimit, 1e-5f);
}

TEST(LookAt, ApplyOneAccumulatesDownTheChain) {
  torvu::Scene scene = torvu::Scene::make_new();
  torvu::Graph& graph = scene.graph;
  const auto add = [&](NodeHandle under) {
    const NodeHandle node = graph.add_node(torvu::Node(torvu::Pivot(torvu::BaseBuilder().build_base())));
    EXPECT_TRUE(graph.link_nodes(node, under));
    return node;
  };
  // The nodes keep the default local transform, so a bone's local rotation afterwards is just the
  // turn it was given.
  const NodeHandle spine = add(graph.root());
  const NodeHandle neck = add(spine);
  const NodeHandle head = add(neck);
  graph.update(glm::vec2(1.0f), 0.0f, {});
  const Angles angles = *look_angles(2.0f, 0.0f, 0.0f);
  const glm::vec3 axis = pitch_axis(0.0f);
  // The spine has no turned bone above it, hence nullopt. The graph is not updated between these
  // calls, so w1 and w2 carry the new rotations down the chain.
  const auto w1 = apply_one(graph, spine, axis, kSpineWeight, angles, std::nullopt);
  const auto w2 = apply_one(graph, neck, axis, kNeckWeight, angles, w1);
  const auto w3 = apply_one(graph, head, axis, kHeadWeight, angles, w2);
  ASSERT_TRUE(w3);
  EXPECT_NEAR(glm::angle(*w3), kYawLimit, 1e-5f);
  // Each bone's own local turn is its share.
  EXPECT_NEAR(glm::angle(graph.node(neck)->base().local_transform().rotation().get()), kNeckWeight * kYawLimit, 1e-5f);
  // A handle that names no node yields an empty result.
  EXPECT_FALSE(apply_one(graph, NodeHandle(999, 1), axis, kHeadWeight, angles, std::nullopt));
}

}  // namespace
}  // namespace varlen::game::look_at_test
