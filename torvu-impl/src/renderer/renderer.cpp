/*
 * Draws whole frames: the enabled scenes first, then user interfaces and screen lines, then the
 * swap. Within a scene, reflection probe captures run before cameras, and each observer passes
 * through G-buffer, lighting, forward drawing and tone mapping into an LDR picture, which ends in
 * the back buffer or in a target texture. Render data lives on between frames, keyed by scene and
 * observer handle, and is made again when its size changes. A view at rest can show its last
 * picture again if a hash of its inputs matches. Resource events reach the caches through
 * update_caches, apart from drawing.
 */
#include "torvu-impl/renderer/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/fxaa.hpp"
#include "torvu-impl/renderer/hdr/hdr.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"
#include "torvu-material/shader.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

namespace renderer_cpp {

// 2147483520 is the largest f32 below 2^31, so from there up the result is the i32 maximum, while
// -2^31 is exact as a float and can be compared directly. Without these tests the cast would be
// undefined for such values and for NaN, which becomes 0 here.
i32 saturate_i32(f32 v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.0f) return std::numeric_limits<i32>::max();
  if (v <= -2147483648.0f) return std::numeric_limits<i32>::min();
  return static_cast<i32>(v);
}

std::string handle_text(Handle<Scene> h) { return fmt::format("{}:{}", h.index(), h.generation()); }

// The rectangle size of a loaded texture resource, or none.
std::optional<glm::vec2> rectangle_size(const UntypedResource& resource) {
  // The guard is held while the texture is read, and only plain numbers leave the function, so
  // nothing refers to the resource's data after the lock is released.
  auto guard = resource.lock();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  // The type id is compared before the static_cast below, which does no checking of its own and
  // would misread any other kind of resource.
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Texture>()) return std::nullopt;
  const auto* rect = std::get_if<TextureKind::Rectangle>(&static_cast<const Texture&>(loaded->data.get()).kind.value);
  if (rect == nullptr) return std::nullopt;
  return glm::vec2(static_cast<f32>(rect->width), static_cast<f32>(rect->height));
}

// What a render target texture asks of a view: its size and whether it is a cube. A cube's edge
// is held to the probe range, as it comes from a file or a setting.
struct TargetSize {
  glm::vec2 size;
  bool is_cube = false;
};

// Answers for both shapes a view can draw into. A cube yields one clamped edge for both sides, so
// the equal-sides check in RenderDataContainer::create holds; any other texture kind, or a
// resource that is not loaded, yields none.
std::optional<TargetSize> target_size(const UntypedResource& resource) {
  auto guard = resource.lock();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Texture>()) return std::nullopt;
  const TextureKind& kind = static_cast<const Texture&>(loaded->data.get()).kind;
  if (const auto* rect = std::get_if<TextureKind::Rectangle>(&kind.value))
    return TargetSize{glm::vec2(static_cast<f32>(rect->width), static_cast<f32>(rect->height)), false};
  if (const auto* cube = std::get_if<TextureKind::Cube>(&kind.value))
    return TargetSize{glm::vec2(static_cast<f32>(clamped_probe_resolution(cube->size))), true};
  return std::nullopt;
}

// Adds the pixel format to the size, because a user interface target has to be made again when
// either changes. The sides stay whole numbers so that they compare exactly with those of the GPU
// texture.
struct RectangleTarget {
  u32 width = 0;
  u32 height = 0;
  TexturePixelKind pixel_kind = TexturePixelKind::RGBA8;
};

std::optional<RectangleTarget> rectangle_target(const UntypedResource& resource) {
  auto guard = resource.lock();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Texture>()) return std::nullopt;
  const auto& texture = static_cast<const Texture&>(loaded->data.get());
  const auto* rect = std::get_if<TextureKind::Rectangle>(&texture.kind.value);
  if (rect == nullptr) return std::nullopt;
  return RectangleTarget{rect->width, rect->height, texture.pixel_kind};
}

// The type of a loaded resource's data; none when it is not loaded.
std::optional<TypeId> data_type_of(const UntypedResource& resource) {
  auto guard = resource.lock();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr) return std::nullopt;
  return loaded->data.get().reflect().type_id();
}

// The bytes of a plain value, for a key.
template <class T>
void hash_value(EngineHasher& h, const T& value) {
  // Hashes the bytes as they lie in memory, so equality is bitwise: 0.0 and -0.0 give different
  // keys. A type with padding between its fields does not belong here, as those bytes can differ
  // between equal values.
  h.write_bytes(std::span<const u8>(reinterpret_cast<const u8*>(&value), sizeof(T)));
}

// Packs the four channels into one word with red lowest, so the colour (1, 2, 3, 4) is hashed as
// 0x04030201.
void hash_color(EngineHasher& h, Color c) { h.write_word(u64{c.r} | u64{c.g} << 8 | u64{c.b} << 16 | u64{c.a} << 24); }

// Field by field: the padding between them is not part of the value.
void hash_settings(EngineHasher& h, const QualitySettings& q, const WorldGrading& grading) {
  // A setting that changes the picture has to be written somewhere in this function. One left out
  // would let still_picture_key match after it was changed, and the view would go on showing the
  // old picture.
  for (const usize v : {q.point_shadow_map_size, q.spot_shadow_map_size, q.cascade_shadows.size}) h.write_word(v);
  for (const f32 v : {q.point_shadows_distance, q.point_shadows_fade_range, q.spot_shadows_distance,
                      q.spot_shadows_fade_range, q.ambient_occlusion_radius, grading.saturation, grading.brightness})
    hash_value(h, v);
  for (const u8 v : {q.point_shadow_precision, q.spot_shadow_precision, q.cascade_shadows.precision}) h.write_word(v);
  // Twelve switches are shifted into one word, the first listed ending in the highest of the
  // twelve bits. With only fxaa_enabled set, three more shifts follow it and the word is 8.
  u64 flags = 0;
  for (const bool b : {q.point_soft_shadows, q.point_shadows_enabled, q.spot_soft_shadows, q.spot_shadows_enabled,
                       q.cascade_shadows.enabled, q.cascade_shadows.soft_shadows, q.ambient_occlusion_enabled,
                       q.light_scatter_enabled, q.fxaa_enabled, q.parallax_mapping_enabled,
                       q.occlusion_culling_enabled, q.light_occlusion_culling_enabled})
    flags = flags << 1 | (b ? 1 : 0);
  h.write_word(flags);
}

// What the deferred passes read of a light; false for a light whose picture this cannot follow
// (a spot light's cookie is a texture of its own).
bool hash_light(EngineHasher& h, const LightSource& light) {
  // The kind goes in first, so lights of different kinds do not share a key merely because the
  // numbers that follow agree.
  h.write_word(light.kind.value.index());
  h.write_word(light.handle.index());
  // Index and generation together name the light, so a new light in a reused slot does not pass
  // for the old one.
  h.write_word(light.handle.generation());
  hash_value(h, light.global_transform);
  for (const glm::vec3& v : {light.position, light.up_vector, light.side_vector, light.look_vector, light.scale,
                             light.scatter})
    hash_value(h, v);
  hash_color(h, light.color);
  hash_value(h, light.intensity);
  h.write_word(u64{light.cast_shadows} | u64{light.scatter_enabled} << 1);
  if (const auto* spot = std::get_if<LightSourceKind::Spot>(&light.kind.value)) {
    // The hasher has already taken part of this light at this point. That does no harm, because
    // still_picture_key gives up the whole key on false.
    if (spot->cookie_texture) return false;
    for (const f32 v : {spot->full_cone_angle, spot->hotspot_cone_angle, spot->distance, spot->shadow_bias})
      hash_value(h, v);
  } else if (const auto* point = std::get_if<LightSourceKind::Point>(&light.kind.value)) {
    hash_value(h, point->radius);
    hash_value(h, point->shadow_bias);
  } else if (const auto* sun = std::get_if<LightSourceKind::Directional>(&light.kind.value)) {
    hash_value(h, sun->csm_options.shadow_bias);
    // The index of the chosen split alternative is written before its bytes, so two alternatives
    // holding the same bytes still hash differently.
    h.write_word(sun->csm_options.split_options.value.index());
    std::visit([&](const auto& split) { hash_value(h, split); }, sun->csm_options.split_options.value);
  }
  return true;
}

}  // namespace renderer_cpp

// Stretches a unit quad over the viewport with y pointing down. For 800x600 the corner (0, 0)
// lands at (-1, 1) in clip space, and (1, 1) is scaled to (800, 600) and lands at (1, -1). Only
// the size is used: where the picture sits on the target comes from the viewport given to the
// pass. Width and height must not be zero, since the projection divides by them.
glm::mat4 make_viewport_matrix(Rect<i32> viewport) {
  const f32 w = static_cast<f32>(viewport.w());
  const f32 h = static_cast<f32>(viewport.h());
  return glm::ortho(0.0f, w, h, 0.0f, -1.0f, 1.0f) * glm::scale(glm::mat4(1.0f), glm::vec3(w, h, 0.0f));
}

// Returns a corrected copy and leaves the original alone; the switches pass through unchanged. For
// distances an infinite value ends at 100000, but NaN needs its own test, because std::clamp
// compares and would hand NaN back.
QualitySettings QualitySettings::clamped() const {
  QualitySettings s = *this;
  // Point maps are cube maps, six faces of 16-bit distances in three cascades: 2048 already takes
  // about 90 MB.
  s.point_shadow_map_size = std::clamp<usize>(s.point_shadow_map_size, 16, 2048);
  s.spot_shadow_map_size = std::clamp<usize>(s.spot_shadow_map_size, 16, 8192);
  s.cascade_shadows.size = std::clamp<usize>(s.cascade_shadows.size, 16, 8192);
  // Precision is a choice between 0 and 1, so any larger number is taken as 1 and not refused.
  s.point_shadow_precision = std::min<u8>(s.point_shadow_precision, 1);
  s.spot_shadow_precision = std::min<u8>(s.spot_shadow_precision, 1);
  s.cascade_shadows.precision = std::min<u8>(s.cascade_shadows.precision, 1);
  // Distances and fade ranges: NaN or negative values would cut every shadow or divide by zero.
  for (f32* v : {&s.point_shadows_distance, &s.point_shadows_fade_range, &s.spot_shadows_distance,
                 &s.spot_shadows_fade_range}) {
    *v = std::isnan(*v) ? 0.0f : std::clamp(*v, 0.0f, 100000.0f);
  }
  // Finite radii lose their sign and are capped, so -2 becomes 2 and 50 becomes 10. NaN and both
  // infinities cannot be repaired that way and fall back to 0.5.
  s.ambient_occlusion_radius = std::isfinite(s.ambient_occlusion_radius)
                                   ? std::min(std::abs(s.ambient_occlusion_radius), 10.0f)
                                   : 0.5f;
  return s;
}

// Builds the renderer piece by piece in a local and returns the first error, at which point the
// parts already made are destroyed with the local. The server must not be null, as it is used from
// the first lines on.
std::expected<Renderer, FrameworkError> Renderer::create(std::shared_ptr<GraphicsServer> server,
                                                         glm::uvec2 frame_size) {
  Renderer r;
  r.frame_size_ = frame_size;
  const ServerCapabilities caps = server->capabilities();
  Log::info(fmt::format("Graphics Server Capabilities\n{}", caps.debug()));
  // The block size is capped at 1048576 even when the server reports more. The offset alignment
  // comes from the server because uniform ranges bound inside a larger buffer have to start at
  // multiples of it.
  r.uniform_memory_allocator_ = std::make_unique<UniformMemoryAllocator>(
      std::min<usize>(caps.max_uniform_block_size, 1048576), caps.uniform_buffer_offset_alignment);
  r.back_buffer_ = server->back_buffer();
  auto resources = RendererResources::create(*server);
  if (!resources) return std::unexpected(resources.error());
  r.resources_ = std::make_unique<RendererResources>(std::move(*resources));
  // The three shadow renderers take their sizes and precisions from the renderer's initial
  // settings. set_quality_settings later compares against the renderers themselves to find which
  // have to be replaced.
  const CascadeShadowSettings& cascades = r.quality_settings_.cascade_shadows;
  auto csm = CsmRenderer::create(*server, cascades.size, cascades.precision);
  if (!csm) return std::unexpected(csm.error());
  r.light_renderer_.directional_shadows = std::move(*csm);
  auto spot = SpotShadowMapRenderer::create(*server, r.quality_settings_.spot_shadow_map_size,
                                            r.quality_settings_.spot_shadow_precision);
  if (!spot) return std::unexpected(spot.error());
  r.light_renderer_.spot_shadows = std::move(*spot);
  auto point = PointShadowMapRenderer::create(*server, r.quality_settings_.point_shadow_map_size,
                                              r.quality_settings_.point_shadow_precision);
  if (!point) return std::unexpected(point.error());
  r.light_renderer_.point_shadows = std::move(*point);
  auto convolution_shaders = ConvolutionShaders::create(*server);
  if (!convolution_shaders) return std::unexpected(convolution_shaders.error());
  r.light_renderer_.convolution_shaders = std::move(*convolution_shaders);
  auto ui = UiRenderer::create(*server);
  if (!ui) return std::unexpected(ui.error());
  r.ui_renderer_ = std::move(*ui);
  auto decals = DecalRenderer::create(*server);
  if (!decals) return std::unexpected(decals.error());
  r.decal_renderer_ = std::move(*decals);
  auto occlusion = OcclusionShaders::create(*server);
  if (!occlusion) return std::unexpected(occlusion.error());
  r.occlusion_shaders_ = std::move(*occlusion);
  auto volumes = LightVolumeRenderer::create(*server);
  if (!volumes) return std::unexpected(volumes.error());
  r.light_renderer_.light_volumes = std::move(*volumes);
  // Scene and screen lines get a renderer each, because the scene's one has its lines replaced for
  // each observer that is drawn, which would wipe out lines meant for the screen.
  for (std::optional<DebugRenderer>* debug : {&r.scene_debug_lines_, &r.screen_debug_lines_}) {
    auto made = DebugRenderer::create(*server);
    if (!made) return std::unexpected(made.error());
    *debug = std::move(*made);
  }
  // The pointer is handed over last, since the creation calls above reach the server through the
  // parameter, which is empty after the move.
  r.server_ = std::move(server);
  return r;
}

// A zero side, as from a minimised window, is raised to 1, so 0x600 becomes 1x600 and no texture
// or projection is made with an empty side. Scene targets are not touched here: render_scene
// notices the new size when it next draws.
void Renderer::set_frame_size(u32 width, u32 height) {
  frame_size_ = {std::max(width, 1u), std::max(height, 1u)};
  server_->set_frame_size(frame_size_.x, frame_size_.y);
}

// Replaces only the shadow renderers whose size or precision differs, so an unrelated change keeps
// the existing maps. Each comparison asks the renderer and not the stored settings. If a later
// creation fails, the renderers already replaced stay, quality_settings_ keeps its old values, and
// a repeated call goes on from what is there.
std::expected<void, FrameworkError> Renderer::set_quality_settings(const QualitySettings& settings) {
  const QualitySettings clamped = settings.clamped();
  const CascadeShadowSettings& cascades = clamped.cascade_shadows;
  const auto& csm = light_renderer_.directional_shadows;
  // The comparison uses clamped values. With the raw ones, a request for 100000 would never equal
  // the 8192 actually built, and the renderer would be made again on each call.
  if (!csm || csm->size() != cascades.size || csm->precision() != cascades.precision) {
    auto made = CsmRenderer::create(*server_, cascades.size, cascades.precision);
    if (!made) return std::unexpected(made.error());
    light_renderer_.directional_shadows = std::move(*made);
  }
  const auto& spot = light_renderer_.spot_shadows;
  if (!spot || spot->size() != clamped.spot_shadow_map_size || spot->precision() != clamped.spot_shadow_precision) {
    auto made = SpotShadowMapRenderer::create(*server_, clamped.spot_shadow_map_size, clamped.spot_shadow_precision);
    if (!made) return std::unexpected(made.error());
    light_renderer_.spot_shadows = std::move(*made);
  }
  const auto& point = light_renderer_.point_shadows;
  if (!point || point->size() != clamped.point_shadow_map_size ||
      point->precision() != clamped.point_shadow_precision) {
    auto made =
        PointShadowMapRenderer::create(*server_, clamped.point_shadow_map_size, clamped.point_shadow_precision);
    if (!made) return std::unexpected(made.error());
    light_renderer_.point_shadows = std::move(*made);
  }
  // Stored only after all three shadow renderers are in place, so an early error leaves the former
  // settings in force.
  quality_settings_ = clamped;
  ++settings_generation_;
  return {};
}

// Gives nullptr until render_scene has created the scene's data. The pointer refers into the map
// and must not be kept across frames, as render_frame erases the entries of scenes that are gone.
SceneRenderData* Renderer::scene_render_data(Handle<Scene> handle) {
  auto it = scene_render_data_.find(handle);
  return it == scene_render_data_.end() ? nullptr : &it->second;
}

// The manager gets the sending end, and the receiving end stays here for update_caches to drain.
// Calling this again replaces the receiver, so events not yet read from the former one are no
// longer seen.
void Renderer::subscribe_to_resource_events(const ResourceManager& manager) {
  auto [sender, receiver] = resource_event_channel();
  manager.subscribe(std::move(sender));
  resource_events_ = std::move(receiver);
}

// Works in three steps: drain the resource events, upload a limited number of queued textures,
// then let the caches age by dt. Textures are queued and not uploaded on arrival, so that loading
// many at once is spread over several calls instead of holding up one.
void Renderer::update_caches(f32 dt) {
  if (resource_events_) {
    while (auto event = resource_events_->try_recv()) {
      if (event->kind != ResourceEvent::Kind::Loaded && event->kind != ResourceEvent::Kind::Reloaded) continue;
      // The type is asked now, not when the event was sent. A resource that is no longer loaded
      // gives none, matches neither branch and is skipped.
      const std::optional<TypeId> type = renderer_cpp::data_type_of(event->resource);
      if (type == TypeId::of<Texture>()) {
        queued_textures_.push_back(std::move(event->resource));
      } else if (type == TypeId::of<Shader>()) {
        // A changed shader is compiled again before the next frame draws with it.
        const Resource<Shader> shader(std::move(event->resource));
        // Removal comes before the lookup that follows, which would otherwise find the entry
        // compiled from the old source.
        shader_cache_.remove(shader);
        (void)shader_cache_.get(*server_, shader);
      }
    }
  }
  usize uploaded = 0;
  // Only successful uploads count towards the limit, so textures that fail do not use up the turns
  // of those behind them.
  while (!queued_textures_.empty() && uploaded < kMaxTextureUploadsPerStep) {
    const UntypedResource texture = std::move(queued_textures_.front());
    // The texture leaves the queue before its upload is tried, so a failing one cannot block the
    // queue or be tried again in this loop.
    queued_textures_.pop_front();
    if (texture_cache_.get(*server_, texture) != nullptr) {
      ++uploaded;
    } else if (!texture.is_ok()) {
      Log::err("Failed to upload texture to GPU. Reason: " +
               FrameworkError::custom("Texture is not loaded yet!").debug());
    }
  }
  texture_cache_.update(dt);
  shader_cache_.update(dt);
  geometry_cache_.update(dt);
}

// Draws a texture over the given viewport with the blit shader, scaling it if the sizes differ.
// Whatever it needs is passed in, so it serves the back buffer, a scene's LDR frame and a
// sub-view's rectangle alike. The target must not be the frame buffer that the texture belongs to,
// as a pass cannot sample what it is writing.
std::expected<DrawCallStatistics, FrameworkError> Renderer::blit_pixels(GraphicsServer& server,
                                                                        UniformBufferCache& cache,
                                                                        GpuFrameBufferTrait& target,
                                                                        const GpuTexture& texture, Rect<i32> viewport,
                                                                        const RendererResources& resources) {
  const glm::mat4 m = make_viewport_matrix(viewport);
  // The property group is given the address of the matrix, so the matrix has to live until the
  // pass has run.
  const PropertyGroup<1> group({NamedValue<MaterialPropertyRef>{ImmutableString("worldViewProjection"), {&m}}});
  const RenderMaterial<2> material(
      {NamedValue<GpuResourceBinding>{ImmutableString("diffuseTexture"),
                                      GpuResourceBinding::texture(texture, resources.linear_clamp_sampler)},
       NamedValue<GpuResourceBinding>{ImmutableString("properties"), GpuResourceBinding::property_group(group)}});
  return resources.shaders.blit.run_pass(ImmutableString("Primary"), target, *resources.quad, viewport, material, server,
                                         cache, ElementRange::full());
}

// Brings a container to the wanted size, or does nothing when it already fits. Sizes are compared
// as whole pixels, just as they were cut at creation, so a request of 800.7 matches a G-buffer 800
// wide and does not cause a rebuild on each frame.
std::expected<void, FrameworkError> Renderer::recreate_render_data_if_needed(Handle<Scene> handle,
                                                                             RenderDataContainer& container,
                                                                             glm::vec2 frame_size, bool is_cube) {
  const i32 w = renderer_cpp::saturate_i32(frame_size.x);
  const i32 h = renderer_cpp::saturate_i32(frame_size.y);
  if (w == container.gbuffer.width && h == container.gbuffer.height) return {};
  Log::info(fmt::format("Associated scene rendering data was re-created for {} ({}), because render frame size was "
                        "changed. Old is {}x{}, new {}x{}!",
                        renderer_cpp::handle_text(handle), "torvu_impl::scene::Scene", container.gbuffer.width,
                        container.gbuffer.height, frame_size.x, frame_size.y));
  // The new container is complete before the old one is touched, so an error leaves the old one
  // usable.
  auto created = RenderDataContainer::create(*server_, frame_size, is_cube, ssao_seed_);
  if (!created) return std::unexpected(created.error());
  // The filtered environment does not depend on the frame's size: filtering it again would hold
  // the first frame at the new size back by as long as the whole filtering takes.
  created->convolutions = std::move(container.convolutions);
  // The whole container is replaced, and with it the key of the kept picture. That has to go,
  // because the new LDR texture has not been drawn into and a matching key would show it as it is.
  container = std::move(*created);
  return {};
}

// Draws one user interface into the back buffer, or into a frame buffer kept for its target
// texture. Frame buffers are found by the resource's identity and live on between frames; they are
// made again when the texture's size or pixel format differs. The result is registered in the
// texture cache, so materials using the resource sample the drawn interface.
std::expected<void, FrameworkError> Renderer::render_ui(const UiRenderRequest& request) {
  auto scope = server_->begin_scope(fmt::format("UI {}", request.user_interface));
  GpuFrameBufferTrait* target = back_buffer_.get();
  glm::vec2 frame_size(static_cast<f32>(frame_size_.x), static_cast<f32>(frame_size_.y));
  if (request.render_target) {
    const UntypedResource& resource = *request.render_target;
    const auto wanted = renderer_cpp::rectangle_target(resource);
    // A target that is not loaded or not a rectangle ends this interface only: render_frame logs
    // the error and goes on with the next.
    if (!wanted) return std::unexpected(FrameworkError::custom("invalid render target state"));
    frame_size = glm::vec2(static_cast<f32>(wanted->width), static_cast<f32>(wanted->height));
    const PixelKind pixel_kind = gpu_pixel_kind_of(wanted->pixel_kind);
    auto it = ui_frame_buffers_.find(resource.identity());
    bool made = false;
    if (it != ui_frame_buffers_.end()) {
      const GpuTexture& texture = it->second.frame_buffer->color_attachments()[0].texture;
      const GpuTextureKind kind = texture->kind();
      const auto* rect = kind.as_rectangle();
      if (rect == nullptr) return std::unexpected(FrameworkError::custom("ui can be rendered only in rectangle texture!"));
      // The existing GPU texture is the measure here, not a remembered size, so a change made to
      // the resource between two frames is noticed at the next draw.
      if (rect->width != wanted->width || rect->height != wanted->height || texture->pixel_kind() != pixel_kind) {
        auto fb = make_ui_frame_buffer(*server_, frame_size, pixel_kind);
        if (!fb) return std::unexpected(fb.error());
        it->second.frame_buffer = std::move(*fb);
        made = true;
      }
    } else {
      auto fb = make_ui_frame_buffer(*server_, frame_size, pixel_kind);
      if (!fb) return std::unexpected(fb.error());
      // The entry holds the resource as well as the frame buffer. That is one of the references
      // render_frame allows for when it decides whether anybody else still uses the target.
      it = ui_frame_buffers_.emplace(resource.identity(), UiFrameBuffer{resource, std::move(*fb)}).first;
      made = true;
    }
    target = it->second.frame_buffer.get();
    const Rect<i32> whole(0, 0, static_cast<i32>(wanted->width), static_cast<i32>(wanted->height));
    // Only a target of its own is cleared. The back buffer already holds the scenes, and the
    // interface is drawn over them.
    target->clear(whole, request.clear_color, 0.0f, 0);
    // A frame buffer made anew replaces the texture materials see, so a resized target is not
    // left showing the old picture.
    const GpuTexture& picture = target->color_attachments()[0].texture;
    auto registered = made ? texture_cache_.register_replacing(*server_, resource, picture)
                           : texture_cache_.try_register(*server_, resource, picture);
    if (!registered) return std::unexpected(registered.error());
  }
  const Rect<i32> viewport(0, 0, renderer_cpp::saturate_i32(frame_size.x), renderer_cpp::saturate_i32(frame_size.y));
  // A request without a draw list is drawn as an empty one, so ui_renderer_ gets a valid pointer
  // and a cleared target still counts as rendered.
  static const UiDrawList kEmpty;
  auto drawn = ui_renderer_->render({server_.get(), target, request.draw_list ? request.draw_list : &kEmpty,
                                     resources_.get(), &texture_cache_, &uniform_buffer_cache_, &shader_cache_,
                                     uniform_memory_allocator_.get(), viewport, frame_size.x, frame_size.y});
  if (!drawn) return std::unexpected(drawn.error());
  // Added straight to the frame's totals, since no scene's statistics cover a user interface.
  statistics_.geometry += *drawn;
  pass_clock_.count(FramePass::Interface, *drawn);
  return {};
}

// Waits for work handed over earlier to end before taking the first time, so that it is not
// charged to the first pass. Setting server_ is also what switches lap on.
void PassClock::start(GraphicsServer& server) {
  server_ = &server;
  server.finish();
  last_ = std::chrono::steady_clock::now();
}

// Charges the time since the previous mark to the given pass, so it has to be called right at the
// end of that pass and in drawing order. The server works behind the caller, and without the
// finish the clock would measure only how long it took to hand the commands over. While timing is
// off it returns before that costly wait.
void PassClock::lap(FramePass pass) {
  if (server_ == nullptr) return;
  server_->finish();
  const auto now = std::chrono::steady_clock::now();
  // Times add up, as a pass runs once per observer: two cameras taking 3 ms and 2 ms for lighting
  // leave 0.005 seconds.
  times.seconds[static_cast<usize>(pass)] += std::chrono::duration<f64>(now - last_).count();
  last_ = now;
}

// Prepares the shared caches, draws scenes, interfaces and screen lines in that order, and then
// presents. A scene or interface that fails is logged and the rest goes on, while a failure in the
// screen lines or the swap is returned to the caller.
std::expected<void, FrameworkError> Renderer::render_frame(Pool<Scene>& scenes, f32 elapsed_time, bool present,
                                                           std::span<const UiRenderRequest> user_interfaces) {
  // Uniform buffers and memory are taken back once per frame, before any drawing. Doing it between
  // scenes would hand out memory that draws of the same frame still refer to.
  uniform_buffer_cache_.mark_all_free();
  uniform_memory_allocator_->clear();
  // Surfaces no batch used last frame go, so moving batches do not pile up surfaces.
  dynamic_surface_cache_.drop_unused();
  dynamic_surface_cache_.clear();
  std::erase_if(scene_render_data_, [&](const auto& kv) { return !scenes.is_valid_handle(kv.first); });
  visibility_cache_.retain_scenes([&](Handle<Scene> h) { return scenes.is_valid_handle(h); });
  // A UI target nobody but the renderer holds any more takes its frame buffer with it.
  std::erase_if(ui_frame_buffers_, [&](const auto& kv) {
    // One reference belongs to the entry itself and one more to the texture cache if it holds the
    // texture. With the texture cached, a count of 2 means nobody else is left and the entry goes;
    // a count of 3 keeps it.
    const UntypedResource& r = kv.second.resource;
    const bool cached = texture_cache_.contains(r);
    if (r.use_count() > 1 + (cached ? 1u : 0u)) return false;
    // The cache entry goes together with the frame buffer, since it was made for this target and
    // would otherwise keep the resource alive.
    if (cached) texture_cache_.remove(r);
    return true;
  });
  server_->invalidate_resource_bindings_cache();
  statistics_.frame_start_time = std::chrono::steady_clock::now();
  statistics_.lighting = {};
  statistics_.geometry = {};
  pass_clock_.times = {};
  if (pass_timing_) pass_clock_.start(*server_);
  // Cleared here and not per scene, because a scene's blit covers the whole frame; with no scene
  // drawn, the clear colour is what remains behind the interfaces.
  back_buffer_->clear(Rect<i32>(0, 0, static_cast<i32>(frame_size_.x), static_cast<i32>(frame_size_.y)),
                      back_buffer_clear_color, 1.0f, 0);
  for (auto [handle, scene] : scenes.iter_with_handles()) {
    if (!scene.enabled.get() || !scenes_drawn_) continue;
    // The time step is that of the previous frame, as the current one is known only after the
    // swap.
    if (auto done = render_scene(handle, scene, elapsed_time, statistics_.frame_time); !done) {
      Log::err(fmt::format("Unable to render scene {}. Reason: {}", renderer_cpp::handle_text(handle),
                           done.error().to_string()));
    }
  }
  // Interfaces and screen lines need filled polygons. User render passes are handed the server and
  // may have left another mode behind.
  server_->set_polygon_fill_mode(PolygonFace::FrontAndBack, PolygonFillMode::Fill);
  for (const UiRenderRequest& ui : user_interfaces) {
    if (auto drawn = render_ui(ui); !drawn)
      Log::err(fmt::format("Unable to render user interface {}. Reason: {}", ui.user_interface,
                           drawn.error().to_string()));
  }
  {
    // Screen lines come last, so they lie over both scenes and interfaces. Their projection works
    // in pixels of the whole frame.
    const Rect<i32> screen(0, 0, static_cast<i32>(frame_size_.x), static_cast<i32>(frame_size_.y));
    auto drawn = screen_debug_lines_->render(
        *server_, uniform_buffer_cache_, screen, *back_buffer_,
        screen_space_debug_projection(static_cast<f32>(frame_size_.x), static_cast<f32>(frame_size_.y)),
        *resources_);
    if (!drawn) return std::unexpected(drawn.error());
    statistics_.geometry += *drawn;
    pass_clock_.count(FramePass::Interface, *drawn);
  }
  pass_clock_.lap(FramePass::Interface);
  pass_clock_.stop();
  // Taken before the swap, so render_time leaves out the wait for the display, while frame_time
  // further down includes it.
  const auto now = std::chrono::steady_clock::now();
  statistics_.texture_cache_size = texture_cache_.alive_count();
  statistics_.geometry_cache_size = geometry_cache_.alive_count();
  statistics_.shader_cache_size = shader_cache_.alive_count();
  statistics_.uniform_buffer_count = uniform_buffer_cache_.alive_count();
  statistics_.render_time = std::chrono::duration<f32>(now - statistics_.frame_start_time).count();
  ++statistics_.frame_counter;
  // Frames are counted until at least one second has passed, and the count is then published as it
  // is, not divided by the exact time: 60 frames in 1.01 seconds read as 60.
  if (std::chrono::duration<f32>(now - statistics_.last_fps_commit_time).count() >= 1.0f) {
    statistics_.last_fps_commit_time = now;
    statistics_.frames_per_second = statistics_.frame_counter;
    statistics_.frame_counter = 0;
  }
  if (present) {
    if (auto swapped = server_->swap_buffers(); !swapped) return swapped;
  }
  statistics_.frame_time =
      std::chrono::duration<f32>(std::chrono::steady_clock::now() - statistics_.frame_start_time).count();
  statistics_.pipeline = server_->pipeline_statistics();
  return {};
}

// Makes sure the scene has render data of the right size, collects its observers, draws probes and
// then cameras, and blits the picture to the back buffer unless the scene draws into a texture.
// The returned pointer refers into scene_render_data_. Any error leaves the rest of this scene
// undrawn for the frame.
std::expected<SceneRenderData*, FrameworkError> Renderer::render_scene(Handle<Scene> handle, Scene& scene,
                                                                       f32 elapsed_time, f32 dt) {
  auto scope = server_->begin_scope(fmt::format("Scene {}", static_cast<const void*>(&scene)));
  glm::vec2 frame_size(static_cast<f32>(frame_size_.x), static_cast<f32>(frame_size_.y));
  const auto& target = scene.rendering_options.get().render_target;
  if (target) {
    auto size = renderer_cpp::rectangle_size(*target);
    if (!size) return std::unexpected(FrameworkError::custom("only rectangle textures can be used as render target!"));
    frame_size = *size;
  }
  // A texture with an empty side is treated as one pixel there, so 0x300 is drawn as 1x300 and no
  // later pass divides by zero.
  frame_size = glm::max(frame_size, glm::vec2(1.0f));
  auto it = scene_render_data_.find(handle);
  if (it != scene_render_data_.end()) {
    if (auto r = recreate_render_data_if_needed(handle, it->second.scene_data, frame_size, false); !r)
      return std::unexpected(r.error());
  } else {
    auto container = RenderDataContainer::create(*server_, frame_size, false, ssao_seed_);
    if (!container) return std::unexpected(container.error());
    it = scene_render_data_.emplace(handle, SceneRenderData{{}, std::move(*container)}).first;
    Log::info(fmt::format("A new associated scene rendering data was created for scene {}!",
                          renderer_cpp::handle_text(handle)));
  }
  // This reference stays valid while the observers are drawn: render_scene_observer looks the
  // scene up but adds entries only to its observer_data.
  SceneRenderData& data = it->second;
  // The server's counters run on, so the scene's share is the difference between this snapshot and
  // the reading at the end.
  const PipelineStatistics pipeline_start = server_->pipeline_statistics();
  data.scene_data.statistics = {};
  if (target) {
    // A target made anew after a resize replaces what the texture stood for.
    if (auto r = texture_cache_.register_replacing(*server_, *target,
                                                   data.scene_data.ldr_scene_framebuffer->color_attachments()[0].texture);
        !r)
      return std::unexpected(r.error());
  }
  // Observers whose node has left the graph give up their containers, which hold a full set of
  // textures each.
  std::erase_if(data.observer_data, [&](const auto& kv) { return !scene.graph.pool().is_valid_handle(kv.first); });

  // Observers are gathered first and drawn afterwards, because drawing walks the same graph again
  // and probes must go before cameras wherever they stand in it.
  std::vector<Observer> cameras;
  std::vector<Observer> reflection_probes;
  bool probes_or_decals = false;
  for (auto [node_handle, node] : scene.graph.pool_mut().iter_with_handles()) {
    // Asked before the test for enabled nodes, so even a switched-off probe or decal keeps the
    // scene from counting as still.
    probes_or_decals = probes_or_decals || node.cast<ReflectionProbe>() != nullptr || node.cast<Decal>() != nullptr;
    if (!node.base().is_globally_enabled()) continue;
    if (const Camera* camera = node.cast<Camera>(); camera && camera->enabled.get()) {
      cameras.push_back(Observer::from_camera(*camera, node_handle, frame_size));
    } else if (ReflectionProbe* probe = node.cast<ReflectionProbe>(); probe && !probe->updated) {
      // The flag makes a capture happen once: the probe is skipped in later frames until its flag
      // is cleared again.
      probe->updated = true;
      const auto faces = Observer::from_reflection_probe(*probe, node_handle);
      reflection_probes.insert(reflection_probes.end(), faces.begin(), faces.end());
    }
  }
  // Probes are drawn first so that cameras light their surfaces with this frame's capture and not
  // the one before.
  for (const Observer& observer : reflection_probes) {
    auto probe_scope = server_->begin_scope(fmt::format("Reflection Probe {}", static_cast<const void*>(&observer)));
    if (auto r = render_scene_observer(observer, handle, scene, elapsed_time, dt, false); !r)
      return std::unexpected(r.error());
  }
  // Views filter their image-based light again after a capture, as the probe map they stand in
  // may have changed without becoming another texture.
  const bool recalculate_convolution = !reflection_probes.empty();
  // A kept picture stands for the whole scene's: a second camera would draw over it.
  still_scene_ = cameras.size() == 1 && !probes_or_decals && !target;
  for (const Observer& observer : cameras) {
    auto camera_scope = server_->begin_scope(fmt::format("Camera {}", static_cast<const void*>(&observer)));
    if (auto r = render_scene_observer(observer, handle, scene, elapsed_time, dt, recalculate_convolution); !r)
      return std::unexpected(r.error());
  }
  // Runs once per scene after its observers, which have registered their views in the cache while
  // being drawn.
  visibility_cache_.update(handle, scene.graph);
  // With a target texture nothing is copied to the screen: the LDR picture was registered as that
  // texture above and is seen through the materials using it.
  if (!target) {
    const Rect<i32> viewport(0, 0, static_cast<i32>(frame_size_.x), static_cast<i32>(frame_size_.y));
    auto drawn = blit_pixels(*server_, uniform_buffer_cache_, *back_buffer_,
                             data.scene_data.ldr_scene_framebuffer->color_attachments()[0].texture, viewport,
                             *resources_);
    if (!drawn) return std::unexpected(drawn.error());
    data.scene_data.statistics.geometry += *drawn;
    pass_clock_.count(FramePass::PostProcess, {1, drawn->triangles});
  }
  pass_clock_.lap(FramePass::PostProcess);
  statistics_.lighting += data.scene_data.statistics.lighting;
  statistics_.geometry += data.scene_data.statistics.geometry;
  // Covers all observers of the scene, captures included, as the snapshot was taken before the
  // first of them.
  data.scene_data.statistics.pipeline = server_->pipeline_statistics() - pipeline_start;
  return &data;
}

// Draws one observer through all passes into the LDR picture of its container. A camera filling
// the frame uses the scene's own container; one with a target or a smaller rectangle gets a
// container under its handle. Before the full work it checks whether the last picture still holds.
// It relies on render_scene, which creates the scene's entry and sets still_scene_ before cameras
// are drawn.
std::expected<RenderDataContainer*, FrameworkError> Renderer::render_scene_observer(const Observer& observer,
                                                                                    Handle<Scene> handle, Scene& scene,
                                                                                    f32 elapsed_time, f32 dt,
                                                                                    bool recalculate_convolution) {
  (void)dt;
  auto found = scene_render_data_.find(handle);
  if (found == scene_render_data_.end())
    return std::unexpected(
        FrameworkError::custom(fmt::format("No associated render data for {} scene!", renderer_cpp::handle_text(handle))));
  SceneRenderData& data = found->second;
  RenderDataContainer* container = &data.scene_data;
  // A camera that draws into part of the frame is rendered at the size of its rectangle, so that
  // every pass (G-buffer, lights, ambient occlusion, mapping) works in that rectangle and aspect;
  // its picture then goes into the rectangle of the scene's frame.
  const Rect<i32> scene_frame(0, 0, data.scene_data.gbuffer.width, data.scene_data.gbuffer.height);
  const bool sub_viewport = !observer.render_target && observer.viewport != scene_frame;
  if (observer.render_target || sub_viewport) {
    // A sub-view takes its size from its rectangle. A camera on the right half of a 1920x1080
    // frame, with viewport (960, 0, 960, 1080), gets a 960x1080 container, draws at (0, 0) in it,
    // and is placed at x = 960 only in the last step.
    auto size = sub_viewport ? std::optional<renderer_cpp::TargetSize>(renderer_cpp::TargetSize{
                                   glm::vec2(observer.viewport.w(), observer.viewport.h()), false})
                             : renderer_cpp::target_size(*observer.render_target);
    if (!size) return std::unexpected(FrameworkError::custom("Render target must be a valid rectangle or cube texture!"));
    auto it = data.observer_data.find(observer.handle);
    if (it != data.observer_data.end()) {
      if (auto r = recreate_render_data_if_needed(handle, it->second, size->size, size->is_cube); !r)
        return std::unexpected(r.error());
    } else {
      auto created = RenderDataContainer::create(*server_, size->size, size->is_cube, ssao_seed_);
      if (!created) return std::unexpected(created.error());
      it = data.observer_data.emplace(observer.handle, std::move(*created)).first;
      Log::info(fmt::format("A new associated scene rendering data was created for observer {}:{}!",
                            observer.handle.index(), observer.handle.generation()));
    }
    container = &it->second;
    // Points the colour attachment at the cube face this observer sees, so that the passes below
    // that write to the LDR frame buffer land on that face.
    if (observer.probe_face) container->ldr_scene_framebuffer->set_cubemap_face(0, observer.probe_face->face, 0);
    // A sub-view also has its own container but no texture to stand for, so nothing is registered
    // for it.
    if (observer.render_target) {
      if (auto r = texture_cache_.register_replacing(*server_, *observer.render_target,
                                                     container->ldr_scene_framebuffer->color_attachments()[0].texture);
          !r)
        return std::unexpected(r.error());
    }
  }
  // A request from an earlier frame may still be waiting, and plain assignment would drop it, so
  // the flag is only ever raised here.
  container->convolutions.convolution_pending |= recalculate_convolution;
  // Every pass of this observer draws within its own viewport, which stays inside its targets.
  const Rect<i32> full(0, 0, container->gbuffer.width, container->gbuffer.height);
  const Rect<i32> viewport =
      sub_viewport ? full
                   : Rect<i32>(observer.viewport.x(), observer.viewport.y(), std::min(observer.viewport.w(), full.w()),
                               std::min(observer.viewport.h(), full.h()));
  // The view and its shadows collect from one walk of the graph.
  const RenderWalk walk = RenderWalk::of(scene.graph);
  // Collects the surfaces and lights this observer can see into batches. The later passes read the
  // same storage, so they agree on what is in view.
  RenderDataBundleStorage storage =
      RenderDataBundleStorage::from_graph(scene.graph, observer.render_mask, observer.position, kGBufferPassName, true,
                                          elapsed_time, dynamic_surface_cache_, std::nullopt, &walk);
  // A probe does not light its own capture with the picture of its last one.
  if (observer.probe_face) storage.environment_map.reset();
  const auto& options = scene.rendering_options.get();
  // A probe capture brings its own ambient colour and environment source, other observers use the
  // scene's. The inputs refer to locals such as the storage and the walk, which therefore have to
  // outlive both uses of the light renderer below.
  DeferredLightingInputs lighting_inputs{*server_, scene, observer, container->gbuffer, storage, quality_settings_,
                                         texture_cache_, *container->hdr_scene_framebuffer, *resources_,
                                         uniform_buffer_cache_,
                                         observer.probe_face ? observer.probe_face->ambient_lighting_color
                                                             : options.ambient_lighting_color,
                                         observer.probe_face ? observer.probe_face->environment_lighting_source
                                                             : options.environment_lighting_source,
                                         &geometry_cache_, &shader_cache_,
                                         uniform_memory_allocator_.get(), &dynamic_surface_cache_, elapsed_time,
                                         container->ssao_renderer ? &*container->ssao_renderer : nullptr};
  lighting_inputs.convolutions = &container->convolutions;
  lighting_inputs.pass_clock = &pass_clock_;
  lighting_inputs.walk = &walk;
  lighting_inputs.visibility_cache =
      &visibility_cache_.get_or_register(handle, observer.handle, observer.position.translation);

  // A view whose camera, surfaces, lights and settings are as they were when its picture was
  // drawn shows that picture again, once its shadow maps prove unchanged too (their casters may
  // lie outside the view): the menu's backdrop stands still for minutes.
  bool keyed = still_scene_ && !recalculate_convolution;
  // A view that keeps changing is keyed now and then only; the frame after such a key compares
  // with it, so a view that comes to rest is kept again within a few frames.
  const bool sparse = container->changed_pictures_in_a_row >= kChangedPicturesBeforeSparseKeys;
  bool occasional_key = false;
  // Applies only while no key is held. Frames are then counted until the interval is reached, and
  // that one frame is keyed. The next frame finds a key and skips this block, so it compares: if
  // equal the view is at rest, otherwise the key is dropped and the counting starts again.
  if (keyed && sparse && !container->still_picture_key) {
    occasional_key = ++container->frames_since_key >= kKeyIntervalWhileChanging;
    keyed = occasional_key;
  }
  if (keyed) {
    container->frames_since_key = 0;
    ++still_picture_keys_computed_;
  }
  const std::optional<u64> picture_key =
      keyed ? still_picture_key(observer, scene, storage, viewport) : std::nullopt;
  // The first test matters, since two empty optionals compare equal: without it a view that could
  // not be keyed would pass for an unchanged one.
  if (picture_key && container->still_picture_key == picture_key) {
    // A copy, so that shadows_only does not carry over to the full lighting pass if the picture
    // has to be drawn after all.
    DeferredLightingInputs shadows = lighting_inputs;
    shadows.shadows_only = true;
    // A shadow renderer made anew comes with new settings, which change the key.
    const u64 redrawn = light_renderer_.redrawn_shadow_maps();
    auto checked = light_renderer_.render(shadows);
    if (!checked) return std::unexpected(checked.error());
    container->statistics.geometry += checked->second;
    // The counter of redrawn maps did not move, so the shadows in the kept picture are still right
    // and it is returned as it stands. Had a caster outside the view moved, the counter would have
    // risen and the full path below would run.
    if (light_renderer_.redrawn_shadow_maps() == redrawn) {
      // A view at rest starts afresh, so its next few changes are again keyed on each frame.
      container->changed_pictures_in_a_row = 0;
      pass_clock_.lap(FramePass::PostProcess);
      return container;
    }
  }
  // Dropped before any drawing, so an error return further down cannot leave a key standing for a
  // half-drawn picture.
  container->still_picture_key.reset();
  // Counts only frames that had a key and were drawn all the same; frames skipped by the sparse
  // keying do not add to it.
  if (picture_key) ++container->changed_pictures_in_a_row;

  server_->set_polygon_fill_mode(PolygonFace::FrontAndBack, scene.rendering_options.get().polygon_rasterization_mode);
  auto filled = container->gbuffer.fill({*server_, geometry_cache_, storage, texture_cache_, shader_cache_, *resources_,
                                         quality_settings_, uniform_buffer_cache_, *uniform_memory_allocator_,
                                         &scene.graph, &*decal_renderer_, observer.render_mask,
                                         &*occlusion_shaders_, &walk.decals});
  // Line or point mode applies to the surfaces of the G-buffer only. It is undone before the error
  // check, since an early return would otherwise leave the full-screen passes of other views drawn
  // as lines.
  server_->set_polygon_fill_mode(PolygonFace::FrontAndBack, PolygonFillMode::Fill);
  if (!filled) return std::unexpected(filled.error());
  container->statistics.geometry += *filled;
  pass_clock_.count(FramePass::GBuffer, *filled);

  // Carries depth and stencil over from the G-buffer but no colour, so that lights and forward
  // surfaces are tested against the surfaces already drawn.
  container->gbuffer.framebuffer->blit_to(*container->hdr_scene_framebuffer, 0, 0, full.w(), full.h(), 0, 0, full.w(),
                                          full.h(), false, true, true);
  // The empty depth value keeps the depth that was just copied, while colour and stencil are
  // reset. A scene without a clear colour of its own uses that of the back buffer.
  container->hdr_scene_framebuffer->clear(viewport, options.clear_color.value_or(back_buffer_clear_color), std::nullopt,
                                          0);
  pass_clock_.lap(FramePass::GBuffer);
  // Set on each draw, as the ambient occlusion renderer lives in the container and a changed
  // radius does not cause it to be made again.
  if (container->ssao_renderer) container->ssao_renderer->radius = quality_settings_.ambient_occlusion_radius;
  auto lit = light_renderer_.render(lighting_inputs);
  if (!lit) return std::unexpected(lit.error());
  container->statistics.lighting += lit->first;
  container->statistics.geometry += lit->second;
  pass_clock_.lap(FramePass::Lighting);

  // Forward materials may sample the lit scene behind them, but a texture cannot be read while it
  // is drawn into, so they read this copy. It has to be taken after lighting and before the first
  // forward draw.
  container->hdr_scene_framebuffer->blit_to(*container->scene_color_copy_framebuffer, 0, 0, viewport.w(), viewport.h(),
                                            0, 0, viewport.w(), viewport.h(), true, false, false);
  {
    auto forward_scope = server_->begin_scope("ForwardRendering");
    const GpuTexture& scene_color = container->scene_color_copy_framebuffer->color_attachments()[0].texture;
    BundlePassContext context;
    context.texture_cache = &texture_cache_;
    context.render_pass_name = ImmutableString("Forward");
    context.frame_buffer = container->hdr_scene_framebuffer.get();
    context.uniform_memory_allocator = uniform_memory_allocator_.get();
    context.renderer_resources = resources_.get();
    context.viewport = viewport;
    // Materials read the G-buffer's depth, while the HDR frame buffer tests against its own copy,
    // for the same reason as with the scene colour.
    context.scene_depth = &container->gbuffer.depth_texture();
    context.scene_color = &scene_color;
    context.ambient_light_color = options.ambient_lighting_color;
    context.use_parallax_mapping = quality_settings_.parallax_mapping_enabled;
    // Forward surfaces reuse the cascades that the lighting pass left behind; without a
    // directional light's data the context simply carries none.
    if (light_renderer_.directional_shadow_data && light_renderer_.directional_shadows) {
      CascadedShadowMaps maps;
      maps.data = &*light_renderer_.directional_shadow_data;
      maps.texture = [csm = &*light_renderer_.directional_shadows, server = server_.get()](usize i)
          -> std::optional<GpuTexture> {
        auto copy = csm->cascade_texture(*server, i);
        if (!copy) {
          // Logged once per shadow renderer, as a failing copy would otherwise write a line for
          // each cascade on each frame. The surface is then drawn without that cascade's texture.
          Log::writeln_once(reinterpret_cast<usize>(csm), LogLevel::Error,
                            fmt::format("A shadow cascade could not be copied out: {}", copy.error().to_string()));
          return std::nullopt;
        }
        return *copy;
      };
      context.cascaded_shadow_maps = maps;
    }
    if (light_renderer_.forward_probes) context.environment_probes = &*light_renderer_.forward_probes;
    const GlobalUniformBlocks globals = storage.write_global_uniform_blocks(context);
    // Runs parallel to the bundles, so index i means the same in both. Entries of deferred bundles
    // stay empty, and the filter given to draw_bundles keeps them from being used.
    std::vector<std::optional<BundleUniformData>> uniforms(storage.bundles.size());
    for (usize i = 0; i < storage.bundles.size(); ++i) {
      if (storage.bundles[i].render_path == RenderPath::Forward)
        uniforms[i] = write_bundle_uniforms(storage.bundles[i], observer.position.view_projection_matrix, context);
    }
    // The blocks written above are still in the allocator's own memory. They have to be uploaded
    // after the last one is written and before the first draw reads them.
    if (auto up = uniform_memory_allocator_->upload(*server_); !up) return std::unexpected(up.error());
    auto drawn = storage.draw_bundles([](const RenderDataBundle& b) { return b.render_path == RenderPath::Forward; },
                                      {}, uniforms, globals, context, *server_, geometry_cache_, shader_cache_);
    if (!drawn) return std::unexpected(drawn.error());
    container->statistics.geometry += *drawn;
    pass_clock_.count(FramePass::Forward, *drawn);
  }

  // These hooks still see HDR colours, so what they draw goes through tone mapping with the rest
  // of the scene.
  auto hdr_hooks = run_scene_render_passes(false, storage, *container->hdr_scene_framebuffer);
  if (!hdr_hooks) return std::unexpected(hdr_hooks.error());
  container->statistics.geometry += *hdr_hooks;
  pass_clock_.count(FramePass::Forward, *hdr_hooks);
  pass_clock_.lap(FramePass::Forward);

  // Taken so that the work of the steps below can be reported as a difference: 120 draw calls here
  // and 124 at the end make 4 for post-processing.
  const RenderPassStatistics before_post = container->statistics.geometry;
  // HDR to LDR: sRGB encoding with the world saturation and brightness. The last of these passes
  // draws straight into the scene's picture when it covers the whole target: a copy through a
  // temporary target is a full-screen pass of its own on a software rasteriser. A smaller
  // viewport keeps the copy, which squeezes the whole temporary picture into it.
  const bool whole_target = viewport == full;
  const bool fxaa = quality_settings_.fxaa_enabled;
  // There are four routes. A whole target without FXAA goes from HDR straight to LDR, and with
  // FXAA through temporary 0. A smaller viewport without FXAA goes through temporary 0 and a blit,
  // and with FXAA through temporaries 0 and 1 and then the blit.
  GpuFrameBufferTrait& mapped_into =
      whole_target && !fxaa ? *container->ldr_scene_framebuffer : *container->ldr_temp_framebuffers[0];
  auto mapped = HighDynamicRangeRenderer::render(*server_, viewport, container->hdr_scene_frame_texture(), mapped_into,
                                                 uniform_buffer_cache_, *resources_, world_grading_.saturation,
                                                 world_grading_.brightness);
  if (!mapped) return std::unexpected(mapped.error());
  container->statistics.geometry += *mapped;
  // Names the temporary holding the finished picture for the blit below; it is not read when the
  // whole target was drawn directly.
  usize final_index = 0;
  if (fxaa) {
    // Smoothing reads temporary 0, so it needs another target: either the final picture or the
    // second temporary.
    GpuFrameBufferTrait& smoothed_into =
        whole_target ? *container->ldr_scene_framebuffer : *container->ldr_temp_framebuffers[1];
    auto smoothed = FxaaRenderer::render(*server_, viewport, container->ldr_temp_frame_texture(0), smoothed_into,
                                         uniform_buffer_cache_, *resources_);
    if (!smoothed) return std::unexpected(smoothed.error());
    container->statistics.geometry += *smoothed;
    final_index = 1;
  }
  if (!whole_target) {
    auto copied = blit_pixels(*server_, uniform_buffer_cache_, *container->ldr_scene_framebuffer,
                              container->ldr_temp_frame_texture(final_index), viewport, *resources_);
    if (!copied) return std::unexpected(copied.error());
    container->statistics.geometry += *copied;
  }
  // The scene's lines go over every observer's picture, hidden by the scene's depth.
  scene_debug_lines_->set_lines(scene.drawing_context.lines);
  // Drawn after tone mapping, so saturation and brightness do not alter the lines' colours. The
  // depth test works because the LDR frame buffer shares its depth texture with the HDR one.
  auto lines =
      scene_debug_lines_->render(*server_, uniform_buffer_cache_, viewport, *container->ldr_scene_framebuffer,
                                 observer.position.view_projection_matrix, *resources_);
  if (!lines) return std::unexpected(lines.error());
  container->statistics.geometry += *lines;
  // These hooks come last, so they see the finished picture with the debug lines in it.
  auto ldr_hooks = run_scene_render_passes(true, storage, *container->ldr_scene_framebuffer);
  if (!ldr_hooks) return std::unexpected(ldr_hooks.error());
  container->statistics.geometry += *ldr_hooks;
  // While the view keeps changing only an occasional key is kept for the next frame to compare.
  if (!sparse || occasional_key) container->still_picture_key = picture_key;
  // Only here does the observer's own rectangle come into play: the picture, drawn from (0, 0) in
  // its own container, is copied to its place in the scene's frame.
  if (sub_viewport) {
    auto placed = blit_pixels(*server_, uniform_buffer_cache_, *data.scene_data.ldr_scene_framebuffer,
                              container->ldr_scene_framebuffer->color_attachments()[0].texture, observer.viewport,
                              *resources_);
    if (!placed) return std::unexpected(placed.error());
    container->statistics.geometry += *placed;
  }
  pass_clock_.count(FramePass::PostProcess,
                    {checked_sub(container->statistics.geometry.draw_calls, before_post.draw_calls),
                     checked_sub(container->statistics.geometry.triangles, before_post.triangles)});
  pass_clock_.lap(FramePass::PostProcess);
  return container;
}

// Hashes what the view's picture is made from: settings, camera, sky, lights and the contents of
// each surface's passes. It gives none when something is involved that the hash cannot follow, and
// the view is then simply drawn. Leaving out an input would be worse than hashing too much: too
// much costs a redraw, too little shows an outdated picture.
std::optional<u64> Renderer::still_picture_key(const Observer& observer, const Scene& scene,
                                              const RenderDataBundleStorage& storage, Rect<i32> viewport) {
  using renderer_cpp::hash_color;
  using renderer_cpp::hash_value;
  const SceneRenderingOptions& options = scene.rendering_options.get();
  // What this does not follow: a capture, a target others draw with, hooks and lines drawn each
  // frame, sky and probe light (filtered over frames), culling answers arriving later. The sky
  // box itself is followed: every scene has one.
  if (observer.probe_face || observer.render_target || !scene_render_passes.empty() ||
      !scene.drawing_context.lines.empty() || storage.environment_map || !scene.hdri_probes.empty() ||
      options.environment_lighting_source != EnvironmentLightingSource::AmbientColor ||
      quality_settings_.occlusion_culling_enabled || quality_settings_.light_occlusion_culling_enabled)
    return std::nullopt;
  // The settings by value: the client hands its grading over before every frame.
  EngineHasher h;
  renderer_cpp::hash_settings(h, quality_settings_, world_grading_);
  // Going through u32 gives a negative coordinate a fixed 32-bit pattern, so -1 is written as
  // 4294967295.
  for (const i32 v : {viewport.x(), viewport.y(), viewport.w(), viewport.h()}) h.write_word(static_cast<u32>(v));
  const ObserverView& view = observer.position;
  // The matrices are compared bit by bit, so even the smallest camera movement changes the key.
  for (const glm::mat4& m : {view.view_matrix, view.projection_matrix, view.view_projection_matrix}) hash_value(h, m);
  hash_value(h, view.translation);
  hash_value(h, view.z_near);
  hash_value(h, view.z_far);
  h.write_word(observer.render_mask.bits);
  hash_color(h, options.ambient_lighting_color);
  // The same fallback as in the clear of the HDR frame, so a change of the back buffer colour
  // counts only for scenes without one of their own.
  hash_color(h, options.clear_color.value_or(back_buffer_clear_color));
  hash_value(h, options.environment_lighting_brightness);
  h.write_word(static_cast<u64>(options.polygon_rasterization_mode));
  const auto& sky = scene.sky_box.get();
  const TextureRenderData* cube = sky && sky->cubemap ? texture_cache_.get(*server_, *sky->cubemap) : nullptr;
  // The address alone would miss new pixels or sampler settings written to the same GPU texture,
  // which is why both counters follow. Without a sky texture three zeros are written instead.
  h.write_word(cube ? reinterpret_cast<u64>(cube->gpu_texture.get()) : 0);
  h.write_word(cube ? cube->modifications_count : 0);
  h.write_word(cube ? cube->sampler_modifications_count : 0);
  // The number of lights goes in before the lights themselves, so the list's length is part of the
  // key. Their order counts too, which at worst costs a redraw.
  h.write_word(storage.light_sources.size());
  for (const LightSource& light : storage.light_sources)
    if (!renderer_cpp::hash_light(h, light)) return std::nullopt;
  // Every surface in view, its material and the values its passes read.
  BundlePassContext context;
  // Holds what the uniform blocks are written from. No frame buffer is set, because nothing is
  // drawn here.
  context.texture_cache = &texture_cache_;
  context.uniform_memory_allocator = uniform_memory_allocator_.get();
  context.renderer_resources = resources_.get();
  context.viewport = viewport;
  context.ambient_light_color = options.ambient_lighting_color;
  context.use_parallax_mapping = quality_settings_.parallax_mapping_enabled;
  const GlobalUniformBlocks globals = storage.write_global_uniform_blocks(context);
  // Unlike in the forward pass, uniforms are written for all bundles, as deferred surfaces make up
  // the picture just as forward ones do.
  std::vector<std::optional<BundleUniformData>> uniforms(storage.bundles.size());
  for (usize i = 0; i < storage.bundles.size(); ++i)
    uniforms[i] = write_bundle_uniforms(storage.bundles[i], view.view_projection_matrix, context);
  // The hash so far is the starting value for the surfaces' part, so one number stands for both
  // and a change in either gives a different key.
  return bundle_pass_content_key(h.finish(), storage, uniforms, globals, *uniform_memory_allocator_, *server_,
                                 texture_cache_);
}

// Calls the registered passes in list order on the given frame buffer and adds up what they drew.
// The first failure ends the loop and is returned, so later passes do not run. Entries must not be
// null, since they are called without a check.
std::expected<RenderPassStatistics, FrameworkError> Renderer::run_scene_render_passes(
    bool ldr, const RenderDataBundleStorage& storage, GpuFrameBufferTrait& frame_buffer) {
  RenderPassStatistics total;
  for (const std::shared_ptr<SceneRenderPass>& pass : scene_render_passes) {
    auto scope = server_->begin_scope(fmt::format("UserRenderPass::{} {}", ldr ? "on_ldr_render" : "on_hdr_render",
                                                  static_cast<const void*>(pass.get())));
    // Passes share the caches and the collected surfaces of the current observer. The context is
    // made anew for each pass, so a change to its fields does not reach the next one.
    SceneRenderPassContext context{*server_,  texture_cache_,    geometry_cache_, shader_cache_,
                                   storage,   quality_settings_, frame_buffer};
    auto drawn = ldr ? pass->on_ldr_render(context) : pass->on_hdr_render(context);
    if (!drawn) return std::unexpected(drawn.error());
    total += *drawn;
  }
  return total;
}

}  // namespace torvu
