// The per-frame update: timers, layout, widget updates, tooltips, cursor and the drawing pass,
// which redraws only invalid widgets and merges the cached drawings into the frame's buffer.
#include <utility>

#include "layout_math.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

// Layout runs first, so the widget updates, the tooltips and the cursor work on this frame's
// positions. Layout events raised after it wait in the queue for a later drain by
// handle_layout_events.
void UserInterface::update(glm::vec2 new_screen_size, f32 dt) {
  for (auto& [button, entry] : double_click_entries) entry.timer -= dt;

  update_layout(new_screen_size);

  // Widgets created or removed by another widget's update go straight into the live set; the
  // pass walks a snapshot and skips handles that died on the way.
  const std::vector<Handle<UiNode>>& updated = methods_registry.on_update.in_order();
  pass_handles_.assign(updated.begin(), updated.end());
  for (const Handle<UiNode> h : pass_handles_) {
    if (!nodes_.is_valid_handle(h)) continue;
    with_taken_out(h, [&](UiNode& taken) { taken->update(dt, *this); });
  }

  update_tooltips(dt);
  update_cursor();

  // Undrawn: nothing is drawn or merged; picking draws the changed widgets' shapes it needs.
  if (!drawing_enabled_) {
    drawing_context.clear();
    return;
  }
  // Widgets draw into buffers apart from the frame's: a widget's drawing trades buffers with the
  // context, so each widget redrawn would otherwise keep a buffer the size of the whole frame.
  std::swap(drawing_context.render_data, widget_buffers_);
  drawing_context.clear();
  draw_node(root_canvas, true);
  // Leftovers of the widget drawing are dropped before the buffers trade back. The frame's buffer
  // still holds the last merged frame, so it is cleared too before anything is merged.
  drawing_context.clear();
  std::swap(drawing_context.render_data, widget_buffers_);
  drawing_context.clear();
  on_top_.clear();
  merge_node(root_canvas, &on_top_);
  // The list stops growing here, since a null on_top makes merge_node take nested draw_on_top
  // widgets in place. With an on-top panel holding an on-top button, the first pass collects just
  // the panel, and this pass merges the button among the panel's children.
  for (usize i = 0; i < on_top_.size(); ++i) merge_node(on_top_[i], nullptr);
  draw_debug_and_focus();
}

// A widget that is still valid ends the descent, so its whole subtree keeps its caches. This
// relies on invalidation clearing visual_valid from the changed widget up to the root: when one
// button changes, the root, its panel and the button are redrawn, while the panel's other children
// are not.
void UserInterface::draw_node(Handle<UiNode> handle, bool parent_enabled) {
  UiNode& n = node_mut(handle);
  const Widget& w = n.widget();
  if (w.visual_valid) return;
  const bool enabled = parent_enabled && w.enabled.get();
  bool pushed = false;
  if (enabled) {
    if (const std::optional<f32> opacity = w.opacity.get()) {
      drawing_context.push_opacity(*opacity);
      pushed = true;
    }
  } else {
    // Descendants of a disabled widget land here too, through parent_enabled, whatever their own
    // flag says; the widget's own opacity is not read in that case.
    drawing_context.push_opacity(0.4f);
    pushed = true;
  }
  drawing_context.push_transform(w.visual_transform);
  n->draw(drawing_context);
  // The cache is kept in two halves, because merge_node puts the children's drawings between them.
  // Transform and opacity stay pushed until both halves are recorded.
  drawing_context.copy_render_data_and_clear(w.render_data_set.draw_result);
  // Children are drawn by index: a child's draw cannot change this list.
  for (usize i = 0; i < node(handle).widget().children.size(); ++i) {
    draw_node(node(handle).widget().children[i], enabled);
  }
  const UiNode& again = node(handle);
  again->draw_after_children(drawing_context);
  drawing_context.copy_render_data_and_clear(again.widget().render_data_set.post_draw_result);
  drawing_context.pop_transform();
  if (pushed) drawing_context.pop_opacity();
  again.widget().visual_valid = true;
}

void UserInterface::merge_node(Handle<UiNode> handle, std::vector<Handle<UiNode>>* on_top) {
  const Widget& w = node(handle).widget();
  if (on_top != nullptr && w.draw_on_top.get()) {
    on_top->push_back(handle);
    return;
  }
  // This cuts off the whole subtree. A hidden on-top widget is still collected by the test above
  // and is dropped here in the second pass.
  if (!w.global_visibility || !is_on_screen(handle)) return;
  // draw_node does not reach a stale widget under a valid ancestor; this stops the frame rather
  // than merging an outdated cache.
  if (!w.visual_valid) panic("assertion failed: node.visual_valid.get()");
  drawing_context.render_data.append(w.render_data_set.draw_result);
  for (const Handle<UiNode> child : w.children) merge_node(child, on_top);
  drawing_context.render_data.append(w.render_data_set.post_draw_result);
}

// Clip bounds that do not meet the parent's are left uncut by calculate_clip_bounds, so overlap
// has to be tested against the ancestors one by one. A row clipped to y 200..220 in a list clipped
// to y 0..100 fails at the list.
bool UserInterface::is_on_screen(Handle<UiNode> handle) const {
  const Widget& w = node(handle).widget();
  const Rect<f32>& clip = w.clip_bounds;
  Handle<UiNode> parent = w.parent;
  for (usize steps = 0; parent.is_some() && steps <= nodes_.record_count(); ++steps) {
    const Widget& ancestor = node(parent).widget();
    if (!layout_math::overlaps_strict(clip, ancestor.clip_bounds)) return false;
    parent = ancestor.parent;
  }
  return true;
}

void UserInterface::update_cursor() {
  cursor_icon = CursorIcon::Default;
  Handle<UiNode> h = picked_node;
  for (usize steps = 0; h.is_some() && steps <= nodes_.record_count(); ++steps) {
    const UiNode& n = node(h);
    const Widget& w = n.widget();
    if (drag_context.is_dragging) {
      if (h != drag_context.drag_node) {
        if (n->accepts_drop(drag_context.drag_node, *this)) {
          cursor_icon = CursorIcon::Crosshair;
          return;
        }
        // Provisional: the climb goes on, and an ancestor that accepts the drop still turns this
        // into Crosshair. The dragged widget itself is passed over without a verdict.
        cursor_icon = CursorIcon::NoDrop;
      }
    } else if (const std::optional<CursorIcon> cursor = w.cursor.get()) {
      cursor_icon = *cursor;
      return;
    }
    h = w.parent;
  }
}

void UserInterface::show_tooltip(const RcUiNodeHandle& tooltip) {
  const glm::vec2 position = node(root_canvas).widget().screen_to_local(cursor_position + glm::vec2(0.0f, 16.0f));
  send(tooltip.handle(), WidgetMessage(WidgetMessage::Visibility{true}));
  send(tooltip.handle(), WidgetMessage(WidgetMessage::Topmost{}));
  send(tooltip.handle(), WidgetMessage(WidgetMessage::DesiredPosition{position}));
  send(tooltip.handle(), WidgetMessage(WidgetMessage::AdjustPositionToFit{}));
}

// The first half moves the active tooltip along: waiting, shown, gone. The second half looks from
// the picked widget upwards and starts, refreshes or replaces it. With a tooltip time of 2
// seconds, hovering the owner resets the timer to 2 in each frame, so the tooltip goes 2 seconds
// after the pointer leaves.
void UserInterface::update_tooltips(f32 dt) {
  const f32 delay = tooltip_appear_delay;
  if (active_tooltip) {
    TooltipEntry& entry = *active_tooltip;
    if (entry.shown) {
      entry.disappear_timer -= dt;
      if (entry.disappear_timer <= 0.0f) {
        send(entry.tooltip.handle(), WidgetMessage(WidgetMessage::Visibility{false}));
        active_tooltip.reset();
      }
    } else {
      bool owner_hovered = false;
      Handle<UiNode> h = picked_node;
      for (usize steps = 0; steps <= nodes_.record_count(); ++steps) {
        const UiNode* n = try_get(h);
        if (n == nullptr) break;
        if (n->widget().tooltip && *n->widget().tooltip == entry.tooltip) {
          owner_hovered = true;
          break;
        }
        h = n->widget().parent;
      }
      if (owner_hovered) {
        entry.appear_timer -= dt;
        if (entry.appear_timer <= 0.0f) {
          entry.shown = true;
          show_tooltip(entry.tooltip);
        }
      } else {
        // The pointer left before the delay ran out. Nothing was shown yet, so no Visibility
        // message is needed.
        active_tooltip.reset();
      }
    }
  }

  Handle<UiNode> h = picked_node;
  for (usize steps = 0; steps <= nodes_.record_count(); ++steps) {
    const UiNode* n = try_get(h);
    if (n == nullptr) break;
    const Widget& w = n->widget();
    if (w.tooltip) {
      const RcUiNodeHandle& tooltip = *w.tooltip;
      const f32 time = w.tooltip_time;
      if (!active_tooltip) {
        active_tooltip = TooltipEntry{tooltip, delay, false, time, time};
      } else if (active_tooltip->tooltip == tooltip) {
        if (active_tooltip->shown) active_tooltip->disappear_timer = time;
      } else {
        // Read before the assignment below, which overwrites the entry they come from.
        const Handle<UiNode> previous = active_tooltip->tooltip.handle();
        const f32 max_time = active_tooltip->max_time;
        active_tooltip = TooltipEntry{tooltip, delay, false, time, max_time};
        send(previous, WidgetMessage(WidgetMessage::Visibility{false}));
      }
      break;
    }
    // Resting the pointer on the tooltip itself keeps it open.
    if (active_tooltip && h == active_tooltip->tooltip.handle()) {
      active_tooltip->disappear_timer = active_tooltip->max_time;
      break;
    }
    h = w.parent;
  }
}

void UserInterface::draw_debug_and_focus() {
  const auto outline = [&](Handle<UiNode> h, Color color) {
    const Rect<f32> b = node(h).widget().screen_bounds();
    const f32 x = b.x(), y = b.y(), w = b.w(), hh = b.h();
    // Lines sit half a unit inside the bounds so that a thickness of 1 stays within them: with the
    // top edge at y 10, the line runs at 10.5 and covers 10 to 11.
    drawing_context.push_line({x, y + 0.5f}, {x + w, y + 0.5f}, 1.0f);
    drawing_context.push_line({x + w, y + hh - 0.5f}, {x, y + hh - 0.5f}, 1.0f);
    drawing_context.push_line({x + w - 0.5f, y + 1.0f}, {x + w - 0.5f, y + hh - 1.0f}, 1.0f);
    drawing_context.push_line({x + 0.5f, y + hh - 1.0f}, {x + 0.5f, y + 1.0f}, 1.0f);
    drawing_context.commit(b, Brush::solid(color), CommandTexture::none(), standard_material.resource, std::nullopt);
  };
  if (visual_debug) {
    if (picked_node.is_some()) outline(picked_node, Color{255, 255, 255, 255});
    if (keyboard_focus_node.is_some()) outline(keyboard_focus_node, Color{0, 255, 0, 255});
  }
  const UiNode* focused = try_get(keyboard_focus_node);
  if (focused == nullptr) return;
  const Widget& w = focused->widget();
  if (!w.global_visibility || !w.accepts_input || !is_on_screen(keyboard_focus_node)) return;
  Rect<f32> bounds = layout_math::clip_by(w.screen_bounds(), w.clip_bounds);
  // Grown by one unit per side to frame the widget: (10, 10, 20, 20) becomes (9, 9, 22, 22).
  bounds = Rect<f32>(bounds.x() - 1.0f, bounds.y() - 1.0f, bounds.w() + 2.0f, bounds.h() + 2.0f);
  drawing_context.push_rounded_rect(bounds, 1.0f, 2.0f, 6);
  drawing_context.commit(bounds, style_brush_or_default(style, "Global.Brush.Highlight"), CommandTexture::none(),
                         standard_material.resource, std::nullopt);
}

}  // namespace torvu
