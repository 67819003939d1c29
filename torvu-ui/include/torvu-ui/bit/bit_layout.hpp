#pragma once

// What the bit field does alike for its eight integer types, on the value's bits widened to
// u64: the cell geometry, measuring, the hit test, drawing and the pointer input. Compiled once
// in src/bit/bit_layout.cpp; the typed widget passes its value and bit count.
#include <optional>
#include <string_view>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/types.hpp"
#include "torvu-math/rect.hpp"

namespace torvu {

class DrawingContext;
class UiMessage;
class Widget;

// The relation of the pointer to cell `current_bit`: stored in one byte.
enum class BitState : u8 { Normal = 0, Hovered = 1, Pressed = 2 };
// "Normal", "Hovered", "Pressed".
std::string_view bit_state_name(BitState state);

namespace bit_layout {

// Pixels of the widget's local space.
inline constexpr f32 kCellSize = 18.0f;
inline constexpr f32 kCellPitch = 20.0f;    // within a byte group
inline constexpr f32 kGroupPitch = 168.0f;  // eight cells span 158, then a 10 px gap
inline constexpr f32 kRowPitch = 22.0f;
inline constexpr f32 kCornerRadius = 3.0f;
inline constexpr usize kCornerSegments = 4;
inline constexpr f32 kOutlineThickness = 1.0f;
inline constexpr f32 kLabelSize = 8.0f;
inline constexpr f32 kLabelInset = 5.0f;
// Measuring counts a group 160 wide with 24 between groups, not the drawing pitch.
inline constexpr f32 kMeasuredGroupWidth = 160.0f;
inline constexpr f32 kMeasuredGroupGap = 24.0f;
inline constexpr f32 kMeasuredRowHeight = 18.0f;
inline constexpr f32 kMeasuredRowGap = 4.0f;
inline constexpr usize kGlyphCount = 32;

// floor(max(0, (width - 144) / 168)) + 1, saturating: a NaN quotient counts as 0, one too large
// for usize as the largest usize, and the + 1 never wraps.
usize bytes_per_row(f32 width);
// The desired size of `bit_count` cells offered `available_width`; a width that is not finite
// measures two bytes per row.
glm::vec2 measure(usize bit_count, f32 available_width);
// Cell of bit i: byte group i / 8 at column (i / 8) mod N of row (i / 8) / N, bit i mod 8 within it.
Rect<f32> cell_rect(usize bit, usize bytes_per_row);
// The 8 x 8 square of the cell's label and its texture coordinates (glyph bit mod 32).
Rect<f32> label_rect(usize bit, usize bytes_per_row);
// The bit whose cell holds `local`, all four edges included, laid out for `width`; none in a
// gap, outside every cell or for a NaN coordinate.
std::optional<usize> hit_test(glm::vec2 local, f32 width, usize bit_count);
// `screen` through the inverse of `transform`, divided by the third component unless it is 0.
// A transform whose determinant is exactly 0 leaves the point as it is.
glm::vec2 screen_to_local(const glm::mat3& transform, glm::vec2 screen);

// Bit `index` of `value` set (state true) or cleared; its neighbours untouched.
constexpr u64 with_bit(u64 value, usize index, bool state) {
  const u64 mask = u64(1) << index;
  return state ? (value | mask) : (value & ~mask);
}

// At most six commands: set fills, clear fills, the current cell, outlines of the set cells,
// labels of the set cells, labels of the clear cells; a pass with nothing to draw emits nothing.
// Cell `current_bit` is highlighted unless the state is Normal.
void draw(DrawingContext& ctx, const Widget& widget, u64 value, usize bit_count, BitState state,
          usize current_bit);

// The interaction fields of a bit field.
struct PointerFields {
  usize& current_bit;
  BitState& bit_state;
  bool& current_value;
  // A left press on one of the cells holds: only then does a move with the left button held
  // paint. Set by that press; cleared by the left release, by the pointer leaving and by a move
  // with the left button up.
  bool& painting;
};
// A pointer message addressed to the widget: the new state, and the value to request, if any.
// Messages of other kinds and directions leave everything as it is.
std::optional<u64> handle_pointer(const UiMessage& message, const Widget& widget, u64 value, usize bit_count,
                                  PointerFields fields);

}  // namespace bit_layout
}  // namespace torvu
