#pragma once

#include <glm/vec3.hpp>

#include <array>
#include <limits>
#include <span>
#include <string>

#include "torvu-core/types.hpp"

namespace torvu {

// An axis-aligned box. A valid box has min <= max in each component; the default box is the
// empty box (min at the largest finite float, max at its negative) from which boxes are grown.
struct AxisAlignedBoundingBox {
  glm::vec3 min{std::numeric_limits<f32>::max()};
  glm::vec3 max{-std::numeric_limits<f32>::max()};

  static constexpr AxisAlignedBoundingBox empty() { return {}; }
  static constexpr AxisAlignedBoundingBox from_min_max(const glm::vec3& min, const glm::vec3& max) {
    return {min, max};
  }
  // The empty box grown by every point.
  static AxisAlignedBoundingBox from_points(std::span<const glm::vec3> points);

  // Componentwise minimum and maximum with the point.
  void add_point(const glm::vec3& point);
  // Moves min down and max up by `amount` in every component.
  void inflate(f32 amount);

  glm::vec3 center() const { return (min + max) * 0.5f; }
  glm::vec3 half_extents() const { return (max - min) * 0.5f; }

  // Corner k takes max.x when bit 0 of k is set, max.y for bit 1 and max.z for bit 2.
  std::array<glm::vec3, 8> corners() const;

  // Bounds included.
  bool is_contains_point(const glm::vec3& point) const;
  // Touching counts as intersecting.
  bool is_intersects_aabb(const AxisAlignedBoundingBox& other) const;

  // AxisAlignedBoundingBox { min: [0.0, 0.0, 0.0], max: [1.0, 1.0, 1.0] }.
  std::string debug(bool alternate = false) const;

  friend bool operator==(const AxisAlignedBoundingBox&, const AxisAlignedBoundingBox&) = default;
};

}  // namespace torvu
