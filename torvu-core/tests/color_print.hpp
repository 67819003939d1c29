#pragma once

// Readable colours in test failure messages.
#include <ostream>

#include "torvu-core/color.hpp"

namespace torvu {

inline void PrintTo(const Color& color, std::ostream* os) { *os << color.debug(); }

}  // namespace torvu
