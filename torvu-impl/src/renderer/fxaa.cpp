/*
 * Runs the FXAA pass by drawing a quad that samples frame_texture into frame_buffer. It chooses
 * between two shader variants, depending on whether the viewport covers the source texture
 * exactly. The call keeps no results in the renderer and returns the statistics of its single
 * draw.
 */
#include "torvu-impl/renderer/fxaa.hpp"

#include <algorithm>

#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"

namespace torvu {

std::expected<RenderPassStatistics, FrameworkError> FxaaRenderer::render(
    GraphicsServer& server, Rect<i32> viewport, const GpuTexture& frame_texture,
    GpuFrameBufferTrait& frame_buffer, UniformBufferCache& uniform_buffer_cache,
    const RendererResources& resources) {
  auto scope = server.begin_scope("FXAA");
  const glm::mat4 m = make_viewport_matrix(viewport);
  // Holds the size of one pixel in texture coordinates, 1/1920 across for a 1920 wide viewport.
  // The lower bound of 1 prevents division by zero on an empty viewport.
  const glm::vec2 inverse_size(1.0f / static_cast<f32>(std::max(viewport.w(), 1)),
                               1.0f / static_cast<f32>(std::max(viewport.h(), 1)));
  const PropertyGroup<2> group({NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&m}},
                                {ImmutableString("inverseScreenSize"), {&inverse_size}}});
  // Bilinear reads: the sub-pixel offsets of the search and the final read fall between texels.
  const RenderMaterial<2> material(
      {NamedValue<GpuResourceBinding>{
           ImmutableString("screenTexture"),
           GpuResourceBinding::texture(frame_texture, resources.linear_clamp_sampler)},
       NamedValue<GpuResourceBinding>{ImmutableString("properties"),
                                      GpuResourceBinding::property_group(group)}});
  // Kept in a named local because rect is a pointer obtained from it and is read below.
  const auto kind = frame_texture->kind();
  const GpuTextureKind::Rectangle* rect = kind.as_rectangle();
  // A 1920x1080 viewport at the origin of a 1920x1080 texture takes the whole-target shader; moved
  // to x = 10, or on a texture that is no rectangle, it takes the general one. Negative sizes
  // become 0 before the cast, which would otherwise wrap them to huge values.
  const bool whole = rect != nullptr && viewport.x() == 0 && viewport.y() == 0 &&
                     static_cast<usize>(std::max(viewport.w(), 0)) == rect->width &&
                     static_cast<usize>(std::max(viewport.h(), 0)) == rect->height;
  const RenderPassContainer& shader = whole ? resources.shaders.fxaa_whole_target : resources.shaders.fxaa;
  auto drawn =
      shader.run_pass(ImmutableString("Primary"), frame_buffer, *resources.quad, viewport,
                                      material, server, uniform_buffer_cache, ElementRange::full());
  if (!drawn) return std::unexpected(drawn.error());
  RenderPassStatistics stats;
  stats += *drawn;
  return stats;
}

}  // namespace torvu
