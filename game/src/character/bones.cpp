/*
 * Finds bones by name and reads and writes their rotations in the scene graph. World values come
 * from a node's global transform, while writes go to its local one, so a caller must first turn a
 * world rotation into the parent's frame.
 */
#include "game/character/bones.hpp"

#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/character/foot_ik.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::game {

// Depth first, the last child before the first; where a name occurs twice, the first one met in
// that order wins.
std::optional<NodeHandle> find_bone(const torvu::Graph& graph, NodeHandle root, std::string_view name) {
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle handle = stack.back();
    stack.pop_back();
    auto node = graph.try_get_node(handle);
    if (!node) continue;
    if ((**node)->base().name().as_str() == name) return handle;
    for (const NodeHandle child : (**node)->base().children()) stack.push_back(child);
  }
  return std::nullopt;
}

std::optional<glm::quat> world_rotation(const torvu::Graph& graph, NodeHandle node) {
  auto found = graph.try_get_node(node);
  if (!found) return std::nullopt;
  return world_rotation(**found);
}

glm::quat world_rotation(const torvu::Node& node) { return foot_ik::world_rot_from(node->base().global_transform()); }

std::optional<glm::vec3> world_position(const torvu::Graph& graph, NodeHandle node) {
  auto found = graph.try_get_node(node);
  if (!found) return std::nullopt;
  return glm::vec3((**found)->base().global_transform()[3]);
}

// An answer means that both the node and its parent resolve, which apply_bone_kick relies on when
// it dereferences their rotations.
std::optional<NodeHandle> live_parent(const torvu::Graph& graph, NodeHandle node) {
  auto found = graph.try_get_node(node);
  if (!found) return std::nullopt;
  const NodeHandle parent = (**found)->base().parent();
  if (!graph.try_get_node(parent)) return std::nullopt;
  return parent;
}

bool write_local_rotation(torvu::Graph& graph, NodeHandle node, glm::quat rotation) {
  auto found = graph.try_get_node_mut(node);
  return found && write_local_rotation(**found, rotation);
}

bool write_local_rotation(torvu::Node& node, glm::quat rotation) {
  torvu::Transform& transform = node->base_mut().local_transform_mut();
  const glm::quat current = transform.rotation().get();
  // A quaternion and its negative are the same rotation, so either match counts as unchanged.
  // False therefore means no write, not necessarily a failure.
  if (current == rotation || current == -rotation) return false;
  transform.set_rotation(rotation);
  return true;
}

// Gives the bone-local axis that points up in the root's frame, using the local rotations as they
// stand now. The root's own rotation is left out.
glm::vec3 rest_up_local_axis(const torvu::Graph& graph, NodeHandle root, NodeHandle bone) {
  std::vector<NodeHandle> chain;
  NodeHandle at = bone;
  // A loop of parents cannot arise in a graph; the bound is for a corrupted one.
  for (torvu::usize steps = 0; at != root && steps < static_cast<torvu::usize>(graph.pool().record_count()); ++steps) {
    auto node = graph.try_get_node(at);
    if (!node) break;
    chain.push_back(at);
    at = (**node)->base().parent();
  }
  glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
  // The chain was gathered from the bone upward; parents must be multiplied first, hence the
  // reverse walk.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    q = q * (**graph.try_get_node(*it))->base().local_transform().rotation().get();
  return glm::normalize(glm::inverse(q) * glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace varlen::game
