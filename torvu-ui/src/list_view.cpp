#include "torvu-ui/list_view.hpp"

#include <algorithm>

#include "control_helpers.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/stack_panel.hpp"

namespace torvu {

namespace list_view_cpp {

std::string list_text(const auto& values) {
  std::string out = "[";
  for (usize i = 0; i < values.size(); ++i) out += fmt::format("{}{}", i == 0 ? "" : ", ", values[i]);
  return out + "]";
}

// The container an item lives in: a frame without stroke, so the item keeps its own looks.
Handle<UiNode> make_container(const BuildContext& ctx, Handle<UiNode> item) {
  return BorderBuilder(WidgetBuilder().with_background(Brush::solid(Color(0, 0, 0, 0))).with_child(item))
      .with_stroke_thickness(Thickness::zero())
      .build(ctx);
}

}  // namespace list_view_cpp

std::string ListViewMessage::debug() const {
  using list_view_cpp::list_text;
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Selection>) return "Selection(" + list_text(c.indices) + ")";
        if constexpr (std::is_same_v<C, Items>) return "Items(" + list_text(c.items) + ")";
        if constexpr (std::is_same_v<C, AddItem>) return fmt::format("AddItem({})", c.item);
        if constexpr (std::is_same_v<C, RemoveItem>) return fmt::format("RemoveItem({})", c.item);
        return "";
      },
      value);
}

void ListView::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const WidgetMessage* w = message.data<WidgetMessage>()) {
    const auto* down = w->as<WidgetMessage::MouseDown>();
    if (down == nullptr || down->button != MouseButton::Kind::Left) return;
    const Handle<UiNode> at = message.destination();
    for (usize i = 0; i < item_containers.size(); ++i) {
      const UiNode* container = ui.try_get(item_containers[i]);
      if (container == nullptr || (at != item_containers[i] && !container->widget().has_descendant(at, ui))) continue;
      ui.send(self, ListViewMessage(ListViewMessage::Selection{{i}}));
      break;
    }
    return;
  }
  const ListViewMessage* msg = control_helpers::request_for<ListViewMessage>(message, self);
  if (msg == nullptr) return;
  const BuildContext ctx(ui);
  if (const auto* m = msg->as<ListViewMessage::Selection>()) {
    if (m->indices == selection) return;
    selection = m->indices;
    ui.try_send_response(message);
  } else if (const auto* m = msg->as<ListViewMessage::Items>()) {
    for (const Handle<UiNode> c : item_containers) ui.send(c, WidgetMessage(WidgetMessage::Remove{}));
    item_containers.clear();
    items = m->items;
    for (const Handle<UiNode> item : items) {
      const Handle<UiNode> c = list_view_cpp::make_container(ctx, item);
      item_containers.push_back(c);
      ui.send(c, WidgetMessage(WidgetMessage::LinkWith{panel}));
    }
  } else if (const auto* m = msg->as<ListViewMessage::AddItem>()) {
    const Handle<UiNode> c = list_view_cpp::make_container(ctx, m->item);
    items.push_back(m->item);
    item_containers.push_back(c);
    ui.send(c, WidgetMessage(WidgetMessage::LinkWith{panel}));
  } else if (const auto* m = msg->as<ListViewMessage::RemoveItem>()) {
    const auto found = std::find(items.begin(), items.end(), m->item);
    if (found == items.end()) return;
    const auto index = found - items.begin();
    ui.send(item_containers[static_cast<usize>(index)], WidgetMessage(WidgetMessage::Remove{}));
    items.erase(found);
    item_containers.erase(item_containers.begin() + index);
  }
}

VisitResult ListView::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Selection", selection, visitor));
  TORVU_VISIT_TRY(torvu::visit("Panel", panel, visitor));
  TORVU_VISIT_TRY(torvu::visit("Items", items, visitor));
  return torvu::visit("ItemContainers", item_containers, visitor);
}

Handle<UiNode> ListViewBuilder::build(const BuildContext& ctx) && {
  std::vector<Handle<UiNode>> containers;
  for (const Handle<UiNode> item : items_) containers.push_back(list_view_cpp::make_container(ctx, item));
  const Handle<UiNode> panel = StackPanelBuilder(WidgetBuilder().with_children(containers)).build(ctx);
  ListView view(std::move(widget_builder_).with_child(panel).build(ctx));
  view.panel = panel;
  view.items = std::move(items_);
  view.item_containers = std::move(containers);
  return ctx.add(std::move(view));
}

}  // namespace torvu
