#pragma once

#include <glm/vec2.hpp>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// The width of a frame around a rectangle, per side: margins and stroke widths.
struct Thickness {
  f32 left = 0.0f;
  f32 top = 0.0f;
  f32 right = 0.0f;
  f32 bottom = 0.0f;

  static constexpr Thickness uniform(f32 v) { return Thickness{v, v, v, v}; }
  static constexpr Thickness zero() { return Thickness{}; }
  static constexpr Thickness left_top_right_bottom(f32 l, f32 t, f32 r, f32 b) { return Thickness{l, t, r, b}; }

  constexpr f32 horizontal() const { return left + right; }
  constexpr f32 vertical() const { return top + bottom; }
  glm::vec2 offset() const { return {left, top}; }
  glm::vec2 size() const { return {horizontal(), vertical()}; }

  // IEEE comparison of the four sides.
  friend constexpr bool operator==(const Thickness&, const Thickness&) = default;

  // Region `name` with "Left", "Top", "Right", "Bottom".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(Thickness, "torvu_ui::Thickness", "torvu-ui",
                reflect_doc(" Describes the thickness of a frame around a rectangle (for all four sides). It is "
                            "primarily used to define margins and to define stroke thickness for various widgets."),
                TORVU_FIELD(left), TORVU_FIELD(top), TORVU_FIELD(right), TORVU_FIELD(bottom))
};
// A field of every widget: built once, in layout_values.cpp.
TORVU_REFLECT_TABLE_ELSEWHERE(Thickness)

}  // namespace torvu
