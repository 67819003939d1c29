/*
 * Chooses the size and strength of a spot light's shadow, builds the light's camera and draws
 * depth into one of several shadow maps. The size helper serves both create, which allocates the
 * maps, and render, which sets the viewport, so the two agree. Errors from the graphics server go
 * back to the caller through std::expected.
 */
#include "torvu-impl/renderer/shadow/spot.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace spot_shadow_cpp {

// A zero, NaN or infinite length fails the test and gives the fallback, which is returned as is
// and so must already have unit length.
glm::vec3 unit_or(glm::vec3 v, glm::vec3 fallback) {
  const f32 length = glm::length(v);
  return length > 1.1920929e-7f && std::isfinite(length) ? v / length : fallback;
}

}  // namespace spot_shadow_cpp

// Halves the side per step and stops at a quarter from index 2 on: size 1024 gives 1024, 512, 256.
// The floor of 1 keeps a tiny size from yielding an empty texture.
usize shadow_cascade_side(usize size, usize index) { return std::max<usize>(size >> std::min<usize>(index, 2), 1); }

// Smaller d gets a finer map. With s = 100, d = 10 gives 0, d = 30 gives 1 and d = 70 gives 2; d
// within r gives 0 whatever s is.
usize shadow_cascade_index(f32 d, f32 s, f32 r) {
  if (0.2f * s > d || d <= r) return 0;
  if (0.2f * s < d && d < 0.4f * s) return 1;
  return 2;
}

f32 shadow_alpha(f32 d, f32 s, f32 f) {
  const f32 start = std::max(s - f, 0.0f);
  if (d <= start) return 1.0f;
  // No fade range: the shadow ends at once.
  if (!(f > 0.0f)) return 0.0f;
  // With s = 50 and f = 10 the fade starts at 40, so d = 45 gives 0.5 and d = 50 gives 0.
  return std::clamp(1.0f - (d - start) / f, 0.0f, 1.0f);
}

std::optional<SpotLightView> spot_light_view(glm::vec3 position, glm::vec3 up_axis, glm::vec3 forward_axis,
                                             f32 full_cone_angle, f32 range) {
  constexpr f32 near = SpotShadowMapRenderer::kNearPlane;
  // The projection divides by range minus near, so the range has to lie beyond the near plane.
  if (!std::isfinite(range) || range <= near * 1.0001f) return std::nullopt;
  if (!std::isfinite(full_cone_angle) || full_cone_angle <= 0.0f) return std::nullopt;
  const glm::vec3 y = spot_shadow_cpp::unit_or(up_axis, glm::vec3(0, 0, 1));
  const glm::vec3 z = spot_shadow_cpp::unit_or(forward_axis, glm::vec3(0, 1, 0));
  SpotLightView out;
  // The light shines along its negative up axis; the forward axis only settles the roll. The two
  // fallbacks are perpendicular, as lookAt cannot build a basis from parallel directions.
  out.view = glm::lookAt(position, position - y, z);
  // The cap keeps the angle just under pi, where the tangent of the half angle has no finite
  // value.
  out.projection = glm::perspective(std::min(full_cone_angle, 3.1415f), 1.0f, near, range);
  return out;
}

std::expected<SpotShadowMapRenderer, FrameworkError> SpotShadowMapRenderer::create(GraphicsServer& server, usize size,
                                                                                   u8 precision) {
  SpotShadowMapRenderer r;
  r.size_ = size;
  r.precision_ = precision;
  const PixelKind kind = precision == 0 ? PixelKind::D16 : PixelKind::D32F;
  for (usize i = 0; i < kCascadeCount; ++i) {
    const usize side = shadow_cascade_side(size, i);
    auto texture = server.create_2d_render_target("SpotShadowMapCascade", kind, side, side);
    if (!texture) return std::unexpected(texture.error());
    auto frame_buffer = server.create_frame_buffer(Attachment::depth(std::move(*texture)), {});
    if (!frame_buffer) return std::unexpected(frame_buffer.error());
    r.cascades_[i] = std::move(*frame_buffer);
  }
  return r;
}

std::expected<RenderPassStatistics, FrameworkError> SpotShadowMapRenderer::render(const SpotShadowContext& in,
                                                                                  const SpotLightView& light,
                                                                                  glm::vec3 light_position,
                                                                                  f32 light_range, usize cascade) {
  auto scope = in.server.begin_scope("SpotShadowMap");
  // Clamped before both the side and the map are looked up, so the viewport matches the chosen
  // texture.
  cascade = std::min(cascade, kCascadeCount - 1);
  const i32 side = static_cast<i32>(shadow_cascade_side(size_, cascade));
  const Rect<i32> viewport(0, 0, side, side);
  GpuFrameBufferTrait& target = *cascades_[cascade];
  target.clear(viewport, std::nullopt, 1.0f, std::nullopt);
  ++redrawn_maps_;

  ObserverView light_observer;
  light_observer.view_matrix = light.view;
  light_observer.projection_matrix = light.projection;
  light_observer.view_projection_matrix = light.projection * light.view;
  light_observer.translation = light_position;
  light_observer.z_near = kNearPlane;
  light_observer.z_far = light_range;
  const RenderDataBundleStorage storage = RenderDataBundleStorage::from_graph(
      in.graph, in.render_mask, light_observer, kSpotShadowPassName, false, in.elapsed_time, in.dynamic_surface_cache,
      std::nullopt, in.walk);
  BundlePassContext context;
  context.texture_cache = &in.texture_cache;
  context.render_pass_name = ImmutableString(kSpotShadowPassName);
  context.frame_buffer = &target;
  context.uniform_memory_allocator = &in.uniform_memory_allocator;
  context.renderer_resources = &in.renderer_resources;
  context.viewport = viewport;
  const GlobalUniformBlocks globals = storage.write_global_uniform_blocks(context);
  std::vector<std::optional<BundleUniformData>> uniforms(storage.bundles.size());
  for (usize b = 0; b < storage.bundles.size(); ++b)
    uniforms[b] = write_bundle_uniforms(storage.bundles[b], light_observer.view_projection_matrix, context);
  // The blocks of all bundles have to be written before this single upload, and the upload has to
  // precede the draw that reads them.
  if (auto uploaded = in.uniform_memory_allocator.upload(in.server); !uploaded)
    return std::unexpected(uploaded.error());
  const auto every_bundle = [](const RenderDataBundle&) { return true; };
  return storage.draw_bundles(every_bundle, {}, uniforms, globals, context, in.server, in.geometry_cache,
                              in.shader_cache);
}

}  // namespace torvu
