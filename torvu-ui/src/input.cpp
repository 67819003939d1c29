#include "torvu-ui/input.hpp"

#include <bit>
#include <cstring>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu {

namespace input_cpp {

constexpr std::array<std::string_view, kCursorIconCount> kCursorNames{
    "Default", "ContextMenu", "Help", "Pointer", "Progress", "Wait", "Cell", "Crosshair", "Text", "VerticalText",
    "Alias", "Copy", "Move", "NoDrop", "NotAllowed", "Grab", "Grabbing", "EResize", "NResize", "NeResize",
    "NwResize", "SResize", "SeResize", "SwResize", "WResize", "EwResize", "NsResize", "NeswResize", "NwseResize",
    "ColResize", "RowResize", "AllScroll", "ZoomIn", "ZoomOut"};

Force::Bytes to_bytes(f64 value) { return std::bit_cast<Force::Bytes>(value); }
f64 from_bytes(const Force::Bytes& bytes) { return std::bit_cast<f64>(bytes); }

std::string bytes_text(const Force::Bytes& bytes) { return fmt::format("[{}]", fmt::join(bytes, ", ")); }

}  // namespace input_cpp

VisitResult KeyboardModifiers::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Alt", alt, visitor));
  TORVU_VISIT_TRY(torvu::visit("Shift", shift, visitor));
  TORVU_VISIT_TRY(torvu::visit("Control", control, visitor));
  return torvu::visit("System", system, visitor);
}

VisitResult visit_button_state(std::string_view name, ButtonState& state, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(state);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id > 1) return std::unexpected(unknown_variant_id("ButtonState", id));
    state = static_cast<ButtonState>(id);
  }
  return {};
}

std::string MouseState::debug(bool) const {
  const auto text = [](ButtonState s) { return s == ButtonState::Pressed ? "Pressed" : "Released"; };
  return fmt::format("MouseState {{ left: {}, right: {}, middle: {} }}", text(left), text(right), text(middle));
}

VisitResult MouseState::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Left", left, visitor));
  TORVU_VISIT_TRY(torvu::visit("Right", right, visitor));
  return torvu::visit("Middle", middle, visitor);
}

std::string_view cursor_icon_name(CursorIcon icon) {
  const auto index = static_cast<u32>(icon);
  return index < kCursorIconCount ? input_cpp::kCursorNames[index] : std::string_view("Default");
}

VisitResult visit_cursor_icon(std::string_view name, CursorIcon& icon, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(icon);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id >= kCursorIconCount) return std::unexpected(unknown_variant_id("CursorIcon", id));
    icon = static_cast<CursorIcon>(id);
  }
  return {};
}

Force Force::calibrated(f64 force, f64 max_possible_force, std::optional<f64> altitude_angle) {
  Force f;
  f.calibrated_ = true;
  f.force_ = input_cpp::to_bytes(force);
  f.max_possible_force_ = input_cpp::to_bytes(max_possible_force);
  if (altitude_angle) f.altitude_angle_ = input_cpp::to_bytes(*altitude_angle);
  return f;
}

Force Force::normalized(f64 value) {
  Force f;
  f.force_ = input_cpp::to_bytes(value);
  return f;
}

f64 Force::force() const { return input_cpp::from_bytes(force_); }
f64 Force::max_possible_force() const { return input_cpp::from_bytes(max_possible_force_); }
std::optional<f64> Force::altitude_angle() const {
  if (!altitude_angle_) return std::nullopt;
  return input_cpp::from_bytes(*altitude_angle_);
}

std::string Force::debug(bool) const {
  using input_cpp::bytes_text;
  if (!calibrated_) return fmt::format("Normalized({})", bytes_text(force_));
  return fmt::format("Calibrated {{ force: {}, max_possible_force: {}, altitude_angle: {} }}", bytes_text(force_),
                     bytes_text(max_possible_force_),
                     altitude_angle_ ? fmt::format("Some({})", bytes_text(*altitude_angle_)) : std::string("None"));
}

}  // namespace torvu
