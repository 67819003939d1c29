#pragma once

// The scene's node constructor registry: every scene node type by its type UUID, what scene
// readers create blank nodes through (the engine keeps it in its serialization context; the
// game server builds one of its own).
#include "torvu-impl/scene/serialization_context.hpp"

namespace torvu {

// A new registry holding the scene node types, registered in their fixed order.
NodeConstructorContainer new_node_constructor_container();

}  // namespace torvu
