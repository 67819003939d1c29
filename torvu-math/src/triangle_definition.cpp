/*
 * Formats a triangle's three vertex indices and visits them as the named fields A, B and C, inside
 * a region of their own.
 */
#include "torvu-math/triangle_definition.hpp"

#include "math_debug_text.hpp"

namespace torvu {

std::string TriangleDefinition::debug(bool alternate) const {
  using namespace math_debug_text;
  const std::string items[] = {std::to_string(indices[0]), std::to_string(indices[1]),
                               std::to_string(indices[2])};
  // The list is the tuple's single item, so indices 0, 1, 2 read TriangleDefinition([0, 1, 2]).
  return tuple_text("TriangleDefinition", {list_text(items, alternate)}, alternate);
}

VisitResult TriangleDefinition::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("A", indices[0], visitor));
  TORVU_VISIT_TRY(torvu::visit("B", indices[1], visitor));
  return torvu::visit("C", indices[2], visitor);
}

}  // namespace torvu
