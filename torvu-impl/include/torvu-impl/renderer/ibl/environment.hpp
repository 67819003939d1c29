#pragma once

// The image-based light of one view: the convolutions of its environment (the camera's own map,
// the map of the probe it stands in, or the sky) and of the scene's two active probes, kept
// from frame to frame and made again only when what they filter changes.
//
//   auto convolutions = EnvironmentConvolutions::create(server).value();  // with the view
//   auto maps = update_environment_convolutions(convolutions, {server, scene, observer, ...});
//   // bind maps->first.prefiltered[i] and maps->first.irradiance[i] in the ambient pass
#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/ibl/convolution.hpp"

namespace torvu {

class Scene;
struct Observer;
class RenderDataBundleStorage;
class TextureCache;
struct ForwardProbeData;

struct EnvironmentConvolutions {
  std::optional<EnvironmentMapSpecularConvolution> specular_convolution;
  EnvironmentMapIrradianceConvolution irradiance_convolution;
  // Indexed like the scene's probes; grows, never shrinks.
  std::vector<std::optional<HdriProbeConvolution>> probe_convolutions;
  // Asks for the view's own pair to be made again in the next frame without active probes.
  bool convolution_pending = true;

  static std::expected<EnvironmentConvolutions, FrameworkError> create(GraphicsServer& server);

  // What the view's pair was last made from: a sky or environment that arrives, changes or
  // goes away after the first frame is filtered again.
  struct Source {
    std::weak_ptr<GpuTextureTrait> texture;
    u64 modifications = 0;
  };
  std::optional<Source> convolved_source;
};

// A probe slot's parallax box; none for a probe without one (the map-wide fallback).
struct ProbeParallaxBox {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 center{0.0f};
};

// What the ambient pass samples; the textures belong to the convolutions or the renderer
// resources and stay valid until the next update.
struct AmbientLightMaps {
  std::array<const GpuTexture*, 2> prefiltered{};
  std::array<const GpuTexture*, 2> irradiance{};
  bool probes_active = false;
  f32 blend = 0.0f;  // weight of slot 1, within 0..1
  std::array<std::optional<ProbeParallaxBox>, 2> parallax;
};

struct EnvironmentUpdateInputs {
  GraphicsServer& server;
  const Scene& scene;
  const Observer& observer;
  const RenderDataBundleStorage& bundle_storage;
  TextureCache& texture_cache;
  UniformBufferCache& uniform_buffer_cache;
  const RendererResources& renderer_resources;
  const ConvolutionShaders& shaders;
};

// Makes again what is due: the view's pair when it is pending (or its source changed) and no
// probe slot is active, each active slot's pair when it is missing or was made from another
// texture; then picks the maps of this frame. A GPU error ends it with the pending flag kept.
std::expected<std::pair<AmbientLightMaps, RenderPassStatistics>, FrameworkError>
update_environment_convolutions(EnvironmentConvolutions& convolutions, const EnvironmentUpdateInputs& inputs);

// The same maps as the forward pass hands them to materials.
ForwardProbeData forward_probe_data(const AmbientLightMaps& maps);

// Writes "AMBIENT_LIGHT: parallax ..." when either slot's parallax switched since the last
// ambient pass of the process (and at the first one); true when it wrote.
bool log_parallax_change(const AmbientLightMaps& maps);

}  // namespace torvu
