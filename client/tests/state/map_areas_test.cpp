// Which area's callout names a point.
#include "client/state/connection/map_areas.hpp"

#include <gtest/gtest.h>

namespace varlen::client {
namespace areas_test {

// Derives the volume from the corners, so the sizes that decide between overlapping areas always
// agree with the boxes.
Area box(std::string callout, glm::vec3 lo, glm::vec3 hi) {
  const glm::vec3 size = hi - lo;
  return Area{torvu::AxisAlignedBoundingBox::from_min_max(lo, hi), size.x * size.y * size.z, std::move(callout)};
}

TEST(ResolveCallout, TheSmallestContainingAreaWithFacesInsideAndTheFirstOnTies) {
  // Volumes are Hall 400, Nook 8, East and Twin 16 each, and Dot 0. At (10, 1, 1) Hall, East and
  // Twin all contain the point; the two smaller ones tie and East wins by coming first. Dot shows
  // that a box without extent still contains its one point.
  const std::vector<Area> areas = {box("Hall", {0, 0, 0}, {10, 4, 10}), box("Nook", {2, 0, 2}, {4, 2, 4}),
                                   box("East", {10, 0, 0}, {12, 4, 2}), box("Twin", {10, 0, 0}, {12, 4, 2}),
                                   box("Dot", {20, 1, 20}, {20, 1, 20})};
  struct Case {
    glm::vec3 point;
    const char* expected;  // null: none
  };
  const Case cases[] = {
      {{5, 1, 5}, "Hall"},  {{3, 1, 3}, "Nook"},   {{4, 2, 4}, "Nook"},  // a corner counts
      {{10, 1, 1}, "East"},                                             // on the shared face, equal volumes
      {{0, 0, 0}, "Hall"},  {{20, 1, 20}, "Dot"},  {{-0.001f, 1, 5}, nullptr},
      {{5, 4.001f, 5}, nullptr},
  };
  for (const Case& c : cases) {
    const std::string* got = resolve_callout(c.point, areas);
    if (c.expected == nullptr) {
      EXPECT_EQ(got, nullptr) << c.point.x;
    } else {
      ASSERT_NE(got, nullptr) << c.expected;
      EXPECT_EQ(*got, c.expected);
    }
  }
  // With no areas to search the answer is null, as for a point outside them all.
  EXPECT_EQ(resolve_callout({0, 0, 0}, {}), nullptr);
}

}  // namespace areas_test
}  // namespace varlen::client
