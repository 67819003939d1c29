#pragma once

// User interfaces turned into GPU draws: the geometry of one interface is uploaded once, each
// command gets its widget block (brush, bounds, opacity, transform, font flag) and is drawn as a
// range of the same buffers, clipped by a scissor rectangle and, with clipping geometry, by a
// stencil mask.
//
// The renderer reads a `UiDrawList`, its own form of a UI toolkit's draw-command buffer, so that
// it needs nothing of the toolkit: a host fills it from the toolkit's render data (vertices and
// triangles as they are, one `UiDrawCommand` per command; a glyph command names the texture of
// its atlas page, rebuilt by the host when the page changed).
//
//   UiRenderer ui = UiRenderer::create(server).value();
//   ui.render({&server, frame_buffer, &list, &resources, ...}).value();
#include <array>
#include <expected>
#include <optional>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/color.hpp"
#include "torvu-graphics/server.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

class ShaderCache;
class TextureCache;
class UniformBufferCache;
class UniformMemoryAllocator;
struct RendererResources;

// 20 bytes, uploaded as they are: position in pixels (origin top left, y down), texture
// coordinate, colour.
struct UiVertex {
  glm::vec2 pos{0.0f};
  glm::vec2 tex_coord{0.0f};
  Color color{255, 255, 255, 255};
};
static_assert(sizeof(UiVertex) == 20);

struct UiGradientPoint {
  f32 stop = 0.0f;
  Color color{255, 255, 255, 255};
};

struct UiBrush {
  enum class Kind : u8 { Solid = 0, LinearGradient = 1, RadialGradient = 2 };
  Kind kind = Kind::Solid;
  Color color{255, 255, 255, 255};  // solid brushes
  glm::vec2 origin{0.0f};           // linear: from; radial: centre
  glm::vec2 end{0.0f};              // linear: to
  std::vector<UiGradientPoint> stops;

  static UiBrush solid(Color color) { return UiBrush{Kind::Solid, color, {}, {}, {}}; }
  static UiBrush linear_gradient(glm::vec2 from, glm::vec2 to, std::vector<UiGradientPoint> stops) {
    return UiBrush{Kind::LinearGradient, Color{255, 255, 255, 255}, from, to, std::move(stops)};
  }
  static UiBrush radial_gradient(glm::vec2 center, std::vector<UiGradientPoint> stops) {
    return UiBrush{Kind::RadialGradient, Color{255, 255, 255, 255}, center, {}, std::move(stops)};
  }
};

// What a command samples: nothing (white), a texture, or a glyph page (one byte of coverage per
// texel, read as alpha).
struct UiCommandTexture {
  enum class Kind : u8 { None, Texture, Font };
  Kind kind = Kind::None;
  std::optional<UntypedResource> texture;

  static UiCommandTexture none() { return {}; }
  static UiCommandTexture image(UntypedResource texture) { return {Kind::Texture, std::move(texture)}; }
  static UiCommandTexture glyph_page(UntypedResource page_texture) { return {Kind::Font, std::move(page_texture)}; }
};

struct UiClippingGeometry {
  std::vector<UiVertex> vertices;
  std::vector<std::array<u32, 3>> triangles;
};

struct UiDrawCommand {
  Rect<f32> clip_bounds;
  Rect<f32> bounds;
  UiBrush brush;
  UiCommandTexture texture;
  UntypedResource material;  // a material resource
  u64 triangles_start = 0;   // range of the list's triangles, end exclusive
  u64 triangles_end = 0;
  f32 opacity = 1.0f;
  std::optional<UiClippingGeometry> clipping_geometry;
  glm::mat3 transform{1.0f};
};

struct UiDrawList {
  std::vector<UiVertex> vertices;
  std::vector<std::array<u32, 3>> triangles;
  std::vector<UiDrawCommand> commands;
};

// Capacities of one command: the widget block takes the first 16 gradient points, and a shader
// with more property groups than the command can keep blocks for is left out with a message.
inline constexpr usize kMaxUiGradientPoints = 16;
inline constexpr usize kMaxUiPropertyGroups = 8;  // as the shader cache refuses more

// The orthographic projection of a frame in pixels, (0, 0) top left.
glm::mat4 ui_projection(f32 frame_width, f32 frame_height);
// The scissor box of a command's clip bounds in a viewport `viewport_height` pixels high
// (window coordinates, origin at the bottom).
ScissorBox ui_scissor_box(const Rect<f32>& clip_bounds, i32 viewport_height);
// The std140 bytes of "torvu_widgetData" for one command.
std::vector<u8> widget_data_block(const UiDrawCommand& command, const glm::mat4& projection, glm::vec2 resolution);

// The frame buffer of a UI render target: colour texture "UiFbTexture" and depth-stencil
// "UiDepthStencil" of `size` texels (negative or NaN sizes give 0).
std::expected<GpuFrameBuffer, FrameworkError> make_ui_frame_buffer(GraphicsServer& server, glm::vec2 size,
                                                                   PixelKind pixel_kind);

struct UiPassContext {
  GraphicsServer* server = nullptr;
  GpuFrameBufferTrait* frame_buffer = nullptr;
  const UiDrawList* draw_list = nullptr;
  const RendererResources* renderer_resources = nullptr;
  TextureCache* texture_cache = nullptr;
  UniformBufferCache* uniform_buffer_cache = nullptr;
  ShaderCache* shader_cache = nullptr;
  UniformMemoryAllocator* uniform_memory_allocator = nullptr;
  Rect<i32> viewport{0, 0, 1, 1};
  f32 frame_width = 1.0f;
  f32 frame_height = 1.0f;
};

class UiRenderer {
 public:
  static std::expected<UiRenderer, FrameworkError> create(GraphicsServer& server);

  // Draws every command in order; a frame of no width or height draws nothing.
  std::expected<RenderPassStatistics, FrameworkError> render(const UiPassContext& context);

 private:
  GpuGeometryBuffer geometry_buffer_;
  GpuGeometryBuffer clipping_geometry_buffer_;
};

}  // namespace torvu
