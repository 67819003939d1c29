#pragma once

#include <glm/vec2.hpp>

#include <string>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// An axis-aligned rectangle: widget bounds, clipping areas, texture and atlas regions,
// viewports. Used with f32, f64, i8, i16, i32, i64, u8, u16, u32, u64, isize and usize.
template <class T>
struct Rect {
  glm::vec<2, T> position{};  // x then y of the origin corner; the rectangle grows towards larger x and y
  glm::vec<2, T> size{};      // width then height

  constexpr Rect() = default;
  constexpr Rect(T x, T y, T w, T h) : position(x, y), size(w, h) {}
  constexpr Rect(const glm::vec<2, T>& position, const glm::vec<2, T>& size)
      : position(position), size(size) {}

  constexpr T x() const { return position.x; }
  constexpr T y() const { return position.y; }
  constexpr T w() const { return size.x; }
  constexpr T h() const { return size.y; }

  // Rect { position: [[0.0, 0.0]], size: [[1.0, 1.0]] }.
  std::string debug(bool alternate = false) const;

  // A region holding "X", "Y", "W" and "H", each a field of T's kind (isize and usize as 64-bit
  // fields).
  VisitResult visit(std::string_view name, Visitor& visitor);

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Edited as a whole (by the rectangle editor), not field by field; named "tavlo::Rect<f32>" and so on.
template <class T>
struct Reflector<Rect<T>> : OpaqueReflector {
  static constexpr std::string_view type_name_text = generic_type_name_v<"tavlo::Rect", T>;
};

extern template struct Rect<f32>;
extern template struct Rect<f64>;
extern template struct Rect<i8>;
extern template struct Rect<i16>;
extern template struct Rect<i32>;
extern template struct Rect<i64>;
extern template struct Rect<u8>;
extern template struct Rect<u16>;
extern template struct Rect<u32>;
extern template struct Rect<u64>;
extern template struct Rect<isize>;
extern template struct Rect<usize>;

template <class T>
class InheritableVariable;

// Their tables too, and their variables', in rect.cpp.
#define TORVU_RECT_TABLE_ELSEWHERE(T)     \
  TORVU_REFLECT_TABLE_ELSEWHERE(Rect<T>) \
  TORVU_REFLECT_TABLE_ELSEWHERE(InheritableVariable<Rect<T>>)
TORVU_RECT_TABLE_ELSEWHERE(f32)
TORVU_RECT_TABLE_ELSEWHERE(f64)
TORVU_RECT_TABLE_ELSEWHERE(i8)
TORVU_RECT_TABLE_ELSEWHERE(i16)
TORVU_RECT_TABLE_ELSEWHERE(i32)
TORVU_RECT_TABLE_ELSEWHERE(i64)
TORVU_RECT_TABLE_ELSEWHERE(u8)
TORVU_RECT_TABLE_ELSEWHERE(u16)
TORVU_RECT_TABLE_ELSEWHERE(u32)
TORVU_RECT_TABLE_ELSEWHERE(u64)
TORVU_RECT_TABLE_ELSEWHERE(isize)
TORVU_RECT_TABLE_ELSEWHERE(usize)
#undef TORVU_RECT_TABLE_ELSEWHERE

}  // namespace torvu
