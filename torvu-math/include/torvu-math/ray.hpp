#pragma once

#include <glm/vec3.hpp>

#include <optional>

#include "torvu-core/types.hpp"
#include "torvu-math/aabb.hpp"

namespace torvu {

// The span of ray parameters for which a ray is inside a box: entry at `min`, exit at `max`.
struct RayBoxHit {
  f32 min = 0.0f;
  f32 max = 0.0f;
};

// The points origin + t·dir for t >= 0. `dir` need not be of unit length; parameters are in
// multiples of it, so a segment from a to b is the ray (a, b − a) cut at t = 1.
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 dir{0.0f, 0.0f, 1.0f};

  static Ray from_two_points(const glm::vec3& begin, const glm::vec3& end) { return {begin, end - begin}; }

  glm::vec3 at(f32 t) const { return origin + dir * t; }

  // Where the ray (t >= 0) runs inside the box, bounds included; none when it misses. A
  // component of `dir` that is zero keeps the ray parallel to that pair of faces. A NaN
  // component misses.
  std::optional<RayBoxHit> box_intersection(const AxisAlignedBoundingBox& box) const;
};

}  // namespace torvu
