#include "client/fx/grenade_visuals.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace varlen::client {
namespace grenade_visuals_test {

void expect_near(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-6f);
  EXPECT_NEAR(a.y, b.y, 1e-6f);
  EXPECT_NEAR(a.z, b.z, 1e-6f);
}

TEST(DoubleShellSphere, RowsRunFromPoleToPoleAndTrianglesJoinNeighbouringRows) {
  std::vector<torvu::StaticVertex> vertices(3);  // a shell is appended after what is there
  std::vector<torvu::TriangleDefinition> triangles;
  make_double_shell_sphere(2, 4, 5, false, vertices, triangles, 2.0f);
  ASSERT_EQ(vertices.size(), 3u + 3 * 5);
  ASSERT_EQ(triangles.size(), 2u * 2 * 4);
  // Ring 0 is the +Y pole, ring 1 the equator from +X through +Z, ring 2 the -Y pole.
  expect_near(vertices[3].position, {0.0f, 2.0f, 0.0f});
  expect_near(vertices[3 + 5 + 0].position, {2.0f, 0.0f, 0.0f});
  expect_near(vertices[3 + 5 + 1].position, {0.0f, 0.0f, 2.0f});
  expect_near(vertices[3 + 5 + 4].position, {2.0f, 0.0f, 0.0f});
  expect_near(vertices[3 + 10 + 2].position, {0.0f, -2.0f, 0.0f});
  expect_near(vertices[3 + 5 + 1].normal, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(vertices[3 + 5 + 1].tex_coord, glm::vec2(0.0f));
  EXPECT_EQ(vertices[3 + 5 + 1].tangent, glm::vec4(0.0f));
  EXPECT_EQ(triangles[0].indices, (std::array<torvu::u32, 3>{3, 4, 8}));
  EXPECT_EQ(triangles[1].indices, (std::array<torvu::u32, 3>{4, 9, 8}));
  EXPECT_EQ(triangles.back().indices, (std::array<torvu::u32, 3>{12, 17, 16}));

  make_double_shell_sphere(2, 4, 5, true, vertices, triangles, 1.0f);
  ASSERT_EQ(vertices.size(), 3u + 2 * 15);
  expect_near(vertices[18 + 5 + 1].normal, {0.0f, 0.0f, -1.0f});
  expect_near(vertices[18 + 5 + 1].position, {0.0f, 0.0f, 1.0f});
  EXPECT_EQ(triangles[16].indices, (std::array<torvu::u32, 3>{18, 23, 19}));
  EXPECT_EQ(triangles[17].indices, (std::array<torvu::u32, 3>{19, 23, 24}));
}

}  // namespace grenade_visuals_test
}  // namespace varlen::client
