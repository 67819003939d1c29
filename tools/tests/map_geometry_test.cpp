/*
 * Checks the meshes that shape_geometry builds for single map shapes. A small helper makes a shape
 * from a kind and a size, and each test inspects the vertex streams, index list and face ranges
 * that come back. One table-driven test covers the structure of the solid kinds, another the
 * texture scale of a box, and the last the kinds that yield no mesh.
 */
#include "varlen-tools/map_geometry.hpp"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

namespace varlen::tools {
namespace {

MapShape shape_of(ShapeKind kind, glm::vec3 size) {
  MapShape s;
  s.kind = kind;
  s.name = "s";
  s.size = size;
  return s;
}

// Every kind: the streams line up, faces cover the vertices and triangles in order, each
// triangle winds toward its vertices' normals, and the shape fills its size.
TEST(MapGeometry, EveryKindHasConsistentWoundFacesWithinItsSize) {
  struct Case {
    ShapeKind kind;
    glm::vec3 size;
    usize vertices, triangles;
    glm::vec3 low, high;
  };
  constexpr u32 n = kRoundSegments;
  // Counts follow from unshared corners: a ramp is three quads and two triangles, so 3 * 4 + 2 * 3
  // = 18 vertices and 3 * 2 + 2 = 8 triangles. A volume spans -1 to 1 whatever its size, hence the
  // 8 m case with unit bounds. A dome's bounds start at y = 0 and reach half its size, and its
  // counts leave no room for a base disc.
  const Case cases[] = {
      {ShapeKind::Box, {2, 4, 6}, 24, 12, {-1, -2, -3}, {1, 2, 3}},
      {ShapeKind::Volume, {8, 8, 8}, 24, 12, {-1, -1, -1}, {1, 1, 1}},
      {ShapeKind::Ramp, {4, 2, 2}, 18, 8, {-2, -1, -1}, {2, 1, 1}},
      {ShapeKind::Cylinder, {2, 3, 2}, n * 4 + 2 * n, n * 2 + 2 * (n - 2), {-1, -1.5f, -1}, {1, 1.5f, 1}},
      {ShapeKind::Sphere, {2, 2, 2}, n * 3 * 2 + n * 4 * (n / 2 - 2), n * 2 + n * 2 * (n / 2 - 2), {-1, -1, -1}, {1, 1, 1}},
      {ShapeKind::Dome, {4, 4, 4}, n * 3 + n * 4 * (n / 4 - 1), n + n * 2 * (n / 4 - 1), {-2, 0, -2}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shape_kind_name(c.kind));
    const ShapeGeometry g = shape_geometry(shape_of(c.kind, c.size));
    EXPECT_EQ(g.positions.size(), c.vertices);
    EXPECT_EQ(g.normals.size(), c.vertices);
    EXPECT_EQ(g.tex_coords.size(), c.vertices);
    EXPECT_EQ(g.indices.size(), c.triangles * 3);
    glm::vec3 low(1e9f), high(-1e9f);
    for (const glm::vec3& p : g.positions) {
      low = glm::min(low, p);
      high = glm::max(high, p);
    }
    EXPECT_LT(glm::distance(low, c.low), 1e-5f);
    EXPECT_LT(glm::distance(high, c.high), 1e-5f);
    // Running totals prove that the faces follow one another without gaps or overlaps; the sums
    // after the loop prove that nothing is left over.
    u32 next_vertex = 0, next_index = 0;
    for (const ShapeFace& f : g.faces) {
      EXPECT_EQ(f.first_vertex, next_vertex);
      EXPECT_EQ(f.first_index, next_index);
      next_vertex += f.vertex_count;
      next_index += f.index_count;
      for (u32 k = f.first_index; k < f.first_index + f.index_count; ++k) {
        // Indices count from the start of the whole mesh, not of the face, and may not reach into
        // another face's vertices.
        EXPECT_GE(g.indices[k], f.first_vertex);
        EXPECT_LT(g.indices[k], f.first_vertex + f.vertex_count);
      }
    }
    EXPECT_EQ(next_vertex, g.positions.size());
    EXPECT_EQ(next_index, g.indices.size());
    for (usize t = 0; t < g.indices.size(); t += 3) {
      const glm::vec3 a = g.positions[g.indices[t]], b = g.positions[g.indices[t + 1]], cc = g.positions[g.indices[t + 2]];
      // Only the sign matters, so neither vector is normalized. A triangle without area gives a
      // zero cross product and fails too.
      const glm::vec3 facing = glm::cross(b - a, cc - a);
      const glm::vec3 normal = g.normals[g.indices[t]] + g.normals[g.indices[t + 1]] + g.normals[g.indices[t + 2]];
      EXPECT_GT(glm::dot(facing, normal), 0.0f) << "triangle " << t / 3;
    }
    for (const glm::vec3& normal : g.normals) EXPECT_NEAR(glm::length(normal), 1.0f, 1e-5f);
  }
}

// Texture coordinates run one unit per metre, so a map's textures keep their scale on every face.
TEST(MapGeometry, TextureCoordinatesMeasureMetres) {
  const ShapeGeometry g = shape_geometry(shape_of(ShapeKind::Box, {2, 4, 6}));
  for (const ShapeFace& f : g.faces) {
    glm::vec2 low(1e9f), high(-1e9f);
    for (u32 v = f.first_vertex; v < f.first_vertex + f.vertex_count; ++v) {
      low = glm::min(low, g.tex_coords[v]);
      high = glm::max(high, g.tex_coords[v]);
    }
    // Comparing areas leaves open which texture axis follows which edge: a face toward X must
    // cover 4 * 6 = 24 either way round.
    const glm::vec2 extent = high - low;
    const f32 area = extent.x * extent.y;
    const glm::vec3 n = g.normals[f.first_vertex];
    const f32 expected = std::abs(n.x) > 0.5f ? 4 * 6 : std::abs(n.y) > 0.5f ? 2 * 6 : 2 * 4;
    EXPECT_NEAR(area, expected, 1e-4f);
  }
}

TEST(MapGeometry, MarkersAndLightsHaveNone) {
  EXPECT_TRUE(shape_geometry(shape_of(ShapeKind::Marker, {1, 1, 1})).positions.empty());
  EXPECT_TRUE(shape_geometry(shape_of(ShapeKind::Light, {1, 1, 1})).faces.empty());
}

}  // namespace
}  // namespace varlen::tools
