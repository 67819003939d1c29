#pragma once

// The triangles of one map shape in its own space (centred on its position, not rotated). Each
// face has vertices of its own, so flat faces shade with sharp edges and every face can take a
// cell of a lightmap; round shapes (cylinders, spheres, domes) have smooth normals within their
// curved faces. Triangles wind counter-clockwise seen from the side the normal points to, as
// glTF expects; domes face inwards, since they are seen from inside.
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "varlen-tools/map_description.hpp"

namespace varlen::tools {

// One planar (or nearly planar) face: a run of vertices and of indices of its own.
struct ShapeFace {
  u32 first_vertex = 0;
  u32 vertex_count = 0;
  u32 first_index = 0;
  u32 index_count = 0;
};

struct ShapeGeometry {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;   // unit length, one per position
  std::vector<glm::vec2> tex_coords;  // one texture unit per metre, in each face's own plane
  std::vector<u32> indices;         // three per triangle
  std::vector<ShapeFace> faces;
};

// Round shapes are divided into this many sides (cylinders, spheres and domes around their
// axis) and half as many rings (spheres and domes from pole to pole).
inline constexpr u32 kRoundSegments = 16;

// Two unit axes in the plane of a face with this normal, as its texture coordinates run: u
// level and v upwards on upright faces.
void face_plane_axes(glm::vec3 normal, glm::vec3& u, glm::vec3& v);

// A box has 24 vertices and 12 triangles, a ramp 18 vertices and 8 triangles, a volume is a
// box of corners ±1 whatever its size; markers and lights have none.
ShapeGeometry shape_geometry(const MapShape& shape);

}  // namespace varlen::tools
