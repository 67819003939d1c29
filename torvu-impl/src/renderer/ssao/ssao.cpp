/*
 * Computes ambient occlusion at half resolution and smooths it with a blur pass. create makes both
 * targets and turns random draws into a sample kernel and a small noise texture, which the render
 * calls reuse. render first draws occlusion from the G-buffer's depth and normals, then blurs that
 * result into a second target, so a failed occlusion pass ends the call before the blur.
 */
#include "torvu-impl/renderer/ssao/ssao.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "torvu-impl/renderer/gbuffer.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"

namespace torvu {

namespace ssao_cpp {

// Uniform in [lo, hi): a float draw that rounds up to `hi` is drawn again.
f32 uniform_below(std::mt19937_64& generator, f32 lo, f32 hi) {
  std::uniform_real_distribution<f32> distribution(lo, hi);
  f32 v = distribution(generator);
  while (v >= hi) v = distribution(generator);
  return v;
}

// A singular matrix, or one whose determinant is NaN or infinite, gives all zeros, so the shader
// does not receive the result of dividing by such a determinant.
glm::mat4 inverse_or_zero_projection(const glm::mat4& m) {
  const f32 det = glm::determinant(m);
  return det != 0.0f && std::isfinite(det) ? glm::inverse(m) : glm::mat4(0.0f);
}

}  // namespace ssao_cpp

// A given seed repeats the same kernel and noise with the same standard library, since the draws
// come from one generator in a fixed order. Without a seed, two random_device values are combined
// into a 64-bit one.
SsaoSamples make_ssao_samples(std::optional<u64> seed) {
  std::mt19937_64 generator(seed ? *seed : (u64{std::random_device{}()} << 32) ^ std::random_device{}());
  SsaoSamples out;
  for (usize i = 0; i < kSsaoKernelSize; ++i) {
    const f32 t = static_cast<f32>(i) * 0.03125f;
    // Lengths grow with the square of t, which crowds samples near the origin: i = 0 gives 0.1, i
    // = 16 gives 0.5 * 0.5 * 0.9 + 0.1 = 0.325.
    const f32 scale = t * t * 0.9f + 0.1f;
    glm::vec3 v(0.0f);
    // A vector too short to normalise is drawn again.
    do {
      v.x = ssao_cpp::uniform_below(generator, -1.0f, 1.0f);
      v.y = ssao_cpp::uniform_below(generator, -1.0f, 1.0f);
      // z is never negative, so the kernel fills the half space around +z and not the full sphere.
      v.z = ssao_cpp::uniform_below(generator, 0.0f, 1.0f);
    } while (glm::length(v) <= 1.1920929e-7f);
    out.kernel[i] = v / glm::length(v) * scale;
  }
  // Drawn as u32 because the standard does not allow an 8-bit type for this distribution.
  std::uniform_int_distribution<u32> byte(0, 254);
  for (usize texel = 0; texel < 16; ++texel) {
    out.noise[texel * 3] = static_cast<u8>(byte(generator));
    out.noise[texel * 3 + 1] = static_cast<u8>(byte(generator));
    out.noise[texel * 3 + 2] = 0;
  }
  return out;
}

std::expected<ScreenSpaceAmbientOcclusionRenderer, FrameworkError> ScreenSpaceAmbientOcclusionRenderer::create(
    GraphicsServer& server, usize width, usize height, std::optional<u64> seed) {
  // Half size in each direction leaves a quarter of the pixels; the floor of 1 keeps a 1-pixel
  // frame from asking for an empty texture.
  const usize w = std::max<usize>(width / 2, 1);
  const usize h = std::max<usize>(height / 2, 1);
  auto occlusion = server.create_2d_render_target("SsaoTexture", PixelKind::R32F, w, h);
  if (!occlusion) return std::unexpected(occlusion.error());
  auto blurred = server.create_2d_render_target("BlurTexture", PixelKind::R32F, w, h);
  if (!blurred) return std::unexpected(blurred.error());
  auto blur_fb = server.create_frame_buffer(std::nullopt, {Attachment::color(*blurred)});
  if (!blur_fb) return std::unexpected(blur_fb.error());
  auto fb = server.create_frame_buffer(std::nullopt, {Attachment::color(*occlusion)});
  if (!fb) return std::unexpected(fb.error());
  ScreenSpaceAmbientOcclusionRenderer r;
  r.samples_ = make_ssao_samples(seed);
  GpuTextureDescriptor noise;
  noise.name = "SsaoNoise";
  noise.kind = GpuTextureKind::rectangle(4, 4);
  noise.pixel_kind = PixelKind::RGB8;
  noise.mip_count = 1;
  // The descriptor only views the bytes inside `r`, so the samples have to be filled before this
  // and stay in place until create_texture returns.
  noise.data = std::span<const u8>(r.samples_.noise);
  auto noise_texture = server.create_texture(noise);
  if (!noise_texture) return std::unexpected(noise_texture.error());
  r.blur_framebuffer_ = std::move(*blur_fb);
  r.framebuffer_ = std::move(*fb);
  r.noise_ = std::move(*noise_texture);
  // Capped at 2^30 so that the cast to i32 cannot overflow.
  r.width_ = static_cast<i32>(std::min<usize>(w, 1u << 30));
  r.height_ = static_cast<i32>(std::min<usize>(h, 1u << 30));
  return r;
}

std::expected<RenderPassStatistics, FrameworkError> ScreenSpaceAmbientOcclusionRenderer::render(
    GraphicsServer& server, const GBuffer& gbuffer, const glm::mat4& projection, const glm::mat4& view,
    const RendererResources& res, UniformBufferCache& uniform_buffer_cache) {
  auto scope = server.begin_scope("SSAO");
  RenderPassStatistics stats;
  const Rect<i32> viewport(0, 0, width_, height_);
  const glm::mat4 frame_matrix = make_viewport_matrix(viewport);
  framebuffer_->clear(viewport, Color{0, 0, 0, 0}, 1.0f, std::nullopt);
  // One noise tile covers 4 by 4 pixels: a width of 960 gives 240 repeats. This relies on the
  // wrapping sampler bound to the noise texture.
  const glm::vec2 noise_scale(static_cast<f32>(width_) * 0.25f, static_cast<f32>(height_) * 0.25f);
  const glm::mat4 inverse_projection = ssao_cpp::inverse_or_zero_projection(projection);
  // Only the upper 3x3 part is kept, which drops the camera's translation and leaves directions to
  // be rotated.
  const glm::mat3 view_rotation(view);
  // The group refers to these locals by address, so they have to outlive run_pass.
  const PropertyGroup<7> group({
      NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&frame_matrix}},
      {ImmutableString("inverseProjectionMatrix"), {&inverse_projection}},
      {ImmutableString("projectionMatrix"), {&projection}},
      {ImmutableString("kernel"), MaterialPropertyRef{std::span<const glm::vec3>(samples_.kernel)}},
      {ImmutableString("noiseScale"), {&noise_scale}},
      {ImmutableString("viewMatrix"), {&view_rotation}},
      {ImmutableString("radius"), {&radius}},
  });
  const RenderMaterial<4> material({
      NamedValue<GpuResourceBinding>{ImmutableString("depthSampler"),
                                     GpuResourceBinding::texture(gbuffer.depth_texture(), res.nearest_clamp_sampler)},
      {ImmutableString("normalSampler"), GpuResourceBinding::texture(gbuffer.normal_texture(), res.nearest_clamp_sampler)},
      {ImmutableString("noiseSampler"), GpuResourceBinding::texture(noise_, res.nearest_wrap_sampler)},
      {ImmutableString("properties"), GpuResourceBinding::property_group(group)},
  });
  auto drawn = res.shaders.ssao.run_pass(ImmutableString("Primary"), *framebuffer_, *res.quad, viewport, material,
                                         server, uniform_buffer_cache, ElementRange::full());
  if (!drawn) return std::unexpected(drawn.error());
  stats += *drawn;
  {
    auto blur_scope = server.begin_scope("BoxBlur");
    const PropertyGroup<1> blur_group(
        {NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&frame_matrix}}});
    const RenderMaterial<2> blur_material({
        NamedValue<GpuResourceBinding>{ImmutableString("inputTexture"),
                                       GpuResourceBinding::texture(raw(), res.nearest_clamp_sampler)},
        {ImmutableString("properties"), GpuResourceBinding::property_group(blur_group)},
    });
    // The blur needs its own target, because sampling a texture while rendering into it is
    // undefined in GL.
    auto blurred = res.shaders.blur.run_pass(ImmutableString("Primary"), *blur_framebuffer_, *res.quad, viewport,
                                             blur_material, server, uniform_buffer_cache, ElementRange::full());
    if (!blurred) return std::unexpected(blurred.error());
    stats += *blurred;
  }
  return stats;
}

}  // namespace torvu
