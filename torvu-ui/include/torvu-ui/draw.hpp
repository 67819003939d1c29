#pragma once

// The UI draw command buffer and the context that records it. Widgets push triangles in their
// local space and close each run into a `Command` that carries its brush, texture, material,
// clip, opacity and the transform that was current; the UI renderer draws the commands in order.
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/color.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-math/triangle_definition.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/style.hpp"

namespace torvu {

// Only handles to materials pass through the UI: their definition stays with the renderer and the
// sources that make one.
class Material;
using MaterialResource = Resource<Material>;
// Likewise fonts: a command names its atlas page by handle; the glyph data stays in font.hpp.
class Font;
using FontResource = Resource<Font>;

// 20 bytes, uploaded to the GPU as they are.
struct Vertex {
  glm::vec2 pos{0.0f};
  glm::vec2 tex_coord{0.0f};
  Color color;

  friend bool operator==(const Vertex&, const Vertex&) = default;
};
static_assert(sizeof(Vertex) == 20);

// What a command samples.
class CommandTexture {
 public:
  struct None {
    friend bool operator==(const None&, const None&) = default;
  };
  struct TextureCase {
    TextureResource texture;
    friend bool operator==(const TextureCase&, const TextureCase&) = default;
  };
  struct FontCase {
    FontResource font;
    f32 height = 0.0f;
    u64 page_index = 0;
    friend bool operator==(const FontCase&, const FontCase&) = default;
  };

  CommandTexture() = default;
  static CommandTexture none() { return CommandTexture(); }
  static CommandTexture texture(TextureResource texture) { return CommandTexture(TextureCase{std::move(texture)}); }
  static CommandTexture font(FontResource font, f32 height, u64 page_index) {
    return CommandTexture(FontCase{std::move(font), height, page_index});
  }

  bool is_none() const { return value_.index() == 0; }
  const TextureCase* as_texture() const { return std::get_if<TextureCase>(&value_); }
  const FontCase* as_font() const { return std::get_if<FontCase>(&value_); }

  friend bool operator==(const CommandTexture&, const CommandTexture&) = default;
  std::string debug() const;

 private:
  template <class C>
  explicit CommandTexture(C value) : value_(std::move(value)) {}
  std::variant<None, TextureCase, FontCase> value_;
};

struct TransformStack {
  glm::mat3 transform{1.0f};
  std::vector<glm::mat3> stack;

  void push(const glm::mat3& matrix);
  // An empty stack logs "TransformStack pop failure." and keeps the current transform.
  void pop();
};

struct ClippingGeometry {
  std::vector<Vertex> vertex_buffer;
  std::vector<TriangleDefinition> triangle_buffer;
  TransformStack transform_stack;
};

struct TriangleRange {
  u64 start = 0;
  u64 end = 0;
  friend bool operator==(const TriangleRange&, const TriangleRange&) = default;
};

struct Command {
  Rect<f32> clip_bounds;
  Rect<f32> bounds;
  Brush brush;
  CommandTexture texture;
  TriangleRange triangles;
  MaterialResource material;
  f32 opacity = 1.0f;
  std::optional<ClippingGeometry> clipping_geometry;
  glm::mat3 transform{1.0f};
};

struct RenderData {
  std::vector<Vertex> vertex_buffer;
  std::vector<TriangleDefinition> triangle_buffer;
  std::vector<Command> command_buffer;

  // Appends a copy of `other` so that it draws after what is here: its commands' triangle ranges
  // shift by this data's triangle count, its triangles' indices by its vertex count.
  void append(const RenderData& other);
  // Empties the three lists, keeping their capacity.
  void clear();
  bool is_empty() const { return command_buffer.empty() && vertex_buffer.empty() && triangle_buffer.empty(); }

  // A plain text dump of the vertices, triangles and commands: what tests compare.
  std::string dump() const;
};

// The primitives, the stacks and the commit that closes pushed triangles into a command.
class DrawingContext {
 public:
  RenderData render_data;
  TransformStack transform_stack;
  std::vector<f32> opacity_stack{1.0f};
  u64 triangles_to_commit = 0;
  StyleResource style;
  f32 elapsed_time = 0.0f;

  DrawingContext();
  explicit DrawingContext(StyleResource style);

  // ---- Raw pushes ----------------------------------------------------------------------------
  void push_vertex(const Vertex& vertex) { render_data.vertex_buffer.push_back(vertex); }
  void push_vertex_raw(glm::vec2 pos, glm::vec2 tex_coord) { push_vertex(Vertex{pos, tex_coord, Color()}); }
  void push_triangle(u32 a, u32 b, u32 c) {
    render_data.triangle_buffer.push_back(TriangleDefinition{{a, b, c}});
    ++triangles_to_commit;
  }
  u32 last_vertex_index() const { return static_cast<u32>(render_data.vertex_buffer.size()); }

  void push_opacity(f32 opacity) { opacity_stack.push_back(opacity); }
  void pop_opacity();
  void push_transform(const glm::mat3& matrix) { transform_stack.push(matrix); }
  void pop_transform() { transform_stack.pop(); }

  // Empties the lists (capacity kept), opacity back to [1.0], nothing pending; transforms stay.
  void clear();
  // Closes the pending triangles into one command; nothing pending emits nothing.
  void commit(const Rect<f32>& clip_bounds, Brush brush, CommandTexture texture, const MaterialResource& material,
              std::optional<ClippingGeometry> clipping_geometry);
  // Moves everything drawn into `target`, replacing what it held.
  void copy_render_data_and_clear(RenderData& target);

  // ---- Primitives (they push, never commit) ----------------------------------------------------
  void push_triangle_multicolor(std::pair<glm::vec2, Color> a, std::pair<glm::vec2, Color> b,
                                std::pair<glm::vec2, Color> c);
  void push_triangle_filled(glm::vec2 a, glm::vec2 b, glm::vec2 c);
  // Texture coordinates in corner order left-top, right-top, right-bottom, left-bottom.
  void push_rect_filled(const Rect<f32>& rect, const std::array<glm::vec2, 4>* tex_coords = nullptr);
  void push_rect_multicolor(const Rect<f32>& rect, const std::array<Color, 4>& colors);
  // The outline of a rectangle drawn inside it, four lines of `thickness`.
  void push_rect(const Rect<f32>& rect, f32 thickness);
  void push_line(glm::vec2 a, glm::vec2 b, f32 thickness);
  void push_line_path_with_thickness(glm::vec2 a, glm::vec2 b, f32 thickness);
  // Joins the vertex pairs from `from` to `to` (not included) into a closed strip.
  void connect_as_line(u32 from, u32 to);
  void push_circle_filled(glm::vec2 origin, f32 radius, usize segments, Color color);
  void push_rounded_rect_filled(const Rect<f32>& rect, f32 corner_radius, usize corner_subdivisions);
  void push_rounded_rect(const Rect<f32>& rect, f32 thickness, f32 corner_radius, usize corner_subdivisions);
};

}  // namespace torvu
