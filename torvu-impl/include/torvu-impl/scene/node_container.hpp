#pragma once

// One slot of a graph's node pool: a node or nothing. Saved as
//   <name> { IsSome: u8, Data { TypeUuid: uuid, NodeData { the node's own data } } }
// and read back by creating a blank node of the stored type through the node constructor
// registry of the `SerializationContext` on the visitor's blackboard.
#include <expected>
#include <string_view>

#include "torvu-core/pool/polymorphic_payload.hpp"
#include "torvu-core/pool/pool.hpp"
#include "torvu-core/pool/pool_reflect.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

struct NodeKind {
  using Element = Node;
  static constexpr std::string_view kObjectRegion = "NodeData";
  static constexpr std::string_view kContainerTypeName = "torvu_impl::scene::node::container::NodeContainer";

  static Uuid type_uuid(const Node& node) { return node->id(); }
  // A blank node of the registered type; an unknown UUID is a user error. Stops the program
  // when the visitor carries no serialization context.
  static std::expected<Node, VisitError> make(const Uuid& type_uuid, Visitor& visitor);
};

}  // namespace torvu
