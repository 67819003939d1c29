#pragma once

// Tangents of a large surface with a pool's threads sharing the work.
#include <expected>
#include <span>

#include "torvu-impl/scene/surface_data.hpp"

namespace torvu {

class TaskPool;

// A triangle's share of its corners' tangent sums: none when it names a vertex that does not
// exist or has no area in texture space.
struct TriangleDirections {
  glm::vec3 s{0.0f};
  glm::vec3 t{0.0f};
  bool adds = false;
  bool degenerate = false;  // two corners at one position: warned about
};

// The directions of a triangle with these corner positions and texture coordinates, to the bits
// the tangent passes work out.
TriangleDirections triangle_directions(const glm::vec3 (&positions)[3], const glm::vec2 (&tex_coords)[3]);

// What `data.calculate_tangents()` does, to the same bits, with the threads of `pool` (when
// given) working out the triangles' directions and the vertices' tangents beside the calling
// thread. Completes when called from the only thread of its pool.
std::expected<void, VertexFetchError> calculate_tangents(SurfaceData& data, TaskPool* pool);
// The directions of a run of consecutive triangles, with bounds on the vertices they name: a
// vertex outside [lowest, highest] is in none of them.
struct TangentPiece {
  std::span<const TriangleDirections> directions;
  u32 lowest = 0;
  u32 highest = ~u32(0);
};

// The same, with the directions of the triangles already worked out by `triangle_directions` from
// the surface's own vertices: `pieces` in triangle order, one direction a triangle. Pieces that do
// not cover the triangles exactly are not used.
std::expected<void, VertexFetchError> calculate_tangents(SurfaceData& data, TaskPool* pool,
                                                         std::span<const TangentPiece> pieces);

}  // namespace torvu
