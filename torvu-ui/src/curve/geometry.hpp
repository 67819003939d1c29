#pragma once

// What the curve editor's drawing, picking and fitting compute alike: the Hermite basis of a
// cubic span and the end of a tangent handle.
#include <cmath>
#include <numbers>

#include <glm/vec2.hpp>

#include "torvu-core/types.hpp"

namespace torvu::curve::geometry {

inline f32 h00(f32 t) { return 2.0f * t * t * t - 3.0f * t * t + 1.0f; }
inline f32 h10(f32 t) { return t * t * t - 2.0f * t * t + t; }
inline f32 h01(f32 t) { return 3.0f * t * t - 2.0f * t * t * t; }
inline f32 h11(f32 t) { return t * t * t - t * t; }

// Through the angle of the slope brought into [0, 2pi), turned half a circle for the left handle:
// picking finds the handle where drawing puts it.
inline glm::vec2 handle_end(glm::vec2 key, f32 tangent, f32 radius, bool left) {
  constexpr f32 kTwoPi = 2.0f * std::numbers::pi_v<f32>;
  f32 angle = std::atan(tangent);
  if (angle <= 0.0f) angle += kTwoPi;
  angle = std::fmod(angle, kTwoPi);
  if (left) angle += std::numbers::pi_v<f32>;
  return key + radius * glm::vec2(std::cos(angle), std::sin(angle));
}

}  // namespace torvu::curve::geometry
