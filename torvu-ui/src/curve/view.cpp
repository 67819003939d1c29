// The curve editor's view transform and its drawing: background, highlight zones, the grid with
// its value labels, the curves, their keys and tangent handles, and a box selection.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "geometry.hpp"
#include "text_draw.hpp"
#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/draw.hpp"

namespace torvu::curve {

namespace curve_view_cpp {

using namespace geometry;
constexpr f32 kAxisReach = 10'000'000.0f;
constexpr f32 kGridSteps[] = {0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 25.0f, 50.0f, 100.0f};

i64 saturating_add_one(i64 v) { return v == std::numeric_limits<i64>::max() ? v : v + 1; }

GridSteps steps_between(f32 low, f32 high, f32 step) {
  return GridSteps{saturating_i64(std::floor(low / step)), saturating_add_one(saturating_i64(std::ceil(high / step))),
                   step};
}

GridSteps steps_along(f32 grid_size, f32 zoom, f32 low, f32 high, f32 pixels) {
  const f32 raw = grid_size / std::clamp(zoom, 0.001f, 1000.0f);
  f32 step = raw;
  for (const f32 s : kGridSteps) {
    if (s >= raw) {
      step = s;
      break;
    }
  }
  // A grid finer than the pixels it is drawn on shows nothing more: widen it, so that a zoom far
  // beyond the limits (or a saved grid size of 0) never draws millions of lines. The step stays
  // finite only about 40 times; an infinite one yields at most two positions.
  const f64 most = static_cast<f64>(pixels > 0.0f ? pixels : 0.0f) + 2.0;
  GridSteps steps = steps_between(low, high, step);
  while (static_cast<f64>(steps.size()) > most && std::isfinite(steps.step)) {
    steps = steps_between(low, high, steps.step * 10.0f);
  }
  return steps;
}

// One cubic segment between local points a and b, sampled every two pixels of its width. Only the
// stretch over [-2, w + 2] is pushed, with the same samples; a sample index whose float is
// shared with the next (past 2^24 samples) gives the same point, so runs of equal points are
// stepped over.
void push_cubic_segment(DrawingContext& ctx, glm::vec2 a, glm::vec2 b, f32 m0, f32 m1, f32 width) {
  const f32 dx = b.x - a.x;
  if (!std::isfinite(a.x) || !std::isfinite(dx)) return;
  const i64 n = saturating_i64(std::abs(dx) * 0.5f);
  if (n < 2) return;
  const f32 d = std::abs(b.y - a.y);
  const f32 last = static_cast<f32>(n - 1);
  const auto sample = [&](f32 index) {
    const f32 t = index / last;
    return glm::vec2(a.x + t * dx, h00(t) * a.y + h10(t) * m0 * d + h01(t) * b.y + h11(t) * m1 * d);
  };
  const f32 low = -2.0f;
  const f32 high = width + 2.0f;
  // -1 before the view, 0 over it, 1 past it, along the direction of the samples: monotonic in
  // the index, so the visible run is found by bisection.
  const auto side = [&](i64 i) {
    const f32 x = sample(static_cast<f32>(i)).x;
    const bool before = dx > 0.0f ? x < low : x > high;
    const bool past = dx > 0.0f ? x > high : x < low;
    return before ? -1 : (past ? 1 : 0);
  };
  const auto first_at_least = [&](int wanted) {
    i64 lo = 0;
    i64 hi = n;
    while (lo < hi) {
      const i64 mid = lo + (hi - lo) / 2;
      if (side(mid) >= wanted) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  const i64 inside_from = first_at_least(0);
  const i64 past_from = first_at_least(1);
  if (inside_from == 0 && past_from > 0) ctx.push_line(a, sample(0.0f), 1.0f);
  // Segments with a sample over the view, and one that crosses it between two samples.
  const i64 segment_from = std::max<i64>(inside_from - 1, 0);
  const i64 segment_to = std::min<i64>(past_from - 1, n - 2);
  if (segment_from > segment_to) return;
  f32 index = static_cast<f32>(segment_from);
  const f32 end = static_cast<f32>(segment_to + 1);
  glm::vec2 previous = sample(index);
  while (index < end) {
    index = std::min(std::max(index + 1.0f, std::nextafter(index, end)), end);
    const glm::vec2 next = sample(index);
    ctx.push_line(previous, next, 1.0f);
    previous = next;
  }
}

void push_box_selection(DrawingContext& ctx, glm::vec2 p0, glm::vec2 p1) {
  const auto [x0, y0] = std::pair(p0.x, p0.y);
  const auto [x1, y1] = std::pair(p1.x, p1.y);
  ctx.push_line({x0, y0 + 0.5f}, {x1, y0 + 0.5f}, 1.0f);
  ctx.push_line({x1, y1 - 0.5f}, {x0, y1 - 0.5f}, 1.0f);
  ctx.push_line({x1 - 0.5f, y0 + 1.0f}, {x1 - 0.5f, y1 - 1.0f}, 1.0f);
  ctx.push_line({x0 + 0.5f, y1 - 1.0f}, {x0 + 0.5f, y0 + 1.0f}, 1.0f);
}

}  // namespace curve_view_cpp

using namespace curve_view_cpp;

// ---- View transform --------------------------------------------------------------------------

void CurveTransform::update_transform(const Rect<f32>& b) {
  bounds = b;
  // Translate by -position, scale by (s.x, -s.y), translate by half the size.
  const f32 tx = scale.x * -position.x + b.w() / 2.0f;
  const f32 ty = -scale.y * -position.y + b.h() / 2.0f;
  curve_to_local = glm::mat3(glm::vec3(scale.x, 0.0f, 0.0f), glm::vec3(0.0f, -scale.y, 0.0f), glm::vec3(tx, ty, 1.0f));
  curve_to_screen = curve_to_local;
  curve_to_screen[2] = glm::vec3(tx + b.x(), ty + b.y(), 1.0f);
  const auto inverse = [&](const glm::mat3& m) {
    if (scale.x == 0.0f || scale.y == 0.0f) return glm::mat3(0.0f);
    return glm::mat3(glm::vec3(1.0f / scale.x, 0.0f, 0.0f), glm::vec3(0.0f, -1.0f / scale.y, 0.0f),
                     glm::vec3(-m[2][0] / scale.x, m[2][1] / scale.y, 1.0f));
  };
  local_to_curve = inverse(curve_to_local);
  screen_to_curve = inverse(curve_to_screen);
}

glm::vec2 CurveTransform::convert(const glm::mat3& matrix, glm::vec2 point) {
  const glm::vec3 v = matrix * glm::vec3(point, 1.0f);
  if (v.z == 0.0f) return {v.x, v.y};
  return {v.x / v.z, v.y / v.z};
}

GridSteps CurveTransform::x_step_iter(f32 grid_size) const {
  const f32 left = convert(screen_to_curve, {bounds.x(), 0.0f}).x;
  const f32 right = convert(screen_to_curve, {bounds.x() + bounds.w(), 0.0f}).x;
  return steps_along(grid_size, scale.x, left, right, bounds.w());
}

GridSteps CurveTransform::y_step_iter(f32 grid_size) const {
  const f32 bottom = convert(screen_to_curve, {0.0f, bounds.y() + bounds.h()}).y;
  const f32 top = convert(screen_to_curve, {0.0f, bounds.y()}).y;
  return steps_along(grid_size, scale.y, bottom, top, bounds.h());
}

// Each conversion copies its matrix out under the lock and converts with the copy.
glm::vec2 CurveEditor::point_to_local_space(glm::vec2 curve_point) const {
  const glm::mat3 m = curve_transform.with([](const CurveTransform& t) { return t.curve_to_local; });
  return CurveTransform::convert(m, curve_point);
}

glm::vec2 CurveEditor::point_to_screen_space(glm::vec2 curve_point) const {
  const glm::mat3 m = curve_transform.with([](const CurveTransform& t) { return t.curve_to_screen; });
  return CurveTransform::convert(m, curve_point);
}

glm::vec2 CurveEditor::screen_to_curve_space(glm::vec2 screen_point) const {
  const glm::mat3 m = curve_transform.with([](const CurveTransform& t) { return t.screen_to_curve; });
  return CurveTransform::convert(m, screen_point);
}

void CurveEditor::colorize(std::vector<CurveKeyViewContainer>& containers,
                           std::span<const std::pair<Uuid, Brush>> colors) {
  for (const auto& [id, brush] : colors) {
    const auto found =
        std::find_if(containers.begin(), containers.end(), [&](const CurveKeyViewContainer& c) { return c.id == id; });
    if (found != containers.end()) found->brush = brush;
  }
}

// ---- Drawing ---------------------------------------------------------------------------------

namespace curve_view_cpp {

// What the drawing steps share: the frame's copy of the view, the widget's clip and material.
struct Frame {
  const CurveEditor& editor;
  const CurveTransform& view;
  DrawingContext& ctx;

  glm::vec2 local(glm::vec2 q) const { return CurveTransform::convert(view.curve_to_local, q); }
  void commit(const Brush& brush) const {
    ctx.commit(editor.widget.clip_bounds, brush, CommandTexture::none(), editor.widget.material_resource(),
               std::nullopt);
  }
};

void draw_curves_in(const Frame& f, std::span<const CurveKeyViewContainer> containers) {
  const f32 width = f.view.bounds.w();
  for (const CurveKeyViewContainer& container : containers) {
    const std::vector<CurveKeyView>& keys = container.keys;
    if (keys.empty()) continue;
    const glm::vec2 k0 = f.local(keys.front().position);
    f.ctx.push_line({0.0f, k0.y}, k0, 1.0f);
    const glm::vec2 kn = f.local(keys.back().position);
    f.ctx.push_line(kn, {width, kn.y}, 1.0f);
    glm::vec2 a = k0;
    for (usize i = 0; i + 1 < keys.size(); ++i) {
      const glm::vec2 b = f.local(keys[i + 1].position);
      const CurveKeyKind& kind = keys[i].kind;
      switch (kind.tag()) {
        case CurveKeyKindTag::Constant:
          f.ctx.push_line(a, {b.x, a.y}, 1.0f);
          f.ctx.push_line({b.x, a.y}, b, 1.0f);
          break;
        case CurveKeyKindTag::Linear:
          f.ctx.push_line(a, b, 1.0f);
          break;
        case CurveKeyKindTag::Cubic:
          push_cubic_segment(f.ctx, a, b, kind.right_tangent(), keys[i + 1].kind.left_tangent(), width);
          break;
      }
      a = b;
    }
    f.commit(container.brush);
  }
}

// The index of the first key of the edited curves with `id` within its curve.
std::optional<usize> index_in_curves(const CurvesContainer& curves, const Uuid& id) {
  for (const CurveKeyViewContainer& container : curves.curves)
    for (usize i = 0; i < container.keys.size(); ++i)
      if (container.keys[i].id == id) return i;
  return std::nullopt;
}

void draw_keys_in(const Frame& f, std::span<const CurveKeyViewContainer> containers, const Brush& brush) {
  const CurveEditor& e = f.editor;
  const f32 half = e.key_size / 2.0f;
  for (const CurveKeyViewContainer& container : containers) {
    for (const CurveKeyView& key : container.keys) {
      const glm::vec2 p = f.local(key.position);
      f.ctx.push_rect_filled(Rect<f32>(p.x - half, p.y - half, e.key_size, e.key_size));
      const bool selected = e.selection && e.selection->selects_key(key.id);
      if (selected && key.kind.is_cubic()) {
        const std::optional<usize> index = index_in_curves(e.curves, key.id);
        if (index && *index >= 1 && *index - 1 < container.keys.size() &&
            container.keys[*index - 1].kind.is_cubic()) {
          const glm::vec2 end = handle_end(p, key.kind.left_tangent(), e.handle_radius, true);
          f.ctx.push_line(p, end, 1.0f);
          f.ctx.push_circle_filled(end, half, 6, Color(255, 255, 255, 255));
        }
        const glm::vec2 end = handle_end(p, key.kind.right_tangent(), e.handle_radius, false);
        f.ctx.push_line(p, end, 1.0f);
        f.ctx.push_circle_filled(end, half, 6, Color(255, 255, 255, 255));
      }
      f.commit(selected ? e.selected_key_brush : brush);
    }
  }
}

}  // namespace curve_view_cpp

void CurveEditor::draw_curves(std::span<const CurveKeyViewContainer> containers, DrawingContext& ctx) const {
  const CurveTransform view = curve_transform.copy();
  draw_curves_in(Frame{*this, view, ctx}, containers);
}

void CurveEditor::draw_keys(std::span<const CurveKeyViewContainer> containers, const Brush& brush,
                            DrawingContext& ctx) const {
  const CurveTransform view = curve_transform.copy();
  draw_keys_in(Frame{*this, view, ctx}, containers, brush);
}

void CurveEditor::draw_labels(DrawingContext& ctx, const CurveTransform& view) const {
  const glm::vec2 corner = CurveTransform::convert(view.screen_to_curve, view.bounds.position);
  const auto label = [&](f32 v, glm::vec2 at) {
    // One text object for every label; a label is a number with one decimal place, written
    // without fmt's arbitrary-precision path for fixed precision.
    char digits[64];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof(digits), v, std::chars_format::fixed, 1);
    text.set_text(std::string_view(digits, written.ptr));
    text.measure();
    text.arrange(text.constraint);
    draw_text_glyphs(ctx, widget, text, CurveTransform::convert(view.curve_to_local, at));
  };
  if (show_y_values) {
    for (const f32 v : view.y_step_iter(grid_size.y)) label(v, {corner.x, v});
  }
  if (show_x_values) {
    for (const f32 v : view.x_step_iter(grid_size.x)) label(v, {v, corner.y});
  }
}

void CurveEditor::draw(DrawingContext& ctx) const {
  const Rect<f32> bounds = widget.screen_bounds();
  // One copy per frame: every conversion below uses it, none takes the lock again.
  const CurveTransform view = curve_transform.with([&](CurveTransform& t) {
    t.update_transform(bounds);
    return t;
  });
  const Frame f{*this, view, ctx};

  ctx.push_rect_filled(Rect<f32>(glm::vec2(0.0f), widget.actual_local_size));
  f.commit(widget.background_brush());

  for (const HighlightZone& zone : highlight_zones) {
    const glm::vec2 p0 = f.local(zone.rect.position);
    const glm::vec2 p1 = f.local(zone.rect.position + zone.rect.size);
    ctx.push_rect_filled(Rect<f32>(p0, p1 - p0));
    f.commit(zone.brush);
  }

  const glm::vec2 a = CurveTransform::convert(view.screen_to_curve, bounds.position);
  const glm::vec2 c = CurveTransform::convert(view.screen_to_curve, bounds.position + bounds.size);
  const f32 gx = grid_size.x / view.scale.x;
  const f32 gy = grid_size.y / view.scale.y;
  const f32 x_from = a.x - std::fmod(a.x, gx) - gx;
  const f32 x_to = c.x - std::fmod(c.x, gx) + gx;
  for (const f32 y : view.y_step_iter(grid_size.y)) ctx.push_line(f.local({x_from, y}), f.local({x_to, y}), 1.0f);
  const f32 y_from = a.y - std::fmod(a.y, gy) + gy;
  const f32 y_to = c.y - std::fmod(c.y, gy) - gy;
  for (const f32 x : view.x_step_iter(grid_size.x)) ctx.push_line(f.local({x, y_from}), f.local({x, y_to}), 1.0f);
  ctx.push_line(f.local({0.0f, -kAxisReach}), f.local({0.0f, kAxisReach}), 2.0f);
  ctx.push_line(f.local({-kAxisReach, 0.0f}), f.local({kAxisReach, 0.0f}), 2.0f);
  f.commit(grid_brush);

  draw_labels(ctx, view);

  if (show_background_curves) {
    draw_curves_in(f, background_curves.curves);
    draw_keys_in(f, background_curves.curves, background_curve_brush);
  }
  draw_curves_in(f, curves.curves);
  draw_keys_in(f, curves.curves, key_brush);

  if (operation_context) {
    if (const auto* box = operation_context->as<OperationContext::BoxSelection>()) {
      // The local corners top-left and bottom-right (curve y points up), so that the four lines
      // lie half a pixel inside the box on every side.
      push_box_selection(ctx, f.local({box->min.x, box->max.y}), f.local({box->max.x, box->min.y}));
      f.commit(Brush::solid(Color(255, 255, 255, 255)));
    }
  }
}

}  // namespace torvu::curve
