#include "torvu-impl/scene/raw_mesh_builder.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "torvu-impl/scene/surface_data.hpp"

namespace torvu::raw_mesh_builder_test {
namespace {

struct Point {
  f32 x = 0, y = 0, z = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

TEST(RawMeshBuilder, EqualCornersShareOneVertexAndTrailingIndicesAreDropped) {
  RawMeshBuilder<Point> builder(4, 4);
  const Point a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
  std::vector<bool> added;
  for (const Point& p : {a, b, a, c}) added.push_back(builder.insert(p));
  EXPECT_EQ(added, (std::vector<bool>{true, true, false, true}));
  EXPECT_EQ(builder.last_index(), 2u);
  const RawMesh<Point> mesh = std::move(builder).build();
  EXPECT_EQ(mesh.vertices, (std::vector<Point>{a, b, c}));
  ASSERT_EQ(mesh.triangles.size(), 1u);
  EXPECT_EQ(mesh.triangles[0], (TriangleDefinition{{0, 1, 0}}));

  // A NaN is never equal to itself, so each such corner is a vertex of its own.
  RawMeshBuilder<Point> odd(1, 1);
  const Point nan{std::numeric_limits<f32>::quiet_NaN(), 0, 0};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(odd.insert(nan));
  EXPECT_EQ(std::move(odd).build().triangles, (std::vector<TriangleDefinition>{TriangleDefinition{{0, 1, 2}}}));
  EXPECT_TRUE(std::move(RawMeshBuilder<Point>(0, 0)).build().vertices.empty());

  // Vertices that differ only in their second texture coordinates are two.
  RawMeshBuilder<StaticVertex> statics(2, 2);
  StaticVertex first;
  StaticVertex second = first;
  second.second_tex_coord = {0.5f, 0.5f};
  EXPECT_TRUE(statics.insert(first));
  EXPECT_TRUE(statics.insert(second));
  EXPECT_FALSE(statics.insert(first));
}

}  // namespace
}  // namespace torvu::raw_mesh_builder_test
