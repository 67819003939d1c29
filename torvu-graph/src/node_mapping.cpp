/*
 * Names a NodeMapping as text, and reads or writes it as a u32 through a visitor.
 */
#include "torvu-graph/node_mapping.hpp"

#include <fmt/format.h>

namespace torvu {

std::string_view to_string(NodeMapping mapping) {
  return mapping == NodeMapping::UseNames ? "UseNames" : "UseHandles";
}

VisitResult visit_node_mapping(std::string_view name, NodeMapping& mapping, Visitor& visitor) {
  u32 value = static_cast<u32>(mapping);
  TORVU_VISIT_TRY(torvu::visit(name, value, visitor));
  if (!visitor.is_reading()) return {};
  // Tested before the cast, so an unknown number gives an error and leaves `mapping` unchanged.
  if (value > static_cast<u32>(NodeMapping::UseHandles)) {
    return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `NodeMapping`: `{}`", value)));
  }
  mapping = static_cast<NodeMapping>(value);
  return {};
}

}  // namespace torvu
