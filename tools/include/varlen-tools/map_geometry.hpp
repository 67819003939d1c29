#pragma once

// The triangles of one map shape in its own space (centred on its position, not rotated), with
// flat normals: each face has vertices of its own, so the shading shows the edges. Triangles
// wind counter-clockwise seen from outside, as glTF expects.
#include <vector>

#include <glm/vec3.hpp>

#include "varlen-tools/map_description.hpp"

namespace varlen::tools {

struct ShapeGeometry {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;  // unit length, one per position
  std::vector<u32> indices;        // three per triangle
};

// A box has 24 vertices and 12 triangles, a ramp 18 vertices and 8 triangles; a marker has none.
ShapeGeometry shape_geometry(const MapShape& shape);

}  // namespace varlen::tools
