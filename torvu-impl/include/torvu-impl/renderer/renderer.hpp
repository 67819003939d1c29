#pragma once

// The scene renderer: for every enabled scene, each camera is drawn through a deferred pipeline
// (G-buffer, deferred light, forward pass, HDR mapping, FXAA) into the scene's targets, which are
// then copied to the back buffer.
//
//   auto renderer = Renderer::create(server, {640, 360}).value();
//   renderer.render_frame(scenes.pool, elapsed_time);  // once per redraw
#include <atomic>
#include <deque>
#include <expected>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/pool/pool.hpp"
#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"
#include "torvu-impl/renderer/cache/texture_cache.hpp"
#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-impl/renderer/debug_renderer.hpp"
#include "torvu-impl/renderer/decal.hpp"
#include "torvu-impl/renderer/light.hpp"
#include "torvu-impl/renderer/observer.hpp"
#include "torvu-impl/renderer/occlusion/tester.hpp"
#include "torvu-impl/renderer/render_data_container.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/renderer/scene_render_pass.hpp"
#include "torvu-impl/renderer/stats.hpp"
#include "torvu-impl/renderer/ui_renderer.hpp"
#include "torvu-impl/renderer/visibility.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/event.hpp"

namespace torvu {

class ResourceManager;

// The matrix with which the unit quad covers a viewport of that width and height, v = 0 at its
// top edge.
glm::mat4 make_viewport_matrix(Rect<i32> viewport);

// How a renderer grades its world after the HDR mapping: mixed towards its luma by `saturation`
// (0 grey, 1 as drawn), then multiplied by `brightness`.
struct WorldGrading {
  f32 saturation = 1.0f;
  f32 brightness = 1.0f;
  friend bool operator==(const WorldGrading&, const WorldGrading&) = default;
};

struct CascadeShadowSettings {
  usize size = 2048;
  bool enabled = true;
  u8 precision = 1;
  bool soft_shadows = true;
  friend bool operator==(const CascadeShadowSettings&, const CascadeShadowSettings&) = default;
};

struct QualitySettings {
  usize point_shadow_map_size = 1024;
  f32 point_shadows_distance = 15.0f;
  f32 point_shadows_fade_range = 1.0f;
  bool point_soft_shadows = true;
  bool point_shadows_enabled = true;
  u8 point_shadow_precision = 1;
  usize spot_shadow_map_size = 1024;
  f32 spot_shadows_distance = 15.0f;
  f32 spot_shadows_fade_range = 1.0f;
  bool spot_soft_shadows = true;
  bool spot_shadows_enabled = true;
  u8 spot_shadow_precision = 1;
  CascadeShadowSettings cascade_shadows;
  bool ambient_occlusion_enabled = true;
  f32 ambient_occlusion_radius = 0.5f;
  bool light_scatter_enabled = true;
  bool fxaa_enabled = true;
  bool parallax_mapping_enabled = true;
  bool occlusion_culling_enabled = false;
  bool light_occlusion_culling_enabled = false;

  // Shadow map sizes within 16..8192 (point cube maps 16..2048), shadow distances and fade ranges
  // within 0..100 000 and the radius within 0..10, so that a settings file cannot ask for a
  // target the GPU refuses, one that takes gigabytes, or a fade that divides by zero.
  QualitySettings clamped() const;
  friend bool operator==(const QualitySettings&, const QualitySettings&) = default;
};

// One user interface to draw: onto the back buffer, or into a rectangle texture resource.
struct UiRenderRequest {
  const void* user_interface = nullptr;  // names the debug scope
  const UiDrawList* draw_list = nullptr;
  std::optional<UntypedResource> render_target;
  Color clear_color{255, 255, 255, 255};  // of a render target, cleared every time it is drawn
};

class Renderer {
 public:
  static std::expected<Renderer, FrameworkError> create(std::shared_ptr<GraphicsServer> server, glm::uvec2 frame_size);

  // At least 1 x 1; passed on to the server.
  void set_frame_size(u32 width, u32 height);
  glm::uvec2 frame_size() const { return frame_size_; }
  std::expected<void, FrameworkError> set_quality_settings(const QualitySettings& settings);
  const QualitySettings& quality_settings() const { return quality_settings_; }
  // Off: frames hold the user interfaces only, and scenes' textures, environment maps and shader
  // variants are never made (a process whose frames nobody watches).
  void set_scenes_drawn(bool drawn) { scenes_drawn_ = drawn; }
  bool scenes_drawn() const { return scenes_drawn_; }
  // The renderer's own: another renderer in the process, or a later one, starts ungraded.
  void set_world_grading(WorldGrading grading) {
    world_grading_ = grading;
    ++settings_generation_;
  }
  const WorldGrading& world_grading() const { return world_grading_; }

  // One redraw: every enabled scene (when scenes are drawn), then present. Errors of a scene are logged and the scene is
  // skipped for the frame.
  // User interfaces are drawn after the scenes and before the screen-space debug lines.
  std::expected<void, FrameworkError> render_frame(Pool<Scene>& scenes, f32 elapsed_time, bool present = true,
                                                   std::span<const UiRenderRequest> user_interfaces = {});
  // One user interface; a render target is cleared first, then stands for the UI's picture in
  // the texture cache. The back buffer is not cleared here.
  std::expected<void, FrameworkError> render_ui(const UiRenderRequest& request);
  // Frame buffers kept for UI render targets.
  usize ui_frame_buffer_count() const { return ui_frame_buffers_.size(); }
  // One scene into its render data (and, without a render target, onto the back buffer).
  std::expected<SceneRenderData*, FrameworkError> render_scene(Handle<Scene> handle, Scene& scene, f32 elapsed_time,
                                                               f32 dt);
  // Loaded and reloaded textures and shaders of `manager` reach the caches in `update_caches`.
  void subscribe_to_resource_events(const ResourceManager& manager);
  // Once per update step: textures that were loaded become GPU textures (at most five a step,
  // the rest wait for the next), reloaded shaders are compiled again, and the caches age by `dt`.
  void update_caches(f32 dt);
  static constexpr usize kMaxTextureUploadsPerStep = 5;

  const RendererStatistics& statistics() const { return statistics_; }
  // How many times a view's picture key was computed since this was made.
  u64 still_picture_keys_computed() const { return still_picture_keys_computed_; }
  // Shadow maps drawn anew so far (cascades and cube faces count one each).
  u64 redrawn_shadow_maps() const { return light_renderer_.redrawn_shadow_maps(); }
  // A view drawn anew this many frames in a row is keyed only every `kKeyIntervalWhileChanging`
  // frames (and in the frame after such a key, which can find the view still).
  static constexpr u32 kChangedPicturesBeforeSparseKeys = 4;
  static constexpr u32 kKeyIntervalWhileChanging = 8;
  // On: every frame finishes the GPU after each pass and keeps the seconds of each (benchmarks).
  void set_pass_timing(bool on) { pass_timing_ = on; }
  const FramePassTimes& pass_times() const { return pass_clock_.times; }
  SceneRenderData* scene_render_data(Handle<Scene> handle);
  GraphicsServer& server() { return *server_; }
  const RendererResources& resources() const { return *resources_; }
  TextureCache& texture_cache() { return texture_cache_; }
  GeometryCache& geometry_cache() { return geometry_cache_; }
  ShaderCache& shader_cache() { return shader_cache_; }
  DynamicSurfaceCache& dynamic_surface_cache() { return dynamic_surface_cache_; }
  // The threads that help the main one write a frame's moving batches (none: it writes alone).
  void set_task_pool(std::shared_ptr<TaskPool> pool) {
    task_pool_ = std::move(pool);
    dynamic_surface_cache_.set_task_pool(task_pool_.get());
  }
  // Which lights each scene's observers found hidden.
  VisibilityCache& visibility_cache() { return visibility_cache_; }
  // Lines in pixels, (0, 0) top left, drawn over the frame after the scenes; nothing else fills it.
  DebugRenderer& screen_debug_lines() { return *screen_debug_lines_; }
  Color back_buffer_clear_color{0, 0, 0, 255};
  // Called in this order for every view drawn: after its forward pass, then after its debug lines.
  std::vector<std::shared_ptr<SceneRenderPass>> scene_render_passes;
  // Ambient-occlusion samples of views made from now on come from this seed (tests), or from
  // the operating system without one.
  void set_ssao_seed(std::optional<u64> seed) { ssao_seed_ = seed; }
  // Frames go to `target` instead of the window (off-screen frames, screenshots, tests).
  void set_back_buffer(GpuFrameBuffer target) { back_buffer_ = std::move(target); }

  // Draws `texture` over `viewport` of `target` as one quad, upright.
  static std::expected<DrawCallStatistics, FrameworkError> blit_pixels(GraphicsServer& server,
                                                                       UniformBufferCache& cache,
                                                                       GpuFrameBufferTrait& target,
                                                                       const GpuTexture& texture, Rect<i32> viewport,
                                                                       const RendererResources& resources);

 private:
  Renderer() = default;
  std::expected<void, FrameworkError> recreate_render_data_if_needed(Handle<Scene> handle,
                                                                     RenderDataContainer& container,
                                                                     glm::vec2 frame_size, bool is_cube);
  std::expected<RenderDataContainer*, FrameworkError> render_scene_observer(const Observer& observer,
                                                                            Handle<Scene> handle, Scene& scene,
                                                                            f32 elapsed_time, f32 dt,
                                                                            bool recalculate_convolution);
  // The key of a still view's picture (see `RenderDataContainer::still_picture_key`).
  std::optional<u64> still_picture_key(const Observer& observer, const Scene& scene,
                                       const RenderDataBundleStorage& storage, Rect<i32> viewport);
  // Each of `scene_render_passes` on `frame_buffer`: `ldr` picks the hook.
  std::expected<RenderPassStatistics, FrameworkError> run_scene_render_passes(bool ldr,
                                                                              const RenderDataBundleStorage& storage,
                                                                              GpuFrameBufferTrait& frame_buffer);

  std::shared_ptr<GraphicsServer> server_;
  GpuFrameBuffer back_buffer_;
  DeferredLightRenderer light_renderer_;
  std::optional<DebugRenderer> scene_debug_lines_;
  std::optional<DebugRenderer> screen_debug_lines_;
  std::optional<UiRenderer> ui_renderer_;
  std::optional<DecalRenderer> decal_renderer_;
  std::optional<OcclusionShaders> occlusion_shaders_;
  VisibilityCache visibility_cache_;
  struct UiFrameBuffer {
    UntypedResource resource;  // the render target; the entry goes when nobody else holds it
    GpuFrameBuffer frame_buffer;
  };
  std::unordered_map<const void*, UiFrameBuffer> ui_frame_buffers_;
  std::unique_ptr<RendererResources> resources_;
  std::unordered_map<Handle<Scene>, SceneRenderData> scene_render_data_;
  TextureCache texture_cache_;
  UniformBufferCache uniform_buffer_cache_;
  ShaderCache shader_cache_;
  GeometryCache geometry_cache_;
  std::unique_ptr<UniformMemoryAllocator> uniform_memory_allocator_;
  DynamicSurfaceCache dynamic_surface_cache_;
  std::shared_ptr<TaskPool> task_pool_;
  RendererStatistics statistics_;
  bool pass_timing_ = false;
  PassClock pass_clock_;
  QualitySettings quality_settings_;
  bool scenes_drawn_ = true;
  WorldGrading world_grading_;
  // Goes up with every change of the quality settings or the grading: kept pictures go stale.
  u64 settings_generation_ = 0;
  // Whether this frame's scene can show a kept picture at all: one camera and nothing (probes,
  // decals) that the picture's key does not follow.
  bool still_scene_ = false;
  u64 still_picture_keys_computed_ = 0;
  glm::uvec2 frame_size_{1, 1};
  std::optional<u64> ssao_seed_;
  std::optional<ResourceEventReceiver> resource_events_;
  std::deque<UntypedResource> queued_textures_;
};

}  // namespace torvu
