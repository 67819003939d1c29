#pragma once

#include <string_view>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

enum class HorizontalAlignment : u8 { Stretch = 0, Left = 1, Center = 2, Right = 3 };
enum class VerticalAlignment : u8 { Stretch = 0, Top = 1, Center = 2, Bottom = 3 };

TORVU_REFLECT_ENUM(HorizontalAlignment, "torvu_ui::HorizontalAlignment", "torvu-ui", "Stretch", "Left", "Center",
                   "Right")
TORVU_REFLECT_ENUM(VerticalAlignment, "torvu_ui::VerticalAlignment", "torvu-ui", "Stretch", "Top", "Center",
                   "Bottom")

// Regions with the u32 "Id"; 4 or more fails with "Unknown ID for type `HorizontalAlignment`: `{}`"
// (or `VerticalAlignment`).
VisitResult visit_horizontal_alignment(std::string_view name, HorizontalAlignment& value, Visitor& visitor);
VisitResult visit_vertical_alignment(std::string_view name, VerticalAlignment& value, Visitor& visitor);

template <>
struct VisitTraits<HorizontalAlignment> {
  static VisitResult visit(std::string_view name, HorizontalAlignment& value, Visitor& visitor) {
    return visit_horizontal_alignment(name, value, visitor);
  }
};
template <>
struct VisitTraits<VerticalAlignment> {
  static VisitResult visit(std::string_view name, VerticalAlignment& value, Visitor& visitor) {
    return visit_vertical_alignment(name, value, visitor);
  }
};

// The orientation setting shared by many widgets.
enum class Orientation : u8 { Vertical = 0, Horizontal = 1 };
TORVU_REFLECT_ENUM(Orientation, "torvu_ui::Orientation", "torvu-ui", "Vertical", "Horizontal")

// Region with "Id": 0 Vertical, 1 Horizontal; otherwise "Unknown ID for type `Orientation`: `{}`".
VisitResult visit_orientation(std::string_view name, Orientation& value, Visitor& visitor);
template <>
struct VisitTraits<Orientation> {
  static VisitResult visit(std::string_view name, Orientation& value, Visitor& visitor) {
    return visit_orientation(name, value, visitor);
  }
};

}  // namespace torvu
