#pragma once

#include <string>

#include "torvu-core/types.hpp"

namespace torvu {

// An angle turning towards a target; how it turns is up to whoever uses it.
struct SmoothAngle {
  f32 angle = 0.0f;   // the current angle
  f32 target = 0.0f;  // the angle to reach
  f32 speed = 0.0f;   // the rate of turning

  // SmoothAngle { angle: 0.0, target: 0.0, speed: 0.0 }.
  std::string debug(bool alternate = false) const;

  friend bool operator==(const SmoothAngle&, const SmoothAngle&) = default;
};

}  // namespace torvu
