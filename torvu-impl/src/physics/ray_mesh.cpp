#include "torvu-impl/physics/ray_mesh.hpp"

#include <algorithm>
#include <cmath>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace torvu::physics {

namespace ray_mesh_cpp {

// Boxes of flat triangles are widened a little, so that rounding in the box test never drops a
// triangle that the exact test would meet.
RayBox padded_box(const RayMesh::Triangle& t) {
  RayBox box{glm::min(glm::min(t.a, t.b), t.c), glm::max(glm::max(t.a, t.b), t.c)};
  const glm::vec3 size = glm::max(glm::abs(box.low), glm::abs(box.high));
  const f32 pad = 1e-4f + 1e-6f * std::max({size.x, size.y, size.z});
  box.low -= glm::vec3(pad);
  box.high += glm::vec3(pad);
  return box;
}

}  // namespace ray_mesh_cpp

RayMesh::RayMesh(std::vector<Triangle> triangles) {
  std::vector<RayBox> boxes(triangles.size());
  for (usize i = 0; i < triangles.size(); ++i) boxes[i] = ray_mesh_cpp::padded_box(triangles[i]);
  tree_ = RayTree(boxes);
  triangles_.resize(triangles.size());
  for (usize slot = 0; slot < triangles.size(); ++slot) {
    const Triangle& t = triangles[tree_.items()[slot]];
    const glm::vec3 normal = glm::cross(t.b - t.a, t.c - t.a);
    triangles_[slot] = Prepared{t.a, t.b, t.c, normal, glm::dot(normal, normal), t.index};
  }
}

std::optional<RayMesh::Hit> RayMesh::first_hit(const glm::vec3& origin, const glm::vec3& direction,
                                               f32 max_toi) const {
  return first_hit(RayProbe(origin, direction), direction, max_toi);
}

std::optional<RayMesh::Hit> RayMesh::first_hit(const RayProbe& ray, const glm::vec3& direction,
                                               f32 max_toi) const {
  if (!(max_toi > 0.0f)) return std::nullopt;
  std::optional<Hit> best;
  const glm::vec3& origin = ray.origin;
  tree_.walk(ray, max_toi, [&](u32 slot, f32 t_max) {
    const Prepared& t = triangles_[slot];
    const glm::vec3& normal = t.normal;
    // Signed distances (times the normal's length) from the plane at both ends of the ray.
    const f32 start = glm::dot(normal, origin - t.a);
    const f32 end = start + glm::dot(normal, direction) * t_max;
    // Crossing the plane strictly inside the ray; false for NaN and for triangles without area.
    if (!((start > 0.0f && end < 0.0f) || (start < 0.0f && end > 0.0f))) return t_max;
    const f32 toi = start / (start - end) * t_max;
    if (!(toi < t_max)) return t_max;
    const glm::vec3 p = origin + direction * toi;
    // Inside all three edges, with a tolerance that scales with the triangle.
    const f32 tolerance = -1e-4f * t.normal_length2;
    const glm::vec3 to_a = t.a - p;
    const glm::vec3 to_b = t.b - p;
    const glm::vec3 to_c = t.c - p;
    if (glm::dot(glm::cross(to_a, to_b), normal) < tolerance) return t_max;
    if (glm::dot(glm::cross(to_b, to_c), normal) < tolerance) return t_max;
    if (glm::dot(glm::cross(to_c, to_a), normal) < tolerance) return t_max;
    const glm::vec3 unit = normal / std::sqrt(t.normal_length2);
    best = Hit{toi, start > 0.0f ? unit : -unit, t.index};
    return toi;
  });
  return best;
}

}  // namespace torvu::physics
