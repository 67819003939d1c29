#pragma once

// Cascaded shadow maps of directional lights: the observer's view volume is cut into three
// depth slices, and each slice gets an orthographic light-space box into which the shadow
// casters are drawn depth-only. Each directional light keeps a set of cascades of its own, so
// that a cascade whose light, slice and casters did not change since its last drawing is kept.
// The three cascades of a set are the layers of one array texture: a lighting shader picks the
// pixel's layer and filters that one map, where separate textures chosen by branches cost a
// software rasteriser every map's reads for every pixel.
//
//   auto csm = CsmRenderer::create(server, 2048, 1).value();
//   auto drawn = csm.render({server, graph, light, observer, ...});
//   // then sample layer i of csm.cascade_layers() with cascades()[i].view_projection up to
//   // its far_distance, or csm.cascade_texture(server, i) as a texture of its own
#include <array>
#include <expected>
#include <optional>
#include <vector>

#include <glm/mat4x4.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/bundle.hpp"

namespace torvu {

class Graph;

struct CsmCascade {
  // Its depth attachment is this cascade's layer of the set's array texture.
  GpuFrameBuffer frame_buffer;
  glm::mat4 view_projection{0.0f};
  f32 far_distance = 0.0f;
  // How many times this cascade was drawn anew.
  u64 drawings = 0;

  // The set's array texture, of which this cascade is layer `frame_buffer`'s attachment layer.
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
  // The box of everything the observer draws: shadows that fall outside it are never seen.
  std::optional<AxisAlignedBoundingBox> receiver_bounds{};
  // The frame's walk of the graph, when the caller found one.
  const RenderWalk* walk = nullptr;
};

class CsmRenderer {
 public:
  static constexpr usize kCascadeCount = 3;
  // How far towards the light, beyond the slice's own box, casters still reach the map.
  static constexpr f32 kCasterMargin = 100.0f;
  // How far from its own texel a soft shadow's lookups reach, with room to spare.
  static constexpr f32 kSoftShadowReachTexels = 4.0f;
  // A cascade is kept while no caster moved farther than this many of its texels (nor farther
  // than the light's depth bias) since it was drawn: the map then differs from a new one by
  // less than its own quantisation, and the soft lookups blur over five texels.
  static constexpr f32 kCasterMotionTexels = 1.0f;
  // A caster under this many texels across (a grenade or a small part in a far cascade) is left
  // out of the cascade: its shadow, spread by the soft lookups over their reach, would darken
  // the ground by a few hundredths, and its motion would otherwise redraw the whole map.
  static constexpr f32 kLeastCasterTexels = 2.0f;

  // A size x size depth array of three layers: 16-bit for precision 0, 32-bit float otherwise.
  static std::expected<CsmRenderer, FrameworkError> create(GraphicsServer& server, usize size, u8 precision);

  // A light's set is freed when this many renders of other lights passed since its last one.
  static constexpr u64 kIdleRendersBeforeFree = 120;

  // Draws the casters of every cascade for a directional light into that light's own set (made
  // on its first render), which `cascades` then shows; other lights draw nothing. A cascade that
  // already holds this drawing (same slice, casters and uniform values, the casters within
  // `kCasterMotionTexels` of where they were drawn) is kept as it is.
  std::expected<RenderPassStatistics, FrameworkError> render(const CascadedShadowContext& context);

  // The set of the light rendered last.
  const std::array<CsmCascade, kCascadeCount>& cascades() const { return sets_[current_].cascades; }
  // Its three cascades as the layers of one texture, layer i being cascade i.
  const GpuTexture& cascade_layers() const { return sets_[current_].cascades[0].texture(); }
  // Cascade i of that set as a 2D texture of its own, for shaders that read each cascade through
  // a sampler of its own: copied from its layer when first asked for after a drawing.
  std::expected<GpuTexture, FrameworkError> cascade_texture(GraphicsServer& server, usize i);
  usize light_set_count() const { return sets_.size(); }
  usize size() const { return size_; }
  // How many times a cascade was drawn anew (not kept) since this was made.
  u64 redrawn_maps() const { return redrawn_maps_; }
  u8 precision() const { return precision_; }

 private:
  struct LightCascades {
    Handle<Node> light;
    std::array<CsmCascade, kCascadeCount> cascades;
    // What each cascade's last drawing drew, none before the first.
    std::array<std::optional<CasterPoses>, kCascadeCount> drawn;
    u64 last_render = 0;
    // The 2D copies `cascade_texture` made, none before it was asked for, and the drawing of
    // the cascade each holds.
    std::array<GpuFrameBuffer, kCascadeCount> copies{};
    std::array<u64, kCascadeCount> copied_drawings{};
  };
  static std::expected<LightCascades, FrameworkError> make_set(GraphicsServer& server, usize size, u8 precision);

  std::vector<LightCascades> sets_;
  usize current_ = 0;
  u64 renders_ = 0;
  u64 redrawn_maps_ = 0;
  usize size_ = 0;
  u8 precision_ = 0;
};

}  // namespace torvu
