/*
 * Pins down how the axis-aligned box behaves: its empty state, growth by points, corner numbering,
 * containment and overlap at the boundary, inflation, and debug text. Each test builds its own
 * boxes and shares only the constant for the largest float. Expected values are compared exactly,
 * so the inputs are mostly small numbers that floats hold without rounding.
 */
#include "torvu-math/aabb.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace torvu {
namespace {

// The largest finite f32. An empty box has its minimum here and its maximum at the negative, so
// the first point added replaces both.
constexpr f32 big = 3.4028235e38f;

TEST(AxisAlignedBoundingBox, EmptyBoxGrowsByPoints) {
  const AxisAlignedBoundingBox empty;
  EXPECT_EQ(empty.min, glm::vec3(big));
  EXPECT_EQ(empty.max, glm::vec3(-big));
  EXPECT_EQ(AxisAlignedBoundingBox::empty(), empty);
  EXPECT_EQ(AxisAlignedBoundingBox::from_points({}), empty);

  // The extremes of each axis come from different points: x runs from -4 (second) to 2 (third), y
  // from -2 (first) to 5 (second).
  const glm::vec3 points[] = {{1, -2, 3}, {-4, 5, 0}, {2, 2, 2}};
  const auto box = AxisAlignedBoundingBox::from_points(points);
  EXPECT_EQ(box.min, glm::vec3(-4, -2, 0));
  EXPECT_EQ(box.max, glm::vec3(2, 5, 3));

  AxisAlignedBoundingBox one;
  one.add_point({7, 8, 9});
  EXPECT_EQ(one.min, one.max);
  EXPECT_FALSE(empty.is_contains_point({0, 0, 0}));
}

TEST(AxisAlignedBoundingBox, CornersAreEveryCombination) {
  const auto box = AxisAlignedBoundingBox::from_min_max({0, 1, 2}, {10, 11, 12});
  auto corners = box.corners();
  EXPECT_EQ(corners[0], glm::vec3(0, 1, 2));
  EXPECT_EQ(corners[7], glm::vec3(10, 11, 12));
  // The index is a bit mask in which a set bit picks the maximum: bit 0 for x and bit 2 for z
  // here, leaving y at its minimum of 1.
  EXPECT_EQ(corners[1 | 4], glm::vec3(10, 1, 12));
  // No two corners alike.
  for (usize i = 0; i < 8; ++i)
    for (usize j = i + 1; j < 8; ++j) EXPECT_NE(corners[i], corners[j]) << i << " " << j;
}

TEST(AxisAlignedBoundingBox, PointAndBoxTestsIncludeBounds) {
  const auto box = AxisAlignedBoundingBox::from_min_max({0, 0, 0}, {1, 1, 1});
  struct PointCase {
    glm::vec3 p;
    bool inside;
  };
  // Faces, edges and corners count as inside; the 1.0001 and -0.0001 cases step just past a face
  // on one axis only.
  const PointCase points[] = {
      {{0.5f, 0.5f, 0.5f}, true},
      {{0, 0, 0}, true},
      {{1, 1, 1}, true},
      {{1, 0.5f, 0}, true},
      {{1.0001f, 0.5f, 0.5f}, false},
      {{0.5f, -0.0001f, 0.5f}, false},
      {{0.5f, 0.5f, 2}, false},
  };
  for (const auto& c : points) EXPECT_EQ(box.is_contains_point(c.p), c.inside) << c.p.x << c.p.y << c.p.z;

  struct BoxCase {
    glm::vec3 min, max;
    bool hit;
  };
  const BoxCase boxes[] = {
      {{0.2f, 0.2f, 0.2f}, {0.4f, 0.4f, 0.4f}, true},  // inside
      {{-1, -1, -1}, {2, 2, 2}, true},                 // around
      {{1, 0, 0}, {2, 1, 1}, true},                    // shares a face
      {{1, 1, 1}, {2, 2, 2}, true},                    // shares a corner
      {{1.5f, 0, 0}, {2, 1, 1}, false},
      {{0, 0, -3}, {1, 1, -0.5f}, false},
  };
  for (const auto& c : boxes) {
    const auto other = AxisAlignedBoundingBox::from_min_max(c.min, c.max);
    EXPECT_EQ(box.is_intersects_aabb(other), c.hit);
    // Overlap must not depend on which box asks, so each case runs both ways round.
    EXPECT_EQ(other.is_intersects_aabb(box), c.hit);
  }
}

TEST(AxisAlignedBoundingBox, InflateAndCentre) {
  auto box = AxisAlignedBoundingBox::from_min_max({0, 0, 0}, {2, 4, 6});
  EXPECT_EQ(box.center(), glm::vec3(1, 2, 3));
  EXPECT_EQ(box.half_extents(), glm::vec3(1, 2, 3));
  // The amount moves every face outwards, so each side grows by twice as much: x goes from 2 long
  // to 3.
  box.inflate(0.5f);
  EXPECT_EQ(box.min, glm::vec3(-0.5f));
  EXPECT_EQ(box.max, glm::vec3(2.5f, 4.5f, 6.5f));
}

TEST(AxisAlignedBoundingBox, DebugText) {
  const auto box = AxisAlignedBoundingBox::from_min_max({0, -1, 0.5f}, {1, 2, 3});
  EXPECT_EQ(box.debug(), "AxisAlignedBoundingBox { min: [[0.0, -1.0, 0.5]], max: [[1.0, 2.0, 3.0]] }");
  // Each nesting level adds four spaces and every item ends in a comma, the last included. A
  // vector is a list within a list, which puts its components twelve spaces in.
  EXPECT_EQ(box.debug(true),
            "AxisAlignedBoundingBox {\n"
            "    min: [\n"
            "        [\n"
            "            0.0,\n"
            "            -1.0,\n"
            "            0.5,\n"
            "        ],\n"
            "    ],\n"
            "    max: [\n"
            "        [\n"
            "            1.0,\n"
            "            2.0,\n"
            "            3.0,\n"
            "        ],\n"
            "    ],\n"
            "}");
  // An empty box prints its raw limits, with no special text for emptiness.
  EXPECT_EQ(AxisAlignedBoundingBox().debug(),
            "AxisAlignedBoundingBox { min: [[3.4028235e38, 3.4028235e38, 3.4028235e38]], "
            "max: [[-3.4028235e38, -3.4028235e38, -3.4028235e38]] }");
}

}  // namespace
}  // namespace torvu
