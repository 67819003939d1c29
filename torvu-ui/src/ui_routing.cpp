// Message routing: previews, delivery to the destination and (bubbling) its ancestors, and the
// user interface's own reactions to the tree, focus and placement requests.
#include <algorithm>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

// Handles queued messages until one is due to the caller. SyncOnly messages are routed and reacted
// to here but not returned, so one call may process several; nullopt means the queue ran dry.
std::optional<UiMessage> UserInterface::poll_message() {
  while (std::optional<UiMessage> taken = receiver_.try_recv()) {
    UiMessage& message = *taken;
    // A message whose destination is not a live node goes straight back to the caller, without
    // previews, routing or reactions.
    if (!nodes_.is_valid_handle(message.destination())) return taken;
    if (render_mode == RenderMode::OnChanges) need_render = true;
    // Done before any handler runs, so that handlers of such a message see current layout values.
    if (message.payload().need_perform_layout()) update_layout(screen_size);

    const std::vector<Handle<UiNode>>& previewers = methods_registry.preview_message.in_order();
    // Works on a copy, since a previewer gets the whole interface and may add or remove widgets,
    // which changes the registry's list. Handles that die on the way are skipped by try_get_mut.
    pass_handles_.assign(previewers.begin(), previewers.end());
    for (const Handle<UiNode> h : pass_handles_) {
      if (UiNode* n = try_get_mut(h)) n->object().preview_message(*this, message);
    }

    if (message.routing() == MessageRouting::DestinationOnly) {
      route_to(message.destination(), message);
    } else {
      // The chain from the destination up to its root is fixed before the first handler runs, so
      // relinking a widget in a handler does not change who receives this message. The step bound
      // stops the walk if parent links form a loop.
      bubble_queue_.clear();
      Handle<UiNode> h = message.destination();
      for (usize steps = 0; steps <= nodes_.record_count(); ++steps) {
        const UiNode* n = try_get(h);
        if (n == nullptr) break;
        bubble_queue_.push_back(h);
        h = n->widget().parent;
        if (h.is_none()) break;
      }
      // By index: handlers may queue further messages, never touch this chain.
      for (usize i = 0; i < bubble_queue_.size(); ++i) route_to(bubble_queue_[i], message);
    }

    // Reactions come after routing, so they see whether a handler marked the message as handled
    // and any change the handlers made to the tree.
    if (const WidgetMessage* payload = message.data<WidgetMessage>()) apply_reactions(message, *payload);
    if (message.delivery() == MessageDelivery::SyncOnly) continue;
    return taken;
  }
  return std::nullopt;
}

void UserInterface::route_to(Handle<UiNode> handle, UiMessage& message) {
  // A handler may remove its own window (and the chain above it): dead links are passed over.
  if (!nodes_.is_valid_handle(handle)) return;
  with_taken_out(handle, [&](UiNode& taken) { taken->handle_routed_message(*this, message); });
}

// Asking for the current focus again posts nothing, which also keeps the Focus reaction from
// repeating itself. On a change the old widget's Unfocus is posted ahead of the new one's Focus;
// NONE just clears the focus.
void UserInterface::request_focus(Handle<UiNode> widget) {
  if (widget == keyboard_focus_node) return;
  if (keyboard_focus_node.is_some()) post(keyboard_focus_node, WidgetMessage(WidgetMessage::Unfocus{}));
  keyboard_focus_node = widget;
  if (widget.is_some()) post(widget, WidgetMessage(WidgetMessage::Focus{}));
}

// Carries out what a widget message asks of the interface itself. Payload kinds without a branch
// here do nothing.
void UserInterface::apply_reactions(const UiMessage& message, const WidgetMessage& payload) {
  using M = WidgetMessage;
  const Handle<UiNode> dest = message.destination();
  // Checked anew, because a handler may have removed the destination since poll_message looked.
  const bool dest_valid = nodes_.is_valid_handle(dest);
  const auto desired_position = [&](glm::vec2 position) { send(dest, M(M::DesiredPosition{position})); };
  // Call this with a live destination only, as it reads the node directly. The space is the
  // parent's size, or the screen's for a widget without a parent.
  const auto space_and_size = [&]() {
    const Widget& w = node(dest).widget();
    const glm::vec2 size = w.actual_initial_size();
    const glm::vec2 space = w.parent.is_some() ? node(w.parent).widget().actual_initial_size() : screen_size;
    return std::pair(space, size);
  };
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, M::MouseUp>) {
          // Opens a context menu for an unhandled right click. The search starts at the picked
          // widget, not at the message's destination, and climbs until an ancestor carries a menu.
          if (c.button != MouseButton::right() || message.handled() || !nodes_.is_valid_handle(picked_node)) return;
          Handle<UiNode> owner = picked_node;
          for (usize steps = 0; steps <= nodes_.record_count(); ++steps) {
            const UiNode* n = try_get(owner);
            if (n == nullptr) return;
            if (n->widget().context_menu) {
              // The menu opens at the cursor for the widget that carries it and relays to the
              // widget that was clicked.
              const Handle<UiNode> menu = n->widget().context_menu->handle();
              send(menu, PopupMessage(PopupMessage::Placement{Placement::cursor(owner)}));
              send(menu, PopupMessage(PopupMessage::Open{}));
              send(menu, PopupMessage(PopupMessage::Owner{picked_node}));
              return;
            }
            owner = n->widget().parent;
          }
        } else if constexpr (std::is_same_v<C, M::Focus>) {
          // Only requests sent to the widget count. Without the direction check, a notification
          // coming from a widget would be taken as a new request.
          if (dest_valid && message.direction() == MessageDirection::ToWidget) request_focus(dest);
        } else if constexpr (std::is_same_v<C, M::Unfocus>) {
          // Giving up focus hands it to the root canvas instead of leaving it empty.
          if (dest_valid && message.direction() == MessageDirection::ToWidget) request_focus(root_canvas);
        } else if constexpr (std::is_same_v<C, M::Topmost> || std::is_same_v<C, M::Lowermost>) {
          if (!dest_valid) return;
          const Handle<UiNode> parent = node(dest).widget().parent;
          if (parent.is_none()) return;
          Widget& p = node_mut(parent).widget_mut();
          // Reordering is a removal followed by an insertion in the same parent. Topmost on A in
          // [A, B, C] gives [B, C, A], and pick_node then prefers A where they overlap, since
          // later siblings win.
          p.remove_child(dest);
          p.add_child(dest, std::is_same_v<C, M::Lowermost>);
        } else if constexpr (std::is_same_v<C, M::Unlink>) {
          if (!dest_valid) return;
          isolate_node(dest);
          if (auto linked = link_nodes(dest, root_canvas); !linked) return;
          // The desired position is sent in root canvas space because the root canvas is now the
          // parent.
          desired_position(screen_to_root_canvas_space(node(dest).widget().screen_position()));
        } else if constexpr (std::is_same_v<C, M::Remove>) {
          if (dest_valid) remove_node(dest);
        } else if constexpr (std::is_same_v<C, M::LinkWith> || std::is_same_v<C, M::LinkWithReverse>) {
          if (!dest_valid || !nodes_.is_valid_handle(c.parent)) return;
          if (auto linked = link_nodes_ex(dest, c.parent, std::is_same_v<C, M::LinkWithReverse>); !linked) {
            Log::err(linked.error().to_string());
          }
        } else if constexpr (std::is_same_v<C, M::ReplaceChildren>) {
          if (!dest_valid) return;
          // A copy is needed, as isolating and removing children changes the list being walked.
          const std::vector<Handle<UiNode>> current = node(dest).widget().children;
          for (const Handle<UiNode> child : current) {
            if (!nodes_.is_valid_handle(child)) continue;
            // Children that stay are parked under the root canvas and linked again below, so the
            // final order follows the request. With [A, B] now and [B, C] requested, A is removed,
            // B is parked, then B and C are linked.
            if (std::find(c.children.begin(), c.children.end(), child) != c.children.end()) {
              isolate_node(child);
              (void)link_nodes(child, root_canvas);
            } else {
              remove_node(child);
            }
          }
          for (const Handle<UiNode> child : c.children) {
            // Checked again because the removals above free whole subtrees: a requested child that
            // sat inside a removed one is gone by now and is skipped.
            if (!nodes_.is_valid_handle(child) || !nodes_.is_valid_handle(dest)) continue;
            if (auto linked = link_nodes(child, dest); !linked) Log::err(linked.error().to_string());
          }
        } else if constexpr (std::is_same_v<C, M::Align>) {
          if (!dest_valid || !nodes_.is_valid_handle(c.relative_to)) return;
          const Widget& w = node(dest).widget();
          const Widget& relative = node(c.relative_to).widget();
          const glm::vec2 r = relative.screen_position();
          const glm::vec2 rs = relative.actual_global_size();
          const glm::vec2 ds = w.actual_global_size();
          const Thickness& m = c.margin;
          glm::vec2 anchor(0.0f);
          switch (c.horizontal_alignment) {
            case HorizontalAlignment::Stretch: anchor.x = 0.0f; break;
            case HorizontalAlignment::Left: anchor.x = r.x + m.left; break;
            case HorizontalAlignment::Center: anchor.x = r.x + (rs.x + ds.x + m.left + m.right) * 0.5f; break;
            // Worked in screen space: a relative widget at 100 with width 200, a destination of
            // width 50 and a right margin of 10 give 240, so the right edge lands at 290, 10 short
            // of 300.
            case HorizontalAlignment::Right: anchor.x = r.x + rs.x - ds.x - m.right; break;
          }
          switch (c.vertical_alignment) {
            case VerticalAlignment::Stretch: anchor.y = 0.0f; break;
            case VerticalAlignment::Top: anchor.y = r.y + m.top; break;
            case VerticalAlignment::Center: anchor.y = r.y + (rs.y + ds.y + m.top + m.bottom) * 0.5f; break;
            case VerticalAlignment::Bottom: anchor.y = r.y + rs.y - ds.y - m.bottom; break;
          }
          // The anchor is in screen space while a desired position is relative to the parent,
          // hence the conversion. Without a live parent nothing is sent.
          if (const UiNode* parent = try_get(w.parent)) desired_position(parent->widget().screen_to_local(anchor));
        } else if constexpr (std::is_same_v<C, M::Center>) {
          if (!dest_valid) return;
          const auto [space, size] = space_and_size();
          // A widget 200 wide in a space 800 wide goes to 300, leaving equal room on both sides.
          desired_position((space - size) * 0.5f);
        } else if constexpr (std::is_same_v<C, M::AdjustPositionToFit>) {
          if (!dest_valid) return;
          const auto [space, size] = space_and_size();
          // Negative positions are raised to zero first, then the overflow at the far edge is
          // taken off per axis. At 350 with size 100 in a space of 400, the end is at 450, so the
          // position drops by 50 to 300.
          glm::vec2 p = glm::max(node(dest).widget().actual_local_position, glm::vec2(0.0f));
          for (int axis = 0; axis < 2; ++axis) {
            if (p[axis] + size[axis] > space[axis]) p[axis] -= p[axis] + size[axis] - space[axis];
          }
          desired_position(p);
        } else if constexpr (std::is_same_v<C, M::RenderTransform>) {
          // Picking inverts the visual transform to bring the point into local space, so it has to
          // follow a changed render transform.
          if (dest_valid) update_visual_transform(dest);
        } else if constexpr (std::is_same_v<C, M::ContextMenu>) {
          // Stores the menu that the right-click search in the MouseUp branch looks for.
          if (dest_valid) node_mut(dest).widget_mut().context_menu = c.menu;
        } else if constexpr (std::is_same_v<C, M::Tooltip>) {
          if (dest_valid) node_mut(dest).widget_mut().tooltip = c.tooltip;
        }
      },
      payload.value);
}

}  // namespace torvu
