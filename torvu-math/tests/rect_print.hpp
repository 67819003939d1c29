#pragma once

#include <ostream>

#include "torvu-math/rect.hpp"

namespace torvu {

// Readable rectangles in test failure messages.
template <class T>
void PrintTo(const Rect<T>& rect, std::ostream* os) {
  *os << rect.debug();
}

}  // namespace torvu
