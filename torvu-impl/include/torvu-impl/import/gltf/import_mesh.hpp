#pragma once

// The meshes of a glTF document as scene geometry: per glTF mesh, one surface for every
// triangle primitive (its surface data an embedded resource of its own, drawn with the
// primitive's material) and the mesh's blend shapes. Mesh nodes copy these records.
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "torvu-impl/import/gltf/accessor.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/import/gltf/error.hpp"
#include "torvu-impl/scene/surface.hpp"
#include "torvu-material/material.hpp"

namespace torvu::gltf {

struct MeshData {
  // One per primitive that made geometry, in primitive order.
  std::vector<Surface> surfaces;
  // The blend shapes of the first surface; empty without surfaces.
  std::vector<BlendShape> blend_shapes;
  // The highest bone index that a vertex of a skinned surface weighs in with; none when no
  // surface is skinned. A skin binding the mesh must have more joints than this.
  std::optional<u32> max_bone_index;
};

// One record per glTF mesh, in mesh order. A primitive's failure ends the import (`Surface`), as
// does an "extras" text that is not JSON (`JSON`) and a material index beyond `materials`
// (`InvalidIndex`). A primitive that names no material is drawn with glTF's default material,
// one resource shared by every such primitive of the import, made with `shader` when given.
std::expected<std::vector<MeshData>, GltfLoadError> import_meshes(const Document& document,
                                                                  std::span<const Resource<torvu::Material>> materials,
                                                                  BufferSpan buffers,
                                                                  const std::optional<Resource<Shader>>& shader);

}  // namespace torvu::gltf
