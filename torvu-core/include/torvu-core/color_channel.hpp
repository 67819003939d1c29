#pragma once

// Float values on the scale of an 8-bit colour channel turned into channels.
#include "torvu-core/types.hpp"

namespace torvu {

// The integer part of `value` clamped to 0..255; a NaN gives 0 (a NaN converted to an integer is
// undefined).
u8 channel_from_f32(f32 value);

}  // namespace torvu
