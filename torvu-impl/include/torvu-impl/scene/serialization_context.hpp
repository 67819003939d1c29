#pragma once

// What scene readers find on the visitor's blackboard: the registries that turn the type UUIDs
// stored in scene files back into nodes and scripts. The engine makes one when it starts and
// shares it with every loader.
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/script.hpp"

namespace torvu {

class Node;
class Graph;

using NodeConstructorContainer = GraphNodeConstructorContainer<Node, Graph>;

class SerializationContext {
 public:
  // The scene node types, by type UUID.
  NodeConstructorContainer node_constructors;
  ScriptConstructorContainer script_constructors;
};

}  // namespace torvu
