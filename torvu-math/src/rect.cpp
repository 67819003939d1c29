#include "torvu-math/rect.hpp"

#include "math_debug_text.hpp"

namespace torvu {

template <class T>
std::string Rect<T>::debug(bool alternate) const {
  using namespace math_debug_text;
  return struct_text(
      "Rect", {{"position", vec_text(position, alternate)}, {"size", vec_text(size, alternate)}}, alternate);
}

template struct Rect<f32>;
template struct Rect<f64>;
template struct Rect<i8>;
template struct Rect<i16>;
template struct Rect<i32>;
template struct Rect<i64>;
template struct Rect<u8>;
template struct Rect<u16>;
template struct Rect<u32>;
template struct Rect<u64>;
template struct Rect<isize>;
template struct Rect<usize>;

}  // namespace torvu
