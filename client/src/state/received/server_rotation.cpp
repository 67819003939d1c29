/*
 * Scales a quaternion to unit length, or gives the identity when its squared length is not finite
 * or is below 1e-12.
 */
#include "client/state/received/server_rotation.hpp"

#include <cmath>

namespace varlen::client {

glm::quat unit_rotation_or_identity(glm::quat q) {
  const float squared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  if (!std::isfinite(squared) || squared < 1e-12f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const float length = std::sqrt(squared);
  return glm::quat(q.w / length, q.x / length, q.y / length, q.z / length);
}

}  // namespace varlen::client
