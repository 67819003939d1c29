/*
 * Builds cube, quad, cylinder, sphere, cone and torus meshes and checks them in three ways: by
 * triangle counts and bounds, by a few vertices and indices whose place in the buffers is fixed,
 * and by whether they can be lit. Vertices are read back through their attribute usage rather than
 * through raw offsets, so these tests depend on which attributes a mesh carries and not on its
 * byte layout. The last test turns to the shared built-in resources and pins their order, their
 * ids and two of their UUIDs.
 */
#include "torvu-impl/scene/surface_primitives.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-math/aabb.hpp"

namespace torvu::surface_primitives_test {

// Grows a fresh box by one position at a time. This relies on the fresh box adding no point of its
// own: with the origin included, the moved cube would report a min.x of 0 instead of 4.5.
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
  // The triangle counts follow from the tessellation. Four cylinder sides give 4 * 2 wall
  // triangles plus 4 for each cap, 16 in all; four cone sides give 4 plus 4 for the base. The
  // sphere loses one triangle per segment at each pole, 32 * (2 * 32 - 2), and the torus has 32 *
  // 32 * 2 triangles over 33 * 33 vertices.
  const Case cases[] = {
      {"cube", make_cube(glm::mat4(1.0f)), 24, 12, glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"moved cube", make_cube(glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0))), 24, 12, {4.5f, -0.5f, -0.5f},
       {5.5f, 0.5f, 0.5f}},
      {"cylinder", make_cylinder(4, 1.0f, 2.0f, glm::mat4(1.0f)), 0, 16, {-1, 0, -1}, {1, 2, 1}},
      {"sphere", make_sphere(32, 32, 1.0f, glm::mat4(1.0f)), 0, 32 * 62, glm::vec3(-1.0f), glm::vec3(1.0f)},
      {"cone", make_cone(4, 0.5f, 3.0f, glm::mat4(1.0f)), 0, 8, {-0.5f, 0, -0.5f}, {0.5f, 3, 0.5f}},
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
    // The comparison adds 0 or 1. A total of 1 means the four triangles of the top cap index one
    // centre vertex instead of each bringing a copy.
    top_centres += *cylinder.vertex_buffer.read_vec3(i, VertexAttributeUsage::Position) == glm::vec3(0, 2, 0);
  }
  EXPECT_EQ(top_centres, 1);

  const SurfaceData torus = make_torus();
  // With 33 vertices in a row, index 33 sits directly after vertex 0 in the next row and 34 is its
  // neighbour, so these two triangles form the first quad of the grid.
  EXPECT_EQ(torus.geometry_buffer.triangles[0], (TriangleDefinition{{34, 0, 33}}));
  EXPECT_EQ(torus.geometry_buffer.triangles[1], (TriangleDefinition{{34, 1, 0}}));
  // Vertex 1 is one of 32 steps around, 360 / 32 = 11.25 degrees, which gives the angle used
  // below.
  const glm::vec3 n = *torus.vertex_buffer.read_vec3(1, VertexAttributeUsage::Normal);
  const f32 a = glm::radians(11.25f);
  EXPECT_NEAR(n.x, std::cos(a), 1e-5f);
  EXPECT_NEAR(n.y, 0.0f, 1e-5f);
  EXPECT_NEAR(n.z, std::sin(a), 1e-5f);
}

TEST(SurfacePrimitives, SphereAndConeAsLaidOut) {
  const SurfaceData sphere = make_sphere(32, 32, 2.0f, glm::mat4(1.0f));
  EXPECT_EQ(*sphere.vertex_buffer.read_vec3(0, VertexAttributeUsage::Position), glm::vec3(0, 0, 2));
  EXPECT_EQ(*sphere.vertex_buffer.read_vec2(0, VertexAttributeUsage::TexCoord0), glm::vec2(0, 0));
  for (u32 i = 0; i < sphere.vertex_buffer.vertex_count; ++i) {
    // Sphere normals keep the radius as their length, 2 here, so code that needs unit normals must
    // normalise them first.
    EXPECT_NEAR(glm::length(*sphere.vertex_buffer.read_vec3(i, VertexAttributeUsage::Normal)), 2.0f, 1e-5f) << i;
  }
  // The first side's face normal, after its base triangle (centre, two rim points).
  const glm::vec3 side = *make_cone(4, 0.5f, 3.0f, glm::mat4(1.0f)).vertex_buffer.read_vec3(3, VertexAttributeUsage::Normal);
  // The expected normal is the plain cross product of two edges, not brought to unit length. For
  // rim points (0.5, 0, 0) and (0, 0, 0.5) and the apex (0, 3, 0), the edges (-0.5, 3, 0) and
  // (-0.5, 0, 0.5) give (1.5, 0.25, 1.5).
  EXPECT_NEAR(side.x, 1.5f, 1e-5f);
  EXPECT_NEAR(side.y, 0.25f, 1e-5f);
  EXPECT_NEAR(side.z, 1.5f, 1e-5f);
}

// What the standard shader needs to light a primitive: front faces whose vertex normals point
// out of them, and a finite unit tangent with a handedness sign at every vertex (a zero tangent
// becomes a frame of NaNs and a black surface).
TEST(SurfacePrimitives, EveryPrimitiveCanBeShaded) {
  struct Case {
    const char* what;
    SurfaceData data;
  };
  // Turned and uniformly scaled: tangents follow the normals' transform, so only a conformal one
  // keeps them perpendicular.
  const glm::mat4 turned = glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)), 0.7f, glm::vec3(1, 1, 0));
  const Case cases[] = {
      {"cube", make_cube(glm::mat4(1.0f))},
      {"turned cube", make_cube(turned)},
      {"sphere of radius 0.5", make_sphere(12, 8, 0.5f, glm::mat4(1.0f))},
      {"cone", make_cone(8, 1.0f, 1.0f, glm::mat4(1.0f))},
      {"turned cone", make_cone(8, 1.0f, 1.0f, turned)},
      {"cylinder", make_cylinder(8, 1.0f, 1.0f, glm::mat4(1.0f))},
      {"centred quad", make_centered_xy_quad()},
      {"torus", make_torus()},
  };
  for (const Case& c : cases) {
    const VertexBuffer& vertices = c.data.vertex_buffer;
    usize bad_tangents = 0;
    for (u32 i = 0; i < vertices.vertex_count; ++i) {
      const auto t = *vertices.read_vec4(i, VertexAttributeUsage::Tangent);
      const glm::vec3 n = glm::normalize(*vertices.read_vec3(i, VertexAttributeUsage::Normal));
      // Normalising a zero tangent divides by zero and yields NaNs, which the isfinite checks
      // below turn into a counted failure.
      const glm::vec3 d = glm::normalize(glm::vec3(t));
      const bool good = std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z) && std::abs(t.w) == 1.0f &&
                        std::abs(glm::dot(d, n)) < 1e-3f;
      bad_tangents += !good;
    }
    EXPECT_EQ(bad_tangents, 0u) << c.what;
    usize inward = 0;
    for (const TriangleDefinition& tri : c.data.geometry_buffer.triangles) {
      glm::vec3 p[3], n(0.0f);
      for (usize k = 0; k < 3; ++k) {
        p[k] = *vertices.read_vec3(tri[k], VertexAttributeUsage::Position);
        n += glm::normalize(*vertices.read_vec3(tri[k], VertexAttributeUsage::Normal));
      }
      // The face normal from the winding must lie on the same side as the summed vertex normals.
      // Zero counts as inward too, so a triangle with no area fails as well.
      inward += glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), n) <= 0.0f;
    }
    EXPECT_EQ(inward, 0u) << c.what;
  }
}

TEST(SurfacePrimitives, BuiltInsUnderTheirIdsAndUuids) {
  const std::span<const BuiltInResource<SurfaceData>* const> list = built_in_surfaces();
  // This has to be an assertion that stops the test, because the loop and the checks below index
  // up to element 5.
  ASSERT_EQ(list.size(), 6u);
  const char* ids[] = {"Cube Surface", "Quad Surface", "Cylinder Surface", "Sphere Surface", "Cone Surface", "Torus Surface"};
  for (usize i = 0; i < 6; ++i) {
    EXPECT_EQ(list[i]->id, std::filesystem::path(ids[i]));
    EXPECT_TRUE(list[i]->resource.untyped.is_ok()) << ids[i];
  }
  EXPECT_EQ(list[3]->resource.untyped.resource_uuid(), uuid_literal("ff1811ba-b9ad-4c37-89b8-503f79aaa4bd"));
  EXPECT_EQ(list[0]->resource.untyped.resource_uuid(), uuid_literal("d3a4604a-e1c6-430b-b524-8d3213723952"));
  EXPECT_EQ(built_in_surfaces()[0], list[0]);  // made once
}

}  // namespace torvu::surface_primitives_test
