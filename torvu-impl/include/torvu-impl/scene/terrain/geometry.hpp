#pragma once

// The terrain's block mesh: one grid of block-size vertices over the unit square in the XZ
// plane, shared by every node of every chunk and layer, its triangles ordered by quadrant so
// that a node partly replaced by finer children draws only the quadrants it still covers.
#include <array>

#include <glm/vec2.hpp>

#include "torvu-graphics/framebuffer.hpp"  // ElementRange
#include "torvu-impl/scene/surface_data.hpp"

namespace torvu {

struct TerrainGeometry {
  SurfaceResource data;
  // Triangle ranges of quadrants 0 (origin), 1 (+x), 2 (+x and +z) and 3 (+z).
  std::array<ElementRange, 4> quadrants{ElementRange::full(), ElementRange::full(), ElementRange::full(),
                                        ElementRange::full()};

  // Four whole ranges and an empty surface in a new embedded resource.
  TerrainGeometry();
  // bx × by vertices, row by row (z outer), vertex (x, z) at (x / (bx - 1), 0, z / (by - 1));
  // two triangles a cell. Both sides must be at least 2.
  static TerrainGeometry create(glm::uvec2 block_size);
};

}  // namespace torvu
