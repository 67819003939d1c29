/*
 * Moves keyboard focus with Tab among the widgets below a layer. Each Tab press walks the tree
 * afresh, sorts the candidates by tab_index, looks up the focused one and sends Focus to its
 * neighbour. Nothing is cached, so changes to the tree or the indices count from the next press.
 * Bringing the target into view is left to a process-wide hook, which is null until one is set.
 */
#include "torvu-ui/navigation.hpp"

#include <algorithm>
#include <atomic>

#include "torvu-core/panic.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace navigation_cpp {

struct OrderedHandle {
  usize tab_index;
  Handle<UiNode> handle;
};

std::atomic<BringIntoViewHook>& hook() {
  static std::atomic<BringIntoViewHook> value{nullptr};
  return value;
}

}  // namespace navigation_cpp

void set_bring_into_view_hook(BringIntoViewHook hook) { navigation_cpp::hook().store(hook); }

void NavigationLayer::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const WidgetMessage* msg = message.data<WidgetMessage>();
  if (msg == nullptr) return;
  const auto* key = msg->as<WidgetMessage::KeyDown>();
  if (key == nullptr || key->key != KeyCode::Tab) return;

  std::vector<navigation_cpp::OrderedHandle> order;
  std::vector<Handle<UiNode>> stack;
  for (const Handle<UiNode> child : widget.children) {
    if (!ui.is_valid_handle(child)) panic("Handle must be valid!");
    stack.push_back(child);
    while (!stack.empty()) {
      const Handle<UiNode> h = stack.back();
      stack.pop_back();
      const Widget& w = ui.node(h).widget();
      for (const Handle<UiNode> c : w.children) stack.push_back(c);
      // A node is listed only with tab_stop false, global visibility and a tab_index. Its children
      // are already on the stack either way.
      if (!w.tab_stop.get() && w.global_visibility && w.tab_index.get()) {
        order.push_back({*w.tab_index.get(), h});
      }
    }
  }
  if (order.empty()) return;
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.tab_index < b.tab_index; });
  usize position = 0;
  for (usize i = 0; i < order.size(); ++i) {
    if (order[i].handle == ui.keyboard_focus_node) {
      position = i;
      break;
    }
  }
  usize target = 0;
  // With three entries, Tab from position 2 goes to 0 and Shift+Tab from 0 goes to 2. The test for
  // 0 also keeps the unsigned position from wrapping below zero.
  if (ui.keyboard_modifiers.shift) {
    target = position == 0 ? order.size() - 1 : position - 1;
  } else {
    target = position + 1 >= order.size() ? 0 : position + 1;
  }
  const Handle<UiNode> focused = order[target].handle;
  ui.send(focused, WidgetMessage(WidgetMessage::Focus{}));
  if (bring_into_view.get()) {
    // Loaded once, so the pointer tested is the one called even if another thread replaces the
    // hook.
    if (const BringIntoViewHook bring = navigation_cpp::hook().load()) bring(ui, focused);
  }
}

VisitResult NavigationLayer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return torvu::visit("BringIntoView", bring_into_view, visitor);
}

Handle<UiNode> NavigationLayerBuilder::build(const BuildContext& ctx) && {
  NavigationLayer layer(std::move(widget_builder_).build(ctx));
  layer.bring_into_view = InheritableVariable<bool>(true);
  return ctx.add(std::move(layer));
}

TORVU_INSTANTIATE_WIDGET(NavigationLayer)

}  // namespace torvu
