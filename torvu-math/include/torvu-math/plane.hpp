#pragma once

#include <glm/vec3.hpp>

#include <optional>
#include <string>

#include "torvu-core/types.hpp"

namespace torvu {

// A plane whose normal points to its inner side: points in front of it have a positive
// signed distance, points on it zero, points behind it a negative one.
struct Plane {
  glm::vec3 normal{0.0f, 1.0f, 0.0f};  // unit length
  f32 d = 0.0f;                        // p is on the plane when normal·p + d = 0

  // Normalises (a, b, c, d) by the length of (a, b, c); none when that length is exactly zero.
  // A NaN length is not zero and gives a NaN plane.
  static std::optional<Plane> from_coefficients(f32 a, f32 b, f32 c, f32 d);

  // Inline, summed as glm::dot sums: culling asks it for every corner of every box.
  f32 signed_distance(const glm::vec3& point) const {
    return normal.x * point.x + normal.y * point.y + normal.z * point.z + d;
  }

  // The point where three planes meet. The denominator is not tested: planes whose normals do
  // not span space give infinite or NaN components.
  static glm::vec3 intersection_point(const Plane& a, const Plane& b, const Plane& c);

  // Plane { normal: [0.0, 1.0, 0.0], d: 0.0 }.
  std::string debug(bool alternate = false) const;

  friend bool operator==(const Plane&, const Plane&) = default;
};

}  // namespace torvu
