/*
 * Builds one `MeshData` per glTF mesh, in document order, so a document mesh index also indexes
 * the result. Morph names and default weights are gathered once per mesh and handed to the surface
 * builder for each of its primitives. Each surface built is then paired with a material, and its
 * bone indices and blend shapes feed the mesh-wide values. The first error ends the import and no
 * meshes are returned.
 */
#include "torvu-impl/import/gltf/import_mesh.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-impl/import/gltf/extras.hpp"
#include "torvu-impl/import/gltf/material.hpp"
#include "torvu-impl/import/gltf/surface.hpp"

namespace torvu::gltf {

namespace import_mesh_cpp {

std::expected<MorphNaming, GltfLoadError> morph_naming(const gltf::Mesh& mesh) {
  MorphNaming naming;
  if (mesh.extras) {
    auto names = read_target_names(*mesh.extras);
    if (!names) return std::unexpected(GltfLoadError(std::move(names.error())));
    // Names of the wrong shape cost a warning and leave the list empty; extras that are not valid
    // JSON fail the whole import.
    if (names->unusable) {
      Log::warn(fmt::format("glTF: Unable to extract blend shape names from JSON: {}", *mesh.extras));
    }
    naming.target_names = std::move(names->names);
  }
  naming.default_weights.reserve(mesh.weights.size());
  // Default weights are held as percentages: 0.25 becomes 25.
  for (f32 weight : mesh.weights) naming.default_weights.push_back(weight * 100.0f);
  return naming;
}

// The highest bone index with a weight above zero; a vertex's unused slots (weight zero) are
// never read by the skinning.
std::optional<u32> max_weighted_bone_index(const SurfaceData& data) {
  const VertexBuffer& vertices = data.vertex_buffer;
  const auto& indices = vertices.attribute(VertexAttributeUsage::BoneIndices);
  // Without both attributes there is no skinning to measure, which is different from a highest
  // index of 0.
  if (!indices || !vertices.attribute(VertexAttributeUsage::BoneWeight)) return std::nullopt;
  const usize offset = indices->offset;
  std::optional<u32> highest;
  for (u32 v = 0; v < vertices.vertex_count; ++v) {
    auto weights = vertices.read_vec4(v, VertexAttributeUsage::BoneWeight);
    const usize at = usize(v) * vertices.vertex_size + offset;
    // Four one-byte indices are read from `at`. With 32-byte vertices and offset 24, vertex 3
    // starts at 120, so the buffer must hold at least 124 bytes.
    if (!weights || at + 4 > vertices.data.size()) continue;
    for (usize c = 0; c < 4; ++c) {
      // Written as a negation so that a NaN weight is skipped as well.
      if (!((*weights)[c] > 0.0f)) continue;
      const u32 index = vertices.data[at + c];
      highest = highest ? std::max(*highest, index) : index;
    }
  }
  return highest;
}

}  // namespace import_mesh_cpp

std::expected<std::vector<MeshData>, GltfLoadError> import_meshes(const Document& document,
                                                                  std::span<const Resource<torvu::Material>> materials,
                                                                  BufferSpan buffers,
                                                                  const std::optional<Resource<Shader>>& shader) {
  using namespace import_mesh_cpp;
  // Created by the first primitive without a material, then shared by every later one across all
  // meshes.
  std::optional<Resource<torvu::Material>> fallback;
  std::vector<MeshData> meshes;
  meshes.reserve(document.meshes.size());
  for (usize m = 0; m < document.meshes.size(); ++m) {
    const gltf::Mesh& mesh = document.meshes[m];
    auto naming = morph_naming(mesh);
    if (!naming) return std::unexpected(std::move(naming.error()));
    MeshData result;
    for (usize p = 0; p < mesh.primitives.size(); ++p) {
      auto built = build_surface_data(document, m, p, *naming, buffers);
      if (!built) return std::unexpected(GltfLoadError(std::move(built.error())));
      // Success without a surface skips the primitive, so surface and primitive indices can
      // differ: if primitive 0 is skipped, primitive 1 becomes surface 0.
      if (!*built) continue;

      const Primitive& primitive = mesh.primitives[p];
      MaterialResource material;
      if (primitive.material) {
        if (*primitive.material >= materials.size()) return std::unexpected(GltfLoadError::invalid_index());
        material = materials[*primitive.material].untyped;
      } else {
        // Dropping the primitive would lose geometry the file plainly shows.
        if (!fallback) fallback = default_material(shader);
        material = fallback->untyped;
      }

      // The bone scan and the blend shape copy must come before `surface.data` is filled, because
      // that moves the built data away.
      const std::optional<u32> bone_index = max_weighted_bone_index(**built);
      // The maximum over all surfaces: 5 and then 9 gives 9. It stays unset while no surface has a
      // weighted bone.
      if (bone_index) result.max_bone_index = std::max(result.max_bone_index.value_or(0), *bone_index);
      // Blend shapes come from the first surface built, even if that was not primitive 0; later
      // surfaces do not add to them.
      const bool first = result.surfaces.empty();
      if (first && (*built)->blend_shapes_container) {
        result.blend_shapes = (*built)->blend_shapes_container->blend_shapes;
      }

      Surface surface;
      surface.data.replace_and_mark(SurfaceResource::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(**built)));
      surface.material.replace_and_mark(std::move(material));
      result.surfaces.push_back(std::move(surface));
    }
    meshes.push_back(std::move(result));
  }
  return meshes;
}

}  // namespace torvu::gltf
