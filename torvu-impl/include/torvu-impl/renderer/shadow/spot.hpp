#pragma once

// Spot-light shadow maps: three square depth targets of falling size. Each shadowed spot light
// draws its casters, seen from the light, into the one its distance from the observer picks,
// and the lighting pass samples that one right after.
//
//   auto spot = SpotShadowMapRenderer::create(server, 1024, 1).value();
//   const usize cascade = shadow_cascade_index(d, settings.spot_shadows_distance, range);
//   const SpotLightView light = spot_light_view(position, up_axis, forward_axis, cone, range).value();
//   spot.render({server, graph, mask, ...}, light, position, range, cascade);
//   // then sample spot.cascade_texture(cascade) with light.projection * light.view
#include <array>
#include <expected>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/bundle.hpp"

namespace torvu {

class Graph;

// Side of cascade `index` of maps of side `size`: size, size / 2, size / 4, at least 1.
usize shadow_cascade_side(usize size, usize index);
// The cascade a light `distance` metres away uses, for a shadow distance S and a light range R:
// the largest map near the observer or when the observer stands within the light's range.
usize shadow_cascade_index(f32 distance, f32 shadow_distance, f32 light_range);
// How much of the shadow is kept: 1 up to S - F, falling to 0 over the last F metres before S.
f32 shadow_alpha(f32 distance, f32 shadow_distance, f32 fade_range);

struct SpotLightView {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
};
// The light looks along its -Y axis with its Z axis up, over its full cone angle, out to its
// range; none when the range leaves no depth beyond the 0.01 near plane.
std::optional<SpotLightView> spot_light_view(glm::vec3 position, glm::vec3 up_axis, glm::vec3 forward_axis,
                                             f32 full_cone_angle, f32 range);

struct SpotShadowContext {
  GraphicsServer& server;
  const Graph& graph;
  BitMask render_mask;
  f32 elapsed_time = 0.0f;
  GeometryCache& geometry_cache;
  ShaderCache& shader_cache;
  TextureCache& texture_cache;
  const RendererResources& renderer_resources;
  UniformMemoryAllocator& uniform_memory_allocator;
  DynamicSurfaceCache& dynamic_surface_cache;
  // The frame's walk of the graph, when the caller found one.
  const RenderWalk* walk = nullptr;
};

class SpotShadowMapRenderer {
 public:
  static constexpr usize kCascadeCount = 3;
  static constexpr f32 kNearPlane = 0.01f;

  // Depth targets "SpotShadowMapCascade": 16-bit for precision 0, 32-bit float otherwise.
  static std::expected<SpotShadowMapRenderer, FrameworkError> create(GraphicsServer& server, usize size,
                                                                     u8 precision);

  // Clears cascade `cascade` to depth 1 and draws the casters inside the light's cone into it.
  std::expected<RenderPassStatistics, FrameworkError> render(const SpotShadowContext& context,
                                                             const SpotLightView& light, glm::vec3 light_position,
                                                             f32 light_range, usize cascade);

  const GpuTexture& cascade_texture(usize index) const { return cascades_.at(index)->depth_attachment()->texture; }
  usize size() const { return size_; }
  // How many times a map was drawn anew (not kept) since this was made.
  u64 redrawn_maps() const { return redrawn_maps_; }
  u8 precision() const { return precision_; }

 private:
  u64 redrawn_maps_ = 0;
  std::array<GpuFrameBuffer, kCascadeCount> cascades_;
  usize size_ = 0;
  u8 precision_ = 0;
};

}  // namespace torvu
