/*
 * Checks where a ray enters and leaves an axis-aligned box. The answer is a span of ray
 * parameters, not distances, so it scales with the length of the direction vector. A miss is an
 * empty optional, and touching a face or an edge counts as a hit.
 */
#include "torvu-math/ray.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace torvu {
namespace {

TEST(Ray, BoxIntersectionSpans) {
  const auto box = AxisAlignedBoundingBox::from_min_max({0, 0, 0}, {2, 2, 2});
  // t_min and t_max have meaning in rows with hit set; the zeros in the other rows are
  // placeholders that the loop skips.
  struct Case {
    glm::vec3 origin, dir;
    bool hit;
    f32 t_min, t_max;
  };
  // In the first row x runs from -1, so it reaches 0 at t = 1 and 2 at t = 3. A start inside gives
  // an entry of 0, not the negative parameter behind the origin. In the grazing row x allows t
  // from 1 to 3 and y = 1 - t allows up to 1, leaving the single value 1; starting at y = 0.9
  // lowers that limit to 0.9, below 1, so it misses.
  const Case cases[] = {
      {{-1, 1, 1}, {1, 0, 0}, true, 1, 3},        // straight through
      {{-1, 1, 1}, {2, 0, 0}, true, 0.5f, 1.5f},  // parameters in multiples of dir
      {{1, 1, 1}, {0, 0, 1}, true, 0, 1},         // starts inside
      {{3, 1, 1}, {1, 0, 0}, false, 0, 0},        // box behind the origin
      {{-1, 3, 1}, {1, 0, 0}, false, 0, 0},       // parallel, outside the slab
      {{-1, 2, 1}, {1, 0, 0}, true, 1, 3},        // parallel, on a face
      {{-1, -1, 1}, {1, 1, 0}, true, 1, 3},       // diagonal through two edges
      {{-1, 1, 1}, {1, -1, 0}, true, 1, 1},       // grazes an edge
      {{-1, 0.9f, 1}, {1, -1, 0}, false, 0, 0},   // passes the edge outside
  };
  for (const auto& c : cases) {
    const auto hit = Ray{c.origin, c.dir}.box_intersection(box);
    ASSERT_EQ(hit.has_value(), c.hit)
        << c.origin.x << "," << c.origin.y << " dir " << c.dir.x << "," << c.dir.y;
    if (!hit) continue;
    EXPECT_FLOAT_EQ(hit->min, c.t_min);
    EXPECT_FLOAT_EQ(hit->max, c.t_max);
  }
}

TEST(Ray, NaNAndEmptyBoxMissAndSegmentsAreRays) {
  const auto box = AxisAlignedBoundingBox::from_min_max({0, 0, 0}, {1, 1, 1});
  EXPECT_FALSE((Ray{{-1, 0.5f, 0.5f}, {std::nanf(""), 0, 0}}).box_intersection(box).has_value());
  EXPECT_FALSE(
      (Ray{{-1, 0.5f, 0.5f}, {1, 0, 0}}).box_intersection(AxisAlignedBoundingBox::empty()).has_value());
  // The direction is end minus start, (4, 0, 0), so t = 1 lands on the second point. The box faces
  // x = 0 and x = 1 are then met at 1 / 4 and 2 / 4.
  const Ray segment = Ray::from_two_points({-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f});
  EXPECT_EQ(segment.at(1.0f), glm::vec3(3, 0.5f, 0.5f));
  const auto hit = segment.box_intersection(box);
  ASSERT_TRUE(hit.has_value());
  EXPECT_FLOAT_EQ(hit->min, 0.25f);
  EXPECT_FLOAT_EQ(hit->max, 0.5f);
}

}  // namespace
}  // namespace torvu
