#include "torvu-impl/physics/placement.hpp"

#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace torvu {

glm::mat4 Isometry::matrix() const {
  glm::mat4 m = glm::mat4_cast(rotation);
  m[3] = glm::vec4(translation, 1.0f);
  return m;
}

Isometry Isometry::inverse() const {
  const glm::quat inverse_rotation = glm::conjugate(rotation);
  return Isometry{inverse_rotation * -translation, inverse_rotation};
}

namespace placement_cpp {

glm::quat fit_rotation_from(glm::quat rotation, const glm::mat3& m, f32 epsilon, u32 max_iterations) {
  for (u32 i = 0; i < max_iterations; ++i) {
    const glm::mat3 r = glm::mat3_cast(rotation);
    const glm::vec3 axis = glm::cross(r[0], m[0]) + glm::cross(r[1], m[1]) + glm::cross(r[2], m[2]);
    const f32 denominator = std::abs(glm::dot(r[0], m[0]) + glm::dot(r[1], m[1]) + glm::dot(r[2], m[2]));
    const glm::vec3 turn = axis / (denominator + epsilon);
    const f32 angle = glm::length(turn);
    if (!(angle > epsilon)) break;
    rotation = glm::normalize(glm::angleAxis(angle, turn / angle) * rotation);
  }
  return rotation;
}

// How well the columns of the rotation line up with those of `m`; the nearest rotation has the
// largest value, which is positive for any invertible `m`.
f32 alignment(const glm::quat& rotation, const glm::mat3& m) {
  const glm::mat3 r = glm::mat3_cast(rotation);
  return glm::dot(r[0], m[0]) + glm::dot(r[1], m[1]) + glm::dot(r[2], m[2]);
}

}  // namespace placement_cpp

glm::quat fit_rotation(const glm::mat3& m, f32 epsilon, u32 max_iterations) {
  using namespace placement_cpp;
  const glm::quat identity(1.0f, 0.0f, 0.0f, 0.0f);
  if (alignment(identity, m) > 0.0f) return fit_rotation_from(identity, m, epsilon, max_iterations);
  // Far from the identity (a half turn above all) the identity guess has little or no axis to
  // turn about and the fit would stall there; start from the orthonormalised columns instead.
  const glm::vec3 x = glm::normalize(m[0]);
  const glm::vec3 z = glm::normalize(glm::cross(x, m[1]));
  const glm::vec3 y = glm::cross(z, x);
  glm::quat guess = identity;
  if (std::isfinite(x.x + x.y + x.z + z.x + z.y + z.z)) guess = glm::normalize(glm::quat_cast(glm::mat3(x, y, z)));
  return fit_rotation_from(guess, m, epsilon, max_iterations);
}

Isometry placement_of(const glm::mat4& global_transform) {
  return Isometry{glm::vec3(global_transform[3]), fit_rotation(glm::mat3(global_transform))};
}

Placement2 placement2_of(const glm::mat4& global_transform) {
  const glm::mat3 r = glm::mat3_cast(fit_rotation(glm::mat3(global_transform)));
  // glm is column-major: r[column][row].
  const f32 angle = std::abs(r[0][2]) >= 1.0f ? 0.0f : std::atan2(r[0][1], r[0][0]);
  return Placement2{glm::vec2(global_transform[3]), angle};
}

bool moved_beyond(const glm::mat4& from, const glm::mat4& to, f32 tolerance) {
  for (int column = 0; column < 4; ++column) {
    for (int row = 0; row < 4; ++row) {
      if (std::abs(from[column][row] - to[column][row]) > tolerance) return true;
    }
  }
  return false;
}

}  // namespace torvu
