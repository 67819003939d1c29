#pragma once

// FXAA 3.11 (quality, twelve-step edge search) over a view's LDR frame, one quad.
//
//   FxaaRenderer::render(server, viewport, ldr_temp_texture_0, *ldr_temp_framebuffer_1, cache, resources);
#include <expected>

#include "torvu-graphics/server.hpp"
#include "torvu-math/rect.hpp"

namespace torvu {

struct RendererResources;
class UniformBufferCache;

class FxaaRenderer {
 public:
  // Reads `frame_texture` and writes the smoothed frame over `viewport` of `frame_buffer`; pixels
  // off every edge keep their colour and alpha, smoothed ones get alpha 1.
  static std::expected<RenderPassStatistics, FrameworkError> render(
      GraphicsServer& server, Rect<i32> viewport, const GpuTexture& frame_texture,
      GpuFrameBufferTrait& frame_buffer, UniformBufferCache& uniform_buffer_cache,
      const RendererResources& renderer_resources);
};

}  // namespace torvu
