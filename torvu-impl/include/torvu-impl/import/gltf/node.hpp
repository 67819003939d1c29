#pragma once

// The nodes of a glTF document in the scene graph: one node per glTF node (a mesh node for
// nodes with a mesh, a pivot otherwise) with its name, local transform and inverse bind pose,
// extra pivots for joints that two skins bind with different matrices, skinned surfaces bound
// to their bone nodes, and the glTF hierarchy as parent links.
#include <expected>
#include <span>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/import/gltf/error.hpp"
#include "torvu-impl/import/gltf/import_mesh.hpp"
#include "torvu-impl/import/gltf/skin.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu::gltf {

// The scene nodes made for one glTF node.
struct NodeFamily {
  // (skin index, node) for every skin that binds this joint with a matrix other than the main
  // node's: that skin's meshes use the extra node. The first entry of a skin wins.
  std::vector<std::pair<usize, Handle<torvu::Node>>> per_skin_nodes;
  Handle<torvu::Node> node;

  // The node that serves skin `skin`.
  Handle<torvu::Node> node_for_skin(usize skin) const;
};

// The node for glTF node `index`, not yet in a graph: its name (empty when it has none), its
// transform, and `inverse_bind_matrix` as its inverse bind pose; a mesh node with copies of
// `meshes[mesh]` when the glTF node has a mesh (`InvalidIndex` when that is beyond `meshes`).
std::expected<torvu::Node, GltfLoadError> import_node(const Document& document, usize index,
                                                       const glm::mat4& inverse_bind_matrix,
                                                       std::span<const MeshData> meshes);

// Every glTF node into `graph` under its root, in node order, then the surfaces of skinned mesh
// nodes bound to the nodes of their skin's joints. A skinned surface whose vertices name a bone
// beyond the skin's joints fails with `Surface` (`InvalidBoneIndex`); index errors with
// `InvalidIndex`.
std::expected<std::vector<NodeFamily>, GltfLoadError> import_nodes(const Document& document, Graph& graph,
                                                                   std::span<const SkinBones> skins,
                                                                   std::span<const MeshData> meshes);

// Links the main node of every glTF child under the main node of its glTF parent, in order;
// glTF roots stay under the graph's root.
std::expected<void, GltfLoadError> link_child_nodes(const Document& document, Graph& graph,
                                                    std::span<const NodeFamily> families);

// The scene node of every glTF node, by glTF node index.
std::vector<Handle<torvu::Node>> main_node_handles(std::span<const NodeFamily> families);

}  // namespace torvu::gltf
