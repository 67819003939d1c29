// The layout pass: layout events, measure and arrange, visual transforms, global visibility and
// clip bounds.
#include <algorithm>
#include <cmath>
#include <limits>

#include "layout_math.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace ui_layout_cpp {

using layout_math::max_ignore_nan;
using layout_math::min_ignore_nan;

// At or below this, a matrix element or a size is treated as zero, which picks the branch in
// transform_size. NaN and infinity fail the test and count as non-zero.
constexpr f32 kZeroEpsilon = 1.1920929e-6f;

bool counts_as_zero(f32 v) { return std::abs(v) <= kZeroEpsilon; }
bool is_finite(f32 v) { return std::isfinite(v); }

// The layout pass's marks, one byte per slot: a transform root's subtree was visited (for the whole
// pass), and per flag kind, that a walk of this drain already cleared it from the slot to the root.
constexpr u8 kTransformVisited = 1;

u8 walked_mark(LayoutEventKind kind) {
  switch (kind) {
    case LayoutEventKind::MeasureInvalidated: return 2;
    case LayoutEventKind::ArrangeInvalidated: return 4;
    default: return 8;
  }
}

// Both return z when either argument is NaN, since the comparison is then false. Callers pass 0
// times the element as z, so an infinite element makes z NaN and that is the result.
f32 hi(f32 z, f32 p) { return z < p ? p : z; }
f32 lo(f32 z, f32 p) { return z < p ? z : p; }

// lower is the box's smallest x and y, which may be negative after a rotation or flip;
// arrange_node subtracts it to bring the box back into the slot.
struct Box {
  glm::vec2 size;
  glm::vec2 lower;
};

// The bounding box of (0, 0, w, h) under the layout transform. Each product is set against the
// product of 0 with the same element, so an infinite or NaN element propagates.
Box transformed_box(const glm::mat3& m, f32 w, f32 h) {
  const f32 a = m[0][0], b = m[1][0], tx = m[2][0];
  const f32 c = m[0][1], d = m[1][1], ty = m[2][1];
  // Rotating 100 x 20 by 90 degrees (a = 0, b = -1, c = 1, d = 0) gives x from -20 to 0 and y from
  // 0 to 100, so the size is (20, 100) and lower is (-20, 0).
  const glm::vec2 upper((hi(0.0f * a, a * w) + tx) + hi(0.0f * b, b * h), (hi(0.0f * c, c * w) + ty) + hi(0.0f * d, d * h));
  const glm::vec2 lower((lo(0.0f * a, a * w) + tx) + lo(0.0f * b, b * h), (lo(0.0f * c, c * w) + ty) + lo(0.0f * d, d * h));
  return Box{upper - lower, lower};
}

bool layout_differs(glm::vec2 a, glm::vec2 b) { return !(a.x == b.x) || !(a.y == b.y); }

// The tolerance grows with the values: at 100 and 100 it is about 210 * 1.19e-7, or 2.5e-5. Equal
// infinities fail here because their difference is NaN; ge and le still accept them through their
// direct comparison.
bool close(f32 p, f32 q) {
  const f32 e = (p + q + 10.0f) * 1.1920929e-7f;
  return -e < p - q && p - q < e;
}
bool ge(f32 p, f32 q) { return p >= q || close(p, q); }
bool le(f32 p, f32 q) { return q >= p || close(p, q); }

}  // namespace ui_layout_cpp

using namespace ui_layout_cpp;

// Turns the room around a transformed widget into the size offered to it before the transform.
// With a pure scale of 2, room of (200, 100) becomes (100, 50).
glm::vec2 UserInterface::transform_size(glm::vec2 size, const glm::mat3& m) {
  const f32 a = m[0][0], b = m[1][0], c = m[0][1], d = m[1][1];
  if (counts_as_zero(size.x) || counts_as_zero(size.y)) return glm::vec2(0.0f);
  const bool x_inf = std::isinf(size.x);
  const bool y_inf = std::isinf(size.y);
  if (x_inf && y_inf) return glm::vec2(std::numeric_limits<f32>::infinity());
  f32 xc = size.x, yc = size.y;
  // One infinite side borrows the finite one so that the divisions below have finite numerators;
  // the first branch puts infinity back through x_inf and y_inf. Room of (infinity, 50) under the
  // identity matrix stays (infinity, 50).
  if (x_inf) xc = size.y;
  if (y_inf) yc = size.x;
  const f32 det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
                  m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
  // A singular matrix can leave a zero among the divisors below, so it is turned away here with an
  // empty size.
  if (det == 0.0f) return glm::vec2(0.0f);
  constexpr f32 kInf = std::numeric_limits<f32>::infinity();
  f32 w = 0.0f, h = 0.0f;
  if (counts_as_zero(c) || counts_as_zero(b)) {
    const f32 x_a = x_inf ? kInf : std::abs(xc / a);
    const f32 y_d = y_inf ? kInf : std::abs(yc / d);
    if (counts_as_zero(b) && counts_as_zero(c)) {
      w = x_a;
      h = y_d;
    } else if (counts_as_zero(b)) {
      h = min_ignore_nan(y_d, 0.5f * std::abs(xc / c));
      w = x_a - c * h / a;
    } else {
      w = min_ignore_nan(x_a, 0.5f * std::abs(yc / b));
      h = y_d - b * w / d;
    }
  } else if (counts_as_zero(a) || counts_as_zero(d)) {
    const f32 y_b = std::abs(yc / b);
    const f32 x_c = std::abs(xc / c);
    // A quarter turn swaps the axes: room of (200, 100) gives w = 100 and h = 200.
    if (counts_as_zero(a) && counts_as_zero(d)) {
      w = y_b;
      h = x_c;
    } else if (counts_as_zero(a)) {
      h = min_ignore_nan(x_c, 0.5f * std::abs(yc / d));
      w = y_b - d * h / b;
    } else {
      w = min_ignore_nan(y_b, 0.5f * std::abs(xc / a));
      h = x_c - a * w / c;
    }
  } else {
    const f32 x_a = std::abs(xc / a), x_c = std::abs(xc / c), y_b = std::abs(yc / b), y_d = std::abs(yc / d);
    w = 0.5f * min_ignore_nan(x_a, y_b);
    h = 0.5f * min_ignore_nan(y_d, x_c);
    if ((ge(x_a, y_b) && le(x_c, y_d)) || (le(x_a, y_b) && ge(x_c, y_d))) {
      // Halving the limits can leave slack, which is scaled away here. At 30 degrees with room of
      // (100, 100), w and h start at about 57.7, their box is about 78.9 wide, k is about 1.27 and
      // both end near 73.2.
      const Box box = transformed_box(m, w, h);
      const f32 k = min_ignore_nan(xc / box.size.x, yc / box.size.y);
      if (std::isfinite(k)) {
        w *= k;
        h *= k;
      }
    }
  }
  return glm::vec2(w, h);
}

// Results go into cached fields of the widget, so a valid widget asked again with the same room
// returns at once. update_layout calls this for the root; measure_override gets the interface, so
// a widget can measure its children from there.
void UserInterface::measure_node(Handle<UiNode> handle, glm::vec2 available) const {
  const UiNode& node_ref = node(handle);
  const Widget& w = node_ref.widget();
  if (w.measure_valid && w.prev_measure.x == available.x && w.prev_measure.y == available.y) return;
  if (!w.visibility.get()) {
    // A hidden widget takes no room, not even its margins, and its measure_override is not run.
    w.desired_size = glm::vec2(0.0f);
    w.measure_valid = true;
    return;
  }
  w.prev_measure = available;
  const Thickness& margin = w.margin.get();
  const f32 mx = margin.left + margin.right;
  const f32 my = margin.top + margin.bottom;
  const f32 width = w.width.get();
  const f32 height = w.height.get();
  const glm::vec2 min_size = w.min_size.get();
  const glm::vec2 max_size = w.max_size.get();
  // A width of NaN means automatic: the comparison is false, and the room less the margins is
  // offered, but not below zero. Room of 300 with margins of 10 and 10 offers 280.
  glm::vec2 offered(width > 0.0f ? width : max_ignore_nan(available.x - mx, 0.0f),
                    height > 0.0f ? height : max_ignore_nan(available.y - my, 0.0f));
  offered = transform_size(offered, w.layout_transform);
  // An infinite side means unlimited room and is passed on as such; clamping could turn it into
  // max_size.
  if (is_finite(offered.x)) offered.x = layout_math::clamp_safe(offered.x, min_size.x, max_size.x);
  if (is_finite(offered.y)) offered.y = layout_math::clamp_safe(offered.y, min_size.y, max_size.y);

  const glm::vec2 d = node_ref->measure_override(*this, offered);
  const Box box = transformed_box(w.layout_transform, d.x, d.y);
  f32 dx = std::isnan(width) ? box.size.x : width;
  f32 dy = std::isnan(height) ? box.size.y : height;
  // The limits apply to the widget without its margins, and the room caps the sum. Content of 95.2
  // with margins of 5 and 5 gives 105.2, which is rounded up to 106 in room of 200 but held to 100
  // in room of 100.
  dx = layout_math::clamp_safe(dx, min_size.x, max_size.x) + mx;
  dy = layout_math::clamp_safe(dy, min_size.y, max_size.y) + my;
  dx = min_ignore_nan(dx, available.x);
  dy = min_ignore_nan(dy, available.y);
  if (!w.ignore_layout_rounding) {
    dx = std::ceil(dx);
    dy = std::ceil(dy);
  }
  w.desired_size = glm::vec2(dx, dy);
  w.measure_valid = true;
}

void UserInterface::arrange_node(Handle<UiNode> handle, const Rect<f32>& final_rect) const {
  const UiNode& node_ref = node(handle);
  const Widget& w = node_ref.widget();
  if (w.arrange_valid && w.prev_arrange == final_rect) return;
  // Leaves arrange_valid untouched, so a hidden widget is not marked as arranged.
  if (!w.visibility.get()) return;
  w.prev_arrange = final_rect;
  const Thickness& margin = w.margin.get();
  const f32 mx = margin.left + margin.right;
  const f32 my = margin.top + margin.bottom;
  const f32 aw = max_ignore_nan(final_rect.w() - mx, 0.0f);
  const f32 ah = max_ignore_nan(final_rect.h() - my, 0.0f);
  const HorizontalAlignment halign = w.horizontal_alignment.get();
  const VerticalAlignment valign = w.vertical_alignment.get();
  glm::vec2 size(aw, ah);
  // desired_size includes the margins, so they come off again: 106 with margins of 10 in all asks
  // for 96 of the slot. Stretch takes the whole slot, and an explicit width or height overrides
  // both.
  if (halign != HorizontalAlignment::Stretch) size.x = min_ignore_nan(w.desired_size.x - mx, aw);
  if (valign != VerticalAlignment::Stretch) size.y = min_ignore_nan(w.desired_size.y - my, ah);
  if (w.width.get() > 0.0f) size.x = w.width.get();
  if (w.height.get() > 0.0f) size.y = w.height.get();
  size = transform_size(size, w.layout_transform);
  if (!w.ignore_layout_rounding) size = glm::ceil(size);

  glm::vec2 r = node_ref->arrange_override(*this, size);
  r.x = min_ignore_nan(r.x, final_rect.w());
  r.y = min_ignore_nan(r.y, final_rect.h());
  const Box box = transformed_box(w.layout_transform, r.x, r.y);
  // Subtracting lower puts the corner of the transformed box, not the widget's origin, at the
  // margin: with lower.x at -20 the origin moves 20 to the right.
  glm::vec2 pos(final_rect.x() - box.lower.x + margin.left, final_rect.y() - box.lower.y + margin.top);
  // Stretch is centred as well, which shows when a fixed size leaves space over: a box of 100 in
  // room of 280 shifts by 90.
  if (halign == HorizontalAlignment::Center || halign == HorizontalAlignment::Stretch) {
    pos.x += (aw - box.size.x) * 0.5f;
  } else if (halign == HorizontalAlignment::Right) {
    pos.x += aw - box.size.x;
  }
  if (valign == VerticalAlignment::Center || valign == VerticalAlignment::Stretch) {
    pos.y += (ah - box.size.y) * 0.5f;
  } else if (valign == VerticalAlignment::Bottom) {
    pos.y += ah - box.size.y;
  }
  if (!w.ignore_layout_rounding) pos = glm::floor(pos);
  const glm::vec2 old_position = w.actual_local_position;
  const glm::vec2 old_size = w.actual_local_size;
  w.actual_local_size = box.size;
  w.actual_local_position = pos;
  w.arrange_valid = true;
  // Sent only on a real change, so untouched subtrees skip the transform and clip work. The second
  // drain in update_layout picks it up in the same pass.
  if (layout_differs(old_position, pos) || layout_differs(old_size, box.size)) w.send_layout_event(LayoutEventKind::TransformChanged);
}

glm::vec2 UserInterface::screen_to_root_canvas_space(glm::vec2 point) const {
  return node(root_canvas).widget().screen_to_local(point);
}

// Measuring and drawing stop at a valid widget, so the ancestors have to be cleared too for a pass
// to get down to this one. Unlike clear_flag_up this keeps no marks, so it can run outside the
// event loop.
void UserInterface::clear_flag_to_root(Handle<UiNode> handle, LayoutEventKind kind) const {
  Handle<UiNode> h = handle;
  for (usize steps = 0; steps <= nodes_.record_count(); ++steps) {
    const UiNode* n = try_get(h);
    if (n == nullptr) return;
    const Widget& w = n->widget();
    switch (kind) {
      case LayoutEventKind::MeasureInvalidated: w.measure_valid = false; break;
      case LayoutEventKind::ArrangeInvalidated: w.arrange_valid = false; break;
      default: w.visual_valid = false; break;
    }
    if (w.parent.is_none()) return;
    h = w.parent;
  }
}

void UserInterface::handle_layout_events(std::vector<u8>& visited, std::unordered_set<Handle<UiNode>>& roots) {
  using ui_layout_cpp::kTransformVisited;
  if (visited.size() < nodes_.record_count()) visited.resize(nodes_.record_count(), 0);
  // update_layout drains twice, and measuring and arranging in between set flags valid again, so
  // the walk marks must not carry over. The transform marks do carry over, as the collected roots
  // do.
  for (u8& mark : visited) mark &= kTransformVisited;
  // A drain only clears flags and links nothing, so a walk that meets a slot an earlier walk of the
  // same kind passed in this drain would repeat that walk up to the root: it stops there. Rebuilt
  // windows post thousands of invalidations up the same few chains.
  const usize slots = nodes_.record_count();
  const auto clear_flag_up = [&](Handle<UiNode> handle, LayoutEventKind kind) {
    const u8 walked = ui_layout_cpp::walked_mark(kind);
    Handle<UiNode> at = handle;
    for (usize steps = 0; steps <= slots; ++steps) {
      const UiNode* n = try_get(at);
      if (n == nullptr || (visited[at.index()] & walked) != 0) return;
      visited[at.index()] |= walked;
      const Widget& w = n->widget();
      switch (kind) {
        case LayoutEventKind::MeasureInvalidated: w.measure_valid = false; break;
        case LayoutEventKind::ArrangeInvalidated: w.arrange_valid = false; break;
        default: w.visual_valid = false; break;
      }
      if (w.parent.is_none()) return;
      at = w.parent;
    }
  };
  // update_global_visibility can send further events while this loop runs; the loop goes on until
  // the queue is empty, so they are handled in this drain.
  while (std::optional<LayoutEvent> event = layout_events_receiver_.try_recv()) {
    const Handle<UiNode> h = event->handle;
    switch (event->kind) {
      case LayoutEventKind::MeasureInvalidated:
      case LayoutEventKind::ArrangeInvalidated:
      case LayoutEventKind::VisualInvalidated:
        clear_flag_up(h, event->kind);
        break;
      case LayoutEventKind::VisibilityChanged:
        update_global_visibility(h);
        break;
      case LayoutEventKind::ZIndexChanged:
        if (const UiNode* n = try_get(h)) z_index_update_set.insert(n->widget().parent);
        break;
      case LayoutEventKind::TransformChanged: {
        if (!nodes_.is_valid_handle(h)) break;
        if (visited.size() < nodes_.record_count()) visited.resize(nodes_.record_count(), 0);
        if ((visited[h.index()] & kTransformVisited) != 0) break;
        visited[h.index()] |= kTransformVisited;
        // roots keeps the topmost changed widgets. If a child's event came first, the child is in
        // the set until its parent's event walks the subtree and erases it; if the parent came
        // first, the child is already marked and skipped.
        roots.insert(h);
        stack_.clear();
        for (const Handle<UiNode> child : node(h).widget().children) stack_.push_back(child);
        while (!stack_.empty()) {
          const Handle<UiNode> d = stack_.back();
          stack_.pop_back();
          const UiNode* n = try_get(d);
          if (n == nullptr || (visited[d.index()] & kTransformVisited) != 0) {
            if (n != nullptr) roots.erase(d);
            continue;
          }
          visited[d.index()] |= kTransformVisited;
          roots.erase(d);
          for (const Handle<UiNode> child : n->widget().children) stack_.push_back(child);
        }
        break;
      }
    }
  }
  for (const Handle<UiNode> parent : z_index_update_set) {
    UiNode* n = try_get_mut(parent);
    if (n == nullptr) continue;
    clear_flag_to_root(parent, LayoutEventKind::VisualInvalidated);
    auto& children = n->widget_mut().children;
    // Later children are merged later and so end up in front. Equal indices keep their order: A,
    // B, C with 0, 1, 0 become A, C, B.
    std::stable_sort(children.begin(), children.end(), [&](Handle<UiNode> a, Handle<UiNode> b) {
      const UiNode* na = try_get(a);
      const UiNode* nb = try_get(b);
      return (na ? na->widget().z_index.get() : 0) < (nb ? nb->widget().z_index.get() : 0);
    });
  }
  z_index_update_set.clear();
}

// The first drain applies pending invalidations before measuring, arranging needs the desired_size
// that measuring leaves, and the second drain collects the TransformChanged events that arranging
// sent. Both drains share marks and roots, so a subtree is not listed twice and the order of the
// roots does not matter.
void UserInterface::update_layout(glm::vec2 new_screen_size) {
  screen_size = new_screen_size;
  visited_.assign(nodes_.record_count(), 0);
  transform_roots_.clear();
  handle_layout_events(visited_, transform_roots_);
  measure_node(root_canvas, screen_size);
  arrange_node(root_canvas, Rect<f32>(0.0f, 0.0f, screen_size.x, screen_size.y));
  handle_layout_events(visited_, transform_roots_);
  const Rect<f32> screen(0.0f, 0.0f, screen_size.x, screen_size.y);
  for (const Handle<UiNode> h : transform_roots_) {
    update_visual_transform(h);
    if (const UiNode* n = try_get(h)) {
      const UiNode* parent = try_get(n->widget().parent);
      calculate_clip_bounds(h, parent ? parent->widget().clip_bounds : screen);
    }
  }
}

void UserInterface::update_visual_transform(Handle<UiNode> handle) {
  clear_flag_to_root(handle, LayoutEventKind::VisualInvalidated);
  stack_.clear();
  stack_.push_back(handle);
  while (!stack_.empty()) {
    const Handle<UiNode> h = stack_.back();
    stack_.pop_back();
    UiNode* n = try_get_mut(h);
    if (n == nullptr) continue;
    Widget& w = n->widget_mut();
    if (!w.global_visibility) continue;
    // Children are popped after their parent is finished, so the parent's visual_transform read
    // below is already the new one.
    for (const Handle<UiNode> child : w.children) stack_.push_back(child);
    glm::mat3 layout = w.layout_transform;
    // The arranged position replaces whatever translation layout_transform had. A widget at (10,
    // 20) in a parent at (100, 50), with no other transforms, ends at (110, 70).
    layout[2][0] = w.actual_local_position.x;
    layout[2][1] = w.actual_local_position.y;
    glm::mat3 visual = layout * w.render_transform;
    if (const UiNode* parent = try_get(w.parent)) visual = parent->widget().visual_transform * visual;
    const glm::mat3 old = w.visual_transform;
    w.visual_transform = visual;
    n->object().on_visual_transform_changed(old, visual);
    n->widget().visual_valid = false;
  }
}

void UserInterface::update_global_visibility(Handle<UiNode> handle) {
  stack_.clear();
  stack_.push_back(handle);
  while (!stack_.empty()) {
    const Handle<UiNode> h = stack_.back();
    stack_.pop_back();
    UiNode* n = try_get_mut(h);
    if (n == nullptr) continue;
    Widget& w = n->widget_mut();
    // The children come off the stack after this widget is done, so each of them combines its own
    // flag with a parent value that is already settled.
    for (const Handle<UiNode> child : w.children) stack_.push_back(child);
    bool visible = w.visibility.get();
    if (const UiNode* parent = try_get(w.parent)) visible = visible && parent->widget().global_visibility;
    if (visible != w.prev_global_visibility) {
      (void)layout_events_sender_.send(LayoutEvent{LayoutEventKind::MeasureInvalidated, h});
      (void)layout_events_sender_.send(LayoutEvent{LayoutEventKind::ArrangeInvalidated, h});
    }
    w.prev_global_visibility = w.global_visibility;
    w.global_visibility = visible;
  }
}

void UserInterface::calculate_clip_bounds(Handle<UiNode> handle, const Rect<f32>& parent_clip) {
  const Rect<f32> screen(0.0f, 0.0f, screen_size.x, screen_size.y);
  std::vector<std::pair<Handle<UiNode>, Rect<f32>>> pending{{handle, parent_clip}};
  if (!nodes_.is_valid_handle(handle)) panic("The handle must be valid!");
  while (!pending.empty()) {
    const auto [h, p] = pending.back();
    pending.pop_back();
    const UiNode* n = try_get(h);
    if (n == nullptr) continue;
    const Widget& w = n->widget();
    Rect<f32> r = w.clip_to_bounds.get() ? w.screen_bounds() : screen;
    // Rectangles that merely touch are not apart and intersect with a width or height of 0. Those
    // fully apart keep their own bounds, and is_on_screen finds the miss by comparing with the
    // ancestors.
    const bool apart = r.x() > p.x() + p.w() || p.x() > r.x() + r.w() || r.y() > p.y() + p.h() || p.y() > r.y() + r.h();
    if (!apart) {
      // For example, (50, 50, 100, 100) within (0, 0, 100, 100) leaves (50, 50, 50, 50).
      const f32 x0 = std::max(r.x(), p.x());
      const f32 y0 = std::max(r.y(), p.y());
      const f32 x1 = std::min(r.x() + r.w(), p.x() + p.w());
      const f32 y1 = std::min(r.y() + r.h(), p.y() + p.h());
      r = Rect<f32>(x0, y0, x1 - x0, y1 - y0);
    }
    w.clip_bounds = r;
    // Pushed in reverse so that the stack hands the children out first to last.
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) pending.emplace_back(*it, r);
  }
}

}  // namespace torvu
