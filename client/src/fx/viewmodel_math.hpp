#pragma once

// The small arithmetic the viewmodel's placement and its per-frame pose share.
#include <algorithm>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "game/scalars.hpp"

namespace varlen::client::viewmodel_math {

using game::f32;

inline constexpr f32 kPi = std::numbers::pi_v<f32>;

// Angles about X, Y and Z as the rotation Rz·Ry·Rx.
inline glm::quat euler_zyx(glm::vec3 a) {
  return glm::angleAxis(a.z, glm::vec3(0, 0, 1)) * glm::angleAxis(a.y, glm::vec3(0, 1, 0)) *
         glm::angleAxis(a.x, glm::vec3(1, 0, 0));
}

inline f32 smoothstep01(f32 x) {
  const f32 t = std::clamp(x, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace varlen::client::viewmodel_math
