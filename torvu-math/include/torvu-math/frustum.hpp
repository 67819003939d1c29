#pragma once

#include <glm/ext/matrix_float4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <optional>
#include <string>

#include "torvu-math/aabb.hpp"
#include "torvu-math/plane.hpp"

namespace torvu {

// The view volume of a camera or a light: six planes with normals pointing inwards and the
// eight points where they meet.
class Frustum {
 public:
  // Plane positions in `planes()`.
  static constexpr usize LEFT = 0;
  static constexpr usize RIGHT = 1;
  static constexpr usize TOP = 2;
  static constexpr usize BOTTOM = 3;
  static constexpr usize FAR = 4;
  static constexpr usize NEAR = 5;

  // The frustum used where none could be made from a matrix: aspect 1, vertical field of view
  // 90°, near 0.01, far 1024.
  Frustum();

  // Planes from the rows of a matrix that multiplies column vectors (clip = m · (x, y, z, 1));
  // none when one of the planes has a zero normal.
  static std::optional<Frustum> from_view_projection_matrix(const glm::mat4& m);

  // Conservative: false only when the box lies entirely on or behind one plane and holds none
  // of the frustum's corners. A box beside an edge where two planes meet may be reported as
  // intersecting although it is outside.
  bool is_intersects_aabb(const AxisAlignedBoundingBox& box) const;

  // Left, right, top, bottom, far, near.
  const std::array<Plane, 6>& planes() const { return planes_; }
  // Left-top-far, left-bottom-far, right-bottom-far, right-top-far, then the same four on the
  // near plane.
  const std::array<glm::vec3, 8>& corners() const { return corners_; }

  // Frustum { planes: [...], corners: [...] }.
  std::string debug(bool alternate = false) const;

  friend bool operator==(const Frustum&, const Frustum&) = default;

 private:
  Frustum(const std::array<Plane, 6>& planes, const std::array<glm::vec3, 8>& corners)
      : planes_(planes), corners_(corners) {}

  std::array<Plane, 6> planes_;
  std::array<glm::vec3, 8> corners_;
};

}  // namespace torvu
