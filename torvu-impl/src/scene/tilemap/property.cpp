/*
 * Visits the property values and the property and collider layers of a tile set. The layers and
 * named values open a region and visit their members inside it in a fixed order, stopping at the
 * first error, while the plain value types pass the caller's name straight on.
 */
#include "torvu-impl/scene/tilemap/property.hpp"

#include <fmt/format.h>

#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu::tilemap {

// Slashes part the nine values into threes in storage order: 1 to 9 print as NineI8[1 2 3/4 5 6/7
// 8 9].
std::string NineI8::debug(bool) const {
  const auto& v = values;
  return fmt::format("NineI8[{} {} {}/{} {} {}/{} {} {}]", v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7],
                     v[8]);
}

VisitResult NineI8::visit(std::string_view name, Visitor& visitor) {
  return torvu::visit(name, values, visitor);
}

VisitResult TileSetPropertyValue::visit(std::string_view name, Visitor& visitor) {
  return visit_case_variant(name, value, "TileSetPropertyValue", visitor);
}

// Without a chosen type, the value starts as an I32.
NamableValue::NamableValue() : value(I32{}) {}

VisitResult NamableValue::visit(std::string_view name, Visitor& visitor) {
  return visit_case_variant(name, value, "NamableValue", visitor);
}

// The parameter is called region_name because the member `name` is itself visited below.
VisitResult NamedValue::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  TORVU_VISIT_TRY(value.visit("Value", visitor));
  return color.visit("Color", visitor);
}

VisitResult TileSetPropertyLayer::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Uuid", uuid, visitor));
  TORVU_VISIT_TRY(name.visit("Name", visitor));
  // Visited ahead of the named values; a type that fails leaves them untouched, though the uuid
  // and name may already be replaced.
  TORVU_VISIT_TRY(visit_enum_id("PropType", prop_type, 4, "TileSetPropertyType", visitor));
  return torvu::visit("NamedValues", named_values, visitor);
}

VisitResult TileSetColliderLayer::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Uuid", uuid, visitor));
  TORVU_VISIT_TRY(name.visit("Name", visitor));
  return color.visit("Color", visitor);
}

}  // namespace torvu::tilemap
