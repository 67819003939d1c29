#pragma once

// The scene nodes the records name by handle: whether one still lives, its removal, and local
// transform writes that leave an unchanged value alone (every write is announced to the scene).
#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "client/state/received/server_rotation.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client::scene_nodes {

inline bool live(const torvu::Graph& graph, torvu::Handle<torvu::Node> handle) {
  return handle.is_some() && graph.try_get_node(handle).has_value();
}

// Takes the node out of the scene when it still lives, and forgets the handle either way.
inline void remove_if_live(torvu::Graph& graph, torvu::Handle<torvu::Node>& handle) {
  if (live(graph, handle)) graph.remove_node(handle);
  handle = torvu::Handle<torvu::Node>();
}

inline void set_position(torvu::Graph& graph, torvu::Handle<torvu::Node> handle, glm::vec3 position) {
  torvu::Transform& t = graph[handle].base_mut().local_transform_mut();
  if (t.position().get() != position) t.set_position(position);
}

inline void set_rotation(torvu::Graph& graph, torvu::Handle<torvu::Node> handle, glm::quat rotation) {
  torvu::Transform& t = graph[handle].base_mut().local_transform_mut();
  if (!same_turn(t.rotation().get(), rotation)) t.set_rotation(rotation);
}

}  // namespace varlen::client::scene_nodes
