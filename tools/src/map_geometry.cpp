#include "varlen-tools/map_geometry.hpp"

#include <glm/geometric.hpp>

namespace varlen::tools {

namespace map_geometry_detail {

// Corners in any rotational order; the winding is chosen so the face looks along `normal`.
void add_face(ShapeGeometry& out, std::initializer_list<glm::vec3> corners, glm::vec3 normal) {
  normal = glm::normalize(normal);
  const u32 first = static_cast<u32>(out.positions.size());
  for (const glm::vec3& c : corners) {
    out.positions.push_back(c);
    out.normals.push_back(normal);
  }
  const glm::vec3* p = out.positions.data() + first;
  const bool flip = glm::dot(glm::cross(p[1] - p[0], p[2] - p[0]), normal) < 0.0f;
  const u32 count = static_cast<u32>(corners.size());
  for (u32 k = 1; k + 1 < count; ++k) {
    out.indices.push_back(first);
    out.indices.push_back(first + (flip ? k + 1 : k));
    out.indices.push_back(first + (flip ? k : k + 1));
  }
}

}  // namespace map_geometry_detail

using map_geometry_detail::add_face;

ShapeGeometry shape_geometry(const MapShape& shape) {
  ShapeGeometry out;
  const glm::vec3 h = shape.size * 0.5f;
  switch (shape.kind) {
    case ShapeKind::Marker:
      break;
    case ShapeKind::Box:
      for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (f32 sign : {-1.0f, 1.0f}) {
          auto corner = [&](f32 a, f32 b) {
            glm::vec3 c;
            c[axis] = sign * h[axis];
            c[u] = a * h[u];
            c[v] = b * h[v];
            return c;
          };
          glm::vec3 normal(0.0f);
          normal[axis] = sign;
          add_face(out, {corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)}, normal);
        }
      }
      break;
    case ShapeKind::Ramp: {
      const glm::vec3 low_front{-h.x, -h.y, -h.z}, low_back{-h.x, -h.y, h.z};
      const glm::vec3 foot_front{h.x, -h.y, -h.z}, foot_back{h.x, -h.y, h.z};
      const glm::vec3 top_front{h.x, h.y, -h.z}, top_back{h.x, h.y, h.z};
      add_face(out, {low_front, foot_front, foot_back, low_back}, {0.0f, -1.0f, 0.0f});
      add_face(out, {foot_front, top_front, top_back, foot_back}, {1.0f, 0.0f, 0.0f});
      add_face(out, {low_front, top_front, top_back, low_back}, {-shape.size.y, shape.size.x, 0.0f});
      add_face(out, {low_front, foot_front, top_front}, {0.0f, 0.0f, -1.0f});
      add_face(out, {low_back, foot_back, top_back}, {0.0f, 0.0f, 1.0f});
      break;
    }
  }
  return out;
}

}  // namespace varlen::tools
