/*
 * Holds the bodies of a rectangle template's debug text and field visit, and instantiates them for
 * a fixed set of number types. Because the bodies are here and not in the header, other sources
 * link against these instantiations. The same set of types then goes through the reflection table
 * macro.
 */
#include "torvu-math/rect.hpp"

#include "math_debug_text.hpp"
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace torvu {

template <class T>
std::string Rect<T>::debug(bool alternate) const {
  using namespace math_debug_text;
  return struct_text(
      "Rect", {{"position", vec_text(position, alternate)}, {"size", vec_text(size, alternate)}}, alternate);
}

template <class T>
VisitResult Rect<T>::visit(std::string_view name, Visitor& visitor) {
  // The region stays in scope until the function returns, so all four numbers are visited while it
  // is held.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("X", position.x, visitor));
  TORVU_VISIT_TRY(torvu::visit("Y", position.y, visitor));
  TORVU_VISIT_TRY(torvu::visit("W", size.x, visitor));
  return torvu::visit("H", size.y, visitor);
}

// Each type may be explicitly instantiated only once, so this list relies on isize and usize being
// distinct from the fixed-width types.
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

// A number type added to the instantiations above needs a line here too; one line covers both the
// plain rectangle and its inheritable variable.
#define TORVU_RECT_TABLE_HOME(T)   \
  TORVU_REFLECT_TABLE_HOME(Rect<T>) \
  TORVU_REFLECT_TABLE_HOME(InheritableVariable<Rect<T>>)
TORVU_RECT_TABLE_HOME(f32)
TORVU_RECT_TABLE_HOME(f64)
TORVU_RECT_TABLE_HOME(i8)
TORVU_RECT_TABLE_HOME(i16)
TORVU_RECT_TABLE_HOME(i32)
TORVU_RECT_TABLE_HOME(i64)
TORVU_RECT_TABLE_HOME(u8)
TORVU_RECT_TABLE_HOME(u16)
TORVU_RECT_TABLE_HOME(u32)
TORVU_RECT_TABLE_HOME(u64)
TORVU_RECT_TABLE_HOME(isize)
TORVU_RECT_TABLE_HOME(usize)
#undef TORVU_RECT_TABLE_HOME

}  // namespace torvu
