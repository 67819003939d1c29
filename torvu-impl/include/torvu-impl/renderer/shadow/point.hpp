#pragma once

// Point-light shadow maps: three cube maps of falling size ("cascades") whose texels hold the
// distance from the light to the nearest caster in their direction. A shadowed point light
// draws its casters six times, once per face, into the cascade its distance from the observer
// picks; the lighting pass then looks the distance up by direction.
//
//   auto point = PointShadowMapRenderer::create(server, 1024, 1).value();
//   const usize cascade = shadow_cascade_index(d, settings.point_shadows_distance, range);
//   point.render({server, graph, mask, ..., cascade, light_position, range});
//   // then sample point.cascade_texture(cascade) in the direction light -> fragment
#include <array>
#include <expected>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/bundle.hpp"

namespace torvu {

class Graph;

struct CubeFaceView {
  glm::vec3 look{0.0f};
  glm::vec3 up{0.0f};
  CubeMapFace face = CubeMapFace::PositiveX;
};

// The six faces in drawing order, in the OpenGL cube-map conventions: a texel written through a
// face is found again by a look-up along that face's `look`.
const std::array<CubeFaceView, 6>& cube_face_views();

// Right-handed view from `eye` along `look` with `up`.
glm::mat4 cube_face_view_matrix(glm::vec3 eye, const CubeFaceView& face);
// 90 degrees, aspect 1, from 0.01 to `far`.
glm::mat4 point_shadow_projection(f32 far);

// A point light's range: its radius times the largest component of its scale (a NaN component
// is passed over). It bounds the light, ends its shadow map and attenuates it.
f32 point_light_range(const LightSource& light);

struct PointShadowContext {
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
  usize cascade = 0;
  glm::vec3 light_position{0.0f};
  // The light's radius times the largest component of its world scale.
  f32 light_radius = 1.0f;
  // The distance the light pass takes off before comparing: casters that moved less than it
  // (and than a texel at their distance) leave a face as it was drawn.
  f32 shadow_bias = 0.0f;
  // The frame's walk of the graph, when the caller found one.
  const RenderWalk* walk = nullptr;
};

class PointShadowMapRenderer {
 public:
  static constexpr usize kCascadeCount = 3;
  static constexpr f32 kNearPlane = 0.01f;

  // Cube maps "PointLightShadowCubeMap" (16-bit float distances) of edges size, size / 2 and
  // size / 4 (at least 1), each with a square depth target "PointShadowMapDepthTexture": 16-bit
  // for precision 0, 32-bit float otherwise.
  static std::expected<PointShadowMapRenderer, FrameworkError> create(GraphicsServer& server, usize size,
                                                                      u8 precision);

  // Overwrites every face of the context's cascade: radius + 1 where no caster is, else the
  // distance to the nearest caster drawn by the materials' "PointShadow" pass. A radius that
  // leaves no depth beyond the near plane draws no caster. The frame buffers must be the OpenGL
  // backend's (the distance clear needs floats). A cascade that already holds this very
  // drawing (same light, same casters, same uniform values, each caster moved less than a texel
  // at its distance and the bias) is kept and draws nothing.
  std::expected<RenderPassStatistics, FrameworkError> render(const PointShadowContext& context);

  // The cube map of cascade `index` (0, 1 or 2).
  const GpuTexture& cascade_texture(usize index) const {
    return cascades_.at(index)->color_attachments()[0].texture;
  }
  const GpuFrameBuffer& cascade(usize index) const { return cascades_.at(index); }
  usize size() const { return size_; }
  // How many times a map was drawn anew (not kept) since this was made.
  u64 redrawn_maps() const { return redrawn_maps_; }
  u8 precision() const { return precision_; }

 private:
  u64 redrawn_maps_ = 0;
  std::array<GpuFrameBuffer, kCascadeCount> cascades_;
  // What each face of each cascade holds: the content key of its last drawing, none before the
  // first. A face whose light and casters did not change (or moved within the tolerance) is
  // still there; the others are drawn.
  std::array<std::array<std::optional<CasterPoses>, 6>, kCascadeCount> drawn_;
  usize size_ = 0;
  u8 precision_ = 0;
};

}  // namespace torvu
