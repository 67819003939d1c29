/*
 * Tests the splitting of a polygon, given as 3D points in order, into triangles of vertex indices.
 * One table pins the exact output, including the order of triangles and of their corners, because
 * the results are compared as plain vectors. A second test checks coverage by area, where any
 * valid split would pass. The last one feeds in broken polygons, for which ending with a
 * predictable number of triangles is what counts.
 */
#include "torvu-math/triangulator.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <cmath>
#include <limits>
#include <vector>

namespace torvu {
namespace {

using Triangles = std::vector<std::array<usize, 3>>;

Triangles triangulated(const std::vector<glm::vec3>& vertices) {
  // A leftover triangle is put in on purpose, so a call that returned early without clearing the
  // output would fail even the cases that expect nothing.
  Triangles out = {{9, 9, 9}};  // emptied first
  triangulate(vertices, out);
  return out;
}

std::vector<glm::vec3> regular_polygon(int n) {
  std::vector<glm::vec3> out;
  for (int i = 0; i < n; ++i) {
    // Corners run counter-clockwise from (1, 0, 0); for n = 5 they are 72 degrees apart.
    const f32 a = 2.0f * 3.14159265f * static_cast<f32>(i) / static_cast<f32>(n);
    out.push_back({std::cos(a), std::sin(a), 0});
  }
  return out;
}

// The same points in another plane: (x, y, 0) becomes (x, 0, y) or (0, x, y).
std::vector<glm::vec3> to_xz(std::vector<glm::vec3> v) {
  // This mapping turns the normal of a counter-clockwise polygon from +z to -y, while to_yz turns
  // it to +x. The table expects the same indices for all of them, so the result must not depend on
  // the plane or on the sign of its normal.
  for (auto& p : v) p = {p.x, 0, p.y};
  return v;
}
std::vector<glm::vec3> to_yz(std::vector<glm::vec3> v) {
  for (auto& p : v) p = {0, p.x, p.y};
  return v;
}

// Fewer than three points, or points all on one line, give nothing. A quad is split from corner 0,
// or from its reflex corner if it has one: with corner 2 reflex both triangles start at 2. Larger
// polygons lose one corner at a time; the hexagon loses 0, then 5, then 4, and 1, 2, 3 remain.
TEST(Triangulate, PartsOfTheRule) {
  struct Case {
    const char* what;
    std::vector<glm::vec3> vertices;
    Triangles expected;
  };
  const std::vector<glm::vec3> pentagon = regular_polygon(5);
  const std::vector<glm::vec3> hexagon = regular_polygon(6);
  // In the edge case, corner 0 would give the triangle 4, 0, 1, but vertex 2 at (2, 2) lies on its
  // side from (0, 4) to (4, 0). That blocks the cut, so corner 1 goes first. Points 4, 0, 1 of the
  // collinear case have no area, yet they are cut as usual, which keeps the count at n - 2.
  const Case cases[] = {
      {"no vertices", {}, {}},
      {"one vertex", {{1, 2, 3}}, {}},
      {"two vertices", {{0, 0, 0}, {1, 0, 0}}, {}},
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}},
      {"five collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}, {}},
      {"square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}},
      {"concave quad, reflex corner 2",
       {{0, 0, 0}, {2, 0, 0}, {0.5f, 0.5f, 0}, {0, 2, 0}},
       {{2, 3, 0}, {2, 0, 1}}},
      {"concave quad, reflex corner 1",
       {{2, 0, 0}, {0.5f, 0.5f, 0}, {0, 2, 0}, {0, 0, 0}},
       {{1, 2, 3}, {1, 3, 0}}},
      {"quad with a repeated corner", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}},
      {"regular pentagon", pentagon, {{4, 0, 1}, {3, 4, 1}, {1, 2, 3}}},
      {"regular pentagon in xz", to_xz(pentagon), {{4, 0, 1}, {3, 4, 1}, {1, 2, 3}}},
      {"regular pentagon in yz", to_yz(pentagon), {{4, 0, 1}, {3, 4, 1}, {1, 2, 3}}},
      {"regular hexagon", hexagon, {{5, 0, 1}, {4, 5, 1}, {3, 4, 1}, {1, 2, 3}}},
      {"regular hexagon in xz", to_xz(hexagon), {{5, 0, 1}, {4, 5, 1}, {3, 4, 1}, {1, 2, 3}}},
      {"clockwise hexagon", {hexagon.rbegin(), hexagon.rend()}, {{5, 0, 1}, {4, 5, 1}, {3, 4, 1}, {1, 2, 3}}},
      {"vertex on the edge of the first candidate",
       {{0, 0, 0}, {4, 0, 0}, {2, 2, 0}, {4, 4, 0}, {0, 4, 0}},
       {{0, 1, 2}, {4, 0, 2}, {2, 3, 4}}},
      {"collinear first ear",
       {{1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}},
       {{4, 0, 1}, {3, 4, 1}, {1, 2, 3}}},
      // Corner 0 is reflex and its triangle holds no other corner: it must not be cut off.
      {"reflex corner with an empty triangle",
       {{2, 1, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}, {0, 0, 0}},
       {{0, 1, 2}, {4, 0, 2}, {2, 3, 4}}},
  };
  for (const auto& c : cases) EXPECT_EQ(triangulated(c.vertices), c.expected) << c.what;
}

// Twice the signed area of the triangle (a, b, c) in the xy plane.
f32 doubled_area(glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  // Positive for counter-clockwise corners: (0, 0), (1, 0), (0, 1) gives 1, twice the area of 0.5.
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// A split of n corners needs n - 2 triangles. With no negative area among them and a sum equal to
// the polygon's own area, nothing is left out or counted twice. The comb has 12 corners, so 10
// triangles, and an area of 5 + 3 * 2 = 11, which appears here doubled as 22.
TEST(Triangulate, ConcavePolygonsAreCoveredExactly) {
  struct Case {
    const char* what;
    std::vector<glm::vec3> vertices;
  };
  const Case cases[] = {
      {"comb",
       {{0, 0, 0},
        {5, 0, 0},
        {5, 3, 0},
        {4, 3, 0},
        {4, 1, 0},
        {3, 1, 0},
        {3, 3, 0},
        {2, 3, 0},
        {2, 1, 0},
        {1, 1, 0},
        {1, 3, 0},
        {0, 3, 0}}},
      {"arrow", {{0, 0, 0}, {3, 1, 0}, {6, 0, 0}, {3, 4, 0}}},
      {"L shape", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}},
      {"star",
       [] {
         std::vector<glm::vec3> v;
         for (int i = 0; i < 10; ++i) {
           const f32 a = 2.0f * 3.14159265f * static_cast<f32>(i) / 10.0f;
           // Even corners lie on radius 2 and odd ones on 0.7. That is below 2 * cos(36 degrees),
           // about 1.62, so each odd corner is reflex.
           const f32 r = i % 2 == 0 ? 2.0f : 0.7f;
           v.push_back({r * std::cos(a), r * std::sin(a), 0});
         }
         return v;
       }()},
  };
  for (const auto& c : cases) {
    const auto& v = c.vertices;
    // The sum is left undivided to match doubled_area, and the modulo joins the last corner to the
    // first. It is positive because the polygons above are listed counter-clockwise.
    f32 polygon_area = 0;
    for (usize i = 0; i < v.size(); ++i)
      polygon_area += v[i].x * v[(i + 1) % v.size()].y - v[(i + 1) % v.size()].x * v[i].y;
    const Triangles triangles = triangulated(v);
    ASSERT_EQ(triangles.size(), v.size() - 2) << c.what;
    f32 covered = 0;
    for (const auto& t : triangles) {
      const f32 area = doubled_area(v[t[0]], v[t[1]], v[t[2]]);
      // Every triangle keeps the polygon's winding: none is cut from outside it.
      EXPECT_GE(area, 0.0f) << c.what << ": " << t[0] << " " << t[1] << " " << t[2];
      covered += area;
    }
    EXPECT_NEAR(covered, polygon_area, 1e-4f) << c.what;
  }
}

// A NaN or infinite coordinate yields an empty result. Finite but crossing or bent polygons still
// yield n - 2 triangles, here 4 for 6 corners; which triangles they are is left open.
TEST(Triangulate, BadPolygonsEndWithoutHanging) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  EXPECT_TRUE(triangulated({{0, 0, 0}, {1, 0, 0}, {nan, 1, 0}, {0, 1, 0}, {0, 0.5f, 0}}).empty());
  const f32 inf = std::numeric_limits<f32>::infinity();
  EXPECT_TRUE(triangulated({{0, 0, 0}, {inf, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0.5f, 0}}).empty());
  // A bow tie crossing itself, with a loop: no clean ear may be left, but every corner is cut.
  const std::vector<glm::vec3> bow = {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}, {1, 3, 0}, {-1, 1, 0}};
  EXPECT_EQ(triangulated(bow).size(), bow.size() - 2);
  // Bent out of its plane.
  const std::vector<glm::vec3> bent = {{0, 0, 0}, {1, 0, 1}, {2, 0, 0}, {2, 2, 1}, {1, 1, -3}, {0, 2, 1}};
  EXPECT_EQ(triangulated(bent).size(), bent.size() - 2);
}

}  // namespace
}  // namespace torvu
