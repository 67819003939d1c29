#include "game/character/aim_twist.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::game::aim_twist_test {
namespace {

using namespace aim_twist;

TEST(AimTwist, AngleSharesAndLimit) {
  const glm::quat spine = glm::angleAxis(0.4f, glm::vec3(0, 1, 0));
  EXPECT_NEAR(heading(spine), 0.4f, 1e-6f);
  EXPECT_NEAR(twist_angle(0.3f, 0.1f, heading(spine)), 0.0f, 1e-6f);  // already facing the aim
  const f32 limited = twist_angle(1.5f, 0.0f, 0.0f);
  EXPECT_FLOAT_EQ(limited, kTwistLimit);
  EXPECT_NEAR(kLowerSpineShare * limited, 0.4537856f, 1e-6f);
  EXPECT_NEAR(kUpperSpineShare * limited, 0.6806784f, 1e-6f);
  EXPECT_NEAR(twist_angle(3.0f, 0.0f, -3.0f), 6.0f - 2.0f * 3.14159265f, 1e-5f);  // wraps the short way
}

TEST(AimTwist, TurnsAboutTheBonesOwnAxis) {
  const glm::quat parent = glm::angleAxis(0.3f, glm::vec3(1, 0, 0));
  const glm::quat bone = parent * glm::angleAxis(0.2f, glm::vec3(0, 0, 1));
  const glm::quat local = twisted_local(parent, bone, glm::vec3(0, 1, 0), 0.5f);
  const glm::quat expected = glm::angleAxis(0.2f, glm::vec3(0, 0, 1)) * glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  EXPECT_NEAR(std::fabs(glm::dot(local, expected)), 1.0f, 1e-5f);
}

TEST(HitReact, KicksAboutAWorldAxis) {
  const glm::quat parent = glm::angleAxis(0.3f, glm::vec3(0, 1, 0));
  const glm::quat bone = parent;
  const glm::quat local = hit_react::kicked_local(parent, bone, glm::vec3(2, 0, 0), 0.4f);
  const glm::quat world = parent * local;
  const glm::quat expected = glm::angleAxis(0.4f, glm::vec3(1, 0, 0)) * bone;
  EXPECT_NEAR(std::fabs(glm::dot(world, expected)), 1.0f, 1e-5f);
}

// A spine bone turned 0.2 about Z under a parent turned 0.3 about X.
struct Spine {
  torvu::Scene scene = torvu::Scene::make_new();
  NodeHandle parent, bone;
  Spine() {
    parent = add(scene.graph.root(), glm::angleAxis(0.3f, glm::vec3(1, 0, 0)));
    bone = add(parent, glm::angleAxis(0.2f, glm::vec3(0, 0, 1)));
    scene.graph.update(glm::vec2(1.0f), 0.0f, {});
  }
  NodeHandle add(NodeHandle under, glm::quat rotation) {
    torvu::TransformBuilder transform;
    transform.with_local_rotation(rotation);
    const NodeHandle node = scene.graph.add_node(
        torvu::Node(torvu::Pivot(torvu::BaseBuilder().with_local_transform(transform.build()).build_base())));
    EXPECT_TRUE(scene.graph.link_nodes(node, under));
    return node;
  }
  glm::quat local() const { return scene.graph.node(bone)->base().local_transform().rotation().get(); }
};

TEST(AimTwist, GraphPassesWriteOnlyWhatChanges) {
  Spine spine;
  const glm::quat before = spine.local();
  apply_twist_to_bone(spine.scene.graph, spine.bone, glm::vec3(0, 1, 0), 0.0f);
  hit_react::apply_bone_kick(spine.scene.graph, spine.bone, glm::vec3(1, 0, 0), 0.000001f);
  apply_twist_to_bone(spine.scene.graph, NodeHandle(999, 1), glm::vec3(0, 1, 0), 0.5f);
  EXPECT_EQ(spine.local(), before);
  apply_twist_to_bone(spine.scene.graph, spine.bone, glm::vec3(0, 1, 0), 0.5f);
  const glm::quat expected = before * glm::angleAxis(0.5f, glm::vec3(0, 1, 0));
  EXPECT_NEAR(std::fabs(glm::dot(spine.local(), expected)), 1.0f, 1e-5f);
}

}  // namespace
}  // namespace varlen::game::aim_twist_test
