#pragma once

// The one counter behind the stamps and serials animation code compares to see whether something
// changed: each value is unique over the run, and 0 is never given (it can stand for "none").
#include "torvu-core/types.hpp"

namespace torvu {

u64 next_animation_serial();

}  // namespace torvu
