/*
 * Checks how a view-projection matrix becomes six planes and eight corners, and how boxes are
 * tested against them. Matrices are either written out by rows, so the planes can be worked out by
 * hand, or built with glm for a placed camera. Plane normals point inwards with unit length, so a
 * point p is inside a plane where dot(normal, p) + d is positive. The visibility cases then rely
 * on those planes and corners, down to boxes that merely touch the frustum.
 */
#include "torvu-math/frustum.hpp"

#include <gtest/gtest.h>

#include <limits>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

namespace torvu {
namespace {

// Builds a matrix from its rows, as they are written on paper.
glm::mat4 from_rows(const glm::vec4& r0, const glm::vec4& r1, const glm::vec4& r2, const glm::vec4& r3) {
  // The loop below writes all 16 entries, so it does not matter whether glm initialises the
  // matrix.
  glm::mat4 m;
  for (int c = 0; c < 4; ++c) {
    // glm indexes by column first, so row 0, column 3 is m[3][0]. Listing the rows straight in a
    // glm::mat4 constructor would give the transposed matrix.
    m[c][0] = r0[c];
    m[c][1] = r1[c];
    m[c][2] = r2[c];
    m[c][3] = r3[c];
  }
  return m;
}

// Compares d as a distance, which works only because the planes are scaled to unit normals: the
// near plane of the perspective test starts as (0, 0, −20/9, −20/9) and ends as (0, 0, −1), −1.
void expect_plane_near(const Plane& plane, glm::vec3 normal, f32 d, const char* what) {
  EXPECT_NEAR(plane.normal.x, normal.x, 1e-4f) << what;
  EXPECT_NEAR(plane.normal.y, normal.y, 1e-4f) << what;
  EXPECT_NEAR(plane.normal.z, normal.z, 1e-4f) << what;
  EXPECT_NEAR(plane.d, d, 1e-4f) << what;
}

// The tolerance is left to the caller because the error grows with the distance: 1e-6 suits a
// corner at 0.01, while corners near 1024 need 1.5.
void expect_vec_near(glm::vec3 actual, glm::vec3 expected, f32 tolerance, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A plane whose normal has zero length cannot be scaled to unit length, and one such plane is
// enough to give no frustum.
TEST(Frustum, DegenerateMatricesGiveNone) {
  EXPECT_FALSE(Frustum::from_view_projection_matrix(glm::mat4(0.0f)).has_value());
  // r3 + r0 = (0, 0, 0, 1): the left plane has no normal although the others do.
  const glm::mat4 m = from_rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 1});
  EXPECT_FALSE(Frustum::from_view_projection_matrix(m).has_value());
}

TEST(Frustum, IdentityIsTheClipCube) {
  const auto frustum = Frustum::from_view_projection_matrix(glm::mat4(1.0f));
  ASSERT_TRUE(frustum.has_value());
  // Each plane is the last matrix row plus or minus another row: left is r3 + r0 = (1, 0, 0, 1),
  // so x + 1 is positive inside. The order is left, right, top, bottom, far, near.
  const Plane planes[6] = {{{1, 0, 0}, 1}, {{-1, 0, 0}, 1}, {{0, -1, 0}, 1},
                           {{0, 1, 0}, 1}, {{0, 0, -1}, 1}, {{0, 0, 1}, 1}};
  for (usize i = 0; i < 6; ++i) EXPECT_EQ(frustum->planes()[i], planes[i]) << "plane " << i;
  // The far four come first, then the near four, each going left top, left bottom, right bottom,
  // right top. The identity involves no rounding, so exact comparison holds.
  const glm::vec3 corners[8] = {{-1, 1, 1},  {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},
                                {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}};
  for (usize i = 0; i < 8; ++i) EXPECT_EQ(frustum->corners()[i], corners[i]) << "corner " << i;
}

TEST(Frustum, PerspectivePlanesAndCorners) {
  // 90° vertical field of view, aspect 1, near 1, far 10, looking down −z.
  const glm::mat4 m =
      from_rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -11.0f / 9.0f, -20.0f / 9.0f}, {0, 0, -1, 0});
  const auto frustum = Frustum::from_view_projection_matrix(m);
  ASSERT_TRUE(frustum.has_value());
  const auto& p = frustum->planes();
  // r3 + r0 is (1, 0, −1, 0), divided by its length √2. The side planes pass through the camera at
  // the origin, hence d = 0.
  expect_plane_near(p[Frustum::LEFT], {0.70710677f, 0, -0.70710677f}, 0, "left");
  expect_plane_near(p[Frustum::RIGHT], {-0.70710677f, 0, -0.70710677f}, 0, "right");
  expect_plane_near(p[Frustum::TOP], {0, -0.70710677f, -0.70710677f}, 0, "top");
  expect_plane_near(p[Frustum::BOTTOM], {0, 0.70710677f, -0.70710677f}, 0, "bottom");
  expect_plane_near(p[Frustum::FAR], {0, 0, 1}, 10, "far");
  expect_plane_near(p[Frustum::NEAR], {0, 0, -1}, -1, "near");
  const auto& c = frustum->corners();
  // At 90° the half width equals the distance, so the far corners lie at ±10 and the near ones at
  // ±1.
  expect_vec_near(c[0], {-10, 10, -10}, 1e-3f, "corner 0");
  expect_vec_near(c[2], {10, -10, -10}, 1e-3f, "corner 2");
  expect_vec_near(c[4], {-1, 1, -1}, 1e-4f, "corner 4");
  expect_vec_near(c[6], {1, -1, -1}, 1e-4f, "corner 6");
}

TEST(Frustum, DefaultIsTheWideCameraFrustum) {
  const Frustum frustum;
  const glm::mat4 m =
      from_rows({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1.0000196f, -0.020000195f}, {0, 0, -1, 0});
  // Exact equality depends on the last digits of the coefficients. The far distance is 0.0200002
  // divided by the tiny difference 1.0000196 − 1, and a single f32 step near 1 moves it by about 6
  // units.
  EXPECT_EQ(frustum, *Frustum::from_view_projection_matrix(m));
  expect_plane_near(frustum.planes()[Frustum::NEAR], {0, 0, -1}, -0.01f, "near");
  // The rounded coefficients put the far plane about one unit short of 1024.
  EXPECT_NEAR(frustum.planes()[Frustum::FAR].d, 1024.0f, 1.5f);
  expect_vec_near(frustum.corners()[4], {-0.01f, 0.01f, -0.01f}, 1e-6f, "near corner");
  expect_vec_near(frustum.corners()[0], {-1024, 1024, -1024}, 1.5f, "far corner");
}

TEST(Frustum, BoxesAgainstTheClipCube) {
  constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();
  const Frustum cube = *Frustum::from_view_projection_matrix(glm::mat4(1.0f));
  struct Case {
    glm::vec3 min, max;
    bool visible;
    const char* what;
  };
  // A box is hidden when its corners are all on or behind one plane, so touching a face or an edge
  // from outside does not count. Holding a corner of the frustum overrides that, which is why the
  // box from (1, 1, 1) is visible. In the NaN case 0 · NaN is NaN, so even the top plane, which
  // ignores x, gets no usable distance.
  const Case cases[] = {
      {{0, 0, 0}, {1, 1, 1}, true, "inside, touching a corner from within"},
      {{-3, -3, -3}, {3, 3, 3}, true, "around the whole cube"},
      {{1, 1, 1}, {2, 2, 2}, true, "behind x = 1 but holds the corner (1, 1, 1)"},
      {{1, -0.5f, -0.5f}, {2, 0.5f, 0.5f}, false, "touches the face x = 1 only"},
      {{0.9f, -0.5f, -0.5f}, {2, 0.5f, 0.5f}, true, "crosses the face x = 1"},
      {{1, 1, 0}, {2, 2, 0.5f}, false, "touches an edge only"},
      {{1, 1.5f, 1}, {2, 2, 2}, false, "beside a corner"},
      {{-5, -0.1f, -0.1f}, {-2, 0.1f, 0.1f}, false, "left of the cube"},
      // A NaN distance is not behind any plane: a box of unknown place is drawn, not lost.
      {{kNan, 2, 2}, {kNan, 3, 3}, true, "a NaN coordinate, the rest beyond y = 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cube.is_intersects_aabb(AxisAlignedBoundingBox::from_min_max(c.min, c.max)), c.visible)
        << c.what;
  }
}

TEST(Frustum, BoxesAgainstACamera) {
  // A camera at (0, 0, 5) looking towards the origin, near 1, far 10.
  const glm::mat4 view = glm::lookAt(glm::vec3(0, 0, 5), glm::vec3(0), glm::vec3(0, 1, 0));
  const glm::mat4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 10.0f);
  // The view is applied first, so the planes come out in world space, where the boxes are given.
  const Frustum frustum = *Frustum::from_view_projection_matrix(projection * view);
  struct Case {
    glm::vec3 min, max;
    bool visible;
    const char* what;
  };
  // World z is 5 minus the distance from the camera, so the near plane lies at z = 4 and the far
  // one at z = −5. In the last case the corner at x = 10.5, z = −8 is inside the right plane,
  // which is at x = 13 there, and z = −4.5 is in front of the far plane. No single plane rejects
  // the box.
  const Case cases[] = {
      {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true, "in front of the camera"},
      {{-0.5f, -0.5f, 6}, {0.5f, 0.5f, 7}, false, "behind the camera"},
      {{-0.5f, -0.5f, -8}, {0.5f, 0.5f, -6}, false, "beyond the far plane"},
      {{-0.5f, -0.5f, 3.5f}, {0.5f, 0.5f, 4.5f}, true, "crossing the near plane"},
      {{-0.5f, -0.5f, -5.5f}, {0.5f, 0.5f, -4.5f}, true, "crossing the far plane"},
      {{20, -0.5f, -0.5f}, {21, 0.5f, 0.5f}, false, "far to the right"},
      {{4.5f, -0.5f, -0.5f}, {5.5f, 0.5f, 0.5f}, true, "on the right edge of the view at distance 5"},
      // Outside, beyond the edge where the right and the far plane meet, but not entirely behind
      // either of them: the test is conservative.
      {{10.5f, -0.5f, -8}, {13, 0.5f, -4.5f}, true, "beside the far right edge"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frustum.is_intersects_aabb(AxisAlignedBoundingBox::from_min_max(c.min, c.max)), c.visible)
        << c.what;
  }
}

}  // namespace
}  // namespace torvu
