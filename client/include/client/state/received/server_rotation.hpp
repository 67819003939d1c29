#pragma once

// Rotations that come from the server (dropped weapons, the bomb, grenades, followed players):
// what the scene is given of them, and when two of them turn alike.
#include <glm/ext/quaternion_float.hpp>

namespace varlen::client {

// `q` at unit length; the identity when its squared length is below 1e-12 or not finite, so that
// no node rotation or camera becomes NaN.
glm::quat unit_rotation_or_identity(glm::quat q);

// Whether two rotations are the same turn: equal, or each the negation of the other.
constexpr bool same_turn(const glm::quat& a, const glm::quat& b) {
  return (a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w) ||
         (a.x == -b.x && a.y == -b.y && a.z == -b.z && a.w == -b.w);
}

}  // namespace varlen::client
