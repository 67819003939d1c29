/*
 * Turns a glTF node's placement into translation, unit rotation and scale. A node with a matrix
 * has it decomposed in double precision: column lengths give the scale, the divided columns give
 * the rotation axes, and columns without a usable length are rebuilt from the others. Both routes
 * pass their rotation through the same normalisation, which falls back to the identity.
 */
#include "torvu-impl/import/gltf/node_transform.hpp"

#include <cmath>
#include <limits>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

namespace torvu::gltf {

namespace {

bool finite_quat(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// Infinity becomes the largest f32 value, while a NaN fails both comparisons and stays NaN.
f32 clamp_to_f32(f64 value) {
  constexpr f64 kMax = std::numeric_limits<f32>::max();
  return static_cast<f32>(value > kMax ? kMax : (value < -kMax ? -kMax : value));
}

// Any unit vector perpendicular to `v` (a unit vector).
glm::dvec3 perpendicular(const glm::dvec3& v) {
  // The cross product vanishes for parallel vectors, so the x axis is used only while `v` leans
  // away from it. At |x| >= 0.9 a unit vector has |y| of at most about 0.44, which makes the y
  // axis a sound choice.
  const glm::dvec3 axis = std::abs(v.x) < 0.9 ? glm::dvec3(1, 0, 0) : glm::dvec3(0, 1, 0);
  return glm::normalize(glm::cross(v, axis));
}

}  // namespace

glm::quat normalized_rotation(const glm::quat& rotation) {
  if (!finite_quat(rotation)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  // Squares are summed as doubles: a component of 1e-30 squares to 1e-60, which f32 would round to
  // zero.
  const f64 length = std::sqrt(f64(rotation.x) * rotation.x + f64(rotation.y) * rotation.y +
                               f64(rotation.z) * rotation.z + f64(rotation.w) * rotation.w);
  if (!(length > 0.0) || !std::isfinite(length)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return glm::quat(static_cast<f32>(rotation.w / length), static_cast<f32>(rotation.x / length),
                   static_cast<f32>(rotation.y / length), static_cast<f32>(rotation.z / length));
}

NodeTransform decompose_matrix(const glm::mat4& matrix) {
  NodeTransform out;
  // GLM stores matrices by column, so index 3 is the translation column.
  out.translation = glm::vec3(matrix[3]);

  // In double precision so that large but finite elements do not overflow.
  glm::dvec3 columns[3] = {glm::dvec3(glm::vec3(matrix[0])), glm::dvec3(glm::vec3(matrix[1])),
                           glm::dvec3(glm::vec3(matrix[2]))};
  const f64 det = glm::dot(columns[0], glm::cross(columns[1], columns[2]));
  f64 scale[3];
  for (usize i = 0; i < 3; ++i) scale[i] = glm::length(columns[i]);
  // A mirrored matrix cannot be a pure rotation, so the mirroring goes into the z scale. For
  // diag(1, 1, -2) the determinant is -2, the z scale becomes -2, and dividing the column by it
  // gives the axis (0, 0, 1).
  if (det < 0.0) scale[2] = -scale[2];

  // Unit axes of the rotation; a column too short to have a direction is rebuilt from the rest.
  constexpr f64 kTiny = 1e-30;
  glm::dvec3 axes[3];
  bool known[3];
  usize known_count = 0;
  for (usize i = 0; i < 3; ++i) {
    // `scale[2]` may be negative here, hence the absolute value.
    known[i] = std::abs(scale[i]) > kTiny && std::isfinite(scale[i]);
    if (known[i]) {
      axes[i] = columns[i] / scale[i];
      ++known_count;
    }
  }
  if (known_count == 0) {
    axes[0] = {1, 0, 0};
    axes[1] = {0, 1, 0};
    axes[2] = {0, 0, 1};
  } else if (known_count == 1) {
    const usize i = known[0] ? 0 : (known[1] ? 1 : 2);
    // The indices run cyclically so that the three axes stay right-handed: with only y known, z is
    // the perpendicular and x is y × z.
    axes[(i + 1) % 3] = perpendicular(axes[i]);
    axes[(i + 2) % 3] = glm::cross(axes[i], axes[(i + 1) % 3]);
  } else if (known_count == 2) {
    const usize missing = !known[0] ? 0 : (!known[1] ? 1 : 2);
    // The same cyclic order keeps the handedness: a missing y is rebuilt as z × x.
    const glm::dvec3 rebuilt = glm::cross(axes[(missing + 1) % 3], axes[(missing + 2) % 3]);
    const f64 length = glm::length(rebuilt);
    // Two parallel columns leave no direction for the third: take any perpendicular one.
    axes[missing] = length > kTiny ? rebuilt / length : perpendicular(axes[(missing + 1) % 3]);
  }

  const glm::mat3 rotation{glm::vec3(axes[0]), glm::vec3(axes[1]), glm::vec3(axes[2])};
  out.rotation = normalized_rotation(glm::quat_cast(rotation));
  // A column such as (3e38, 3e38, 0) has finite elements but a length of about 4.2e38, beyond f32,
  // so the lengths are clamped.
  out.scale = glm::vec3(clamp_to_f32(scale[0]), clamp_to_f32(scale[1]), clamp_to_f32(scale[2]));
  return out;
}

NodeTransform node_transform(const Node& node) {
  // The matrix takes precedence; the separate translation, rotation and scale are then not read.
  if (node.matrix) return decompose_matrix(*node.matrix);
  return NodeTransform{node.translation, normalized_rotation(node.rotation), node.scale};
}

}  // namespace torvu::gltf
