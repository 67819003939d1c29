#pragma once

// HDR to LDR mapping of a view: the linear HDR frame encoded to sRGB, then mixed towards its
// luma by the world saturation and multiplied by the world brightness. No exposure, no curve.
//
//   HighDynamicRangeRenderer::render(server, viewport, hdr_texture, *ldr_temp_framebuffer_0, cache,
//                                    resources, grading.saturation, grading.brightness);
#include <expected>

#include "torvu-graphics/server.hpp"
#include "torvu-math/rect.hpp"

namespace torvu {

struct RendererResources;
class UniformBufferCache;

class HighDynamicRangeRenderer {
 public:
  // Writes the mapped frame over `viewport` of `frame_buffer`, alpha unchanged.
  static std::expected<RenderPassStatistics, FrameworkError> render(
      GraphicsServer& server, Rect<i32> viewport, const GpuTexture& hdr_texture,
      GpuFrameBufferTrait& frame_buffer, UniformBufferCache& uniform_buffer_cache,
      const RendererResources& renderer_resources, f32 saturation, f32 brightness);
};

}  // namespace torvu
