/*
 * Builds scene graph nodes from glTF nodes and ties skinned meshes to their bones. import_nodes
 * makes one main node per glTF node, plus extra pivots where skins disagree about a joint's
 * inverse bind matrix, and records them as a family under the glTF node's index. Bones are bound
 * in a second pass, because a skin may name joints that come later in the document.
 * link_child_nodes sets up the parents afterwards and needs the complete family list.
 */
#include "torvu-impl/import/gltf/node.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-impl/import/gltf/node_transform.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"

namespace torvu::gltf {

namespace gltf_node_cpp {

std::string node_name(const gltf::Node& node) { return node.name.value_or(std::string()); }

torvu::Node make_pivot(BaseBuilder builder) { return torvu::Node(Pivot(std::move(builder).build_base())); }

// The bones of every node: (skin, bone) pairs in skin order, then bone order.
std::vector<std::vector<std::pair<usize, usize>>> bones_by_node(usize node_count, std::span<const SkinBones> skins) {
  // If node 5 is bone 1 of skin 0 and bone 0 of skin 2, its list is (0, 1), (2, 0). Nodes that are
  // no joint keep an empty list.
  std::vector<std::vector<std::pair<usize, usize>>> bones(node_count);
  for (usize s = 0; s < skins.size(); ++s) {
    for (usize b = 0; b < skins[s].size(); ++b) {
      const usize joint = skins[s][b].joint_node;
      if (joint < node_count) bones[joint].emplace_back(s, b);
    }
  }
  return bones;
}

// Needs every node to be in the graph already, since it resolves joints to handles through the
// families. Nodes that are not meshes are passed over, and a mesh without a skin keeps its
// surfaces as they are.
std::expected<void, GltfLoadError> bind_bones(const Document& document, Graph& graph,
                                              std::span<const NodeFamily> families,
                                              std::span<const MeshData> meshes) {
  for (usize i = 0; i < document.nodes.size(); ++i) {
    const gltf::Node& gltf_node = document.nodes[i];
    if (i >= families.size()) return std::unexpected(GltfLoadError::invalid_index());
    auto* mesh = graph.try_get_as_mut<torvu::Mesh>(families[i].node);
    if (mesh == nullptr) continue;
    std::optional<u32> max_bone;
    if (gltf_node.mesh && *gltf_node.mesh < meshes.size()) max_bone = meshes[*gltf_node.mesh].max_bone_index;
    if (!gltf_node.skin) {
      if (max_bone) {
        Log::warn(fmt::format("glTF: Node {} draws a skinned mesh but has no skin; its vertices stay in place.", i));
      }
      continue;
    }
    const usize s = *gltf_node.skin;
    if (s >= document.skins.size()) return std::unexpected(GltfLoadError::invalid_index());
    const std::vector<usize>& joints = document.skins[s].joints;
    // Vertex bone indices name entries of the bone list, which follows the skin's joints.
    if (max_bone && *max_bone >= joints.size()) {
      // With three joints the valid indices are 0 to 2, so a mesh whose largest index is 3 is
      // refused before its surfaces receive any bones.
      return std::unexpected(GltfLoadError(SurfaceDataError(SurfaceDataError::Kind::InvalidBoneIndex)));
    }
    std::vector<Handle<torvu::Node>> bones;
    bones.reserve(joints.size());
    for (usize joint : joints) {
      if (joint >= families.size()) return std::unexpected(GltfLoadError::invalid_index());
      // The family gives the node that carries this skin's inverse bind matrix, which may be an
      // extra pivot. The order of the joints must be kept, as vertices refer to bones by position.
      bones.push_back(families[joint].node_for_skin(s));
    }
    for (Surface& surface : mesh->surfaces_mut()) surface.bones.replace_and_mark(bones);
    // The surfaces have just changed, so a box computed before must not be reused.
    mesh->invalidate_local_bounding_box();
  }
  return {};
}

}  // namespace gltf_node_cpp

Handle<torvu::Node> NodeFamily::node_for_skin(usize skin) const {
  for (const auto& [s, handle] : per_skin_nodes) {
    if (s == skin) return handle;
  }
  // Reached when the skin shares the main node's matrix, as import_nodes records only the skins
  // that differ from it.
  return node;
}

// Only builds the node; adding it to the graph and linking it is left to the callers. A glTF node
// with a mesh becomes a mesh node, and one without becomes a pivot.
std::expected<torvu::Node, GltfLoadError> import_node(const Document& document, usize index,
                                                       const glm::mat4& inverse_bind_matrix,
                                                       std::span<const MeshData> meshes) {
  if (index >= document.nodes.size()) return std::unexpected(GltfLoadError::invalid_index());
  const gltf::Node& node = document.nodes[index];
  // Degenerate matrices (zero scale, NaN) come back as finite parts.
  const NodeTransform transform = node_transform(node);
  BaseBuilder base = BaseBuilder()
                         .with_name(gltf_node_cpp::node_name(node))
                         .with_local_transform(TransformBuilder()
                                                   .with_local_position(transform.translation)
                                                   .with_local_rotation(transform.rotation)
                                                   .with_local_scale(transform.scale)
                                                   .build())
                         .with_inv_bind_pose_transform(inverse_bind_matrix);
  if (!node.mesh) return gltf_node_cpp::make_pivot(std::move(base));
  if (*node.mesh >= meshes.size()) return std::unexpected(GltfLoadError::invalid_index());
  const MeshData& data = meshes[*node.mesh];
  return MeshBuilder(std::move(base)).with_blend_shapes(data.blend_shapes).with_surfaces(data.surfaces).build_node();
}

std::expected<std::vector<NodeFamily>, GltfLoadError> import_nodes(const Document& document, Graph& graph,
                                                                   std::span<const SkinBones> skins,
                                                                   std::span<const MeshData> meshes) {
  using namespace gltf_node_cpp;
  const auto bones = bones_by_node(document.nodes.size(), skins);
  std::vector<NodeFamily> families;
  families.reserve(document.nodes.size());
  for (usize i = 0; i < document.nodes.size(); ++i) {
    NodeFamily family;
    // The matrices this node's nodes carry so far, with the node that carries each.
    std::vector<std::pair<glm::mat4, Handle<torvu::Node>>> made;
    // A node can carry one inverse bind matrix, so skins that disagree need more nodes. With
    // matrices A, B, B from skins 0, 1 and 2, the main node carries A, an extra pivot is made for
    // skin 1, and skin 2 reuses that pivot.
    for (const auto& [s, b] : bones[i]) {
      const glm::mat4& matrix = skins[s][b].inverse_bind_matrix;
      if (family.node.is_none()) {
        auto node = import_node(document, i, matrix, meshes);
        if (!node) return std::unexpected(std::move(node.error()));
        family.node = graph.add_node(std::move(*node));
        made.emplace_back(matrix, family.node);
        continue;
      }
      // The comparison is exact, so matrices that differ only by rounding get separate pivots.
      const auto same = std::find_if(made.begin(), made.end(), [&](const auto& entry) { return entry.first == matrix; });
      if (same != made.end()) {
        if (same->second != family.node) family.per_skin_nodes.emplace_back(s, same->second);
        continue;
      }
      // The extra pivot is given no local transform and hangs below the main node, so it follows
      // that node's movement. For node `hand` and skin 1 it is named `hand:1`.
      const Handle<torvu::Node> extra = graph.add_node(make_pivot(
          BaseBuilder().with_name(fmt::format("{}:{}", node_name(document.nodes[i]), s)).with_inv_bind_pose_transform(matrix)));
      if (!graph.link_nodes(extra, family.node)) return std::unexpected(GltfLoadError::invalid_index());
      family.per_skin_nodes.emplace_back(s, extra);
      made.emplace_back(matrix, extra);
    }
    // No skin uses this node as a joint, so the identity serves as its inverse bind matrix.
    if (family.node.is_none()) {
      auto node = import_node(document, i, glm::mat4(1.0f), meshes);
      if (!node) return std::unexpected(std::move(node.error()));
      family.node = graph.add_node(std::move(*node));
    }
    families.push_back(std::move(family));
  }
  if (auto bound = bind_bones(document, graph, families, meshes); !bound) return std::unexpected(bound.error());
  return families;
}

// Links main nodes only; extra pivots already hang below theirs. Each index is checked against the
// families before use, and a failure leaves the links made so far in the graph.
std::expected<void, GltfLoadError> link_child_nodes(const Document& document, Graph& graph,
                                                    std::span<const NodeFamily> families) {
  for (usize i = 0; i < document.nodes.size(); ++i) {
    if (i >= families.size()) return std::unexpected(GltfLoadError::invalid_index());
    for (usize child : document.nodes[i].children) {
      if (child >= families.size()) return std::unexpected(GltfLoadError::invalid_index());
      // A link that would close a loop is refused by the graph; the reader already refuses such
      // documents, so this only guards hand-made ones.
      if (!graph.link_nodes(families[child].node, families[i].node)) {
        return std::unexpected(GltfLoadError::invalid_index());
      }
    }
  }
  return {};
}

// Entry i belongs to glTF node i; extra pivots are left out.
std::vector<Handle<torvu::Node>> main_node_handles(std::span<const NodeFamily> families) {
  std::vector<Handle<torvu::Node>> handles;
  handles.reserve(families.size());
  for (const NodeFamily& family : families) handles.push_back(family.node);
  return handles;
}

}  // namespace torvu::gltf
