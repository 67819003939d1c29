/*
 * Builds the textures and frame buffers that one view is drawn through, from the G-buffer and HDR
 * frame to the 8-bit picture and the two temporaries used on the way to it. Creation stops at the
 * first failure and returns its error, so a caller gets a complete container or none. The HDR, LDR
 * and temporary frame buffers share one depth-stencil texture, while the scene colour copy has no
 * depth at all.
 */
#include "torvu-impl/renderer/render_data_container.hpp"

#include <cmath>
#include <limits>

#include "torvu-core/panic.hpp"

namespace torvu {

namespace render_data_container_cpp {
// Casting a float outside the integer's range is undefined in C++, so NaN, zero and negative sizes
// become 0 and huge ones the maximum. Fractions are cut: 1279.9 gives 1279.
usize to_size(f32 v) {
  if (std::isnan(v) || v <= 0.0f) return 0;
  if (v >= static_cast<f32>(std::numeric_limits<usize>::max())) return std::numeric_limits<usize>::max();
  return static_cast<usize>(v);
}
}  // namespace render_data_container_cpp

std::expected<RenderDataContainer, FrameworkError> RenderDataContainer::create(GraphicsServer& server,
                                                                             glm::vec2 frame_size, bool is_cube,
                                                                             std::optional<u64> ssao_seed) {
  const usize w = render_data_container_cpp::to_size(frame_size.x);
  const usize h = render_data_container_cpp::to_size(frame_size.y);
  // The sides are compared after the cut to whole pixels, so 512.2 by 512.9 still counts as equal.
  if (is_cube && w != h) panic("assertion failed: a cube observer has equal sides");
  auto depth = server.create_2d_render_target("ObserverDepthStencil", PixelKind::D24S8, w, h);
  if (!depth) return std::unexpected(depth.error());
  auto hdr = server.create_2d_render_target("ObserverHdrFrame", PixelKind::RGB10A2, w, h);
  if (!hdr) return std::unexpected(hdr.error());
  auto hdr_fb = server.create_frame_buffer(Attachment::depth_stencil(*depth), {Attachment::color(*hdr)});
  if (!hdr_fb) return std::unexpected(hdr_fb.error());
  auto copy = server.create_2d_render_target("ObserverSceneColorCopy", PixelKind::RGB10A2, w, h);
  if (!copy) return std::unexpected(copy.error());
  auto copy_fb = server.create_frame_buffer(std::nullopt, {Attachment::color(*copy)});
  if (!copy_fb) return std::unexpected(copy_fb.error());
  auto ldr_texture = [&](std::string_view name, bool cube) {
    GpuTextureDescriptor d;
    d.name = std::string(name);
    d.kind = cube ? GpuTextureKind::cube(w) : GpuTextureKind::rectangle(w, h);
    d.pixel_kind = PixelKind::RGBA8;
    return server.create_texture(d);
  };
  auto ldr = ldr_texture("LdrFrameTexture", is_cube);
  if (!ldr) return std::unexpected(ldr.error());
  auto ldr_fb = server.create_frame_buffer(Attachment::depth_stencil(*depth), {Attachment::color(*ldr)});
  if (!ldr_fb) return std::unexpected(ldr_fb.error());
  auto convolutions = EnvironmentConvolutions::create(server);
  if (!convolutions) return std::unexpected(convolutions.error());
  auto gbuffer = GBuffer::create(server, w, h);
  if (!gbuffer) return std::unexpected(gbuffer.error());
  auto ssao = ScreenSpaceAmbientOcclusionRenderer::create(server, w, h, ssao_seed);
  if (!ssao) return std::unexpected(ssao.error());
  RenderDataContainer c;
  c.convolutions = std::move(*convolutions);
  c.ssao_renderer = std::move(*ssao);
  for (usize i = 0; i < 2; ++i) {
    // The temporaries stay rectangles even for a cube view, because later passes sample them as
    // flat full-screen pictures; only the final LDR texture is a cube.
    auto temp = ldr_texture("LdrTempTexture", false);
    if (!temp) return std::unexpected(temp.error());
    auto temp_fb = server.create_frame_buffer(Attachment::depth_stencil(*depth), {Attachment::color(*temp)});
    if (!temp_fb) return std::unexpected(temp_fb.error());
    c.ldr_temp_framebuffers[i] = *temp_fb;
  }
  c.gbuffer = std::move(*gbuffer);
  c.hdr_scene_framebuffer = *hdr_fb;
  c.scene_color_copy_framebuffer = *copy_fb;
  c.ldr_scene_framebuffer = *ldr_fb;
  return c;
}

}  // namespace torvu
