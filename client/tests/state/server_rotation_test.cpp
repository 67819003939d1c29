// What the scene is given of a server's rotation.
#include "client/state/received/server_rotation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace varlen::client {
namespace server_rotation_test {

TEST(ServerRotation, UnitLengthOrTheIdentityNeverNaN) {
  // The glm::quat constructor takes w first, so this is the rotation by nothing.
  const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::quat turn = glm::angleAxis(0.7f, glm::normalize(glm::vec3(1.0f, 2.0f, 3.0f)));
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    glm::quat given;
    glm::quat expected;
  };
  // Scaled turns come back at unit length. 2e-6 squares to 4e-12, just above the limit, so it is
  // still normalised and not replaced. 1e30 is finite, but its square exceeds the float range, so
  // testing the components alone would not catch it.
  const Case cases[] = {
      {turn, turn},
      {turn * 3.0f, turn},
      {turn * 0.5f, turn},
      {glm::quat(0.0f, 0.0f, 0.0f, 0.0f), identity},
      {glm::quat(0.0f, 1e-7f, 0.0f, 0.0f), identity},  // squared length below 1e-12
      {glm::quat(0.0f, 2e-6f, 0.0f, 0.0f), glm::quat(0.0f, 1.0f, 0.0f, 0.0f)},
      {glm::quat(nan, 0.0f, 0.0f, 0.0f), identity},
      {glm::quat(1.0f, inf, 0.0f, 0.0f), identity},
      {glm::quat(1e30f, 1e30f, 0.0f, 0.0f), identity},  // the square overflows
  };
  for (const Case& c : cases) {
    const glm::quat got = unit_rotation_or_identity(c.given);
    // A NaN result fails these comparisons as well, since no difference with NaN is within the
    // tolerance.
    EXPECT_NEAR(got.x, c.expected.x, 1e-6f);
    EXPECT_NEAR(got.y, c.expected.y, 1e-6f);
    EXPECT_NEAR(got.z, c.expected.z, 1e-6f);
    EXPECT_NEAR(got.w, c.expected.w, 1e-6f);
  }
  // A quaternion and its negation describe the same rotation, so they must count as equal.
  EXPECT_TRUE(same_turn(turn, -turn));
  EXPECT_TRUE(same_turn(turn, turn));
  EXPECT_FALSE(same_turn(turn, identity));
}

}  // namespace server_rotation_test
}  // namespace varlen::client
