#pragma once

// Cascaded shadow maps of directional lights: the observer's view volume is cut into three
// depth slices, and each slice gets an orthographic light-space box into which the shadow
// casters are drawn depth-only. One set of cascades serves every directional light in turn.
//
//   auto csm = CsmRenderer::create(server, 2048, 1).value();
//   auto drawn = csm.render({server, graph, light, observer, ...});
//   // then sample csm.cascades()[i] with its view_projection up to its far_distance
#include <array>
#include <expected>

#include <glm/mat4x4.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/bundle.hpp"

namespace torvu {

class Graph;

struct CsmCascade {
  GpuFrameBuffer frame_buffer;
  glm::mat4 view_projection{0.0f};
  f32 far_distance = 0.0f;

  const GpuTexture& texture() const { return frame_buffer->depth_attachment()->texture; }
};

// [z_near, d1, d2, d3] of the observer: slice i spans [d(i), d(i + 1)].
std::array<f32, 4> cascade_split_distances(const ObserverView& observer, const FrustumSplitOptions& options);

// The light's view and orthographic projection around a slice whose world corners are given:
// one right-handed convention for the view, the projection and the depth test, with the box
// drawn `caster_margin` further towards the light so that casters above the slice are kept.
struct CascadeLightView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 eye{0.0f};
};
CascadeLightView fit_cascade_light_view(const std::array<glm::vec3, 8>& corners, glm::vec3 light_up,
                                        glm::vec3 light_side, f32 caster_margin);

struct CascadedShadowContext {
  GraphicsServer& server;
  const Graph& graph;
  const LightSource& light;
  const Observer& observer;
  GeometryCache& geometry_cache;
  ShaderCache& shader_cache;
  TextureCache& texture_cache;
  const RendererResources& renderer_resources;
  UniformMemoryAllocator& uniform_memory_allocator;
  DynamicSurfaceCache& dynamic_surface_cache;
  glm::vec2 frame_size{1.0f};
  f32 elapsed_time = 0.0f;
};

class CsmRenderer {
 public:
  static constexpr usize kCascadeCount = 3;
  // How far towards the light, beyond the slice's own box, casters still reach the map.
  static constexpr f32 kCasterMargin = 100.0f;

  // Three size x size depth targets: 16-bit for precision 0, 32-bit float otherwise.
  static std::expected<CsmRenderer, FrameworkError> create(GraphicsServer& server, usize size, u8 precision);

  // Draws the casters of every cascade for a directional light; other lights draw nothing.
  std::expected<RenderPassStatistics, FrameworkError> render(const CascadedShadowContext& context);

  const std::array<CsmCascade, kCascadeCount>& cascades() const { return cascades_; }
  usize size() const { return size_; }
  u8 precision() const { return precision_; }

 private:
  std::array<CsmCascade, kCascadeCount> cascades_;
  usize size_ = 0;
  u8 precision_ = 0;
};

}  // namespace torvu
