// The bit field's cells, once for all eight integer types: geometry, measure, hit test, drawing
// and pointer input over the value's bit pattern.
#include "torvu-ui/bit/bit_layout.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "torvu-ui/draw.hpp"
#include "torvu-ui/draw_known_bounds.hpp"
#include "torvu-ui/message.hpp"
#include "torvu-ui/widget.hpp"
#include "torvu-ui/widget_message.hpp"
#include "label_icon.hpp"

namespace torvu {

std::string_view bit_state_name(BitState state) {
  switch (state) {
    case BitState::Normal:
      return "Normal";
    case BitState::Hovered:
      return "Hovered";
    case BitState::Pressed:
      return "Pressed";
  }
  return "Normal";
}

namespace bit_layout {

namespace {

constexpr usize kBitsPerGroup = 8;

usize byte_groups(usize bit_count) { return (bit_count + kBitsPerGroup - 1) / kBitsPerGroup; }

}  // namespace

usize bytes_per_row(f32 width) {
  const f32 quotient = (width - 144.0f) / 168.0f;
  // std::max keeps a NaN first argument, and a plain conversion of NaN, an infinity or anything
  // at or past 2^64 is undefined: each is decided here before converting.
  if (std::isnan(quotient) || quotient <= 0.0f) return 1;
  constexpr usize kMax = std::numeric_limits<usize>::max();
  // 2^64 exactly: the first f32 a usize cannot hold.
  constexpr f32 kLimit = 18446744073709551616.0f;
  if (quotient >= kLimit) return kMax;
  const usize whole = static_cast<usize>(std::floor(quotient));
  return whole == kMax ? kMax : whole + 1;
}

glm::vec2 measure(usize bit_count, f32 available_width) {
  const usize groups = byte_groups(bit_count);
  const usize per_row = std::isfinite(available_width) ? bytes_per_row(available_width) : 2;
  const usize columns = std::min(per_row, groups);
  const usize rows = groups / per_row + (groups % per_row != 0 ? 1 : 0);
  const auto gaps = [](usize n) { return n > 0 ? static_cast<f32>(n - 1) : 0.0f; };
  return {static_cast<f32>(columns) * kMeasuredGroupWidth + gaps(columns) * kMeasuredGroupGap,
          static_cast<f32>(rows) * kMeasuredRowHeight + gaps(rows) * kMeasuredRowGap};
}

Rect<f32> cell_rect(usize bit, usize bytes_per_row) {
  const usize group = bit / kBitsPerGroup;
  const usize row = group / bytes_per_row;
  const usize column = group % bytes_per_row;
  const f32 x = static_cast<f32>(column) * kGroupPitch + static_cast<f32>(bit % kBitsPerGroup) * kCellPitch;
  return Rect<f32>(x, static_cast<f32>(row) * kRowPitch, kCellSize, kCellSize);
}

Rect<f32> label_rect(usize bit, usize bytes_per_row) {
  const Rect<f32> cell = cell_rect(bit, bytes_per_row);
  return Rect<f32>(cell.x() + kLabelInset, cell.y() + kLabelInset, kLabelSize, kLabelSize);
}

std::optional<usize> hit_test(glm::vec2 local, f32 width, usize bit_count) {
  // NaN fails both comparisons: no cell.
  if (!(local.x >= 0.0f) || !(local.y >= 0.0f)) return std::nullopt;
  const usize groups = byte_groups(bit_count);
  // More bytes per row than there are groups places them as one row of all groups would.
  const usize per_row = std::min(bytes_per_row(width), groups);
  // Cells never touch, so the one cell that may hold the point is found directly; the bounds are
  // compared as the cells are placed, edges included.
  const f32 row_f = std::floor(local.y / kRowPitch);
  const f32 column_f = std::floor(local.x / kGroupPitch);
  if (row_f >= static_cast<f32>(groups) || column_f >= static_cast<f32>(per_row)) return std::nullopt;
  const auto row = static_cast<usize>(row_f);
  const auto column = static_cast<usize>(column_f);
  const f32 in_group = local.x - static_cast<f32>(column) * kGroupPitch;
  const auto position = static_cast<usize>(std::floor(in_group / kCellPitch));
  const usize group = row * per_row + column;
  if (position >= kBitsPerGroup || group >= groups) return std::nullopt;
  const usize bit = group * kBitsPerGroup + position;
  if (bit >= bit_count) return std::nullopt;
  const Rect<f32> cell = cell_rect(bit, per_row);
  if (local.x > cell.x() + kCellSize || local.y > cell.y() + kCellSize) return std::nullopt;
  return bit;
}

glm::vec2 screen_to_local(const glm::mat3& transform, glm::vec2 screen) {
  if (glm::determinant(transform) == 0.0f) return screen;
  const glm::vec3 p = glm::inverse(transform) * glm::vec3(screen, 1.0f);
  if (p.z == 0.0f) return {p.x, p.y};
  return {p.x / p.z, p.y / p.z};
}

namespace {

constexpr Color kSetFill = Color::from_rgba(80, 118, 178, 255);
constexpr Color kClearFill = Color::from_rgba(0, 0, 0, 0);
constexpr Color kCurrentSetFill = Color::from_rgba(50, 88, 148, 255);
constexpr Color kCurrentClearFill = Color::from_rgba(72, 61, 139, 255);
constexpr Color kOutline = Color::from_rgba(20, 20, 20, 255);
constexpr Color kLabelTint = Color::from_rgba(200, 200, 200, 255);

bool bit_of(u64 value, usize bit) { return ((value >> bit) & 1u) != 0; }

// The vertices and triangles of one cell's fill or outline at the origin, made once by the drawing
// context's own primitive: every cell is the same shape moved, and copying it saves the corner
// arcs' sines and cosines of up to 64 cells on every draw. The shape's bounds come from the same
// points, so a moved cell's bounds are the moved bounds (adding one offset keeps the order of the
// rounded sums), and the commits need no pass over the indices.
struct CellShape {
  std::vector<Vertex> vertices;
  std::vector<TriangleDefinition> triangles;
  glm::vec2 lo{0.0f};
  glm::vec2 hi{0.0f};
};

CellShape make_cell_shape(bool outline) {
  DrawingContext ctx;
  const Rect<f32> cell(0.0f, 0.0f, kCellSize, kCellSize);
  if (outline) {
    ctx.push_rounded_rect(cell, kOutlineThickness, kCornerRadius, kCornerSegments);
  } else {
    ctx.push_rounded_rect_filled(cell, kCornerRadius, kCornerSegments);
  }
  CellShape shape;
  for (const Vertex& v : ctx.render_data.vertex_buffer) shape.vertices.push_back(Vertex{v.pos, glm::vec2(0.0f), Color()});
  shape.triangles = ctx.render_data.triangle_buffer;
  // Over the named vertices in index order, a bound moving only when strictly passed, as commit's
  // pass does (the shape's points are finite).
  shape.lo = shape.hi = shape.vertices[shape.triangles.front().indices[0]].pos;
  for (const TriangleDefinition& t : shape.triangles) {
    for (const u32 index : t.indices) {
      shape.lo = glm::min(shape.lo, shape.vertices[index].pos);
      shape.hi = glm::max(shape.hi, shape.vertices[index].pos);
    }
  }
  return shape;
}

const CellShape& cell_shape(bool outline) {
  static const CellShape fill = make_cell_shape(false);
  static const CellShape frame = make_cell_shape(true);
  return outline ? frame : fill;
}

// The bounds of what one commit holds, grown as cells and labels are pushed.
struct PendingBounds {
  glm::vec2 lo{std::numeric_limits<f32>::infinity()};
  glm::vec2 hi{-std::numeric_limits<f32>::infinity()};

  void add(glm::vec2 a, glm::vec2 b) {
    lo = glm::min(lo, a);
    hi = glm::max(hi, b);
  }
  // The rectangle `commit` makes of the same corners; then empty again.
  Rect<f32> take() {
    const Rect<f32> rect(lo, hi - lo);
    *this = PendingBounds();
    return rect;
  }
};

// What push_vertex_raw and push_triangle would append: the shape copied whole, then moved in
// place (a loop per element that the compiler can vectorise, where one push_back an element
// could not be).
void push_cell_shape(DrawingContext& ctx, const CellShape& shape, glm::vec2 at, PendingBounds& bounds) {
  std::vector<Vertex>& vertices = ctx.render_data.vertex_buffer;
  std::vector<TriangleDefinition>& triangles = ctx.render_data.triangle_buffer;
  const usize first_vertex = vertices.size();
  const usize first_triangle = triangles.size();
  const auto base = static_cast<u32>(first_vertex);
  vertices.insert(vertices.end(), shape.vertices.begin(), shape.vertices.end());
  triangles.insert(triangles.end(), shape.triangles.begin(), shape.triangles.end());
  for (Vertex* v = vertices.data() + first_vertex, *v_end = vertices.data() + vertices.size(); v != v_end; ++v) {
    v->pos += at;
  }
  for (TriangleDefinition* t = triangles.data() + first_triangle, *t_end = triangles.data() + triangles.size();
       t != t_end; ++t) {
    t->indices[0] += base;
    t->indices[1] += base;
    t->indices[2] += base;
  }
  ctx.triangles_to_commit += shape.triangles.size();
  bounds.add(shape.lo + at, shape.hi + at);
}

void push_label(DrawingContext& ctx, usize bit, usize per_row, PendingBounds& bounds) {
  const auto glyph = static_cast<f32>(bit % kGlyphCount);
  const f32 u0 = glyph / static_cast<f32>(kGlyphCount);
  const f32 u1 = (glyph + 1.0f) / static_cast<f32>(kGlyphCount);
  const std::array<glm::vec2, 4> uv{glm::vec2(u0, 0.0f), glm::vec2(u1, 0.0f), glm::vec2(u1, 1.0f),
                                    glm::vec2(u0, 1.0f)};
  const Rect<f32> rect = label_rect(bit, per_row);
  ctx.push_rect_filled(rect, &uv);
  // The corners push_rect_filled places; the label's size is positive.
  bounds.add(rect.position, rect.position + rect.size);
}

}  // namespace

void draw(DrawingContext& ctx, const Widget& widget, u64 value, usize bit_count, BitState state,
          usize current_bit) {
  // No current cell while Normal, nor for an index past the cells.
  const bool has_current = state != BitState::Normal && current_bit < bit_count;
  const usize per_row = bytes_per_row(widget.actual_local_size.x);
  const Rect<f32>& clip = widget.clip_bounds;
  const MaterialResource& material = widget.material_resource();
  PendingBounds bounds;
  const auto commit = [&](Color color, CommandTexture texture) {
    commit_with_bounds(ctx, clip, bounds.take(), Brush::solid(color), std::move(texture), material, std::nullopt);
  };
  const CellShape& fill_shape = cell_shape(false);
  const CellShape& outline_shape = cell_shape(true);
  const auto fill = [&](usize bit) { push_cell_shape(ctx, fill_shape, cell_rect(bit, per_row).position, bounds); };
  const auto is_current = [&](usize bit) { return has_current && current_bit == bit; };

  for (usize bit = 0; bit < bit_count; ++bit)
    if (bit_of(value, bit) && !is_current(bit)) fill(bit);
  commit(kSetFill, CommandTexture::none());
  for (usize bit = 0; bit < bit_count; ++bit)
    if (!bit_of(value, bit) && !is_current(bit)) fill(bit);
  commit(kClearFill, CommandTexture::none());
  if (has_current) {
    fill(current_bit);
    commit(bit_of(value, current_bit) ? kCurrentSetFill : kCurrentClearFill, CommandTexture::none());
  }
  for (usize bit = 0; bit < bit_count; ++bit) {
    if (bit_of(value, bit)) push_cell_shape(ctx, outline_shape, cell_rect(bit, per_row).position, bounds);
  }
  commit(kOutline, CommandTexture::none());

  const std::optional<TextureResource>& icon = label_icon();
  const auto labels = [&] { return icon ? CommandTexture::texture(*icon) : CommandTexture::none(); };
  for (usize bit = 0; bit < bit_count; ++bit)
    if (bit_of(value, bit)) push_label(ctx, bit, per_row, bounds);
  commit(kLabelTint, labels());
  for (usize bit = 0; bit < bit_count; ++bit)
    if (!bit_of(value, bit)) push_label(ctx, bit, per_row, bounds);
  commit(kLabelTint, labels());
}

namespace {

u64 all_bits(usize bit_count) { return bit_count >= 64 ? ~u64(0) : (u64(1) << bit_count) - 1; }

}  // namespace

std::optional<u64> handle_pointer(const UiMessage& message, const Widget& widget, u64 value, usize bit_count,
                                  PointerFields fields) {
  if (message.destination() != widget.handle) return std::nullopt;
  const WidgetMessage* input = message.data<WidgetMessage>();
  if (input == nullptr) return std::nullopt;
  const bool from_widget = message.direction() == MessageDirection::FromWidget;
  const f32 width = widget.actual_local_size.x;

  if (const auto* move = input->as<WidgetMessage::MouseMove>(); move != nullptr && from_widget) {
    fields.bit_state = BitState::Normal;
    const bool held = move->state.left == ButtonState::Pressed;
    // A release this widget did not see (outside it) ends the press all the same.
    if (!held) fields.painting = false;
    const std::optional<usize> hit = hit_test(screen_to_local(widget.visual_transform, move->pos), width, bit_count);
    if (!hit) return std::nullopt;
    fields.current_bit = *hit;
    std::optional<u64> wanted;
    if (held && fields.painting) {
      fields.bit_state = BitState::Pressed;
      const u64 painted = with_bit(value, *hit, fields.current_value);
      if (painted != value) wanted = painted;
    } else {
      // Held without a press that began on a cell here (a drag from elsewhere): hover only.
      fields.bit_state = BitState::Hovered;
    }
    widget.invalidate_visual();
    return wanted;
  }
  if (const auto* down = input->as<WidgetMessage::MouseDown>(); down != nullptr && from_widget) {
    fields.bit_state = BitState::Normal;
    const bool left = down->button == MouseButton::left();
    if (left) fields.painting = false;
    const std::optional<usize> hit = hit_test(screen_to_local(widget.visual_transform, down->pos), width, bit_count);
    if (!hit) return std::nullopt;
    fields.current_bit = *hit;
    const u64 mask = u64(1) << *hit;
    if (left) {
      message.set_handled(true);
      fields.bit_state = BitState::Pressed;
      fields.current_value = (value & mask) == 0;
      fields.painting = true;
      return with_bit(value, *hit, fields.current_value);
    }
    if (down->button == MouseButton::right()) {
      fields.bit_state = BitState::Hovered;
      message.set_handled(true);
      return (value & mask) != 0 ? all_bits(bit_count) & ~mask : mask;
    }
    return std::nullopt;
  }
  const auto* up = input->as<WidgetMessage::MouseUp>();
  if ((up != nullptr && up->button == MouseButton::left()) || input->as<WidgetMessage::MouseLeave>() != nullptr) {
    fields.bit_state = BitState::Normal;
    fields.painting = false;
    widget.invalidate_visual();
  }
  return std::nullopt;
}

}  // namespace bit_layout
}  // namespace torvu
