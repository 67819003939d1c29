// Window input: the cursor, picking, focus, double clicks, drag and drop, and the input
// messages posted to widgets; then the raw events for the widgets that want them.
#include <algorithm>
#include <cmath>
#include <utility>

#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace ui_input_cpp {
// Compared strictly with the distance from the press: from (100, 100), a move to (103, 104) is
// exactly 5 away and starts nothing, while (104, 104), about 5.66 away, starts a drag. Small
// jitter during a click is thus ignored.
constexpr f32 kDragThreshold = 5.0f;
}

void UserInterface::pick(glm::vec2 point) {
  if (!drawing_enabled_) {
    // Picking hits the widgets' drawn shapes: with the drawing pass off, the widgets changed
    // since they were last drawn are drawn now, into their own caches (the frame stays empty).
    std::swap(drawing_context.render_data, widget_buffers_);
    drawing_context.clear();
    draw_node(root_canvas, true);
    std::swap(drawing_context.render_data, widget_buffers_);
    drawing_context.clear();
  }
  const Handle<UiNode> picked = hit_test(point);
  // Two presses on different widgets must not add up to a double click.
  if (picked != picked_node) reset_double_clicks();
  picked_node = picked;
}

// True on the second press within the time slice. Of four quick presses, the first stores count 1
// and gives false, the second finds 1, resets the count to 0 and gives true, the third finds 0 and
// gives false, and the fourth finds 1 and gives true.
bool UserInterface::count_click(MouseButton button) {
  u32 previous = 0;
  auto it = double_click_entries.find(button);
  if (it == double_click_entries.end()) {
    double_click_entries.emplace(button, DoubleClickEntry{double_click_time_slice, 1});
    return false;
  }
  DoubleClickEntry& entry = it->second;
  if (entry.timer > 0.0f) {
    previous = entry.click_count;
    ++entry.click_count;
  } else {
    // The slice ran out, so this press counts as the first of a new pair; previous stays 0 and
    // false is returned.
    entry.timer = double_click_time_slice;
    entry.click_count = 1;
  }
  if (previous == 0) return false;
  entry.click_count = 0;
  entry.timer = double_click_time_slice;
  return true;
}

void UserInterface::find_drag_node() {
  if (picked_node.is_none()) return;
  Handle<UiNode> h = picked_node;
  for (usize steps = 0; h.is_some() && steps <= nodes_.record_count(); ++steps) {
    const Widget& w = node(h).widget();
    if (w.allow_drag.get()) {
      // Only a candidate: the nearest draggable widget from the picked one upwards. The drag
      // itself starts in CursorMoved once the pointer has gone far enough from click_pos.
      drag_context.drag_node = h;
      break;
    }
    h = w.parent;
  }
  drag_context.click_pos = cursor_position;
}

// Must run after pick, as focus goes to the picked widget, or to none when the press hit nothing.
// Unfocus is posted ahead of Focus, and a press on the focused widget posts neither.
void UserInterface::move_focus() {
  const Handle<UiNode> focus = picked_node;
  if (focus == keyboard_focus_node) return;
  if (keyboard_focus_node.is_some()) post(keyboard_focus_node, WidgetMessage(WidgetMessage::Unfocus{}));
  keyboard_focus_node = focus;
  if (focus.is_some()) post(focus, WidgetMessage(WidgetMessage::Focus{}));
}

// Also called for a plain click, where it just forgets the candidate. The Drop message goes to the
// nearest widget upwards with allow_drop and carries drag_node, so it is posted before that handle
// is reset.
void UserInterface::end_drag(bool drop) {
  if (drag_context.is_dragging) {
    drag_context.is_dragging = false;
    cursor_icon = CursorIcon::Default;
    if (drop) {
      Handle<UiNode> h = picked_node;
      for (usize steps = 0; h.is_some() && steps <= nodes_.record_count(); ++steps) {
        const Widget& w = node(h).widget();
        if (w.allow_drop.get()) {
          post(h, WidgetMessage(WidgetMessage::Drop{drag_context.drag_node}));
          break;
        }
        h = w.parent;
      }
    }
  }
  drag_context.drag_node = Handle<UiNode>::NONE;
  if (nodes_.is_valid_handle(drag_context.drag_preview)) {
    remove_node(drag_context.drag_preview);
    drag_context.drag_preview = Handle<UiNode>::NONE;
  }
}

// The visitor updates the interface's own state and posts messages; afterwards the raw event goes
// to the registered listeners. A return inside the visitor leaves just the lambda, so the
// listeners still get the event.
void UserInterface::process_os_event(const UiInputEvent& event) {
  using M = WidgetMessage;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, UiInputEvent::MouseInput>) {
          switch (e.button.kind()) {
            case MouseButton::Kind::Left: mouse_state.left = e.state; break;
            case MouseButton::Kind::Right: mouse_state.right = e.state; break;
            case MouseButton::Kind::Middle: mouse_state.middle = e.state; break;
            default: break;
          }
          if (e.state == ButtonState::Pressed) {
            const Handle<UiNode> before = picked_node;
            pick(cursor_position);
            // The old pick must be read ahead of pick, which overwrites picked_node. A press that
            // lands on a new widget short-circuits here and is not counted.
            const bool double_click = before == picked_node && count_click(e.button);
            find_drag_node();
            move_focus();
            // Posted after the focus change, so a newly focused widget is sent Focus before
            // MouseDown, with DoubleClick last.
            if (picked_node.is_some()) post(picked_node, M(M::MouseDown{cursor_position, e.button}));
            if (double_click && picked_node.is_some()) post(picked_node, M(M::DoubleClick{e.button}));
          } else {
            if (picked_node.is_none()) return;
            post(picked_node, M(M::MouseUp{cursor_position, e.button}));
            end_drag(true);
          }
        } else if constexpr (std::is_same_v<E, UiInputEvent::CursorMoved>) {
          cursor_position = e.position;
          pick(e.position);
          // A drag needs the left button down, a live candidate from find_drag_node and enough
          // distance. is_dragging is set below even when no preview could be made, so this branch
          // runs once per drag.
          if (!drag_context.is_dragging && mouse_state.left == ButtonState::Pressed && picked_node.is_some() &&
              nodes_.is_valid_handle(drag_context.drag_node) &&
              glm::distance(drag_context.click_pos, e.position) > ui_input_cpp::kDragThreshold) {
            const Handle<UiNode> preview = copy_node_with_limit(drag_context.drag_node);
            drag_context.drag_preview = preview;
            if (UiNode* copy = try_get_mut(preview)) {
              copy->widget_mut().opacity.replace_and_mark(0.5f);
              // The preview follows the cursor; taking its whole subtree out of hit testing lets
              // pick find the drop target beneath it.
              stack_.clear();
              stack_.push_back(preview);
              while (!stack_.empty()) {
                const Handle<UiNode> h = stack_.back();
                stack_.pop_back();
                if (UiNode* n = try_get_mut(h)) {
                  n->widget_mut().hit_test_visibility.replace_and_mark(false);
                  for (const Handle<UiNode> child : n->widget().children) stack_.push_back(child);
                }
              }
            }
            drag_context.is_dragging = true;
            post(picked_node, M(M::DragStarted{drag_context.drag_node}));
            cursor_icon = CursorIcon::Crosshair;
          }
          if (drag_context.is_dragging && nodes_.is_valid_handle(drag_context.drag_preview) &&
              nodes_.is_valid_handle(root_canvas)) {
            send(drag_context.drag_preview, M(M::DesiredPosition{screen_to_root_canvas_space(e.position)}));
          }
          // A widget removed by a handler since the last event is passed over.
          if (prev_picked_node.is_some() && prev_picked_node != picked_node) {
            if (UiNode* previous = try_get_mut(prev_picked_node)) {
              // The flag pairs the messages: MouseLeave goes out once for an earlier MouseEnter,
              // and ahead of the new widget's MouseEnter.
              if (previous->widget().is_mouse_directly_over) {
                previous->widget_mut().is_mouse_directly_over = false;
                post(prev_picked_node, M(M::MouseLeave{}));
              }
            }
          }
          if (picked_node.is_some()) {
            Widget& w = node_mut(picked_node).widget_mut();
            if (!w.is_mouse_directly_over) {
              w.is_mouse_directly_over = true;
              post(picked_node, M(M::MouseEnter{}));
            }
            post(picked_node, M(M::MouseMove{cursor_position, mouse_state}));
            if (drag_context.is_dragging) post(picked_node, M(M::DragOver{drag_context.drag_node}));
          }
        } else if constexpr (std::is_same_v<E, UiInputEvent::KeyboardInput>) {
          // Keys go to the focused widget, not the picked one, and are dropped when it is gone or
          // hidden.
          const UiNode* focused = try_get(keyboard_focus_node);
          if (focused == nullptr || !focused->widget().global_visibility) return;
          if (e.state == ButtonState::Pressed) {
            post(keyboard_focus_node, M(M::KeyDown{e.key}));
            if (!e.text.empty()) post(keyboard_focus_node, M(M::Text{e.text}));
          } else {
            post(keyboard_focus_node, M(M::KeyUp{e.key}));
          }
        } else if constexpr (std::is_same_v<E, UiInputEvent::KeyboardModifiersChanged>) {
          keyboard_modifiers = e.modifiers;
        } else if constexpr (std::is_same_v<E, UiInputEvent::MouseWheel>) {
          if (picked_node.is_some()) post(picked_node, M(M::MouseWheel{cursor_position, e.y}));
        } else if constexpr (std::is_same_v<E, UiInputEvent::Touch>) {
          switch (e.phase) {
            case TouchPhase::Started: {
              cursor_position = e.location;
              const Handle<UiNode> before = picked_node;
              pick(e.location);
              // Taps share the left mouse button's entry in the double-click table.
              const bool double_tap = before == picked_node && count_click(MouseButton::left());
              find_drag_node();
              move_focus();
              if (picked_node.is_some()) post(picked_node, M(M::TouchStarted{cursor_position, e.force, e.id}));
              if (double_tap && picked_node.is_some()) {
                post(picked_node, M(M::DoubleTap{cursor_position, e.force, e.id}));
              }
              break;
            }
            case TouchPhase::Moved:
              cursor_position = e.location;
              pick(e.location);
              find_drag_node();
              move_focus();
              if (picked_node.is_some()) post(picked_node, M(M::TouchMoved{cursor_position, e.force, e.id}));
              break;
            case TouchPhase::Ended:
              if (picked_node.is_none()) return;
              post(picked_node, M(M::TouchEnded{cursor_position, e.id}));
              end_drag(true);
              break;
            case TouchPhase::Cancelled:
              if (picked_node.is_none()) return;
              post(picked_node, M(M::TouchCancelled{cursor_position, e.id}));
              // A cancelled touch ends the drag without posting Drop.
              end_drag(false);
              break;
          }
        }
      },
      event.value);

  prev_picked_node = picked_node;

  // Registrations made during the pass are dropped; handles that died on the way are skipped.
  WidgetHandleSet& listeners = methods_registry.handle_os_event;
  pass_handles_.assign(listeners.in_order().begin(), listeners.in_order().end());
  // Taken before the pass, so the comparison below can tell whether a handler changed the set.
  const u64 version = listeners.version();
  for (const Handle<UiNode> h : pass_handles_) {
    if (!nodes_.is_valid_handle(h)) continue;
    with_taken_out(h, [&](UiNode& taken) { taken->handle_os_event(h, *this, event); });
  }
  // Unchanged during the pass: every listener is in the snapshot.
  if (listeners.version() == version) return;
  // The generation is part of the key: when a slot is freed and reused during the pass, say (7, 1)
  // replaced by (7, 2), the newcomer counts as a new registration and is dropped.
  const auto by_slot = [](Handle<UiNode> a, Handle<UiNode> b) {
    return std::pair(a.index(), a.generation()) < std::pair(b.index(), b.generation());
  };
  std::vector<Handle<UiNode>> walked = pass_handles_;
  std::sort(walked.begin(), walked.end(), by_slot);
  listeners.erase_if([&](Handle<UiNode> h) { return !std::binary_search(walked.begin(), walked.end(), h, by_slot); });
}

}  // namespace torvu
