#pragma once

// Screen-space ambient occlusion of one view: at half the view's resolution, 32 hemisphere
// samples per pixel turned by a 4 x 4 noise pattern test the G-buffer depth around each surface,
// and a 4 x 4 box blur smooths the factor that the ambient pass multiplies its light by.
//
//   auto ssao = ScreenSpaceAmbientOcclusionRenderer::create(server, 1280, 720).value();
//   ssao.render(server, gbuffer, projection, view, resources, uniforms);
//   bind ssao.result() as "aoSampler"
#include <array>
#include <expected>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "torvu-graphics/server.hpp"

namespace torvu {

class GBuffer;
class UniformBufferCache;
struct RendererResources;

inline constexpr usize kSsaoKernelSize = 32;

struct SsaoSamples {
  // Inside the unit hemisphere around +z, denser towards the centre.
  std::array<glm::vec3, kSsaoKernelSize> kernel{};
  // 4 x 4 RGB8 texels row by row: red and green random in 0..254, blue 0.
  std::array<u8, 48> noise{};
};

// The same seed gives the same samples; none draws a seed from the operating system.
SsaoSamples make_ssao_samples(std::optional<u64> seed);

class ScreenSpaceAmbientOcclusionRenderer {
 public:
  // `width` x `height` is the view's size; the targets take half of it, at least 1 x 1.
  static std::expected<ScreenSpaceAmbientOcclusionRenderer, FrameworkError> create(
      GraphicsServer& server, usize width, usize height, std::optional<u64> seed = std::nullopt);

  // Two draws: the occlusion, then its blur.
  std::expected<RenderPassStatistics, FrameworkError> render(GraphicsServer& server, const GBuffer& gbuffer,
                                                             const glm::mat4& projection, const glm::mat4& view,
                                                             const RendererResources& resources,
                                                             UniformBufferCache& uniform_buffer_cache);

  // The blurred factor: 1 open, 0 fully occluded.
  const GpuTexture& result() const { return blur_framebuffer_->color_attachments()[0].texture; }
  const GpuTexture& raw() const { return framebuffer_->color_attachments()[0].texture; }
  const SsaoSamples& samples() const { return samples_; }
  i32 width() const { return width_; }
  i32 height() const { return height_; }

  // Sampling radius in view-space units.
  f32 radius = 0.5f;

 private:
  GpuFrameBuffer blur_framebuffer_;
  GpuFrameBuffer framebuffer_;
  GpuTexture noise_;
  i32 width_ = 1;
  i32 height_ = 1;
  SsaoSamples samples_;
};

}  // namespace torvu
