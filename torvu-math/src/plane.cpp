/*
 * Builds planes with a unit normal, finds the point three planes share, and formats a plane as
 * text.
 */
#include "torvu-math/plane.hpp"

#include <glm/geometric.hpp>

#include <cmath>

#include "math_debug_text.hpp"

namespace torvu {

// Dividing d by the same length keeps the plane where it was: (0, 0, 2, 4) becomes normal (0, 0,
// 1) with d = 2. A normal whose squared length is zero has no direction and gives nullopt.
std::optional<Plane> Plane::from_coefficients(f32 a, f32 b, f32 c, f32 d) {
  const f32 len_sq = a * a + b * b + c * c;
  if (len_sq == 0.0f) return std::nullopt;
  const f32 len = std::sqrt(len_sq);
  return Plane{glm::vec3(a / len, b / len, c / len), d / len};
}

// Solves dot(normal, p) + d = 0 for all three planes at once. The normals must be linearly
// independent, as the denominator is zero otherwise. Axis normals with d = -1, -2, -3 meet at (1,
// 2, 3).
glm::vec3 Plane::intersection_point(const Plane& a, const Plane& b, const Plane& c) {
  const glm::vec3 bc = glm::cross(b.normal, c.normal);
  const glm::vec3 ca = glm::cross(c.normal, a.normal);
  const glm::vec3 ab = glm::cross(a.normal, b.normal);
  const f32 denominator = glm::dot(a.normal, bc);
  return -(bc * a.d + ca * b.d + ab * c.d) / denominator;
}

std::string Plane::debug(bool alternate) const {
  using namespace math_debug_text;
  return struct_text("Plane", {{"normal", vec_text(normal, alternate)}, {"d", float_text(d)}}, alternate);
}

}  // namespace torvu
