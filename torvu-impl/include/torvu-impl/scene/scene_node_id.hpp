#pragma once

#include <functional>
#include <string>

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

}  // namespace torvu

template <>
struct std::hash<torvu::SceneNodeId> {
  // The bytes are random: folding two halves is as good as any hash and costs nothing.
  size_t operator()(const torvu::SceneNodeId& id) const noexcept {
    const auto& b = id.value.as_bytes();
    torvu::u64 lo = 0;
    torvu::u64 hi = 0;
    for (int i = 0; i < 8; ++i) {
      lo = (lo << 8) | b[static_cast<size_t>(i)];
      hi = (hi << 8) | b[static_cast<size_t>(i + 8)];
    }
    return static_cast<size_t>(lo ^ (hi * 0x9e3779b97f4a7c15ull));
  }
};
