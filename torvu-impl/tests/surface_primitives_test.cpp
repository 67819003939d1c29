/*
 * Checks the generated shapes by their measurable results: vertex and triangle counts, bounding
 * boxes, a few exact triangles and normals, and the fixed identity of the shared built-in
 * surfaces. Bounds are recomputed from the vertex buffer through bounds_of, so they test the
 * positions actually stored.
 */
#include "torvu-impl/surface_primitives.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-math/aabb.hpp"

namespace torvu::surface_primitives_test {

// Relies on a default box containing no point: if it started at the origin, the moved cube could
// not report a minimum x of 4.5.
AxisAlignedBoundingBox bounds_of(const SurfaceData& data) {
  AxisAlignedBoundingBox box;
  for (u32 i = 0; i < data.vertex_buffer.vertex_count; ++i) box.add_point(*data.vertex_buffer.read_vec3(i, VertexAttributeUsage::Position));
  return box;
}

TEST(SurfacePrimitives, VertexCountsAndBounds) {
  struct Case {
    const char* what;
    SurfaceData data;
    u32 vertices;  // 0: not pinned
    usize triangles;
    glm::vec3 min, max;
  };
  // A cube has 6 faces of 4 vertices and 2 triangles. The four-sided cylinder needs two wall
  // triangles and one per cap for each side, 4 * 4 = 16. The torus is a 33 x 33 vertex grid with
  // 32 * 32 * 2 = 2048 triangles.
  const Case cases[] = {
      {"cube", make_cube(glm::mat4(1.0f)), 24, 12, glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"moved cube", make_cube(glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0))), 24, 12, {4.5f, -0.5f, -0.5f},
       {5.5f, 0.5f, 0.5f}},
      {"cylinder", make_cylinder(4, 1.0f, 2.0f, glm::mat4(1.0f)), 0, 16, {-1, 0, -1}, {1, 2, 1}},
      {"centred quad", make_centered_xy_quad(), 4, 2, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
      {"torus", make_torus(), 1089, 2048, {-1.25f, -0.25f, -1.25f}, {1.25f, 0.25f, 1.25f}},
  };
  for (const Case& c : cases) {
    if (c.vertices != 0) {
      EXPECT_EQ(c.data.vertex_buffer.vertex_count, c.vertices) << c.what;
    }
    EXPECT_EQ(c.data.geometry_buffer.triangles.size(), c.triangles) << c.what;
    const AxisAlignedBoundingBox box = bounds_of(c.data);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(box.min[i], c.min[i], 1e-4f) << c.what << " " << i;
      EXPECT_NEAR(box.max[i], c.max[i], 1e-4f) << c.what << " " << i;
    }
  }
}

TEST(SurfacePrimitives, CylinderSharesItsCapCentresAndTorusStartsAsLaidOut) {
  const SurfaceData cylinder = make_cylinder(4, 1.0f, 2.0f, glm::mat4(1.0f));
  int top_centres = 0;
  for (u32 i = 0; i < cylinder.vertex_buffer.vertex_count; ++i) {
    // The comparison binds before += and adds 0 or 1. A centre repeated for each side would give
    // 4.
    top_centres += *cylinder.vertex_buffer.read_vec3(i, VertexAttributeUsage::Position) == glm::vec3(0, 2, 0);
  }
  EXPECT_EQ(top_centres, 1);

  const SurfaceData torus = make_torus();
  // With 33 vertices in a row, 33 and 34 lie directly after 0 and 1 in the next row, so these two
  // triangles fill the first grid cell.
  EXPECT_EQ(torus.geometry_buffer.triangles[0], (TriangleDefinition{{34, 0, 33}}));
  EXPECT_EQ(torus.geometry_buffer.triangles[1], (TriangleDefinition{{34, 1, 0}}));
  const glm::vec3 n = *torus.vertex_buffer.read_vec3(1, VertexAttributeUsage::Normal);
  // One of 32 steps round the ring: 360 / 32 = 11.25 degrees.
  const f32 a = glm::radians(11.25f);
  EXPECT_NEAR(n.x, std::cos(a), 1e-5f);
  EXPECT_NEAR(n.y, 0.0f, 1e-5f);
  EXPECT_NEAR(n.z, std::sin(a), 1e-5f);
}

TEST(SurfacePrimitives, BuiltInsUnderTheirIdsAndUuids) {
  const std::span<const BuiltInResource<SurfaceData>* const> list = built_in_surfaces();
  // Must hold before the loop, which indexes six entries.
  ASSERT_EQ(list.size(), 6u);
  const char* ids[] = {"Cube Surface", "Quad Surface", "Cylinder Surface", "Sphere Surface", "Cone Surface", "Torus Surface"};
  for (usize i = 0; i < 6; ++i) {
    EXPECT_EQ(list[i]->id, std::filesystem::path(ids[i]));
    EXPECT_TRUE(list[i]->resource.untyped.is_ok()) << ids[i];
  }
  // Position in the list and UUID are pinned together: entry 3 is the sphere, entry 0 the cube.
  EXPECT_EQ(list[3]->resource.untyped.resource_uuid(), uuid_literal("ff1811ba-b9ad-4c37-89b8-503f79aaa4bd"));
  EXPECT_EQ(list[0]->resource.untyped.resource_uuid(), uuid_literal("d3a4604a-e1c6-430b-b524-8d3213723952"));
  EXPECT_EQ(built_in_surfaces()[0], list[0]);  // made once
}

}  // namespace torvu::surface_primitives_test
