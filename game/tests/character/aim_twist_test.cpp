#include "game/character/aim_twist.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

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

}  // namespace
}  // namespace varlen::game::aim_twist_test
