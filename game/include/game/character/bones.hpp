#pragma once

// Reading and writing the bones of a character in its scene graph: finding a bone by name, its
// world rotation and position from the current global transforms, the write rule of the
// procedural passes, and the rest up axis that the spine twist turns about.
#include <optional>
#include <string_view>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class Graph;
}  // namespace torvu

namespace varlen::game {

using NodeHandle = torvu::Handle<torvu::Node>;

// The first node of the subtree under `root` (root included) named exactly `name`, depth first
// with a node's last child first.
std::optional<NodeHandle> find_bone(const torvu::Graph& graph, NodeHandle root, std::string_view name);

// From the node's global transform (which must be current); none for a node not in the graph.
std::optional<glm::quat> world_rotation(const torvu::Graph& graph, NodeHandle node);
std::optional<glm::vec3> world_position(const torvu::Graph& graph, NodeHandle node);
// The same for a node already looked up.
glm::quat world_rotation(const torvu::Node& node);
// The node's parent, when both are in the graph.
std::optional<NodeHandle> live_parent(const torvu::Graph& graph, NodeHandle node);

// Sets the local rotation unless it already equals `rotation` (up to sign); true when written.
bool write_local_rotation(torvu::Graph& graph, NodeHandle node, glm::quat rotation);
bool write_local_rotation(torvu::Node& node, glm::quat rotation);

// The root's up axis in the bone's own frame, from the local rotations between them (at spawn:
// the rest pose); (0, 1, 0) for the root itself.
glm::vec3 rest_up_local_axis(const torvu::Graph& graph, NodeHandle root, NodeHandle bone);

}  // namespace varlen::game
