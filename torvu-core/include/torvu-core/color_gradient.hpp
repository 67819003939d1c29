#pragma once

#include <span>
#include <string>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/types.hpp"

namespace torvu {
namespace color_gradient {

// One colour stop along a gradient (not the UI brush's gradient stop).
struct GradientPoint {
  f32 location = 0.0f;
  Color color = Color::WHITE;

  // GradientPoint { location: 0.0, color: Color { r: 255, g: 255, b: 255, a: 255 } }.
  std::string debug(bool alternate = false) const;

  // A region under `name` with the f32 field "Location" and the colour region "Color".
  VisitResult visit(std::string_view name, Visitor& visitor);

  friend bool operator==(const GradientPoint&, const GradientPoint&) = default;

  TORVU_REFLECT(GradientPoint, "torvu_core::color_gradient::GradientPoint", "torvu-core", TORVU_FIELD(location),
                TORVU_FIELD(color))
};

// Maps a position (usually 0..1) to a colour by interpolating between points. Points added with
// `add_point` stay sorted by location; points that arrive otherwise keep the order given.
class ColorGradient {
 public:
  ColorGradient() = default;

  // Appends and re-sorts stably: a point at the location of an existing one goes after it.
  void add_point(GradientPoint point);

  // White without points; the end colours outside the first and last locations.
  Color get_color(f32 t) const;

  std::span<const GradientPoint> points() const { return points_; }
  std::vector<GradientPoint>& points_mut() { return points_; }

  std::string debug(bool alternate = false) const;

  // A region under `name` holding the region "Points": the u32 field "Length" and the points as
  // "Item0", "Item1", ... Loaded points keep their saved order.
  VisitResult visit(std::string_view name, Visitor& visitor);

  friend bool operator==(const ColorGradient&, const ColorGradient&) = default;

  // The list as reflection edits it: points pushed or inserted there are not re-sorted.
  TORVU_REFLECT(ColorGradient, "torvu_core::color_gradient::ColorGradient", "torvu-core",
                TORVU_FIELD_NAMED("points", points_))

 private:
  std::vector<GradientPoint> points_;
};

}  // namespace color_gradient

using color_gradient::ColorGradient;

}  // namespace torvu
