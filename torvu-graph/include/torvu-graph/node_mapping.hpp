#pragma once

#include <string_view>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// How the nodes of a prefab instance find their counterparts in the prefab.
enum class NodeMapping : u32 {
  // The first prefab node, in pool order, whose name equals the instance node's exactly.
  UseNames = 0,
  // The prefab node at the instance node's stored original handle.
  UseHandles = 1,
};
TORVU_REFLECT_ENUM(NodeMapping, "torvu_graph::NodeMapping", "torvu-graph", "UseNames", "UseHandles")

// "UseNames" or "UseHandles".
std::string_view to_string(NodeMapping mapping);

// A u32 field; an unknown number fails with a user error naming it.
VisitResult visit_node_mapping(std::string_view name, NodeMapping& mapping, Visitor& visitor);

template <>
struct VisitTraits<NodeMapping> {
  static VisitResult visit(std::string_view name, NodeMapping& mapping, Visitor& visitor) {
    return visit_node_mapping(name, mapping, visitor);
  }
};

}  // namespace torvu
