/*
 * Draws the casters around a point light into the six faces of a cube map, at one of several
 * resolutions chosen by the caller's cascade index. A render first gathers the bundles, uniforms
 * and caster poses of all six faces, then compares the poses with those held from the last drawing
 * of that cascade, and redraws only the faces that differ too much. The map and the held poses
 * share the cascade index, so each resolution is tracked separately. A light without a usable
 * depth range gets cleared faces and no draws.
 */
#include "torvu-impl/renderer/shadow/point.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include "torvu-core/panic.hpp"
#include "torvu-graphics-gl/server.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/shadow/spot.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace point_shadow_cpp {

// The six faces share a single 2D depth buffer while the cube holds the colour output. The depth
// buffer is therefore valid for just the face being drawn and must be cleared for each one.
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

// The order matters: the same index selects a face's bundles, its poses and its held state in
// render. The Y faces need an up vector along Z, as the Y axis would be parallel to their look
// direction.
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

// Scales the radius by the largest axis: radius 10 with scale (1, 3, 2) gives 30. NaN axes are
// skipped, and a light of another kind, or one with three NaN axes, has range 0. Negative scales
// can yield a negative range, which render treats as not drawable.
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

// A 90 degree square frustum lets six faces cover every direction without gaps or overlap. far
// must exceed the near plane, which render checks before calling this.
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
    // render derives its viewport from the same shadow_cascade_side call, so the two must stay in
    // step.
    auto cascade = point_shadow_cpp::make_cascade(server, shadow_cascade_side(size, i), precision);
    if (!cascade) return std::unexpected(cascade.error());
    r.cascades_[i] = std::move(*cascade);
  }
  return r;
}

std::expected<RenderPassStatistics, FrameworkError> PointShadowMapRenderer::render(
    const PointShadowContext& in) {
  auto scope = in.server.begin_scope("PointShadowMap");
  // An index past the end falls back to the last cascade.
  const usize cascade = std::min(in.cascade, kCascadeCount - 1);
  const i32 side = static_cast<i32>(shadow_cascade_side(size_, cascade));
  const Rect<i32> viewport(0, 0, side, side);
  GpuFrameBufferTrait& target = *cascades_[cascade];
  const f32 radius = in.light_radius;
  // A radius at the near plane (or not a number) has no depth range: the faces only get cleared.
  const bool drawable = std::isfinite(radius) && radius > kNearPlane * 1.0001f;
  // Texels that no caster covers hold a value beyond the light's range: a radius of 10 clears to
  // 11. A NaN radius would spread through the sum, so infinity replaces it.
  const f32 empty = std::isnan(radius) ? std::numeric_limits<f32>::infinity() : radius + 1.0f;
  const std::array<f32, 4> clear_value{empty, empty, empty, empty};
  const glm::mat4 projection = drawable ? point_shadow_projection(radius) : glm::mat4(1.0f);
  const ImmutableString pass_name(kPointShadowPassName);
  RenderPassStatistics total;
  struct Face {
    RenderDataBundleStorage storage;
    BundlePassContext context;
    GlobalUniformBlocks globals;
    std::vector<std::optional<BundleUniformData>> uniforms;
  };
  // Every face's bundles and blocks first: their keys tell which faces must be drawn.
  std::vector<Face> faces;
  // Hashing the exact bits of radius and position means that even the smallest change of the light
  // gives new keys to all six faces, with no tolerance as there is for casters.
  u64 key = fx_hash_word(fx_hash_word(0, std::bit_cast<u32>(radius)), drawable ? 1 : 0);
  for (f32 c : {in.light_position.x, in.light_position.y, in.light_position.z}) key = fx_hash_word(key, std::bit_cast<u32>(c));
  if (drawable) {
    // Reserving room for every face keeps the filled entries from being moved while later ones are
    // added.
    faces.reserve(cube_face_views().size());
    for (const CubeFaceView& face : cube_face_views()) {
      ObserverView light_observer;
      light_observer.view_matrix = cube_face_view_matrix(in.light_position, face);
      light_observer.projection_matrix = projection;
      light_observer.view_projection_matrix = projection * light_observer.view_matrix;
      light_observer.translation = in.light_position;
      light_observer.z_near = kNearPlane;
      light_observer.z_far = radius;
      // The std::nullopt stands where the cascades of a directional light pass their shadow
      // receivers, so casters are not narrowed down by receivers here.
      Face& f = faces.emplace_back(Face{RenderDataBundleStorage::from_graph(in.graph, in.render_mask, light_observer,
                                                                           kPointShadowPassName, false,
                                                                           in.elapsed_time, in.dynamic_surface_cache,
                                                                           std::nullopt, in.walk),
                                        {}, {}, {}});
      f.context.texture_cache = &in.texture_cache;
      f.context.render_pass_name = pass_name;
      f.context.frame_buffer = &target;
      f.context.uniform_memory_allocator = &in.uniform_memory_allocator;
      f.context.light_position = in.light_position;
      f.context.renderer_resources = &in.renderer_resources;
      f.context.viewport = viewport;
      f.globals = f.storage.write_global_uniform_blocks(f.context);
      f.uniforms.resize(f.storage.bundles.size());
      for (usize b = 0; b < f.storage.bundles.size(); ++b)
        f.uniforms[b] = write_bundle_uniforms(f.storage.bundles[b], light_observer.view_projection_matrix, f.context);
    }
  }
  std::array<CasterPoses, 6> face_poses{};
  // An undrawable light still gets six entries, holding a key and no casters, so the comparison
  // below works alike in both cases.
  for (usize i = 0; i < face_poses.size(); ++i) {
    if (i < faces.size()) {
      face_poses[i] = bundle_pass_caster_poses(fx_hash_word(key, i), faces[i].storage, faces[i].uniforms,
                                               faces[i].globals, in.uniform_memory_allocator, in.server,
                                               in.texture_cache, in.graph);
    } else {
      face_poses[i].key = fx_hash_word(key, i);
    }
  }
  // A texel spans at most 2 / side of the distance at the middle of a face.
  const f32 texel_per_metre = 2.0f / static_cast<f32>(side);
  const f32 bias = std::max(in.shadow_bias, 0.0f);
  // The texels are finest at the caster's point nearest to the light.
  const auto texels = [&](const CasterPoses::Pose& pose, f32 count) {
    // A matrix that cannot be inverted, such as one with a zero scale, gets no tolerance at all.
    const f32 det = glm::determinant(pose.world);
    if (!(std::abs(det) > 0.0f) || !std::isfinite(det)) return 0.0f;
    // The light is taken into the caster's local space, clamped to its bounds and taken back to
    // world space. With bounds from -1 to 1, a light at local (5, 0, 0) gives the point (1, 0, 0).
    const glm::vec3 local(glm::inverse(pose.world) * glm::vec4(in.light_position, 1.0f));
    const glm::vec3 nearest(pose.world * glm::vec4(glm::clamp(local, pose.local.min, pose.local.max), 1.0f));
    // With a side of 512, a caster 10 away has texels of about 0.039. A light inside the bounds
    // gives distance 0, so the near plane serves as the floor, and the bias caps the result.
    return std::min(count * texel_per_metre * std::max(glm::distance(nearest, in.light_position), kNearPlane), bias);
  };
  const auto tolerance = [&](const CasterPoses::Pose& pose) { return texels(pose, 1.0f); };
  const auto turn_tolerance = [&](const CasterPoses::Pose& pose) { return texels(pose, kTurnMotionTexels); };
  std::array<std::optional<CasterPoses>, 6>& held = drawn_[cascade];
  // A face that was never drawn, or whose last draw failed, has no held poses and is not kept. The
  // answer for a face changes only in that face's own pass of the loop below, so asking again
  // there agrees with the check before it.
  const auto kept = [&](usize i) {
    return held[i] && casters_within(*held[i], face_poses[i], tolerance, turn_tolerance, kKeptTurnRadians);
  };
  if (kept(0) && kept(1) && kept(2) && kept(3) && kept(4) && kept(5)) return total;
  // Counts the map once, however many of its faces are redrawn.
  ++redrawn_maps_;
  if (!faces.empty()) {
    if (auto uploaded = in.uniform_memory_allocator.upload(in.server); !uploaded)
      return std::unexpected(uploaded.error());
  }
  for (usize i = 0; i < cube_face_views().size(); ++i) {
    if (kept(i)) continue;
    // Cleared first, so an error during the draw leaves this face due for the next render.
    held[i].reset();
    const CubeFaceView& face = cube_face_views()[i];
    auto face_scope = in.server.begin_scope(fmt::format("Face {}", cube_map_face_name(face.face)));
    // The face must be attached before the clears, which act on whatever face the target currently
    // holds.
    target.set_cubemap_face(0, face.face, 0);
    // Removes the depths of the face drawn before, which would otherwise hide casters in this one.
    // Colour is left to the float clear that follows.
    target.clear(viewport, std::nullopt, 1.0f, std::nullopt);
    if (!gl_clear_color_f32(target, 0, viewport, clear_value))
      panic(
          "PointShadow cube-map clear: GpuFrameBuffer is not a GlFrameBuffer \u2014 backend lacks the f32 "
          "clear helper");
    // The clear was the whole job here, and faces is empty, so indexing it would be out of range.
    // Holding the poses lets an unchanged light skip even the clear next time.
    if (!drawable) {
      held[i] = std::move(face_poses[i]);
      continue;
    }
    const Face& f = faces[i];
    const auto every_bundle = [](const RenderDataBundle&) { return true; };
    auto drawn = f.storage.draw_bundles(every_bundle, {}, f.uniforms, f.globals, f.context, in.server,
                                        in.geometry_cache, in.shader_cache);
    if (!drawn) return std::unexpected(drawn.error());
    total += *drawn;
    held[i] = std::move(face_poses[i]);
  }
  return total;
}

}  // namespace torvu
