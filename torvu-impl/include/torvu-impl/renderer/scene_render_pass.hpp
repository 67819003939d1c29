#pragma once

// User render passes: hooks the renderer calls for every view it draws, after the forward pass on
// the HDR frame and at the end on the LDR frame. The program itself registers none.
#include <expected>

#include "torvu-graphics/error.hpp"
#include "torvu-graphics/stats.hpp"

namespace torvu {

class GraphicsServer;
class GpuFrameBufferTrait;
class TextureCache;
class GeometryCache;
class ShaderCache;
class RenderDataBundleStorage;
struct QualitySettings;

// What a hook may use, built anew for each call.
struct SceneRenderPassContext {
  GraphicsServer& server;
  TextureCache& texture_cache;
  GeometryCache& geometry_cache;
  ShaderCache& shader_cache;
  // The view's bundles of this frame.
  const RenderDataBundleStorage& bundle_storage;
  const QualitySettings& quality_settings;
  // The HDR scene frame for `on_hdr_render`, the LDR one for `on_ldr_render`.
  GpuFrameBufferTrait& framebuffer;
};

class SceneRenderPass {
 public:
  virtual ~SceneRenderPass() = default;
  virtual std::expected<RenderPassStatistics, FrameworkError> on_hdr_render(SceneRenderPassContext& context) = 0;
  virtual std::expected<RenderPassStatistics, FrameworkError> on_ldr_render(SceneRenderPassContext& context) = 0;
};

}  // namespace torvu
