/*
 * Checks how planes are built from coefficients and then used for distances and for the common
 * point of three planes. Two conventions run through the expected numbers: a point p lies on a
 * plane when dot(normal, p) + d is 0, and from_coefficients scales all four inputs by the length
 * of the normal. Planes written with braces skip that scaling, so those tests give unit normals
 * themselves.
 */
#include "torvu-math/plane.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace torvu {
namespace {

// For (3, 4, 0, 10) the normal has length 5, so the stored normal is (0.6, 0.8, 0) and d is 10 / 5
// = 2. The 1e-3 row shows that a short normal is still scaled and not taken for zero.
TEST(Plane, FromCoefficientsNormalises) {
  struct Case {
    f32 a, b, c, d;
    glm::vec3 normal;
    f32 offset;
  };
  const Case cases[] = {
      {0, 0, 2, 4, {0, 0, 1}, 2},
      {3, 4, 0, 10, {0.6f, 0.8f, 0}, 2},
      {-1, 0, 0, 0, {-1, 0, 0}, 0},
      {0, 1e-3f, 0, 1e-3f, {0, 1, 0}, 1},
  };
  for (const auto& c : cases) {
    const auto plane = Plane::from_coefficients(c.a, c.b, c.c, c.d);
    // Stops the test on an empty result, because dereferencing an empty optional below is
    // undefined behaviour.
    ASSERT_TRUE(plane.has_value()) << c.a << " " << c.b << " " << c.c;
    EXPECT_FLOAT_EQ(plane->normal.x, c.normal.x);
    EXPECT_FLOAT_EQ(plane->normal.y, c.normal.y);
    EXPECT_FLOAT_EQ(plane->normal.z, c.normal.z);
    EXPECT_FLOAT_EQ(plane->d, c.offset);
  }
}

// A normal of length zero gives no plane, and negative zero counts as zero. A NaN coefficient does
// not make the length equal to zero, so a plane comes back, with NaN carried into d.
TEST(Plane, ZeroNormalIsNoPlaneButNaNIs) {
  EXPECT_FALSE(Plane::from_coefficients(0, 0, 0, 1).has_value());
  EXPECT_FALSE(Plane::from_coefficients(-0.0f, 0, 0, 0).has_value());
  const auto nan_plane = Plane::from_coefficients(std::nanf(""), 0, 0, 1);
  ASSERT_TRUE(nan_plane.has_value());
  EXPECT_TRUE(std::isnan(nan_plane->d));
}

TEST(Plane, SignedDistanceIsPositiveOnTheInnerSide) {
  const Plane plane = *Plane::from_coefficients(0, 2, 0, -2);  // y = 1, facing +y
  // The plane is stored as normal (0, 1, 0) and d = -1, so the distance here is 3 - 1 = 2; x and z
  // do not matter.
  EXPECT_FLOAT_EQ(plane.signed_distance({5, 3, -7}), 2.0f);
  EXPECT_FLOAT_EQ(plane.signed_distance({0, 1, 0}), 0.0f);
  EXPECT_FLOAT_EQ(plane.signed_distance({0, -1, 0}), -2.0f);
}

TEST(Plane, ThreePlanesMeetAtOnePoint) {
  // With d = -1 the equation is x - 1 = 0, so the plane sits at x = +1: the offset has the
  // opposite sign to the position.
  const Plane x{{1, 0, 0}, -1};
  const Plane y{{0, 1, 0}, -2};
  const Plane z{{0, 0, 1}, -3};
  EXPECT_EQ(Plane::intersection_point(x, y, z), glm::vec3(1, 2, 3));
  EXPECT_EQ(Plane::intersection_point(z, x, y), glm::vec3(1, 2, 3));

  // Tilted planes: x + y = 2 (normalised), y = 1, z = -1.
  const Plane tilted = *Plane::from_coefficients(1, 1, 0, -2);
  const glm::vec3 p = Plane::intersection_point(tilted, Plane{{0, 1, 0}, -1}, Plane{{0, 0, 1}, 1});
  // Scaling by the square root of 2 rounds, so this point is compared with a tolerance, unlike the
  // axis-aligned case above.
  EXPECT_NEAR(p.x, 1.0f, 1e-6f);
  EXPECT_NEAR(p.y, 1.0f, 1e-6f);
  EXPECT_NEAR(p.z, -1.0f, 1e-6f);
}

TEST(Plane, ParallelPlanesGiveNoFinitePoint) {
  const Plane a{{1, 0, 0}, -1};
  const Plane b{{1, 0, 0}, -2};
  // The planes x = 1 and x = 2 never meet. The function has no empty result to return, so callers
  // must test the point; one non-finite component is enough here.
  const glm::vec3 p = Plane::intersection_point(a, b, Plane{{0, 1, 0}, 0});
  EXPECT_FALSE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}

TEST(Plane, DebugText) {
  EXPECT_EQ((Plane{{0, 1, 0}, -2.5f}).debug(), "Plane { normal: [[0.0, 1.0, 0.0]], d: -2.5 }");
}

}  // namespace
}  // namespace torvu
