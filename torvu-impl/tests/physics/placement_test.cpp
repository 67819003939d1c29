/*
 * Checks how matrices are reduced to placements: translation and unit rotation in space, position
 * and angle in the plane. The matrices are composed with glm from known rotations, which then
 * serve as the expected results. Isometry products and inverses are held against the same work
 * done with matrices.
 */
#include "torvu-impl/physics/placement.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace torvu::placement_test {
namespace {

// Quaternions q and -q are the same rotation.
f32 rotation_difference(const glm::quat& a, const glm::quat& b) { return 1.0f - std::abs(glm::dot(a, b)); }

TEST(Placement, RotationFitFindsTheRotationBehindScale) {
  const glm::quat turn = glm::angleAxis(1.1f, glm::normalize(glm::vec3(1, 2, -0.5f)));
  // At a half turn w is close to 0, so the sign of the fitted quaternion is arbitrary and a
  // formula that divides by w would break down.
  const glm::quat half_turn = glm::angleAxis(3.14159265f, glm::vec3(0, 1, 0));
  struct Case {
    const char* name;
    glm::mat4 matrix;
    glm::quat rotation;
  };
  const glm::mat4 pure = glm::translate(glm::mat4(1.0f), {1, 2, 3}) * glm::mat4_cast(turn);
  const Case cases[] = {
      {"rotation", pure, turn},
      {"rotation and uneven scale", pure * glm::scale(glm::mat4(1.0f), {2.0f, 0.5f, 3.0f}), turn},
      {"half turn", glm::mat4_cast(half_turn), half_turn},
      {"identity", glm::mat4(1.0f), glm::quat(1, 0, 0, 0)},
  };
  for (const Case& c : cases) {
    const Isometry p = placement_of(c.matrix);
    // Exact equality is possible because the scale is multiplied on the right and leaves the
    // fourth column as it was.
    EXPECT_EQ(p.translation, glm::vec3(c.matrix[3])) << c.name;
    EXPECT_NEAR(glm::length(p.rotation), 1.0f, 1e-5f) << c.name;
    EXPECT_LT(rotation_difference(p.rotation, c.rotation), 1e-5f) << c.name;
  }
  // The loop would also accept (-1, 0, 0, 0); here the identity has to come back exactly.
  EXPECT_EQ(placement_of(glm::mat4(1.0f)).rotation, glm::quat(1, 0, 0, 0));
}

TEST(Placement, IsometryComposesAndInverts) {
  const Isometry a{{1, 2, 3}, glm::angleAxis(0.7f, glm::vec3(0, 1, 0))};
  const Isometry b{{-2, 0, 1}, glm::angleAxis(-0.3f, glm::vec3(1, 0, 0))};
  const glm::vec3 point(0.5f, -1.0f, 2.0f);
  const glm::vec3 via_matrices = glm::vec3(a.matrix() * b.matrix() * glm::vec4(point, 1.0f));
  // The product applies b first and then a, as the matrix product does.
  const glm::vec3 composed = (a * b).transform_point(point);
  EXPECT_LT(glm::length(via_matrices - composed), 1e-5f);
  const glm::vec3 back = (a.inverse() * a).transform_point(point);
  EXPECT_LT(glm::length(back - point), 1e-5f);
}

TEST(Placement, PlaneAngle) {
  struct Case {
    glm::mat4 matrix;
    glm::vec2 position;
    f32 angle;
  };
  // The first matrix lies at z = 6, which the planar position drops. At -2 rad the X axis points
  // to (-0.42, -0.91); an angle taken from the ratio alone would come out as 1.14, so the signs
  // must count.
  const Case cases[] = {
      {glm::translate(glm::mat4(1.0f), {4, 5, 6}) * glm::rotate(glm::mat4(1.0f), 0.5f, {0, 0, 1}), {4, 5}, 0.5f},
      {glm::rotate(glm::mat4(1.0f), -2.0f, {0, 0, 1}), {0, 0}, -2.0f},
      // A quarter turn about Y sends X to -Z: no angle in the plane.
      {glm::rotate(glm::mat4(1.0f), 1.5707964f, {0, 1, 0}), {0, 0}, 0.0f},
  };
  for (const Case& c : cases) {
    const Placement2 p = placement2_of(c.matrix);
    EXPECT_EQ(p.position, c.position);
    EXPECT_NEAR(p.angle, c.angle, 1e-4f);
  }
}

}  // namespace
}  // namespace torvu::placement_test
