#pragma once

// What scene nodes hand to the renderer while it collects a frame: the pass names they test, the
// view they are drawn for, the instance data of a surface, the sink they push into, and the
// per-frame scratch surfaces that batched drawing fills. The renderer implements the sink; nodes
// see only these types, never the renderer itself.
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-graphics/framebuffer.hpp"  // ElementRange
#include "torvu-impl/scene/mesh/mesh.hpp"  // RenderPath
#include "torvu-impl/scene/surface.hpp"
#include "torvu-math/frustum.hpp"

namespace torvu {

class Node;
class TaskPool;

inline constexpr std::string_view kGBufferPassName = "GBuffer";
inline constexpr std::string_view kDirectionalShadowPassName = "DirectionalShadow";
inline constexpr std::string_view kSpotShadowPassName = "SpotShadow";
inline constexpr std::string_view kPointShadowPassName = "PointShadow";

// True for "DirectionalShadow", "SpotShadow" and "PointShadow", compared exactly.
bool is_shadow_pass(std::string_view render_pass_name);

// Where one view looks from: a camera, or one face of a reflection probe.
struct ObserverView {
  glm::vec3 translation{0.0f};
  f32 z_near = 0.025f;
  f32 z_far = 2048.0f;
  glm::mat4 view_matrix{1.0f};
  glm::mat4 projection_matrix{1.0f};
  glm::mat4 view_projection_matrix{1.0f};
};

// The frame's view-projection frustum, or the default one when the matrix gives none.
Frustum frustum_or_default(const glm::mat4& view_projection);

struct SurfaceInstanceData {
  glm::mat4 world_transform{1.0f};
  std::vector<glm::mat4> bone_matrices;
  std::vector<f32> blend_shapes_weights;
  ElementRange element_range = ElementRange::full();
  Handle<Node> node_handle;
};

// Surfaces built on the fly, one per key (material, layout and render path; the sort index only
// orders) and collection, dropped when a frame left them unused. A surface keeps what it holds
// from frame to frame, part by part: a part pushed again with the signature it was written with
// is not written again, so a batch of meshes that stand still is neither rebuilt nor uploaded.
class DynamicSurfaceCache {
 public:
  using Fill = std::function<void(VertexBuffer&, TriangleBuffer&)>;
  // The surface of `key`; a collection gets it once, and its pushes (`fill`) start over.
  SurfaceResource get_or_create(u64 key, std::span<const VertexAttributeDescriptor> layout);
  // Appends the collection's next part to the surface of `key` with `fill`, a function that
  // writes the same bytes whenever it comes with the same `source` (the surface it copies, held
  // while the part is kept) and `signature` (what else it reads; none: always run). While every
  // part so far matched the kept one in its place, a matching part is skipped, and one of the
  // same source with another signature (a mesh that moved) is written over its place when it
  // comes out the same size; the first other one drops the kept parts from its place on.
  struct Source {
    SurfaceResource surface;
    u64 signature = 0;
  };
  void fill(u64 key, const std::optional<Source>& source, const Fill& fill);
  // The same for a part that copies `data` (the loaded data of `source.surface`, which the caller
  // holds locked) posed by `bones`, or moved by `world` when there are none; the source must be
  // skinnable with the bones. Its place and triangles are written at once, its vertices only by
  // `write_placed`, beside the other parts placed so far, on the task pool's threads.
  void place(u64 key, const Source& source, const SurfaceData& data, std::span<const glm::mat4> bones,
             const glm::mat4& world);
  // Writes the vertices of every part placed since the last call.
  void write_placed();
  // Drops the kept parts past the last one this collection pushed.
  void settle(u64 key);
  // The threads that share `write_placed` with its caller; none: the caller writes alone.
  void set_task_pool(TaskPool* pool) { pool_ = pool; }
  // The number of a collection of this frame that batches (the view's, a shadow map's), to key
  // its surfaces apart from the others': each pass draws only what it pushed. Counted from 1
  // anew every frame, so a pass keeps its surfaces from frame to frame.
  u64 begin_collection() { return ++collections_; }
  void clear();
  // Drops the surfaces no batch filled since the last `clear`, so that moving batches do not
  // leave one surface behind per frame. A few are kept aside, emptied, for the next new key of
  // their layout: a crowd walking in and out of view brings a material's batch back and forth,
  // and a fresh surface each time grew its buffers anew (and the GPU's) and scattered the heap.
  void drop_unused();
  usize size() const { return surfaces_.size(); }
  usize spare_count() const { return spare_.size(); }
  static constexpr usize kMaxSpareSurfaces = 32;

 private:
  // A part of a surface: what its fill wrote from, and the surface's counts once it was written;
  // for a placed part also the edits of its source's triangles it copied (kUnknownEdits: not known).
  static constexpr u64 kUnknownEdits = ~u64(0);
  struct Part {
    std::optional<Source> source;
    u32 vertices = 0;
    usize triangles = 0;
    u64 triangle_edits = kUnknownEdits;
  };
  struct Entry {
    SurfaceResource surface;
    bool used = false;
    std::vector<Part> parts;
    // Parts of this collection that matched the kept ones, or were written over them; once one
    // did not, every later part is written.
    usize matched = 0;
    bool rewriting = false;
    // What the layout it was made for hashes to: a spare goes to a key of the same layout.
    u64 layout = 0;
  };
  struct Spare {
    u64 layout = 0;
    SurfaceResource surface;
  };
  std::unordered_map<u64, Entry> surfaces_;
  std::vector<Spare> spare_;
  u64 collections_ = 0;
  // What `write_placed` writes: a part's vertices at `first_vertex` of its surface, its bones a
  // run of `placed_bones_`; the sources and surfaces by index, each locked once.
  struct Placed {
    u32 surface = 0;
    u32 source = 0;
    u32 first_vertex = 0;
    u32 vertex_count = 0;
    usize first_bone = 0;
    usize bone_count = 0;
    glm::mat4 world{1.0f};
  };
  std::vector<Placed> placed_;
  std::vector<glm::mat4> placed_bones_;
  std::vector<SurfaceResource> placed_sources_;
  std::vector<SurfaceResource> placed_surfaces_;
  std::unordered_map<const void*, u32> placed_source_index_;
  std::unordered_map<const void*, u32> placed_surface_index_;
  TaskPool* pool_ = nullptr;
};

// The sink nodes push into while render data is collected.
class RenderDataBundleStorageTrait {
 public:
  virtual ~RenderDataBundleStorageTrait() = default;
  // Appends geometry to the one dynamic surface of (material, layout, sort index, path).
  virtual void push_triangles(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                              const MaterialResource& material, RenderPath render_path, u64 sort_index,
                              Handle<Node> node_handle,
                              const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) = 0;
  // The same with what `fill` writes from (see `DynamicSurfaceCache::fill`); a sink that keeps
  // nothing from frame to frame ignores it.
  virtual void push_sourced_triangles(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                                      const MaterialResource& material, RenderPath render_path, u64 sort_index,
                                      Handle<Node> node_handle, const DynamicSurfaceCache::Source& source,
                                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) {
    (void)source;
    push_triangles(cache, layout, material, render_path, sort_index, node_handle, fill);
  }
  // A copy of `data` (the loaded data of `source.surface`, held locked by the caller) posed by
  // `bones`, or moved by `world` when there are none, as `append_skinned` and
  // `append_transformed` append it; a sink may write it later in the collection. By default it
  // is written at once through `push_sourced_triangles`.
  virtual void push_moved(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                          const MaterialResource& material, RenderPath render_path, u64 sort_index,
                          Handle<Node> node_handle, const DynamicSurfaceCache::Source& source, const SurfaceData& data,
                          std::span<const glm::mat4> bones, const glm::mat4& world);
  virtual void push(const SurfaceResource& data, const MaterialResource& material, RenderPath render_path,
                    u64 sort_index, SurfaceInstanceData instance) = 0;
};

}  // namespace torvu
