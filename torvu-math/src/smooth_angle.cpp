/*
 * Formats a smoothed angle as a struct text holding its angle, target and speed.
 */
#include "torvu-math/smooth_angle.hpp"

#include "math_debug_text.hpp"

namespace torvu {

std::string SmoothAngle::debug(bool alternate) const {
  using namespace math_debug_text;
  return struct_text(
      "SmoothAngle",
      {{"angle", float_text(angle)}, {"target", float_text(target)}, {"speed", float_text(speed)}},
      alternate);
}

}  // namespace torvu
