/*
 * Checks bone lookup by name, the rest-pose up axis in a bone's own space, and the rule that a
 * rotation is written only when it differs. Each test builds a small chain of named pivots,
 * parents first, because linking needs the parent's handle.
 */
#include "game/character/bones.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::game::bones_test {
namespace {

using torvu::Node;

struct Chain {
  torvu::Scene scene = torvu::Scene::make_new();
  NodeHandle add(const char* name, NodeHandle parent, glm::quat rotation = glm::quat(1, 0, 0, 0),
                 glm::vec3 position = glm::vec3(0.0f)) {
    torvu::TransformBuilder transform;
    transform.with_local_position(position).with_local_rotation(rotation);
    const NodeHandle node = scene.graph.add_node(
        Node(torvu::Pivot(torvu::BaseBuilder().with_name(name).with_local_transform(transform.build()).build_base())));
    EXPECT_TRUE(scene.graph.link_nodes(node, parent));
    return node;
  }
};

TEST(Bones, FindBoneSearchesTheSubtreeLastChildFirst) {
  Chain c;
  const NodeHandle root = c.add("root", c.scene.graph.root());
  const NodeHandle first = c.add("twin", root);
  const NodeHandle second = c.add("twin", root);
  // The deep bone hangs under the first twin, so the search must go on past the second twin's
  // empty branch to find it.
  const NodeHandle deep = c.add("deep", first);
  EXPECT_EQ(find_bone(c.scene.graph, root, "twin"), second);
  EXPECT_EQ(find_bone(c.scene.graph, root, "deep"), deep);
  EXPECT_EQ(find_bone(c.scene.graph, root, "root"), root);
  EXPECT_FALSE(find_bone(c.scene.graph, root, "Twin"));
  EXPECT_FALSE(find_bone(c.scene.graph, NodeHandle(999, 1), "twin"));
}

TEST(Bones, RestUpAxisAndTheWriteRule) {
  Chain c;
  const NodeHandle root = c.add("root", c.scene.graph.root(), glm::angleAxis(1.0f, glm::vec3(1, 0, 0)));
  const NodeHandle yawed = c.add("spine", root, glm::angleAxis(0.7f, glm::vec3(0, 1, 0)));
  const NodeHandle tilted = c.add("chest", yawed, glm::angleAxis(0.5f, glm::vec3(0, 0, 1)));
  const glm::vec3 up = rest_up_local_axis(c.scene.graph, root, yawed);
  EXPECT_NEAR(glm::length(up - glm::vec3(0, 1, 0)), 0.0f, 1e-5f);  // a pure yaw keeps the up axis
  const glm::vec3 tilted_up = rest_up_local_axis(c.scene.graph, root, tilted);
  // Undoing the 0.5 tilt about Z turns up into (sin 0.5, cos 0.5, 0), so x is about 0.479. The
  // root's own 1.0 tilt drops out because the axis is taken relative to the root.
  EXPECT_NEAR(tilted_up.x, std::sin(0.5f), 1e-5f);
  EXPECT_EQ(rest_up_local_axis(c.scene.graph, root, root), glm::vec3(0, 1, 0));

  const glm::quat q = glm::angleAxis(0.5f, glm::vec3(0, 0, 1));
  // The result tells whether anything was written; a missing node also gives false.
  EXPECT_FALSE(write_local_rotation(c.scene.graph, tilted, -q));  // the same rotation
  EXPECT_TRUE(write_local_rotation(c.scene.graph, tilted, glm::angleAxis(0.6f, glm::vec3(0, 0, 1))));
  EXPECT_FALSE(write_local_rotation(c.scene.graph, NodeHandle(999, 1), q));
}

}  // namespace
}  // namespace varlen::game::bones_test
