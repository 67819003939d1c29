#pragma once

#include <string>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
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

  TORVU_REFLECT(SmoothAngle, "torvu_math::SmoothAngle", "torvu-core", TORVU_FIELD(angle), TORVU_FIELD(target),
                TORVU_FIELD(speed))
};

}  // namespace torvu
