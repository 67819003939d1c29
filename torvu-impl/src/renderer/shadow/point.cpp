#include "torvu-impl/renderer/shadow/point.hpp"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "torvu-core/panic.hpp"
#include "torvu-graphics-gl/server.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/shadow/spot.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace point_shadow_cpp {

std::expected<GpuFrameBuffer, FrameworkError> make_cascade(GraphicsServer& server, usize edge, u8 precision) {
  auto depth = server.create_2d_render_target("PointShadowMapDepthTexture",
                                              precision == 0 ? PixelKind::D16 : PixelKind::D32F, edge, edge);
  if (!depth) return std::unexpected(depth.error());
  GpuTextureDescriptor d;
  d.name = "PointLightShadowCubeMap";
  d.kind = GpuTextureKind::cube(edge);
  d.pixel_kind = PixelKind::R16F;
  d.mip_count = 1;
  auto cube = server.create_texture(d);
  if (!cube) return std::unexpected(cube.error());
  return server.create_frame_buffer(Attachment::depth(std::move(*depth)),
                                    {Attachment::color(std::move(*cube))});
}

}  // namespace point_shadow_cpp

const std::array<CubeFaceView, 6>& cube_face_views() {
  static const std::array<CubeFaceView, 6> faces{{
      {{1, 0, 0}, {0, -1, 0}, CubeMapFace::PositiveX},
      {{-1, 0, 0}, {0, -1, 0}, CubeMapFace::NegativeX},
      {{0, 1, 0}, {0, 0, 1}, CubeMapFace::PositiveY},
      {{0, -1, 0}, {0, 0, -1}, CubeMapFace::NegativeY},
      {{0, 0, 1}, {0, -1, 0}, CubeMapFace::PositiveZ},
      {{0, 0, -1}, {0, -1, 0}, CubeMapFace::NegativeZ},
  }};
  return faces;
}

f32 point_light_range(const LightSource& light) {
  const auto* point = std::get_if<LightSourceKind::Point>(&light.kind.value);
  if (point == nullptr) return 0.0f;
  f32 largest = -std::numeric_limits<f32>::infinity();
  for (usize i = 0; i < 3; ++i) {
    if (!std::isnan(light.scale[i])) largest = std::max(largest, light.scale[i]);
  }
  return largest == -std::numeric_limits<f32>::infinity() ? 0.0f : point->radius * largest;
}

glm::mat4 cube_face_view_matrix(glm::vec3 eye, const CubeFaceView& face) {
  return glm::lookAtRH(eye, eye + face.look, face.up);
}

glm::mat4 point_shadow_projection(f32 far) {
  return glm::perspectiveRH_NO(glm::radians(90.0f), 1.0f, PointShadowMapRenderer::kNearPlane, far);
}

std::expected<PointShadowMapRenderer, FrameworkError> PointShadowMapRenderer::create(GraphicsServer& server,
                                                                                     usize size,
                                                                                     u8 precision) {
  PointShadowMapRenderer r;
  r.size_ = size;
  r.precision_ = precision;
  for (usize i = 0; i < kCascadeCount; ++i) {
    auto cascade = point_shadow_cpp::make_cascade(server, shadow_cascade_side(size, i), precision);
    if (!cascade) return std::unexpected(cascade.error());
    r.cascades_[i] = std::move(*cascade);
  }
  return r;
}

std::expected<RenderPassStatistics, FrameworkError> PointShadowMapRenderer::render(
    const PointShadowContext& in) {
  auto scope = in.server.begin_scope("PointShadowMap");
  const usize cascade = std::min(in.cascade, kCascadeCount - 1);
  const i32 side = static_cast<i32>(shadow_cascade_side(size_, cascade));
  const Rect<i32> viewport(0, 0, side, side);
  GpuFrameBufferTrait& target = *cascades_[cascade];
  const f32 radius = in.light_radius;
  // A radius at the near plane (or not a number) has no depth range: the faces only get cleared.
  const bool drawable = std::isfinite(radius) && radius > kNearPlane * 1.0001f;
  const f32 empty = std::isnan(radius) ? std::numeric_limits<f32>::infinity() : radius + 1.0f;
  const std::array<f32, 4> clear_value{empty, empty, empty, empty};
  const glm::mat4 projection = drawable ? point_shadow_projection(radius) : glm::mat4(1.0f);
  const ImmutableString pass_name(kPointShadowPassName);
  RenderPassStatistics total;
  for (const CubeFaceView& face : cube_face_views()) {
    auto face_scope = in.server.begin_scope(fmt::format("Face {}", cube_map_face_name(face.face)));
    target.set_cubemap_face(0, face.face, 0);
    target.clear(viewport, std::nullopt, 1.0f, std::nullopt);
    if (!gl_clear_color_f32(target, 0, viewport, clear_value))
      panic(
          "PointShadow cube-map clear: GpuFrameBuffer is not a GlFrameBuffer \u2014 backend lacks the f32 "
          "clear helper");
    if (!drawable) continue;

    ObserverView light_observer;
    light_observer.view_matrix = cube_face_view_matrix(in.light_position, face);
    light_observer.projection_matrix = projection;
    light_observer.view_projection_matrix = projection * light_observer.view_matrix;
    light_observer.translation = in.light_position;
    light_observer.z_near = kNearPlane;
    light_observer.z_far = radius;
    const RenderDataBundleStorage storage =
        RenderDataBundleStorage::from_graph(in.graph, in.render_mask, light_observer, kPointShadowPassName,
                                            false, in.elapsed_time, in.dynamic_surface_cache);
    BundlePassContext context;
    context.texture_cache = &in.texture_cache;
    context.render_pass_name = pass_name;
    context.frame_buffer = &target;
    context.uniform_memory_allocator = &in.uniform_memory_allocator;
    context.light_position = in.light_position;
    context.renderer_resources = &in.renderer_resources;
    context.viewport = viewport;
    const GlobalUniformBlocks globals = storage.write_global_uniform_blocks(context);
    std::vector<std::optional<BundleUniformData>> uniforms(storage.bundles.size());
    for (usize b = 0; b < storage.bundles.size(); ++b)
      uniforms[b] = write_bundle_uniforms(storage.bundles[b], light_observer.view_projection_matrix, context);
    if (auto uploaded = in.uniform_memory_allocator.upload(in.server); !uploaded)
      return std::unexpected(uploaded.error());
    const auto every_bundle = [](const RenderDataBundle&) { return true; };
    auto drawn = storage.draw_bundles(every_bundle, {}, uniforms, globals, context, in.server,
                                      in.geometry_cache, in.shader_cache);
    if (!drawn) return std::unexpected(drawn.error());
    total += *drawn;
  }
  return total;
}

}  // namespace torvu
