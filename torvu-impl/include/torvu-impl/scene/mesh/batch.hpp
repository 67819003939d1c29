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

// Skinned surfaces of fewer vertices than this are merged the same way, each vertex moved by
// the blend of its bones: blending on the CPU costs more than moving, and saves a draw with its
// bone matrices as well.
inline constexpr u32 kDynamicBatchMaxSkinnedVertices = 1024;

// Appends `source` moved by `world` to the buffers, its triangles offset by the vertices already
// there. False, with nothing appended, when the layouts differ or an index would pass 32 bits.
bool append_transformed(const SurfaceData& source, const glm::mat4& world, VertexBuffer& vertices,
                        TriangleBuffer& triangles);

// Whether append_skinned can pose `source` with `bone_count` matrices: it has four float weights
// and four byte indices a vertex, and every index names a matrix.
bool skinnable(const SurfaceData& source, usize bone_count);

// The same as append_transformed with each vertex moved by its bones' matrices (`bones[i]` for
// bone index i) blended by its weights, as the skinning vertex shaders blend them. False, with
// nothing appended, also when the source is not skinnable with these bones.
bool append_skinned(const SurfaceData& source, std::span<const glm::mat4> bones, VertexBuffer& vertices,
                    TriangleBuffer& triangles);

// Writes the vertices append_skinned (with `bones`) or else append_transformed (with `world`)
// would append into `out`, which holds exactly the source's vertices. The source must be
// skinnable with the bones: this is the check-free half, for callers that checked.
void write_moved_vertices(const SurfaceData& source, std::span<const glm::mat4> bones, const glm::mat4& world,
                          std::span<u8> out);

}  // namespace torvu
