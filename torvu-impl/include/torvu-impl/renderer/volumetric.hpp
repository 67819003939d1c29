#pragma once

// Light volumes of the deferred lights: the marker that counts, in the stencil, the pixels whose
// surface lies inside a light's range; the occlusion query that finds lights hidden from the
// observer's cell; and the volumetric (single-scattering) light of point and spot lights.
#include <expected>

#include <glm/mat4x4.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"

namespace torvu {

class GBuffer;
class Graph;
class ObserverVisibilityCache;
class UniformBufferCache;
struct LightSource;
struct Observer;
struct RendererResources;

// The light's own reach: the spot's distance or the point's radius (the largest finite float
// for a directional light), before the node's scale.
f32 light_base_range(const LightSource& light);
// The base range times the largest component of the node's scale: what bounds the light for
// culling, shadows and attenuation.
f32 light_range(const LightSource& light);
// The marker's scale, which follows the range so that a scaled light marks all the pixels it lights.
glm::vec3 light_marker_scale(const LightSource& light);
// translation × rotation (the node's, without scale or shear) × marker scale.
glm::mat4 light_marker_matrix(const LightSource& light);

class Frustum;
// The sphere (centre, radius) against the frustum's planes; touching counts as inside.
bool light_sphere_in_frustum(const Frustum& frustum, glm::vec3 centre, f32 radius);

struct LightVolumeInputs {
  GraphicsServer& server;
  const Graph& graph;
  const Observer& observer;
  const GBuffer& gbuffer;
  GpuFrameBufferTrait& frame_buffer;  // the HDR frame, with the G-buffer's depth and stencil
  const RendererResources& renderer_resources;
  UniformBufferCache& uniform_buffer_cache;
};

class LightVolumeRenderer {
 public:
  static std::expected<LightVolumeRenderer, FrameworkError> create(GraphicsServer& server);

  // Marks the volume of a point or spot light in the stencil and tells whether the light is to
  // be lit: always without a cache or with `occlusion_culling` off; otherwise unless the
  // observer's cell knows it hidden, querying it again while it is not known visible.
  std::expected<bool, FrameworkError> mark_and_test(const LightVolumeInputs& inputs, const LightSource& light,
                                                    ObserverVisibilityCache* visibility_cache,
                                                    bool occlusion_culling, RenderPassStatistics& stats) const;
  // The in-scattered light of a point or spot light whose scattering is on; nothing for others.
  std::expected<RenderPassStatistics, FrameworkError> render_volumetric(const LightVolumeInputs& inputs,
                                                                        const LightSource& light) const;

 private:
  RenderPassContainer marker_;
  RenderPassContainer point_volumetric_;
  RenderPassContainer spot_volumetric_;
  GpuGeometryBuffer light_sphere_;
  GpuGeometryBuffer light_cone_;
  GpuGeometryBuffer volume_sphere_;
  GpuGeometryBuffer volume_cone_;
};

}  // namespace torvu
