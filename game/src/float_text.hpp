#pragma once

// Number texts in the forms the game's messages use: the shortest digits that read back as the
// same value, written out in full without an exponent ("100000000000000000000", "0.001");
// "NaN", "inf" and "-inf" for the special values. The debug form adds ".0" to whole numbers.
#include <string>

#include "game/scalars.hpp"

namespace varlen::game::text {

std::string display(f32 value);
std::string display(f64 value);
std::string debug(f32 value);
std::string debug(f64 value);

}  // namespace varlen::game::text
