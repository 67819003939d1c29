#pragma once

#include <string>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/uuid.hpp"

namespace torvu {

// The identity of one node instance: a reliable index of the node, mostly for network games;
// every prefab instance draws new ones.
struct SceneNodeId {
  Uuid value;

  static SceneNodeId new_v4() { return SceneNodeId{Uuid::new_v4()}; }

  friend bool operator==(const SceneNodeId&, const SceneNodeId&) = default;
  // SceneNodeId(1b4e28ba-2fa1-11d2-883f-0016d3cca427)
  std::string debug(bool = false) const { return "SceneNodeId(" + value.to_string() + ")"; }

  TORVU_REFLECT(SceneNodeId, "torvu_impl::scene::base::SceneNodeId", "torvu-impl",
                reflect_doc(" Unique id of a node, that could be used as a reliable \"index\" of the node. This id is "
                            "mostly useful for network games."),
                TORVU_FIELD_NAMED("0", value))
};

// The identifier's bytes 0-7, then 8-15, each as one little-endian word.
template <>
struct HashWords<SceneNodeId> {
  static void feed(const SceneNodeId& id, EngineHasher& hasher) { HashWords<Uuid>::feed(id.value, hasher); }
};

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(SceneNodeId)

}  // namespace torvu
