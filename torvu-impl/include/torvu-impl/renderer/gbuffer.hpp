#pragma once

// The G-buffer of one view: diffuse, normal, ambient, material and decal-layer targets with a
// depth-stencil, filled by the geometry pass from the deferred bundles.
#include <expected>
#include <memory>
#include <vector>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-graphics/server.hpp"
#include "torvu-impl/scene/bit_mask.hpp"

namespace torvu {

class DecalRenderer;
class OcclusionTester;
struct OcclusionShaders;
class GeometryCache;
class Graph;
class Node;
class ShaderCache;
class TextureCache;
class UniformBufferCache;
class UniformMemoryAllocator;
class RenderDataBundleStorage;
struct RendererResources;
struct QualitySettings;

class GBuffer {
 public:
  GpuFrameBuffer framebuffer;
  GpuFrameBuffer decal_framebuffer;
  ImmutableString render_pass_name{"GBuffer"};
  // Skips, from a later frame on, what the camera's cell saw hidden; used when the settings ask
  // for occlusion culling.
  std::shared_ptr<OcclusionTester> occlusion_tester;
  i32 width = 0;
  i32 height = 0;

  static std::expected<GBuffer, FrameworkError> create(GraphicsServer& server, usize width, usize height);

  const GpuTexture& depth_texture() const { return framebuffer->depth_attachment()->texture; }
  const GpuTexture& diffuse_texture() const { return framebuffer->color_attachments()[0].texture; }
  const GpuTexture& normal_texture() const { return framebuffer->color_attachments()[1].texture; }
  const GpuTexture& ambient_texture() const { return framebuffer->color_attachments()[2].texture; }
  const GpuTexture& material_texture() const { return framebuffer->color_attachments()[3].texture; }
  const GpuTexture& decal_mask_texture() const { return framebuffer->color_attachments()[4].texture; }

  struct FillInputs {
    GraphicsServer& server;
    GeometryCache& geometry_cache;
    const RenderDataBundleStorage& bundle_storage;
    TextureCache& texture_cache;
    ShaderCache& shader_cache;
    const RendererResources& renderer_resources;
    const QualitySettings& quality_settings;
    UniformBufferCache& uniform_buffer_cache;
    UniformMemoryAllocator& uniform_memory_allocator;
    // The decals of `graph` that the observer's render mask sees are drawn last, when both are given.
    const Graph* graph = nullptr;
    const DecalRenderer* decal_renderer = nullptr;
    BitMask render_mask = BitMask::all();
    // Occlusion culling needs the graph too.
    const OcclusionShaders* occlusion_shaders = nullptr;
    // The graph's decals in pool order, when the frame's walk found them; otherwise the decal
    // pass looks at every node.
    const std::vector<Handle<Node>>* decals = nullptr;
  };
  // Clears every target and draws the deferred bundles ("GBuffer" passes) into them.
  std::expected<RenderPassStatistics, FrameworkError> fill(const FillInputs& inputs);
};

}  // namespace torvu
