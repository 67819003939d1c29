// Picking: the widget under a screen point, by the triangles of its last drawing.
#include "layout_math.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace ui_picking_cpp {

// Solves p = a + u * ac + v * ab, so u weighs c and v weighs b. With a (0,0), b (4,0), c (0,4),
// the point (1,1) gives u = v = 0.25 and is inside, while (2,2) sums to exactly 1 and is outside.
// Winding does not matter.
bool point_in_triangle(glm::vec2 p, glm::vec2 a, glm::vec2 b, glm::vec2 c) {
  const glm::vec2 ac = c - a;
  const glm::vec2 ab = b - a;
  const glm::vec2 ap = p - a;
  const f32 cc = glm::dot(ac, ac), cb = glm::dot(ac, ab), cp = glm::dot(ac, ap);
  const f32 bb = glm::dot(ab, ab), bp = glm::dot(ab, ap);
  const f32 denominator = cc * bb - cb * cb;
  // Zero means the corners lie on one line or coincide; leaving here avoids dividing by zero.
  if (denominator == 0.0f) return false;
  const f32 inv = 1.0f / denominator;
  const f32 u = (bb * cp - cb * bp) * inv;
  const f32 v = (cc * bp - cb * cp) * inv;
  return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}

// Expects p in the same local space as the vertex positions. Out-of-range triangle or vertex
// indices are skipped, and empty draw data gives no hit.
bool hit_by_triangles(const RenderData& data, glm::vec2 p) {
  const auto& triangles = data.triangle_buffer;
  const auto& vertices = data.vertex_buffer;
  for (const Command& command : data.command_buffer) {
    for (u64 t = command.triangles.start; t < command.triangles.end; ++t) {
      if (t >= triangles.size()) continue;
      const TriangleDefinition& tri = triangles[t];
      if (tri[0] >= vertices.size() || tri[1] >= vertices.size() || tri[2] >= vertices.size()) continue;
      if (point_in_triangle(p, vertices[tri[0]].pos, vertices[tri[1]].pos, vertices[tri[2]].pos)) return true;
    }
  }
  return false;
}

}  // namespace ui_picking_cpp

Handle<UiNode> UserInterface::hit_test(glm::vec2 point) const {
  // A live capture wins wherever the point is.
  if (nodes_.is_valid_handle(captured_node)) return captured_node;
  if (picking_stack.empty()) {
    i32 counter = 0;
    return pick_node(root_canvas, point, counter);
  }
  // The newest restriction is searched first. A miss falls through to the entry below unless
  // `stop` is set, and `stop` counts even when the entry's handle is dead.
  for (auto it = picking_stack.rbegin(); it != picking_stack.rend(); ++it) {
    if (nodes_.is_valid_handle(it->handle)) {
      i32 counter = 0;
      const Handle<UiNode> picked = pick_node(it->handle, point, counter);
      if (picked.is_some()) return picked;
    }
    if (it->stop) return Handle<UiNode>::NONE;
  }
  return Handle<UiNode>::NONE;
}

Handle<UiNode> UserInterface::pick_node(Handle<UiNode> handle, glm::vec2 point, i32& counter) const {
  const Widget& w = node(handle).widget();
  const Rect<f32>& clip = w.clip_bounds;
  // Failing here drops the whole subtree, whereas failing the test on the widget's own triangles
  // still lets its children be searched.
  if (!w.hit_test_visibility.get() || !w.enabled.get() ||
      !(clip.x() + clip.w() > 0.0f && clip.x() < screen_size.x && clip.y() + clip.h() > 0.0f &&
        clip.y() < screen_size.y)) {
    return Handle<UiNode>::NONE;
  }
  const glm::vec2 local = layout_math::transform_point(layout_math::inverse_or_zero(w.visual_transform), point);
  Handle<UiNode> best;
  i32 best_mark = 0;
  if (w.global_visibility && !is_node_clipped(handle, point) &&
      ui_picking_cpp::hit_by_triangles(w.render_data_set.draw_result, local)) {
    best = handle;
    best_mark = counter;
  }
  // A later sibling's pick replaces an earlier one, and a child's pick replaces its parent: if
  // children A and B both lie under the point, B is returned.
  for (const Handle<UiNode> child : w.children) {
    ++counter;
    const Handle<UiNode> picked = pick_node(child, point, counter);
    if (picked.is_some() && counter > best_mark) {
      best = picked;
      best_mark = counter;
    }
  }
  return best;
}

bool UserInterface::is_node_clipped(Handle<UiNode> handle, glm::vec2 point) const {
  Handle<UiNode> h = handle;
  // The point must lie within the clip bounds of the node and its ancestors, borders included. The
  // step bound ends the walk even if parent links form a loop.
  for (usize steps = 0; steps <= nodes_.record_count(); ++steps) {
    const Widget& w = node(h).widget();
    if (!w.global_visibility) return true;
    const Rect<f32>& c = w.clip_bounds;
    const bool inside = c.x() <= point.x && point.x <= c.x() + c.w() && c.y() <= point.y && point.y <= c.y() + c.h();
    if (!inside) return true;
    if (w.parent.is_none()) return false;
    h = w.parent;
  }
  return false;
}

}  // namespace torvu
