#pragma once

// Local transform writes that leave a node alone when the value is already its own (a rotation
// and its negation count as the same) and skip a handle that names no live node: every write
// is announced to the scene, so the hooks write only what changed.
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client::node_writes {

inline torvu::Transform* transform_of(torvu::Graph& graph, torvu::Handle<torvu::Node> node) {
  auto found = graph.try_get_node_mut(node);
  return found ? &(*found)->base_mut().local_transform_mut() : nullptr;
}

inline void set_position(torvu::Transform& t, const glm::vec3& v) {
  if (t.position().get() != v) t.set_position(v);
}
inline void set_scale(torvu::Transform& t, const glm::vec3& v) {
  if (t.scale().get() != v) t.set_scale(v);
}
inline void set_rotation(torvu::Transform& t, const glm::quat& q) {
  const glm::quat& now = t.rotation().get();
  if (now != q && now != -q) t.set_rotation(q);
}

}  // namespace varlen::client::node_writes
