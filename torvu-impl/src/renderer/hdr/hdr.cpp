/*
 * Runs the hdr_map shader over a quad, reading hdr_texture and writing to frame_buffer. Saturation
 * and brightness reach the shader as uniforms, and the result is the statistics of that one draw.
 */
#include "torvu-impl/renderer/hdr/hdr.hpp"

#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"

namespace torvu {

std::expected<RenderPassStatistics, FrameworkError> HighDynamicRangeRenderer::render(
    GraphicsServer& server, Rect<i32> viewport, const GpuTexture& hdr_texture,
    GpuFrameBufferTrait& frame_buffer, UniformBufferCache& uniform_buffer_cache,
    const RendererResources& resources, f32 saturation, f32 brightness) {
  auto scope = server.begin_scope("HDR");
  const glm::mat4 m = make_viewport_matrix(viewport);
  // Holds addresses of the local matrix and of the two by-value parameters. They stay valid until
  // this function returns, so the draw has to happen inside it.
  const PropertyGroup<3> group({NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&m}},
                                {ImmutableString("worldSaturation"), {&saturation}},
                                {ImmutableString("worldBrightness"), {&brightness}}});
  // The nearest sampler returns one source texel as it is, without mixing neighbours.
  const RenderMaterial<2> material(
      {NamedValue<GpuResourceBinding>{
           ImmutableString("hdrSampler"),
           GpuResourceBinding::texture(hdr_texture, resources.nearest_clamp_sampler)},
       NamedValue<GpuResourceBinding>{ImmutableString("properties"),
                                      GpuResourceBinding::property_group(group)}});
  auto drawn =
      resources.shaders.hdr_map.run_pass(ImmutableString("Primary"), frame_buffer, *resources.quad, viewport,
                                         material, server, uniform_buffer_cache, ElementRange::full());
  if (!drawn) return std::unexpected(drawn.error());
  RenderPassStatistics stats;
  stats += *drawn;
  return stats;
}

}  // namespace torvu
