/*
 * Holds RayMesh::first_hit against a plain search over all triangles, then fixes its rules on a
 * small hand-made mesh. The random part builds triangles and rays from one seeded generator and
 * compares distance, triangle and normal of both answers. The table covers what random rays hardly
 * ever meet: edges, corners, rays in the plane and triangles without area.
 */
#include "torvu-impl/physics/ray_mesh.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <random>
#include <vector>

#include <glm/geometric.hpp>

namespace torvu::ray_mesh_test {
namespace {

using physics::RayMesh;
using Triangle = RayMesh::Triangle;

// The first hit over every triangle one by one, in double precision, with the mesh's rules.
std::optional<RayMesh::Hit> brute_force(const std::vector<Triangle>& triangles, glm::vec3 origin_f,
                                        glm::vec3 direction_f, f32 max_toi) {
  using V = glm::dvec3;
  const V origin(origin_f);
  const V direction(direction_f);
  std::optional<RayMesh::Hit> best;
  double best_toi = max_toi;
  for (const Triangle& t : triangles) {
    const V a(t.a), b(t.b), c(t.c);
    const V n = glm::cross(b - a, c - a);
    // `start` and `end` are the heights of the ray's two ends over the triangle's plane, scaled by
    // the length of n. The far end lies at the best hit so far, so a triangle behind that hit is
    // not crossed any more.
    const double start = glm::dot(n, origin - a);
    const double end = start + glm::dot(n, direction) * best_toi;
    // Only a strict change of side counts. A ray that starts in the plane or runs along it has a
    // zero here, and a triangle without area has n = 0 and so two zeros.
    if (!((start > 0 && end < 0) || (start < 0 && end > 0))) continue;
    // From height 2 straight down with a reach of 10, the heights are 2 and -8 for a unit normal:
    // 2 / 10 × 10 = 2.
    const double toi = start / (start - end) * best_toi;
    const V p = origin + direction * toi;
    // The three products below are the parts of the triangle seen from p, and they add up to
    // dot(n, n). The tolerance is thus a fraction of the triangle's own size and lets points
    // slightly past an edge count.
    const double tolerance = -1e-4 * glm::dot(n, n);
    if (glm::dot(glm::cross(a - p, b - p), n) < tolerance || glm::dot(glm::cross(b - p, c - p), n) < tolerance ||
        glm::dot(glm::cross(c - p, a - p), n) < tolerance)
      continue;
    best_toi = toi;
    const glm::vec3 unit(glm::normalize(n));
    // A positive `start` means the origin is on the side n points to; otherwise the normal is
    // flipped, so it faces the ray's origin.
    best = RayMesh::Hit{static_cast<f32>(toi), start > 0 ? unit : -unit, t.index};
  }
  return best;
}

// Small triangles spread over a wide cube: the other two corners lie within 2 of the first on each
// axis. The generator is taken by reference, so each call continues its sequence.
std::vector<Triangle> soup(std::mt19937& random, usize count) {
  std::uniform_real_distribution<f32> at(-20.0f, 20.0f);
  std::uniform_real_distribution<f32> size(-2.0f, 2.0f);
  std::vector<Triangle> triangles(count);
  for (usize i = 0; i < count; ++i) {
    const glm::vec3 a{at(random), at(random), at(random)};
    triangles[i] = Triangle{a, a + glm::vec3(size(random), size(random), size(random)),
                            a + glm::vec3(size(random), size(random), size(random)), static_cast<u32>(i)};
  }
  return triangles;
}

// The tree finds what a test of every triangle finds, for rays from anywhere, short and long.
TEST(RayMesh, FindsTheNearestTriangleAsATestOfEachWould) {
  std::mt19937 random(17);
  std::uniform_real_distribution<f32> any(-25.0f, 25.0f);
  for (usize count : {1u, 7u, 2000u}) {
    SCOPED_TRACE(count);
    const std::vector<Triangle> triangles = soup(random, count);
    const RayMesh mesh(triangles);
    usize hits = 0;
    for (int r = 0; r < 2000; ++r) {
      const glm::vec3 origin{any(random), any(random), any(random)};
      glm::vec3 toward{any(random), any(random), any(random)};
      // Half the rays aim at a triangle, so that small meshes are hit too.
      if (r % 2 == 0) {
        // The ray aims at the centroid, yet another triangle may lie in front; which one is hit is
        // left to the plain search.
        const Triangle& t = triangles[static_cast<usize>(r) % count];
        toward = (t.a + t.b + t.c) / 3.0f - origin;
      }
      const glm::vec3 direction = glm::normalize(toward);
      // The remainder by 4 pairs both kinds of ray with both lengths: 0 is aimed and long, 1
      // random and long, 2 aimed and short, 3 random and short.
      const f32 max_toi = r % 4 < 2 ? 80.0f : 10.0f;
      const auto expected = brute_force(triangles, origin, direction, max_toi);
      const auto found = mesh.first_hit(origin, direction, max_toi);
      ASSERT_EQ(found.has_value(), expected.has_value()) << "ray " << r;
      if (!found) continue;
      ++hits;
      // The tolerance grows with distance, as float error does: at 50 it is 1e-4 × 51 = 0.0051.
      EXPECT_NEAR(found->toi, expected->toi, 1e-4f * (1.0f + expected->toi)) << "ray " << r;
      EXPECT_EQ(found->triangle, expected->triangle) << "ray " << r;
      EXPECT_LT(glm::length(found->normal - expected->normal), 1e-4f) << "ray " << r;
    }
    // Guards against passing on misses alone. Just 500 rays are both aimed and long, so others
    // have to hit as well.
    EXPECT_GT(hits, 500u);
  }
}

// A unit square in the plane y = 0 as two triangles, the second listed with its corners turned.
TEST(RayMesh, SidesEdgesAndRaysThatDoNotCross) {
  // The numbering from 40 shows that a hit reports the triangle's own index, not its place in the
  // list, and leaves 0 free to mean either half.
  const std::vector<Triangle> square = {{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 40}, {{1, 0, 1}, {1, 0, 0}, {0, 0, 1}, 41},
                                        // No area: never met.
                                        {{0, 0.5f, 0}, {1, 0.5f, 1}, {2, 0.5f, 2}, 42}};
  const RayMesh mesh(square);
  struct Case {
    const char* what;
    glm::vec3 origin;
    glm::vec3 direction;
    f32 max_toi;
    std::optional<u32> triangle;  // none: no hit; 0: either half of the square
    f32 toi = 0.0f;
    glm::vec3 normal{0.0f};
  };
  // The slanted ray falls 1 while moving 1 along X, so it lands at (0, 0, 0.2) after √2, on an
  // outer edge, which counts as a hit. The ray of reach 1.5 ends above the square, which is 2
  // away.
  const std::vector<Case> cases = {
      {"down onto the first", {0.2f, 2, 0.2f}, {0, -1, 0}, 10, 40, 2, {0, 1, 0}},
      {"down onto the second", {0.8f, 2, 0.8f}, {0, -1, 0}, 10, 41, 2, {0, 1, 0}},
      {"up from below: the normal faces the ray", {0.2f, -3, 0.2f}, {0, 1, 0}, 10, 40, 3, {0, -1, 0}},
      // Passing the degenerate triangle's line on the way.
      {"on the shared edge", {0.5f, 1, 0.5f}, {0, -1, 0}, 10, 0, 1, {0, 1, 0}},
      {"on an outer corner", {1, 1, 1}, {0, -1, 0}, 10, 41, 1, {0, 1, 0}},
      {"just outside", {1.01f, 1, 0.5f}, {0, -1, 0}, 10, std::nullopt},
      {"too short", {0.2f, 2, 0.2f}, {0, -1, 0}, 1.5f, std::nullopt},
      {"starting in the plane", {0.2f, 0, 0.2f}, {0, -1, 0}, 10, std::nullopt},
      {"along the plane", {-1, 0, 0.2f}, {1, 0, 0}, 10, std::nullopt},
      {"a slanted ray", {-1, 1, 0.2f}, glm::normalize(glm::vec3(1, -1, 0)), 10, 40, 1.4142135f, {0, 1, 0}},
      {"no length", {0.2f, 2, 0.2f}, {0, -1, 0}, 0, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const auto hit = mesh.first_hit(k.origin, k.direction, k.max_toi);
    ASSERT_EQ(hit.has_value(), k.triangle.has_value());
    if (!hit) continue;
    // On the shared edge both triangles are met at the same distance, and no order between them is
    // promised.
    if (*k.triangle == 0) {
      EXPECT_TRUE(hit->triangle == 40 || hit->triangle == 41) << hit->triangle;
    } else {
      EXPECT_EQ(hit->triangle, *k.triangle);
    }
    EXPECT_NEAR(hit->toi, k.toi, 1e-5f);
    EXPECT_LT(glm::length(hit->normal - k.normal), 1e-6f);
  }
  // A mesh without triangles can be built and asked, and answers with no hit.
  EXPECT_FALSE(RayMesh(std::vector<Triangle>{}).first_hit({0, 1, 0}, {0, -1, 0}, 10));
}

}  // namespace
}  // namespace torvu::ray_mesh_test
