/*
 * Draws a directional light's shadow casters into a depth texture array, one layer per cascade,
 * and keeps a separate set of layers for each light that rendered recently. A render splits the
 * observer's depth range into slices, fits a light-space box around each slice, gathers the
 * casters of that box and redraws the layer only if their poses left the tolerances around those
 * held from its last drawing. The set picked by the latest render is remembered in current_, and
 * cascade_texture copies layers out of that set, so it shows the light rendered last. Drawing
 * counters tell it when a copy is stale.
 */
#include "torvu-impl/renderer/shadow/csm.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu {

namespace csm_cpp {

constexpr f32 kEpsilon = std::numeric_limits<f32>::epsilon();

// Vectors of zero, tiny, infinite or NaN length all yield the fallback: a NaN length fails the
// comparison with kEpsilon, so no division by a bad length takes place.
glm::vec3 normalized_or(glm::vec3 v, glm::vec3 fallback) {
  const f32 length = glm::length(v);
  return length > kEpsilon && std::isfinite(length) ? v / length : fallback;
}

// The observer's own projection between two distances of its view.
glm::mat4 slice_projection(const Projection& projection, f32 near, f32 far, glm::vec2 frame_size) {
  if (const PerspectiveProjection* p = projection.as_perspective()) {
    const f32 aspect = std::max(frame_size.x / frame_size.y, 1.1920929e-6f);
    // Sorting the pair keeps the frustum's depth positive even when the split distances were given
    // out of order, for example a slice from 30 to 10.
    f32 n = std::min(near, far);
    f32 f = std::max(near, far);
    if (f - n < 1.1920929e-6f) f += 1.1920929e-6f;
    return glm::perspective(p->fov, aspect, n, f);
  }
  const OrthographicProjection* o = projection.as_orthographic();
  OrthographicProjection slice{};
  slice.z_near = near;
  slice.z_far = far;
  // A projection that is neither perspective nor orthographic still gets a usable box, with this
  // default size.
  slice.vertical_size = o != nullptr ? o->vertical_size : 5.0f;
  return slice.matrix(frame_size);
}

}  // namespace csm_cpp

// Returns the borders between slices: cascade i covers d[i] to d[i + 1], so neighbours share a
// border and leave no gap. Relative fractions scale z_far itself, not the span from z_near: with
// z_near 1 and z_far 100, a fraction of 0.2 ends the first slice at 20. The values are passed on
// unsorted.
std::array<f32, 4> cascade_split_distances(const ObserverView& observer, const FrustumSplitOptions& options) {
  std::array<f32, 4> d{observer.z_near, 0.0f, 0.0f, 0.0f};
  if (const auto* a = std::get_if<frustum_split_case::Absolute>(&options.value)) {
    for (usize k = 0; k < 3; ++k) d[k + 1] = a->far_planes[k];
  } else {
    const auto& r = std::get<frustum_split_case::Relative>(options.value);
    for (usize k = 0; k < 3; ++k) d[k + 1] = r.fractions[k] * observer.z_far;
  }
  return d;
}

// Builds the tightest light-aligned box around the eight corners, then extends it towards the
// light by caster_margin so that casters standing outside the slice are still drawn. The eye sits
// just one unit from the centre, which is enough because the planes are measured from the corners
// and near may be negative.
CascadeLightView fit_cascade_light_view(const std::array<glm::vec3, 8>& corners, glm::vec3 light_up,
                                        glm::vec3 light_side, f32 caster_margin) {
  glm::vec3 centre(0.0f);
  for (const glm::vec3& c : corners) centre += c;
  centre /= 8.0f;
  CascadeLightView out;
  // The light stands on the +up side of the slice and looks along -up.
  out.eye = centre + light_up;
  // light_side is the up hint of lookAt, so it must not be parallel to light_up, or the view's
  // axes have no defined direction.
  out.view = glm::lookAt(out.eye, centre, light_side);
  // Starting from the opposite extremes lets the first corner replace both bounds. lowest() is
  // needed for hi because min() of a float is a small positive number.
  glm::vec3 lo(std::numeric_limits<f32>::max());
  glm::vec3 hi(std::numeric_limits<f32>::lowest());
  for (const glm::vec3& c : corners) {
    const glm::vec3 v(out.view * glm::vec4(c, 1.0f));
    lo = glm::min(lo, v);
    hi = glm::max(hi, v);
  }
  // View space looks along -z: the nearest corner to the light has the largest z.
  const f32 near = -hi.z - std::max(caster_margin, 0.0f);
  // With corners at view z from -11 to 9 and a margin of 50, near is -59 and far is 11, a depth of
  // 70.
  f32 far = -lo.z;
  if (far - near < 1e-4f) far = near + 1e-4f;
  // Like the depth above, width and height get a floor, since ortho divides by each extent and a
  // flat slice would give infinities.
  const f32 width = std::max(hi.x - lo.x, 1e-4f);
  const f32 height = std::max(hi.y - lo.y, 1e-4f);
  out.projection = glm::ortho(lo.x, lo.x + width, lo.y, lo.y + height, near, far);
  return out;
}

// Allocates one array texture and a frame buffer for each of its layers. The set stores no texture
// handle of its own; the texture is reached through the frame buffers' attachments. A failure at
// any layer abandons the whole set.
std::expected<CsmRenderer::LightCascades, FrameworkError> CsmRenderer::make_set(GraphicsServer& server, usize size,
                                                                              u8 precision) {
  LightCascades set;
  GpuTextureDescriptor descriptor;
  descriptor.name = "CsmCascadeTexture";
  descriptor.kind = GpuTextureKind::rectangle_array(size, size, kCascadeCount);
  descriptor.pixel_kind = precision == 0 ? PixelKind::D16 : PixelKind::D32F;
  auto texture = server.create_texture(descriptor);
  if (!texture) return std::unexpected(texture.error());
  for (usize i = 0; i < kCascadeCount; ++i) {
    auto frame_buffer = server.create_frame_buffer(Attachment::depth_layer(*texture, i), {});
    if (!frame_buffer) return std::unexpected(frame_buffer.error());
    set.cascades[i].frame_buffer = std::move(*frame_buffer);
  }
  return set;
}

// Allocates the first set at once, so a lack of memory is reported here, and the first light
// rendered can take that set without allocating.
std::expected<CsmRenderer, FrameworkError> CsmRenderer::create(GraphicsServer& server, usize size, u8 precision) {
  CsmRenderer r;
  r.size_ = size;
  r.precision_ = precision;
  auto set = make_set(server, size, precision);
  if (!set) return std::unexpected(set.error());
  r.sets_.push_back(std::move(*set));
  return r;
}

std::expected<RenderPassStatistics, FrameworkError> CsmRenderer::render(const CascadedShadowContext& in) {
  using csm_cpp::kEpsilon;
  auto scope = in.server.begin_scope("CascadedShadowMap");
  RenderPassStatistics total;
  const auto* directional = std::get_if<LightSourceKind::Directional>(&in.light.kind.value);
  // Other kinds of light leave the sets, the render counter and current_ untouched.
  if (directional == nullptr) return total;
  const glm::vec3 up = csm_cpp::normalized_or(in.light.up_vector, glm::vec3(0, 1, 0));
  const glm::vec3 side = csm_cpp::normalized_or(in.light.look_vector, glm::vec3(0, 0, 1));
  const ObserverView& view = in.observer.position;
  const std::array<f32, 4> d = cascade_split_distances(view, directional->csm_options.split_options);
  const Rect<i32> viewport(0, 0, static_cast<i32>(size_), static_cast<i32>(size_));
  // Keeps the aspect ratio finite when the frame has zero width or height.
  const glm::vec2 frame_size = glm::max(in.frame_size, glm::vec2(1.0f));

  // The light's own set: the one it drew last, else one never drawn, else a new one.
  ++renders_;
  auto found = std::ranges::find(sets_, in.light.handle, &LightCascades::light);
  if (found == sets_.end()) found = std::ranges::find(sets_, u64{0}, &LightCascades::last_render);
  if (found == sets_.end()) {
    auto made = make_set(in.server, size_, precision_);
    if (!made) return std::unexpected(made.error());
    sets_.push_back(std::move(*made));
    found = sets_.end() - 1;
  }
  found->light = in.light.handle;
  // The stamp must be set before idle sets are erased: it gives this set an age of zero, so it
  // survives.
  found->last_render = renders_;
  // Sets of lights gone quiet give their memory back.
  std::erase_if(sets_, [&](const LightCascades& s) { return renders_ - s.last_render > kIdleRendersBeforeFree; });
  // Erasing shifts elements and invalidates found, so the set is looked up again. Its stamp
  // identifies it, because each render stamps one set with a new counter value.
  current_ = static_cast<usize>(std::ranges::find(sets_, renders_, &LightCascades::last_render) - sets_.begin());
  LightCascades& set = sets_[current_];

  for (usize i = 0; i < kCascadeCount; ++i) {
    auto cascade_scope = in.server.begin_scope(fmt::format("Cascade {}", i));
    const f32 near = d[i];
    f32 far = d[i + 1];
    // A slice of no depth still gets a sliver, so that its cascade is drawn.
    const f32 gap = std::abs(far - near);
    // The equality test also catches two equal infinities, whose gap is NaN. The last test is
    // relative, because the spacing of floats grows with their size.
    if (near == far || (std::isfinite(near) && std::isfinite(far) &&
                        (gap <= kEpsilon || gap <= std::max(std::abs(far), std::abs(near)) * kEpsilon))) {
      // The step scales with near so that it is not lost to rounding: at 8 it adds about 1.9e-6,
      // two float steps.
      far = far + near * 2.3841858e-7f;
    }
    const glm::mat4 slice = csm_cpp::slice_projection(in.observer.projection, near, far, frame_size);
    const Frustum frustum = frustum_or_default(slice * view.view_matrix);
    const CascadeLightView light_view = fit_cascade_light_view(frustum.corners(), up, side, kCasterMargin);
    CsmCascade& cascade = set.cascades[i];
    cascade.view_projection = light_view.projection * light_view.view;
    cascade.far_distance = far;

    ObserverView light_observer;
    light_observer.view_matrix = light_view.view;
    light_observer.projection_matrix = light_view.projection;
    light_observer.view_projection_matrix = cascade.view_projection;
    light_observer.translation = light_view.eye;
    // These are the observer's distances to the slice, not the planes of the light's box.
    light_observer.z_near = near;
    light_observer.z_far = far;
    // The cascade is read only for the pixels of its own slice: a caster whose shadow cannot
    // fall into the slice (within the texels a soft shadow reads) is left out of it.
    const glm::mat4& ortho = light_view.projection;
    // An ortho matrix holds 2 / width in [0][0], so 2 divided by it restores the width. A box 40
    // wide on a map of 1024 has texels of about 0.039; the coarser axis counts.
    const f32 texel = std::max(2.0f / std::abs(ortho[0][0]), 2.0f / std::abs(ortho[1][1])) / static_cast<f32>(size_);
    const ShadowReceivers receivers{frustum, -up, 2.0f / std::abs(ortho[2][2]), kSoftShadowReachTexels * texel,
                                     in.receiver_bounds, kLeastCasterTexels * texel};
    RenderDataBundleStorage storage =
        RenderDataBundleStorage::from_graph(in.graph, in.observer.render_mask, light_observer,
                                            kDirectionalShadowPassName, false, in.elapsed_time,
                                            in.dynamic_surface_cache, receivers, in.walk, true);
    BundlePassContext context;
    context.texture_cache = &in.texture_cache;
    context.render_pass_name = ImmutableString(kDirectionalShadowPassName);
    context.frame_buffer = cascade.frame_buffer.get();
    context.uniform_memory_allocator = &in.uniform_memory_allocator;
    context.renderer_resources = &in.renderer_resources;
    context.viewport = viewport;
    const GlobalUniformBlocks globals = storage.write_global_uniform_blocks(context);
    std::vector<std::optional<BundleUniformData>> uniforms(storage.bundles.size());
    for (usize b = 0; b < storage.bundles.size(); ++b)
      uniforms[b] = write_bundle_uniforms(storage.bundles[b], cascade.view_projection, context);
    CasterPoses poses = bundle_pass_caster_poses(fx_hash_word(0, i), storage, uniforms, globals,
                                                 in.uniform_memory_allocator, in.server, in.texture_cache, in.graph);
    // The bias is a share of the box's depth; a caster that moved less than it and a texel
    // neither shadows itself nor moves its shadow by a texel.
    const f32 bias = std::max(directional->csm_options.shadow_bias, 0.0f) * receivers.length;
    // The smaller limit wins, so a zero or negative shadow bias brings both tolerances down to
    // zero.
    const f32 tolerance = std::min(kCasterMotionTexels * texel, bias);
    const f32 turn_tolerance = std::min(kTurnMotionTexels * texel, bias);
    // A skipped layer keeps its old depths, and the held poses stay those of the last drawing.
    // Slow motion therefore adds up against what was drawn, not against the previous frame, and
    // cannot drift past the tolerance unnoticed.
    if (set.drawn[i] && casters_within(
                            *set.drawn[i], poses, [&](const CasterPoses::Pose&) { return tolerance; },
                            [&](const CasterPoses::Pose&) { return turn_tolerance; }))
      continue;
    // Forgotten before drawing, so that an error return below leaves the layer marked as undrawn
    // and the next render tries again.
    set.drawn[i].reset();
    ++redrawn_maps_;
    // The poses above are those of every caster met; what hides from the light goes only now.
    if (storage.leave_out_hidden_clusters())
      for (usize b = 0; b < storage.bundles.size(); ++b)
        uniforms[b] = write_bundle_uniforms(storage.bundles[b], cascade.view_projection, context);
    cascade.frame_buffer->clear(viewport, std::nullopt, 1.0f, std::nullopt);
    // Has to follow the last write of bundle uniforms and precede the draw that uses them.
    if (auto up_done = in.uniform_memory_allocator.upload(in.server); !up_done) return std::unexpected(up_done.error());
    const auto every_bundle = [](const RenderDataBundle&) { return true; };
    auto drawn = storage.draw_bundles(every_bundle, {}, uniforms, globals, context, in.server, in.geometry_cache,
                                      in.shader_cache);
    if (!drawn) return std::unexpected(drawn.error());
    total += *drawn;
    // Stored only once the draw has succeeded, since these poses vouch for the layer's contents.
    set.drawn[i] = std::move(poses);
    ++cascade.drawings;
  }
  return total;
}

// Gives a standalone 2D texture of one layer, created on first request and refreshed only after
// the layer was drawn again. The index must be below kCascadeCount.
std::expected<GpuTexture, FrameworkError> CsmRenderer::cascade_texture(GraphicsServer& server, usize i) {
  LightCascades& set = sets_[current_];
  const CsmCascade& cascade = set.cascades[i];
  GpuFrameBuffer& copy = set.copies[i];
  if (!copy) {
    // Same pixel kind and size as the layer, so the depth blit copies texel for texel.
    auto texture = server.create_2d_render_target("CsmCascadeCopy", cascade.texture()->pixel_kind(), size_, size_);
    if (!texture) return std::unexpected(texture.error());
    auto frame_buffer = server.create_frame_buffer(Attachment::depth(std::move(*texture)), {});
    if (!frame_buffer) return std::unexpected(frame_buffer.error());
    copy = std::move(*frame_buffer);
    // Makes the counters differ on purpose so that the new copy is filled below: with 3 drawings
    // it starts at 4, the blit runs, and it ends at 3.
    set.copied_drawings[i] = cascade.drawings + 1;
  }
  if (set.copied_drawings[i] != cascade.drawings) {
    const i32 side = static_cast<i32>(size_);
    cascade.frame_buffer->blit_to(*copy, 0, 0, side, side, 0, 0, side, side, false, true, false);
    set.copied_drawings[i] = cascade.drawings;
  }
  return copy->depth_attachment()->texture;
}

}  // namespace torvu
