/*
 * Keeps color points ordered by location and blends between the two that surround a position.
 * add_point maintains the order that the search in get_color depends on, and the blending itself
 * is done by Color::lerp. visit stores the points as a length followed by numbered items, and
 * reading keeps them in the stored order.
 */
#include "torvu-core/color_gradient.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "torvu-core/reflect/debug_text.hpp"

namespace torvu::color_gradient {

std::string GradientPoint::debug(bool alternate) const {
  const std::array<debug_text::Field, 2> fields{
      {{"location", debug_text::f32_text(location)}, {"color", color.debug(alternate)}}};
  return debug_text::struct_text("GradientPoint", fields, alternate);
}

VisitResult GradientPoint::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Location", location, visitor));
  return torvu::visit("Color", color, visitor);
}

void ColorGradient::add_point(GradientPoint point) {
  points_.push_back(point);
  // Stable insertion sort: linear on the usual already-sorted list, and well defined with NaN
  // locations, which compare equal to everything.
  for (usize i = 1; i < points_.size(); ++i) {
    // The strict comparison leaves points with equal locations in the order they were added.
    // Adding 0.2 to 0.1, 0.5 takes one swap and gives 0.1, 0.2, 0.5.
    for (usize j = i; j > 0 && points_[j].location < points_[j - 1].location; --j) {
      std::swap(points_[j], points_[j - 1]);
    }
  }
}

Color ColorGradient::get_color(f32 t) const {
  const usize n = points_.size();
  if (n == 0) return Color::WHITE;
  if (n == 1) return points_[0].color;

  // For t = 0.3 between 0.2 and 0.6 the fraction is 0.1 / 0.4 = 0.25. If both points share t's
  // location this is 0 / 0, and lerp answers NaN with the `from` color.
  const auto mix = [t](const GradientPoint& from, const GradientPoint& to) {
    return from.color.lerp(to.color, (t - from.location) / (to.location - from.location));
  };

  // Outside the two locations the nearer end color is held, with no extrapolation.
  if (n == 2) {
    const auto& a = points_[0];
    const auto& b = points_[1];
    if (a.location <= t && t <= b.location) return mix(a, b);
    return t < a.location ? a.color : b.color;
  }

  if (t <= points_.front().location) return points_.front().color;
  if (t >= points_.back().location) return points_.back().color;
  // The last point is past t here, so i + 1 always exists.
  usize i = 0;
  // Takes the last point at or before t, so among points sharing a location the latest added wins.
  // The next one then lies beyond t, which keeps the divisor in mix above zero.
  for (usize k = 0; k < n; ++k) {
    if (points_[k].location <= t) i = k;
  }
  return mix(points_[i], points_[i + 1]);
}

VisitResult ColorGradient::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  auto points_region = visitor.enter_region("Points");
  if (!points_region) return std::unexpected(std::move(points_region).error());

  // A u32 local, so the stored count doesn't depend on the platform's size type. When reading, the
  // visit replaces this value with the stored one.
  u32 length = static_cast<u32>(points_.size());
  TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
  if (visitor.is_reading()) {
    // No reservation from the stored count: a damaged file fails at its first missing item
    // instead of allocating for billions of points.
    points_.clear();
    for (u32 i = 0; i < length; ++i) {
      GradientPoint point;
      TORVU_VISIT_TRY(torvu::visit(fmt::format("Item{}", i), point, visitor));
      points_.push_back(point);
    }
    return {};
  }
  // Uses the same "Item0", "Item1" names that the reading loop asks for; the two must change
  // together.
  for (usize i = 0; i < points_.size(); ++i) {
    TORVU_VISIT_TRY(torvu::visit(fmt::format("Item{}", i), points_[i], visitor));
  }
  return {};
}

std::string ColorGradient::debug(bool alternate) const {
  std::vector<std::string> items;
  items.reserve(points_.size());
  for (const auto& point : points_) items.push_back(point.debug(alternate));
  const std::array<debug_text::Field, 1> fields{{{"points", debug_text::list_text(items, alternate)}}};
  return debug_text::struct_text("ColorGradient", fields, alternate);
}

}  // namespace torvu::color_gradient
