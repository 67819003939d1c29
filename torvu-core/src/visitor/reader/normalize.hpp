#pragma once

// What both file readers do to stored unit quaternions and unit complex numbers.
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "torvu-core/visitor/field.hpp"

namespace torvu::visitor_normalize {

// Each component divided by the Euclidean norm of the four (i, j, k, w). A zero-length one would
// become four NaNs, which poison every rotation it touches; it reads as the identity instead,
// with a warning naming the field.
glm::quat unit_quaternion(glm::vec4 ijkw, std::string_view field_name);
// As above without a call for the common case of a rotation stored unit already (dividing by a
// norm of exactly one changes nothing).
inline glm::quat unit_quaternion_inline(glm::vec4 c, std::string_view field_name) {
  if (c.x * c.x + c.y * c.y + c.z * c.z + c.w * c.w == 1.0f) {
    glm::quat q;
    q.x = c.x;
    q.y = c.y;
    q.z = c.z;
    q.w = c.w;
    return q;
  }
  return unit_quaternion(c, field_name);
}
// The same for (re, im); a zero-length one reads as (1, 0).
UnitComplex unit_complex(glm::vec2 re_im, std::string_view field_name);

}  // namespace torvu::visitor_normalize
