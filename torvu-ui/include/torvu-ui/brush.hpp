#pragma once

// How a surface is filled: one colour, or a linear or radial gradient in the drawing widget's
// local space.
#include <string>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

struct GradientPoint {
  f32 stop = 0.0f;
  Color color;

  friend bool operator==(const GradientPoint&, const GradientPoint&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  // GradientPoint { stop: 0.5, color: ... }
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT(GradientPoint, "torvu_ui::brush::GradientPoint", "torvu-ui",
                reflect_doc(" Gradient point defines a point on a surface with a color."),
                TORVU_FIELD(stop).doc(" A distance from the origin of the gradient."),
                TORVU_FIELD(color).doc(" Color of the point."))
};
// A brush is a field of most widgets: its tables are built once, in brush.cpp.
TORVU_REFLECT_TABLE_ELSEWHERE(GradientPoint)

class Brush {
 public:
  struct Solid {
    Color color;
    friend bool operator==(const Solid&, const Solid&) = default;
    TORVU_REFLECT_CASE(Solid, "Solid", TORVU_FIELD_NAMED("0", color))
  };
  struct LinearGradient {
    glm::vec2 from{0.0f};
    glm::vec2 to{0.0f};
    std::vector<GradientPoint> stops;
    friend bool operator==(const LinearGradient&, const LinearGradient&) = default;
    TORVU_REFLECT_CASE(LinearGradient, "LinearGradient",
                       TORVU_FIELD(from).doc(" Beginning of the gradient in local coordinates."),
                       TORVU_FIELD(to).doc(" End of the gradient in local coordinates."),
                       TORVU_FIELD(stops).doc(" Stops of the gradient."))
  };
  struct RadialGradient {
    glm::vec2 center{0.0f};
    std::vector<GradientPoint> stops;
    friend bool operator==(const RadialGradient&, const RadialGradient&) = default;
    TORVU_REFLECT_CASE(RadialGradient, "RadialGradient",
                       TORVU_FIELD(center).doc(" Center of the gradient in local coordinates."),
                       TORVU_FIELD(stops).doc(" Stops of the gradient."))
  };
  using Cases = std::variant<Solid, LinearGradient, RadialGradient>;

  // Solid opaque white.
  Brush() = default;
  Brush(Cases cases) : cases_(std::move(cases)) {}  // NOLINT: each case is a brush
  static Brush solid(Color color) { return Brush(Solid{color}); }
  static Brush linear_gradient(glm::vec2 from, glm::vec2 to, std::vector<GradientPoint> stops) {
    return Brush(LinearGradient{from, to, std::move(stops)});
  }
  static Brush radial_gradient(glm::vec2 center, std::vector<GradientPoint> stops) {
    return Brush(RadialGradient{center, std::move(stops)});
  }

  // 0 Solid, 1 LinearGradient, 2 RadialGradient: the saved "Id".
  u32 id() const { return static_cast<u32>(cases_.index()); }
  const Cases& cases() const { return cases_; }
  const Solid* as_solid() const { return std::get_if<Solid>(&cases_); }
  const LinearGradient* as_linear() const { return std::get_if<LinearGradient>(&cases_); }
  const RadialGradient* as_radial() const { return std::get_if<RadialGradient>(&cases_); }

  // Same case and equal fields; the coordinates and stops compare as IEEE floats.
  friend bool operator==(const Brush&, const Brush&) = default;

  // Region `name` with "Id" and the case's fields: "0" for a solid colour, "From", "To" and
  // "Stops" for a linear gradient, "Center" and "Stops" for a radial one.
  VisitResult visit(std::string_view name, Visitor& visitor);
  // Solid(Color { r: .., g: .., b: .., a: .. }); LinearGradient { from: .., to: .., stops: [..] }
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT_VARIANT(Brush, "torvu_ui::brush::Brush", "torvu-ui", cases_,
                        reflect_doc(" Brush defines a way to fill an arbitrary surface."))

 private:
  Cases cases_;
};
TORVU_REFLECT_TABLE_ELSEWHERE(std::vector<GradientPoint>)
TORVU_REFLECT_TABLE_ELSEWHERE(Brush)

}  // namespace torvu
