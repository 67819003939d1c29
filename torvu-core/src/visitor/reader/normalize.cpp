/*
 * Scales stored rotations to unit length in f32, replacing a zero norm by a fixed rotation and a
 * logged warning so that no division by zero happens.
 */
#include "visitor/reader/normalize.hpp"

#include <cmath>

#include <fmt/format.h>

#include "torvu-core/log.hpp"

namespace torvu::visitor_normalize {

glm::quat unit_quaternion(glm::vec4 c, std::string_view field_name) {
  const f32 norm = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z + c.w * c.w);
  glm::quat q;
  if (norm == 0.0f) {
    Log::warn(fmt::format("Field {}: all-zero unit quaternion read as the identity", field_name));
    q.x = 0.0f;
    q.y = 0.0f;
    q.z = 0.0f;
    q.w = 1.0f;
    return q;
  }
  // Setting members by name avoids depending on the argument order of glm's quaternion
  // constructor.
  q.x = c.x / norm;
  q.y = c.y / norm;
  q.z = c.z / norm;
  q.w = c.w / norm;
  return q;
}

UnitComplex unit_complex(glm::vec2 c, std::string_view field_name) {
  const f32 norm = std::sqrt(c.x * c.x + c.y * c.y);
  if (norm == 0.0f) {
    Log::warn(fmt::format("Field {}: all-zero unit complex number read as (1, 0)", field_name));
    return UnitComplex{1.0f, 0.0f};
  }
  // For example, (3, 4) has norm 5 and becomes (0.6, 0.8).
  return UnitComplex{c.x / norm, c.y / norm};
}

}  // namespace torvu::visitor_normalize
