#include "torvu-math/frustum.hpp"

#include <algorithm>

#include <glm/ext/vector_float4.hpp>

#include "math_debug_text.hpp"

namespace torvu {
namespace {

glm::vec4 matrix_row(const glm::mat4& m, int row) { return {m[0][row], m[1][row], m[2][row], m[3][row]}; }

// Which planes (left/right, top/bottom, far/near) meet at each corner.
constexpr usize frustum_corner_planes[8][3] = {
    {Frustum::LEFT, Frustum::TOP, Frustum::FAR},      {Frustum::LEFT, Frustum::BOTTOM, Frustum::FAR},
    {Frustum::RIGHT, Frustum::BOTTOM, Frustum::FAR},  {Frustum::RIGHT, Frustum::TOP, Frustum::FAR},
    {Frustum::LEFT, Frustum::TOP, Frustum::NEAR},     {Frustum::LEFT, Frustum::BOTTOM, Frustum::NEAR},
    {Frustum::RIGHT, Frustum::BOTTOM, Frustum::NEAR}, {Frustum::RIGHT, Frustum::TOP, Frustum::NEAR},
};

Frustum make_default_frustum() {
  // Columns of the perspective matrix with aspect 1, 90° vertical field of view, near 0.01 and
  // far 1024 (the third row holds (far + near)/(near − far) and 2·far·near/(near − far)).
  const glm::mat4 m(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                    glm::vec4(0.0f, 0.0f, -1.0000196f, -1.0f), glm::vec4(0.0f, 0.0f, -0.020000195f, 0.0f));
  return *Frustum::from_view_projection_matrix(m);
}

}  // namespace

Frustum::Frustum() {
  static const Frustum default_frustum = make_default_frustum();
  *this = default_frustum;
}

std::optional<Frustum> Frustum::from_view_projection_matrix(const glm::mat4& m) {
  const glm::vec4 r0 = matrix_row(m, 0);
  const glm::vec4 r1 = matrix_row(m, 1);
  const glm::vec4 r2 = matrix_row(m, 2);
  const glm::vec4 r3 = matrix_row(m, 3);
  const glm::vec4 coefficients[6] = {r3 + r0, r3 - r0, r3 - r1, r3 + r1, r3 - r2, r3 + r2};

  std::array<Plane, 6> planes;
  for (usize i = 0; i < 6; ++i) {
    const glm::vec4& c = coefficients[i];
    const auto plane = Plane::from_coefficients(c.x, c.y, c.z, c.w);
    if (!plane) return std::nullopt;
    planes[i] = *plane;
  }
  std::array<glm::vec3, 8> corners;
  for (usize k = 0; k < 8; ++k) {
    const auto& p = frustum_corner_planes[k];
    corners[k] = Plane::intersection_point(planes[p[0]], planes[p[1]], planes[p[2]]);
  }
  return Frustum(planes, corners);
}

bool Frustum::is_intersects_aabb(const AxisAlignedBoundingBox& box) const {
  const auto box_corners = box.corners();
  for (const Plane& plane : planes_) {
    // One corner not behind the plane (a NaN distance counts as not behind) is enough.
    const bool all_behind = std::ranges::all_of(
        box_corners, [&](const glm::vec3& corner) { return plane.signed_distance(corner) <= 0.0f; });
    if (all_behind) {
      // Behind this plane, yet a box that reaches one of the volume's corners counts as seen.
      for (const auto& corner : corners_) {
        if (box.is_contains_point(corner)) return true;
      }
      return false;
    }
  }
  return true;
}

std::string Frustum::debug(bool alternate) const {
  using namespace math_debug_text;
  std::string planes[6];
  for (usize i = 0; i < 6; ++i) planes[i] = planes_[i].debug(alternate);
  std::string corners[8];
  for (usize i = 0; i < 8; ++i) corners[i] = vec_text(corners_[i], alternate);
  return struct_text("Frustum",
                     {{"planes", list_text(planes, alternate)}, {"corners", list_text(corners, alternate)}},
                     alternate);
}

}  // namespace torvu
