/*
 * Builds the flat grid mesh of one terrain block: a unit square in the XZ plane whose triangles
 * are grouped into four consecutive index ranges, so that a quarter of the block can be addressed
 * on its own while all quarters share one vertex buffer.
 */
#include "torvu-impl/scene/terrain/geometry.hpp"

#include <vector>

#include "torvu-core/panic.hpp"

namespace torvu {

TerrainGeometry::TerrainGeometry() : data(SurfaceResource::new_embedded(SurfaceData())) {}

TerrainGeometry TerrainGeometry::create(glm::uvec2 block_size) {
  const u32 bx = block_size.x, by = block_size.y;
  // A side of one vertex would make the divisions by bx - 1 and by - 1 below divide by zero.
  if (bx < 2 || by < 2) panic("a terrain block needs at least two vertices a side");
  std::vector<StaticVertex> vertices;
  vertices.reserve(static_cast<usize>(bx) * by);
  for (u32 z = 0; z < by; ++z) {
    for (u32 x = 0; x < bx; ++x) {
      const f32 u = static_cast<f32>(x) / static_cast<f32>(bx - 1);
      const f32 v = static_cast<f32>(z) / static_cast<f32>(by - 1);
      StaticVertex vertex;
      vertex.position = glm::vec3(u, 0.0f, v);
      vertex.tex_coord = glm::vec2(u, v);
      vertex.normal = glm::vec3(0.0f, 1.0f, 0.0f);
      vertex.tangent = glm::vec4(1.0f, 0.0f, 0.0f, -1.0f);
      vertex.second_tex_coord = glm::vec2(0.0f);
      vertices.push_back(vertex);
    }
  }
  const u32 gx = (bx - 1) >> 1, gz = (by - 1) >> 1;
  struct Cells {
    u32 x0, x1, z0, z1;
  };
  // Same order as the children of QuadTreeNode, so an index names the same quarter in both. A
  // 33x33 block gives gx = 16 and 512 triangles per quarter; a 2x2 block puts its single cell in
  // the third and leaves the others empty.
  const Cells cells[4] = {{0, gx, 0, gz}, {gx, bx - 1, 0, gz}, {gx, bx - 1, gz, by - 1}, {0, gx, gz, by - 1}};
  std::vector<TriangleDefinition> triangles;
  triangles.reserve(static_cast<usize>(bx - 1) * (by - 1) * 2);
  TerrainGeometry geometry;
  for (usize q = 0; q < 4; ++q) {
    const usize offset = triangles.size();
    for (u32 z = cells[q].z0; z < cells[q].z1; ++z) {
      for (u32 x = cells[q].x0; x < cells[q].x1; ++x) {
        // Both triangles wind so that their face normal points to +Y, like the vertex normals.
        const u32 o = z * bx + x, p = (z + 1) * bx + x, r = (z + 1) * bx + x + 1, s = z * bx + x + 1;
        triangles.push_back(TriangleDefinition{{o, p, r}});
        triangles.push_back(TriangleDefinition{{r, s, o}});
      }
    }
    geometry.quadrants[q] = ElementRange::specific(offset, triangles.size() - offset);
  }
  auto buffer = VertexBuffer::from_vertices<StaticVertex>(vertices);
  if (!buffer) panic(buffer.error().debug());
  geometry.data =
      SurfaceResource::new_embedded(SurfaceData(std::move(*buffer), TriangleBuffer{std::move(triangles), 0}));
  return geometry;
}

}  // namespace torvu
