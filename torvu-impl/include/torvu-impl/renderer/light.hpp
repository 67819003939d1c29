#pragma once

// Deferred lighting of one view: the sky box, the ambient and image-based light, then one
// full-screen pass per visible light, all into the view's HDR frame.
#include <expected>
#include <optional>
#include <utility>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/ibl/environment.hpp"
#include "torvu-impl/renderer/shadow/csm.hpp"
#include "torvu-impl/renderer/shadow/point.hpp"
#include "torvu-impl/renderer/shadow/spot.hpp"
#include "torvu-impl/renderer/ssao/ssao.hpp"
#include "torvu-impl/renderer/stats.hpp"
#include "torvu-impl/renderer/volumetric.hpp"

namespace torvu {

class GBuffer;
class Scene;
struct QualitySettings;

struct DeferredLightingInputs {
  GraphicsServer& server;
  const Scene& scene;
  const Observer& observer;
  const GBuffer& gbuffer;
  const RenderDataBundleStorage& bundle_storage;
  const QualitySettings& settings;
  TextureCache& texture_cache;
  GpuFrameBufferTrait& frame_buffer;
  const RendererResources& renderer_resources;
  UniformBufferCache& uniform_buffer_cache;
  Color ambient_color;
  EnvironmentLightingSource environment_lighting_source;
  // What the shadow passes draw with; without them lights are lit unshadowed.
  GeometryCache* geometry_cache = nullptr;
  ShaderCache* shader_cache = nullptr;
  UniformMemoryAllocator* uniform_memory_allocator = nullptr;
  DynamicSurfaceCache* dynamic_surface_cache = nullptr;
  f32 elapsed_time = 0.0f;
  // The view's ambient occlusion, drawn first when the settings ask for it.
  ScreenSpaceAmbientOcclusionRenderer* ssao = nullptr;
  // The view's image-based light; without it the ambient pass reflects the black dummy.
  EnvironmentConvolutions* convolutions = nullptr;
  // Lights the observer's cell knows hidden are skipped when the settings cull lights.
  ObserverVisibilityCache* visibility_cache = nullptr;
  // Splits the light pass from its shadow maps when the renderer times its passes.
  PassClock* pass_clock = nullptr;
  // Brings the lights' shadow maps up to date and draws nothing else: the draw calls it reports
  // are the maps that changed.
  bool shadows_only = false;
  // The frame's walk of the graph, for every collection of the view and its shadows.
  const RenderWalk* walk = nullptr;
};

class DeferredLightRenderer {
 public:
  // The cascaded-shadow values of the last directional light lit this frame.
  std::optional<DirectionalShadowData> directional_shadow_data;
  // Made with the renderer and again when the cascade size or precision changes.
  std::optional<CsmRenderer> directional_shadows;
  // Made with the renderer and again when the spot shadow size or precision changes.
  std::optional<SpotShadowMapRenderer> spot_shadows;
  // Made with the renderer and again when the point shadow size or precision changes.
  std::optional<PointShadowMapRenderer> point_shadows;
  // Made with the renderer; filters the environments and probes of image-based light.
  std::optional<ConvolutionShaders> convolution_shaders;
  // The image-based-light maps of the last ambient pass, for the forward pass.
  std::optional<ForwardProbeData> forward_probes;
  // Stencil marks, occlusion queries and volumetric light of point and spot lights.
  std::optional<LightVolumeRenderer> light_volumes;

  std::expected<std::pair<LightingStatistics, RenderPassStatistics>, FrameworkError> render(
      const DeferredLightingInputs& inputs);

  // Shadow maps drawn anew by all three renderers; unchanged over a render, every map was kept.
  u64 redrawn_shadow_maps() const {
    return (directional_shadows ? directional_shadows->redrawn_maps() : 0) +
           (spot_shadows ? spot_shadows->redrawn_maps() : 0) + (point_shadows ? point_shadows->redrawn_maps() : 0);
  }
};

// (channel / 255)^2.2 for red, green and blue, clamped to 0..1; alpha / 255.
glm::vec4 linear_light_color(Color color);

// The pixels of `viewport` in which a surface within `radius` of `centre` can appear, as a
// scissor rectangle with a pixel to spare; none when the sphere reaches behind the eye (every
// pixel may then hold such a surface). A point or spot light adds nothing beyond its range, so
// its full-screen pass needs to shade only these pixels.
std::optional<ScissorBox> light_screen_box(const glm::mat4& view_projection, glm::vec3 centre, f32 radius,
                                           Rect<i32> viewport);

}  // namespace torvu
