#pragma once

// Mesh batching: a bundle storage that merges what nodes push into a few world-space geometries
// per layout and material (static batches), and the per-frame merging of small surfaces into the
// renderer's dynamic buffers (dynamic batching).
#include <functional>
#include <map>
#include <span>

#include <glm/mat4x4.hpp>

#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/surface.hpp"

namespace torvu {

struct Batch {
  SurfaceResource data;
  MaterialResource material;
};

// Batches keyed by layout and material. Pushed geometry is baked into world space with the
// instance's transform; only the world transform of an instance is used.
class BatchContainer final : public RenderDataBundleStorageTrait {
 public:
  std::map<u64, Batch> batches;

  void push_triangles(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                      const MaterialResource& material, RenderPath render_path, u64 sort_index,
                      Handle<Node> node_handle,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override;
  void push(const SurfaceResource& data, const MaterialResource& material, RenderPath render_path, u64 sort_index,
            SurfaceInstanceData instance) override;
};

// Positions (12-byte attributes) as points; normals and tangents (12 and 16 bytes) by the
// matrix itself, unnormalised; any other attribute as it is. `vertex` is one vertex's bytes.
void transform_vertex(std::span<u8> vertex, const std::array<std::optional<VertexAttribute>, kVertexAttributeUsageCount>&
                                                sparse_layout,
                      const glm::mat4& world);

// Surfaces of fewer vertices than this, without bones, of meshes without blend shapes, are merged
// every frame when their mesh batches dynamically. Moving a few hundred vertices on the CPU costs
// less than a draw call of their own, on a software rasteriser most of all.
inline constexpr u32 kDynamicBatchMaxVertices = 512;

// Appends `source` moved by `world` to the buffers, its triangles offset by the vertices already
// there. False, with nothing appended, when the layouts differ or an index would pass 32 bits.
bool append_transformed(const SurfaceData& source, const glm::mat4& world, VertexBuffer& vertices,
                        TriangleBuffer& triangles);

}  // namespace torvu
