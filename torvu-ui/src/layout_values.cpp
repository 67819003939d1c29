// Saved forms of the small layout values: thickness, alignments, orientation.
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/thickness.hpp"

namespace torvu {

namespace layout_values_cpp {

// Shared by the enums below: saves the value as a u32 "Id" and on reading accepts 0 to count - 1.
// With a count of 4, id 3 is cast and id 4 is an error that leaves `value` unchanged.
template <class E>
VisitResult visit_id_enum(std::string_view name, E& value, u32 count, std::string_view type_name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id >= count) return std::unexpected(unknown_variant_id(type_name, id));
    value = static_cast<E>(id);
  }
  return {};
}

}  // namespace layout_values_cpp

// Sides are read straight into the members, so when a later side fails the earlier ones already
// hold their loaded values.
VisitResult Thickness::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Left", left, visitor));
  TORVU_VISIT_TRY(torvu::visit("Top", top, visitor));
  TORVU_VISIT_TRY(torvu::visit("Right", right, visitor));
  return torvu::visit("Bottom", bottom, visitor);
}

// The count passed here must grow with the enum, or a newly added last enumerator could be saved
// but not read back.
VisitResult visit_horizontal_alignment(std::string_view name, HorizontalAlignment& value, Visitor& visitor) {
  return layout_values_cpp::visit_id_enum(name, value, 4, "HorizontalAlignment", visitor);
}

VisitResult visit_vertical_alignment(std::string_view name, VerticalAlignment& value, Visitor& visitor) {
  return layout_values_cpp::visit_id_enum(name, value, 4, "VerticalAlignment", visitor);
}

// Only ids 0 and 1 can be read.
VisitResult visit_orientation(std::string_view name, Orientation& value, Visitor& visitor) {
  return layout_values_cpp::visit_id_enum(name, value, 2, "Orientation", visitor);
}

TORVU_REFLECT_TABLE_HOME(Thickness)

}  // namespace torvu
