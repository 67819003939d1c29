#include "torvu-ui/draw.hpp"
#include "torvu-ui/draw_known_bounds.hpp"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace draw_cpp {

constexpr f32 kEpsilon = 1.1920929e-7f;

// The minimum of two values; a NaN operand yields the other.
f32 min_ignoring_nan(f32 a, f32 b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return a < b ? a : b;
}

// The bounds of the vertices the triangles [begin, end) name, bit for bit as one pass over their
// indices in order gives them: from the first index that names a vertex (none: an empty rectangle
// at 0), a vertex moves a bound only when strictly beyond it, so a NaN first vertex keeps NaN bounds
// and later NaNs are passed over; indices past the buffer are skipped.
Rect<f32> named_vertex_bounds(const Vertex* vertices, usize vertex_count, const TriangleDefinition* begin,
                              const TriangleDefinition* end) {
  const u32* first = nullptr;
  for (const TriangleDefinition* t = begin; t != end && first == nullptr; ++t) {
    for (const u32& index : t->indices) {
      if (index < vertex_count) {
        first = &index;
        break;
      }
    }
  }
  if (first == nullptr) return Rect<f32>(glm::vec2(0.0f), glm::vec2(0.0f));
  const u32 first_index = *first;
  glm::vec2 lo;
  glm::vec2 hi;
#if defined(__SSE2__)
  // A draw commits thousands of indices, and one chain of dependent comparisons through them all
  // was most of a bit field's draw. Here each corner of a triangle has its own chain, x and y side
  // by side. MINPS and MAXPS keep their second operand unless the first is strictly beyond it,
  // which is the single pass's rule, so the chains meet on the same values; only the sign of a
  // zero bound can differ, and it is taken again below. An index past the buffer reads the first
  // vertex instead, which moves no bound.
  const auto load = [&](u32 index) {
    return _mm_castsi128_ps(_mm_loadu_si64(&vertices[index < vertex_count ? index : first_index].pos));
  };
  const __m128 start = load(first_index);
  __m128 lo0 = start, lo1 = start, lo2 = start;
  __m128 hi0 = start, hi1 = start, hi2 = start;
  for (const TriangleDefinition* t = begin; t != end; ++t) {
    const __m128 a = load(t->indices[0]);
    const __m128 b = load(t->indices[1]);
    const __m128 c = load(t->indices[2]);
    lo0 = _mm_min_ps(a, lo0);
    hi0 = _mm_max_ps(a, hi0);
    lo1 = _mm_min_ps(b, lo1);
    hi1 = _mm_max_ps(b, hi1);
    lo2 = _mm_min_ps(c, lo2);
    hi2 = _mm_max_ps(c, hi2);
  }
  alignas(16) f32 lanes[4];
  _mm_store_ps(lanes, _mm_min_ps(lo2, _mm_min_ps(lo1, lo0)));
  lo = glm::vec2(lanes[0], lanes[1]);
  _mm_store_ps(lanes, _mm_max_ps(hi2, _mm_max_ps(hi1, hi0)));
  hi = glm::vec2(lanes[0], lanes[1]);
#else
  lo = hi = vertices[first_index].pos;
  for (const TriangleDefinition* t = begin; t != end; ++t) {
    for (const u32 index : t->indices) {
      if (index >= vertex_count) continue;
      lo = glm::min(lo, vertices[index].pos);
      hi = glm::max(hi, vertices[index].pos);
    }
  }
#endif
  // A zero bound keeps the sign of the first zero in index order, as the single pass does: a bound
  // that ends at zero reached it there and no later zero is strictly beyond it.
  bool x_settled = lo.x != 0.0f && hi.x != 0.0f;
  bool y_settled = lo.y != 0.0f && hi.y != 0.0f;
  for (const TriangleDefinition* t = begin; t != end && !(x_settled && y_settled); ++t) {
    for (const u32 index : t->indices) {
      if (index >= vertex_count) continue;
      const glm::vec2 p = vertices[index].pos;
      if (!x_settled && p.x == 0.0f) {
        x_settled = true;
        if (lo.x == 0.0f) lo.x = p.x;
        if (hi.x == 0.0f) hi.x = p.x;
      }
      if (!y_settled && p.y == 0.0f) {
        y_settled = true;
        if (lo.y == 0.0f) lo.y = p.y;
        if (hi.y == 0.0f) hi.y = p.y;
      }
    }
  }
  return Rect<f32>(lo, hi - lo);
}

glm::vec2 line_normal(glm::vec2 a, glm::vec2 b, f32 thickness) {
  const glm::vec2 d = b - a;
  const f32 length = std::sqrt(d.x * d.x + d.y * d.y);
  if (length <= kEpsilon) return glm::vec2(0.0f);
  const f32 half = thickness * 0.5f;
  return glm::vec2(d.y / length * half, -d.x / length * half);
}

struct Arc {
  f32 start;
  f32 end;
};
// Top-left, top-right, bottom-right, bottom-left, in drawing order (y grows downwards).
constexpr Arc kTopLeft{3.1415927f, 4.712389f};
constexpr Arc kTopRight{4.712389f, 6.2831836f};
constexpr Arc kBottomRight{0.0f, 1.5707964f};
constexpr Arc kBottomLeft{1.5707964f, 3.1415927f};

// Calls `emit` with each angle of the sweep; the end is reached only when the accumulated
// single-precision angle does not pass it.
template <class F>
void sweep(const Arc& arc, usize subdivisions, F&& emit) {
  const f32 step = (arc.end - arc.start) / static_cast<f32>(subdivisions);
  // Bounded even if the step collapses to nothing for huge subdivision counts.
  usize guard = 0;
  for (f32 angle = arc.start; angle <= arc.end && guard <= subdivisions + 1; angle += step, ++guard) emit(angle);
}

glm::vec2 on_circle(glm::vec2 center, f32 radius, f32 angle) {
  return center + radius * glm::vec2(std::cos(angle), std::sin(angle));
}

}  // namespace draw_cpp

using namespace draw_cpp;

std::string CommandTexture::debug() const {
  if (const auto* t = as_texture()) return fmt::format("Texture({})", t->texture.untyped.to_string());
  if (const auto* f = as_font()) {
    return fmt::format("Font {{ height: {}, page_index: {} }}", ui_text::float_text(f->height), f->page_index);
  }
  return "None";
}

void TransformStack::push(const glm::mat3& matrix) {
  stack.push_back(transform);
  transform = matrix;
}

void TransformStack::pop() {
  if (stack.empty()) {
    Log::err("TransformStack pop failure.");
    return;
  }
  transform = stack.back();
  stack.pop_back();
}

void RenderData::append(const RenderData& other) {
  const u32 vertex_offset = static_cast<u32>(vertex_buffer.size());
  const u64 triangle_offset = triangle_buffer.size();
  vertex_buffer.insert(vertex_buffer.end(), other.vertex_buffer.begin(), other.vertex_buffer.end());
  triangle_buffer.reserve(triangle_buffer.size() + other.triangle_buffer.size());
  for (const TriangleDefinition& triangle : other.triangle_buffer) {
    triangle_buffer.push_back(TriangleDefinition{
        {triangle[0] + vertex_offset, triangle[1] + vertex_offset, triangle[2] + vertex_offset}});
  }
  for (const Command& command : other.command_buffer) {
    Command& copy = command_buffer.emplace_back(command);
    copy.triangles.start += triangle_offset;
    copy.triangles.end += triangle_offset;
  }
}

void RenderData::clear() {
  vertex_buffer.clear();
  triangle_buffer.clear();
  command_buffer.clear();
}

std::string RenderData::dump() const {
  using ui_text::float_text;
  std::string out;
  for (usize i = 0; i < vertex_buffer.size(); ++i) {
    const Vertex& v = vertex_buffer[i];
    out += fmt::format("v{}: ({}, {}) uv ({}, {}) rgba({}, {}, {}, {})\n", i, float_text(v.pos.x), float_text(v.pos.y),
                       float_text(v.tex_coord.x), float_text(v.tex_coord.y), v.color.r, v.color.g, v.color.b,
                       v.color.a);
  }
  for (usize i = 0; i < triangle_buffer.size(); ++i) {
    out += fmt::format("t{}: {} {} {}\n", i, triangle_buffer[i][0], triangle_buffer[i][1], triangle_buffer[i][2]);
  }
  for (usize i = 0; i < command_buffer.size(); ++i) {
    const Command& c = command_buffer[i];
    out += fmt::format("c{}: triangles {}..{} clip ({}, {}, {}, {}) bounds ({}, {}, {}, {}) opacity {} brush {} texture {} "
                       "translation ({}, {})\n",
                       i, c.triangles.start, c.triangles.end, float_text(c.clip_bounds.x()),
                       float_text(c.clip_bounds.y()), float_text(c.clip_bounds.w()), float_text(c.clip_bounds.h()),
                       float_text(c.bounds.x()), float_text(c.bounds.y()), float_text(c.bounds.w()),
                       float_text(c.bounds.h()), float_text(c.opacity), c.brush.debug(), c.texture.debug(),
                       float_text(c.transform[2][0]), float_text(c.transform[2][1]));
  }
  return out;
}

DrawingContext::DrawingContext() : DrawingContext(default_style().resource) {}
DrawingContext::DrawingContext(StyleResource style_resource) : style(std::move(style_resource)) {}

void DrawingContext::pop_opacity() {
  if (opacity_stack.size() > 1) opacity_stack.pop_back();
}

void DrawingContext::clear() {
  render_data.clear();
  opacity_stack.clear();
  opacity_stack.push_back(1.0f);
  triangles_to_commit = 0;
}

void DrawingContext::commit(const Rect<f32>& clip_bounds, Brush brush, CommandTexture texture,
                            const MaterialResource& material, std::optional<ClippingGeometry> clipping_geometry) {
  if (triangles_to_commit == 0) return;
  const u64 end = render_data.triangle_buffer.size();
  const u64 start = end - triangles_to_commit;
  const TriangleDefinition* const first_triangle = render_data.triangle_buffer.data() + start;
  const Rect<f32> bounds = draw_cpp::named_vertex_bounds(render_data.vertex_buffer.data(), render_data.vertex_buffer.size(),
                                                         first_triangle, first_triangle + triangles_to_commit);
  // Built whole rather than default-made and assigned: a default material is a fresh resource,
  // and a draw that commits every frame would allocate one per command.
  render_data.command_buffer.push_back(Command{clip_bounds, bounds, std::move(brush), std::move(texture),
                                               TriangleRange{start, end}, material, opacity_stack.empty() ? 1.0f : opacity_stack.back(),
                                               std::move(clipping_geometry), transform_stack.transform});
  triangles_to_commit = 0;
}

void commit_with_bounds(DrawingContext& ctx, const Rect<f32>& clip_bounds, const Rect<f32>& bounds, Brush brush,
                        CommandTexture texture, const MaterialResource& material,
                        std::optional<ClippingGeometry> clipping_geometry) {
  if (ctx.triangles_to_commit == 0) return;
  const u64 end = ctx.render_data.triangle_buffer.size();
  ctx.render_data.command_buffer.push_back(Command{clip_bounds, bounds, std::move(brush), std::move(texture),
                                                   TriangleRange{end - ctx.triangles_to_commit, end}, material,
                                                   ctx.opacity_stack.empty() ? 1.0f : ctx.opacity_stack.back(),
                                                   std::move(clipping_geometry), ctx.transform_stack.transform});
  ctx.triangles_to_commit = 0;
}

void DrawingContext::copy_render_data_and_clear(RenderData& target) {
  // Swapping keeps both sides' capacity: no allocation once the caches are warm.
  std::swap(target.vertex_buffer, render_data.vertex_buffer);
  std::swap(target.triangle_buffer, render_data.triangle_buffer);
  std::swap(target.command_buffer, render_data.command_buffer);
  render_data.clear();
  triangles_to_commit = 0;
}

void DrawingContext::push_triangle_multicolor(std::pair<glm::vec2, Color> a, std::pair<glm::vec2, Color> b,
                                              std::pair<glm::vec2, Color> c) {
  const u32 i = last_vertex_index();
  push_vertex(Vertex{a.first, glm::vec2(0.0f), a.second});
  push_vertex(Vertex{b.first, glm::vec2(0.0f), b.second});
  push_vertex(Vertex{c.first, glm::vec2(0.0f), c.second});
  push_triangle(i, i + 1, i + 2);
}

void DrawingContext::push_triangle_filled(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  const u32 i = last_vertex_index();
  push_vertex_raw(a, glm::vec2(0.0f));
  push_vertex_raw(b, glm::vec2(0.0f));
  push_vertex_raw(c, glm::vec2(0.0f));
  push_triangle(i, i + 1, i + 2);
}

void DrawingContext::push_rect_filled(const Rect<f32>& rect, const std::array<glm::vec2, 4>* tex_coords) {
  static constexpr std::array<glm::vec2, 4> kDefault{glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 0.0f),
                                                     glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 1.0f)};
  const auto& uv = tex_coords ? *tex_coords : kDefault;
  const u32 i = last_vertex_index();
  const f32 x = rect.x(), y = rect.y(), w = rect.w(), h = rect.h();
  // One growth for the four corners and one for the two triangles: every glyph of every text
  // comes through here.
  std::vector<Vertex>& vertices = render_data.vertex_buffer;
  vertices.resize(vertices.size() + 4);
  Vertex* v = vertices.data() + i;
  v[0] = Vertex{{x, y}, uv[0], Color()};
  v[1] = Vertex{{x + w, y}, uv[1], Color()};
  v[2] = Vertex{{x + w, y + h}, uv[2], Color()};
  v[3] = Vertex{{x, y + h}, uv[3], Color()};
  std::vector<TriangleDefinition>& triangles = render_data.triangle_buffer;
  triangles.resize(triangles.size() + 2);
  TriangleDefinition* t = triangles.data() + triangles.size() - 2;
  t[0] = TriangleDefinition{{i, i + 1, i + 2}};
  t[1] = TriangleDefinition{{i, i + 2, i + 3}};
  triangles_to_commit += 2;
}

void DrawingContext::push_rect_multicolor(const Rect<f32>& rect, const std::array<Color, 4>& colors) {
  const u32 i = last_vertex_index();
  const f32 x = rect.x(), y = rect.y(), w = rect.w(), h = rect.h();
  push_vertex(Vertex{{x, y}, {0.0f, 0.0f}, colors[0]});
  push_vertex(Vertex{{x + w, y}, {1.0f, 0.0f}, colors[1]});
  push_vertex(Vertex{{x + w, y + h}, {1.0f, 1.0f}, colors[2]});
  push_vertex(Vertex{{x, y + h}, {0.0f, 1.0f}, colors[3]});
  push_triangle(i, i + 1, i + 2);
  push_triangle(i, i + 2, i + 3);
}

void DrawingContext::push_rect(const Rect<f32>& rect, f32 thickness) {
  const f32 x = rect.x(), y = rect.y(), w = rect.w(), h = rect.h();
  const f32 half = thickness * 0.5f;
  push_line({x, y + half}, {x + w, y + half}, thickness);
  push_line({x + w - half, y + thickness}, {x + w - half, y + h - thickness}, thickness);
  push_line({x + w, y + h - half}, {x, y + h - half}, thickness);
  push_line({x + half, y + h - thickness}, {x + half, y + thickness}, thickness);
}

void DrawingContext::push_line(glm::vec2 a, glm::vec2 b, f32 thickness) {
  const glm::vec2 n = line_normal(a, b, thickness);
  const u32 i = last_vertex_index();
  // Grown once for the quad, as the filled rectangle is: curves are thousands of lines.
  std::vector<Vertex>& vertices = render_data.vertex_buffer;
  vertices.resize(vertices.size() + 4);
  Vertex* v = vertices.data() + i;
  v[0] = Vertex{a - n, {0.0f, 0.0f}, Color()};
  v[1] = Vertex{b - n, {1.0f, 0.0f}, Color()};
  v[2] = Vertex{a + n, {1.0f, 1.0f}, Color()};
  v[3] = Vertex{b + n, {0.0f, 1.0f}, Color()};
  std::vector<TriangleDefinition>& triangles = render_data.triangle_buffer;
  triangles.resize(triangles.size() + 2);
  TriangleDefinition* t = triangles.data() + triangles.size() - 2;
  t[0] = TriangleDefinition{{i, i + 1, i + 2}};
  t[1] = TriangleDefinition{{i + 2, i + 1, i + 3}};
  triangles_to_commit += 2;
}

void DrawingContext::push_line_path_with_thickness(glm::vec2 a, glm::vec2 b, f32 thickness) {
  const glm::vec2 n = line_normal(a, b, thickness);
  push_vertex_raw(a - n, {0.0f, 0.0f});
  push_vertex_raw(a + n, {1.0f, 1.0f});
  push_vertex_raw(b - n, {1.0f, 0.0f});
  push_vertex_raw(b + n, {0.0f, 1.0f});
}

void DrawingContext::connect_as_line(u32 from, u32 to) {
  if (to <= from) return;
  const u32 count = to - from;
  for (u32 k = 0; k < count; k += 2) {
    const u32 i0 = from + k % count;
    const u32 i1 = from + (k + 1) % count;
    const u32 i2 = from + (k + 2) % count;
    const u32 i3 = from + (k + 3) % count;
    push_triangle(i0, i1, i2);
    push_triangle(i1, i3, i2);
  }
}

void DrawingContext::push_circle_filled(glm::vec2 origin, f32 radius, usize segments, Color color) {
  if (segments < 3) return;
  const u32 center = last_vertex_index();
  push_vertex(Vertex{origin, glm::vec2(0.0f), color});
  const f32 step = 6.2831855f / static_cast<f32>(segments);
  f32 angle = 0.0f;
  for (usize k = 0; k < segments; ++k) {
    push_vertex(Vertex{on_circle(origin, radius, angle), glm::vec2(0.0f), color});
    angle += step;
  }
  for (usize k = 0; k < segments; ++k) {
    push_triangle(center, center + 1 + static_cast<u32>(k), center + 1 + static_cast<u32>((k + 1) % segments));
  }
}

void DrawingContext::push_rounded_rect_filled(const Rect<f32>& rect, f32 corner_radius, usize corner_subdivisions) {
  const f32 x = rect.x(), y = rect.y(), w = rect.w(), h = rect.h();
  const f32 r = min_ignoring_nan(corner_radius, 0.5f * min_ignoring_nan(w, h));
  const u32 center = last_vertex_index();
  push_vertex_raw({x + w * 0.5f, y + h * 0.5f}, glm::vec2(0.0f));
  const auto point = [this](glm::vec2 p) { push_vertex_raw(p, glm::vec2(0.0f)); };
  const auto arc = [&](const Arc& a, glm::vec2 c) { sweep(a, corner_subdivisions, [&](f32 t) { point(on_circle(c, r, t)); }); };
  point({x, y + h - r});
  point({x, y + r});
  arc(kTopLeft, {x + r, y + r});
  point({x + r, y});
  point({x + w - r, y});
  arc(kTopRight, {x + w - r, y + r});
  point({x + w, y + r});
  point({x + w, y + h - r});
  arc(kBottomRight, {x + w - r, y + h - r});
  point({x + w - r, y + h});
  point({x + r, y + h});
  arc(kBottomLeft, {x + r, y + h - r});
  const u32 first = center + 1;
  const u32 last = last_vertex_index() - 1;
  for (u32 m = first; m < last; ++m) push_triangle(m, m + 1, center);
  push_triangle(last, first, center);
}

void DrawingContext::push_rounded_rect(const Rect<f32>& rect, f32 thickness, f32 corner_radius,
                                       usize corner_subdivisions) {
  const f32 x = rect.x(), y = rect.y(), w = rect.w(), h = rect.h();
  const f32 r = min_ignoring_nan(corner_radius, 0.5f * min_ignoring_nan(w, h));
  const f32 q = thickness * 0.5f;
  const u32 start = last_vertex_index();
  const auto arc = [&](const Arc& a, glm::vec2 c) {
    sweep(a, corner_subdivisions, [&](f32 t) {
      push_vertex_raw(on_circle(c, r - q, t), glm::vec2(0.0f));
      push_vertex_raw(on_circle(c, r + q, t), glm::vec2(0.0f));
    });
  };
  push_line_path_with_thickness({x + q, y + h - thickness - r}, {x + q, y + thickness + r}, thickness);
  arc(kTopLeft, {x + q + r, y + q + r});
  push_line_path_with_thickness({x + r + q, y + q}, {x + w - r - q, y + q}, thickness);
  arc(kTopRight, {x + w - r - q, y + q + r});
  push_line_path_with_thickness({x + w - q, y + thickness + r}, {x + w - q, y + h - thickness - r}, thickness);
  arc(kBottomRight, {x + w - r - q, y + h - r - q});
  push_line_path_with_thickness({x + w - r - q, y + h - q}, {x + r + q, y + h - q}, thickness);
  arc(kBottomLeft, {x + r + q, y + h - r - q});
  connect_as_line(start, last_vertex_index());
}

}  // namespace torvu
