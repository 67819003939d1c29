#pragma once

// What the colour widgets' sources share.
#include "torvu-core/types.hpp"

namespace torvu::color_helpers {

// Lower bound first, then the upper one; a NaN passes through (as the requests need it to).
inline f32 clamp_keep_nan(f32 v, f32 low, f32 high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

}  // namespace torvu::color_helpers
