/*
 * Saves, loads and prints brushes, which are a solid colour, a linear gradient or a radial
 * gradient. Both Brush methods dispatch on the alternative held in cases_, and the gradients pass
 * their stops on to GradientPoint. Field names given to the visitor are part of the stored format,
 * so renaming one breaks existing data.
 */
#include "torvu-ui/brush.hpp"

#include <fmt/format.h>

#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace brush_cpp {

std::string vec_text(glm::vec2 v) { return ui_text::vec2_text(v); }

// Stops are joined by a comma and a space; an empty list prints as "[]".
std::string stops_text(const std::vector<GradientPoint>& stops) {
  std::string out = "[";
  for (usize i = 0; i < stops.size(); ++i) {
    if (i > 0) out += ", ";
    out += stops[i].debug();
  }
  return out + "]";
}

}  // namespace brush_cpp

VisitResult GradientPoint::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // A failure here returns at once, and the colour is then not visited.
  TORVU_VISIT_TRY(torvu::visit("Stop", stop, visitor));
  return torvu::visit("Color", color, visitor);
}

std::string GradientPoint::debug(bool) const {
  return fmt::format("GradientPoint {{ stop: {}, color: {} }}", ui_text::float_text(stop), color.debug());
}

VisitResult Brush::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The variant id has to go first, because the std::visit below chooses the fields by the
  // alternative cases_ holds at that point.
  TORVU_VISIT_TRY(visit_variant_id(cases_, "Brush", visitor));
  return std::visit(
      [&](auto& c) -> VisitResult {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Solid>) {
          return torvu::visit("0", c.color, visitor);
        } else if constexpr (std::is_same_v<C, LinearGradient>) {
          TORVU_VISIT_TRY(torvu::visit("From", c.from, visitor));
          TORVU_VISIT_TRY(torvu::visit("To", c.to, visitor));
          return torvu::visit("Stops", c.stops, visitor);
        } else {
          // The remaining case is the radial gradient, so a fourth kind of brush would land here
          // unless it gets its own branch, as in debug.
          TORVU_VISIT_TRY(torvu::visit("Center", c.center, visitor));
          return torvu::visit("Stops", c.stops, visitor);
        }
      },
      cases_);
}

std::string Brush::debug(bool) const {
  using namespace brush_cpp;
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Solid>) {
          return fmt::format("Solid({})", c.color.debug());
        } else if constexpr (std::is_same_v<C, LinearGradient>) {
          return fmt::format("LinearGradient {{ from: {}, to: {}, stops: {} }}", vec_text(c.from), vec_text(c.to),
                             stops_text(c.stops));
        } else {
          return fmt::format("RadialGradient {{ center: {}, stops: {} }}", vec_text(c.center), stops_text(c.stops));
        }
      },
      cases_);
}

TORVU_REFLECT_TABLE_HOME(GradientPoint)
TORVU_REFLECT_TABLE_HOME(std::vector<GradientPoint>)
TORVU_REFLECT_TABLE_HOME(Brush)

}  // namespace torvu
