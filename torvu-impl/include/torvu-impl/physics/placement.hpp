#pragma once

// Where a physics node sits, taken from its global transform: the translation column and the
// rotation nearest to the matrix's upper-left 3x3 block (scale and shear fitted away). Shared by
// the 3D and the 2D physics nodes.
#include <glm/ext/quaternion_float.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/types.hpp"

namespace torvu {

// A rigid placement: rotation, then translation.
struct Isometry {
  glm::vec3 translation{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};

  glm::mat4 matrix() const;
  Isometry inverse() const;
  glm::vec3 transform_point(const glm::vec3& point) const { return rotation * point + translation; }
  glm::vec3 transform_vector(const glm::vec3& vector) const { return rotation * vector; }
  friend Isometry operator*(const Isometry& a, const Isometry& b) {
    return Isometry{a.translation + a.rotation * b.translation, a.rotation * b.rotation};
  }
  friend bool operator==(const Isometry&, const Isometry&) = default;
};

inline constexpr f32 kRotationFitEpsilon = 1.1920929e-7f;
inline constexpr u32 kRotationFitMaxIterations = 16;

// The unit quaternion of the rotation nearest to `m`, fitted iteratively from the identity: each
// step turns the guess about the axis that best aligns its columns with those of `m`, until that
// turn is smaller than `epsilon` or `max_iterations` steps were taken.
glm::quat fit_rotation(const glm::mat3& m, f32 epsilon = kRotationFitEpsilon,
                       u32 max_iterations = kRotationFitMaxIterations);

// The translation column and the fitted rotation of the upper-left block.
Isometry placement_of(const glm::mat4& global_transform);

// The same in the XY plane: the position (x, y) and the angle of the fitted rotation R,
// atan2(R[1][0], R[0][0]) (row, column), or 0 when |R[2][0]| is 1 or more.
struct Placement2 {
  glm::vec2 position{0.0f};
  f32 angle = 0.0f;
};
Placement2 placement2_of(const glm::mat4& global_transform);

// Whether any element of the two matrices differs by more than `tolerance`: how joints tell a
// move that must re-anchor them from rounding noise.
bool moved_beyond(const glm::mat4& from, const glm::mat4& to, f32 tolerance);

}  // namespace torvu
