/*
 * Checks which numbers the 2D shape constructors accept and which they refuse. A constructor
 * returns an optional shape, so a refusal shows as an empty result rather than an error.
 * Primitives are covered by a table of accepted and refused inputs; triangle meshes are also
 * checked for the lists they keep.
 */
#include "torvu-impl/physics/dim2/native_shape.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace torvu::dim2::physics::native_shape_test {
namespace {

constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kInf = std::numeric_limits<f32>::infinity();

TEST(NativeShape, PrimitivesRefuseWhatTheEngineCannotTake) {
  struct Case {
    const char* what;
    std::optional<NativeShape> shape;
    bool accepted;
  };
  // Zero is judged by what is left of the shape. A ball may have radius 0, but a cuboid may not
  // have a half extent of 0. A capsule needs a length or a radius: it passes with either one at
  // zero and fails with both. Negative, NaN and infinite values in the table are refused.
  const Case cases[] = {
      {"ball", NativeShape::ball(0.5f), true},
      {"ball of zero radius", NativeShape::ball(0.0f), true},
      {"ball of negative radius", NativeShape::ball(-0.5f), false},
      {"ball of NaN radius", NativeShape::ball(kNan), false},
      {"cuboid", NativeShape::cuboid({0.5f, 0.5f}), true},
      {"cuboid at the inspector's minimum", NativeShape::cuboid({0.001f, 0.001f}), true},
      {"cuboid of negative width", NativeShape::cuboid({-0.5f, 0.5f}), false},
      {"flat cuboid", NativeShape::cuboid({0.5f, 0.0f}), false},
      {"infinite cuboid", NativeShape::cuboid({kInf, 1.0f}), false},
      {"capsule", NativeShape::capsule({0, 0}, {0, 1}, 0.5f), true},
      {"capsule around a point", NativeShape::capsule({0, 0}, {0, 0}, 0.5f), true},
      {"capsule without radius", NativeShape::capsule({0, 0}, {0, 1}, 0.0f), true},
      {"capsule without radius around a point", NativeShape::capsule({0, 0}, {0, 0}, 0.0f), false},
      {"capsule of negative radius", NativeShape::capsule({0, 0}, {0, 1}, -1.0f), false},
      {"segment", NativeShape::segment({0, 0}, {0, 1}), true},
      {"segment of no length", NativeShape::segment({1, 1}, {1, 1}), false},
      {"segment with a NaN end", NativeShape::segment({0, 0}, {kNan, 1}), false},
      {"triangle", NativeShape::triangle({0, 0}, {1, 0}, {0, 1}), true},
      {"triangle on a line", NativeShape::triangle({0, 0}, {1, 0}, {2, 0}), false},
      {"triangle with two equal corners", NativeShape::triangle({0, 0}, {0, 0}, {0, 1}), false},
      {"triangle thinner than the engine's slop", NativeShape::triangle({0, 0}, {0.001f, 0}, {0, 1}), false},
      {"triangle with an infinite corner", NativeShape::triangle({0, 0}, {kInf, 0}, {0, 1}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.shape.has_value(), c.accepted) << c.what;
}

TEST(NativeShape, TriangleMeshesKeepTheirListsAndNeedOneSolidTriangle) {
  // A unit square, cut along the diagonal from corner 0 to corner 2 into two triangles.
  const std::vector<glm::vec2> square{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::optional<NativeShape> mesh = NativeShape::trimesh(square, {{0, 1, 2}, {0, 2, 3}});
  ASSERT_TRUE(mesh);
  const NativeShape::TriMesh* lists = mesh->as<NativeShape::TriMesh>();
  ASSERT_NE(lists, nullptr);
  // The vertices come back unchanged and in order, so the triangle indices still point at the same
  // corners.
  EXPECT_EQ(lists->vertices, square);
  EXPECT_EQ(lists->triangles.size(), 2u);

  // Degenerate triangles may sit beside solid ones; on their own they are refused.
  EXPECT_TRUE(NativeShape::trimesh(square, {{0, 1, 2}, {0, 0, 1}}));
  // The first triangle repeats a corner and the second is a single point, so neither has an area.
  EXPECT_FALSE(NativeShape::trimesh(square, {{0, 0, 1}, {1, 1, 1}}));
  EXPECT_FALSE(NativeShape::trimesh(square, {}));
  EXPECT_FALSE(NativeShape::trimesh({}, {}));
  // An index past the vertices refuses the whole mesh.
  EXPECT_FALSE(NativeShape::trimesh(square, {{0, 1, 2}, {0, 2, 4}}));
  // The indices are valid here; the NaN in the third vertex alone refuses the mesh.
  EXPECT_FALSE(NativeShape::trimesh({{0, 0}, {1, 0}, {kNan, 1}}, {{0, 1, 2}}));
}

}  // namespace
}  // namespace torvu::dim2::physics::native_shape_test
