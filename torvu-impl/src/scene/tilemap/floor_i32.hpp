#pragma once

// Float to grid integer by explicit comparison, so no value is undefined behaviour.
#include <cmath>
#include <limits>

#include "torvu-core/types.hpp"

namespace torvu::tilemap {

// floor(value) as i32: NaN gives 0, values past the range saturate.
inline i32 floor_to_i32(f32 value) {
  if (std::isnan(value)) return 0;
  const f32 f = std::floor(value);
  if (f >= 2147483647.0f) return std::numeric_limits<i32>::max();
  if (f <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(f);
}

}  // namespace torvu::tilemap
