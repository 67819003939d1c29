/*
 * Runs a list whose items each sit in their own container, with selection kept as indices into the
 * parallel lists `items` and `item_containers`. A mouse release on a container, or an arrow key on
 * the list, does not change the selection directly but sends a Selection message to the list.
 * Handling that message stores the indices and tells the decorators inside each container whether
 * to look selected. Adding, replacing and removing items must change both lists at the same
 * position, since an index found in one is used in the other.
 */
#include "torvu-ui/list_view.hpp"

#include <algorithm>

#include "control_helpers.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/draw.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/stack_panel.hpp"

namespace torvu {

namespace list_view_cpp {

// A linear search: the selection is an unsorted vector, so membership can't be tested faster.
bool contains(const std::vector<usize>& list, usize i) {
  return std::find(list.begin(), list.end(), i) != list.end();
}

// Every decorator inside a container, not looking below a decorator nor into a nested list.
template <class F>
void for_each_decorator(UserInterface& ui, Handle<UiNode> container, F&& f) {
  // A handle that is dead, or whose node is not a ListViewItem, is skipped without an error.
  const UiNode* c = ui.try_get(container);
  if (c == nullptr || c->query_component<ListViewItem>() == nullptr) return;
  std::vector<Handle<UiNode>> stack(c->children().begin(), c->children().end());
  // Caps the walk by the number of node records, so that child links forming a loop end it instead
  // of running for ever.
  const usize limit = static_cast<usize>(ui.nodes().record_count()) + 1;
  for (usize steps = 0; !stack.empty() && steps <= limit; ++steps) {
    const Handle<UiNode> h = stack.back();
    stack.pop_back();
    UiNode* n = ui.try_get_mut(h);
    // Stopping at a nested list leaves its decorators to that list's own selection.
    if (n == nullptr || n->cast<ListView>() != nullptr) continue;
    if (Decorator* d = n->cast<Decorator>()) {
      f(h, *d);
      continue;
    }
    stack.insert(stack.end(), n->children().begin(), n->children().end());
  }
}

// Region `name`: "Length" (u32), then each index as the u64 "Item<i>".
VisitResult visit_indices(std::string_view name, std::vector<usize>& indices, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 length = static_cast<u32>(indices.size());
  TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
  // Sizes the vector to the saved length before the loop, which indexes into it. When writing, the
  // length already equals the size.
  if (visitor.is_reading()) indices.assign(length, 0);
  for (u32 i = 0; i < length; ++i) {
    // Goes through a u64 so the saved width does not depend on the platform's usize.
    u64 value = indices[i];
    TORVU_VISIT_TRY(torvu::visit(fmt::format("Item{}", i), value, visitor));
    indices[i] = static_cast<usize>(value);
  }
  return {};
}

}  // namespace list_view_cpp

bool operator==(const ListViewMessage&, const ListViewMessage&) = default;

std::string ListViewMessage::debug() const {
  using ui_text::list_text;
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Selection>) return "Selection(" + list_text(c.indices) + ")";
        if constexpr (std::is_same_v<C, Items>) return "Items(" + list_text(c.items) + ")";
        if constexpr (std::is_same_v<C, AddItem>) return fmt::format("AddItem({})", c.item);
        if constexpr (std::is_same_v<C, RemoveItem>) return fmt::format("RemoveItem({})", c.item);
        if constexpr (std::is_same_v<C, BringItemIntoView>)
          return fmt::format("BringItemIntoView({})", c.item);
        // Reached only by an alternative that none of the branches above names.
        return "";
      },
      value);
}

// A none item still gets a container, just without a child, so containers keep matching items
// position by position.
Handle<UiNode> generate_item_container(const BuildContext& ctx, Handle<UiNode> item) {
  WidgetBuilder base;
  if (item.is_some()) std::move(base).with_child(item);
  return ctx.add(ListViewItem(std::move(base).build(ctx)));
}

// ---- ListView ----------------------------------------------------------------------------------

void ListView::fix_selection(UserInterface& ui) const {
  const usize n = items.get().size();
  std::vector<usize> fixed;
  for (const usize i : selection) {
    if (i < n) {
      fixed.push_back(i);
    } else if (n > 0) {
      fixed.push_back(n - 1);
    }
  }
  if (fixed != selection)
    ui.send(widget.handle, ListViewMessage(ListViewMessage::Selection{std::move(fixed)}));
}

// Sends to the decorators of unselected containers too, since that is what switches off the ones
// that were selected before.
void ListView::sync_decorators(UserInterface& ui) const {
  const std::vector<Handle<UiNode>>& containers = item_containers.get();
  for (usize i = 0; i < containers.size(); ++i) {
    const bool selected = list_view_cpp::contains(selection, i);
    list_view_cpp::for_each_decorator(ui, containers[i], [&](Handle<UiNode> h, Decorator&) {
      ui.send(h, DecoratorMessage(DecoratorMessage::Select{selected}));
    });
  }
}

void ListView::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  using M = ListViewMessage;
  // Requests to this list are dealt with first and end in the return after the chain; key handling
  // below sees only other messages.
  if (const M* m = control_helpers::request_for<M>(message, self)) {
    const BuildContext ctx(ui);
    if (const auto* s = m->as<M::Selection>()) {
      // An equal selection ends here, without touching decorators or sending a response.
      if (s->indices == selection) return;
      // Must come before sync_decorators, which reads the member and not the message.
      selection = s->indices;
      sync_decorators(ui);
      ui.try_send_response(message);
    } else if (const auto* replace = m->as<M::Items>()) {
      std::vector<Handle<UiNode>> containers;
      for (const Handle<UiNode> item : replace->items)
        containers.push_back(generate_item_container(ctx, item));
      // The panel gets a copy of the handles; the list itself is moved into the member on the next
      // line.
      ui.send(panel.get(), WidgetMessage(WidgetMessage::ReplaceChildren{containers}));
      item_containers.replace_and_mark(std::move(containers));
      items.replace_and_mark(replace->items);
      // Needs the new items in place, because it checks the indices against their count. The new
      // containers then get their decorator state at once, and again if a corrected selection
      // message arrives.
      fix_selection(ui);
      sync_decorators(ui);
    } else if (const auto* add = m->as<M::AddItem>()) {
      const Handle<UiNode> container = generate_item_container(ctx, add->item);
      ui.send(container, WidgetMessage(WidgetMessage::LinkWith{panel.get()}));
      // Both lists grow at the end, so the new container and its item share an index.
      item_containers.get_mut().push_back(container);
      items.get_mut().push_back(add->item);
    } else if (const auto* remove = m->as<M::RemoveItem>()) {
      // Finds the first match only, so a handle listed twice loses one entry per message. An item
      // not in the list is ignored.
      const auto found = std::find(items.get().begin(), items.get().end(), remove->item);
      if (found == items.get().end()) return;
      const auto at = found - items.get().begin();
      items.get_mut().erase(items.get_mut().begin() + at);
      Handle<UiNode> container;
      // The container is taken by position before it is erased, as it is the fallback for the
      // removal below. The size check covers a container list shorter than the item list.
      if (static_cast<usize>(at) < item_containers.get().size()) {
        container = item_containers.get()[static_cast<usize>(at)];
        item_containers.get_mut().erase(item_containers.get_mut().begin() + at);
      }
      // The item's parent is its container; an item whose node is gone still has the container
      // at its position, which goes instead.
      const UiNode* item = ui.try_get(remove->item);
      ui.send(item != nullptr ? item->parent() : container, WidgetMessage(WidgetMessage::Remove{}));
      fix_selection(ui);
      sync_decorators(ui);
    } else if (const auto* bring = m->as<M::BringItemIntoView>()) {
      const auto& list = items.get();
      // Only items of this list are passed on to the scroll viewer.
      if (std::find(list.begin(), list.end(), bring->item) == list.end()) return;
      ui.send(scroll_viewer.get(), ScrollViewerMessage(ScrollViewerMessage::BringIntoView{bring->item}));
    }
    return;
  }
  const WidgetMessage* w = message.data<WidgetMessage>();
  const auto* key = w != nullptr ? w->as<WidgetMessage::KeyDown>() : nullptr;
  // A key press already handled elsewhere must not move the selection as well.
  if (key == nullptr || message.handled()) return;
  if (key->key != KeyCode::ArrowDown && key->key != KeyCode::ArrowUp) return;
  const usize n = items.get().size();
  if (n == 0) return;
  // With nothing selected, either arrow picks the first item.
  usize next = 0;
  if (!selection.empty()) {
    if (key->key == KeyCode::ArrowDown) {
      // Moves on from the largest selected index and wraps: with 4 items and {1, 3} selected, (3 +
      // 1) % 4 gives 0.
      next = (*std::max_element(selection.begin(), selection.end()) + 1) % n;
    } else {
      // Reducing by n first brings an index past the end into range. Adding n before subtracting 1
      // keeps the unsigned value from wrapping: with 4 items and index 0, (0 + 4 - 1) % 4 gives 3.
      const usize smallest = *std::min_element(selection.begin(), selection.end()) % n;
      next = (smallest + n - 1) % n;
    }
  }
  // The list sends itself both requests, so keyboard selection takes the same path as any other.
  // It replaces a multiple selection with one index.
  ui.send(self, M(M::Selection{{next}}));
  ui.send(self, M(M::BringItemIntoView{items.get()[next]}));
  message.set_handled(true);
}

// The region names are part of the saved data; changing one makes existing data unreadable under
// the new name.
VisitResult ListView::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(list_view_cpp::visit_indices("Selection", selection, visitor));
  TORVU_VISIT_TRY(item_containers.visit("ItemContainers", visitor));
  TORVU_VISIT_TRY(panel.visit("Panel", visitor));
  TORVU_VISIT_TRY(items.visit("Items", visitor));
  return scroll_viewer.visit("ScrollViewer", visitor);
}

WidgetConstructor ListView::constructor() {
  return WidgetConstructor::of<ListView>()
      .with_variant("List View",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ListViewBuilder(WidgetBuilder().with_name("List View")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

// Consumes the builder. The nodes end up nested as containers in the panel, the panel in the
// viewer's scroll panel, the viewer in the border and the border in the list widget.
Handle<UiNode> ListViewBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  std::vector<Handle<UiNode>> containers;
  for (const Handle<UiNode> item : items_) containers.push_back(generate_item_container(ctx, item));
  // The selection is shown from the start without any message.
  for (usize i = 0; i < containers.size(); ++i) {
    const bool selected = list_view_cpp::contains(selection_, i);
    list_view_cpp::for_each_decorator(ui, containers[i], [&](Handle<UiNode>, Decorator& d) {
      // Sets flag and background directly, as the Select messages of sync_decorators would do
      // nothing until they are handled.
      d.is_selected.replace_and_mark(selected);
      d.border.widget.background.replace_and_mark(selected ? d.selected_brush.get() : d.normal_brush.get());
    });
  }
  const Handle<UiNode> panel = panel_.value_or(Handle<UiNode>());
  // The conditional creates the default stack panel only when none was given; passing it to
  // value_or would always build one and leave a stray node.
  const Handle<UiNode> used_panel = panel_ ? panel : StackPanelBuilder(WidgetBuilder()).build(ctx);
  for (const Handle<UiNode> c : containers) (void)ui.link_nodes(c, used_panel);
  const Handle<UiNode> border =
      BorderBuilder(WidgetBuilder()
                        .with_background(style_brush(ctx.style, "Global.Brush.Dark"))
                        .with_foreground(style_brush(ctx.style, "Global.Brush.Light")))
          .with_stroke_thickness(Thickness::uniform(1.0f))
          .with_corner_radius(0.0f)
          .with_pad_by_corner_radius(true)
          .build(ctx);
  const Handle<UiNode> viewer =
      scroll_viewer_ ? *scroll_viewer_
                     : ScrollViewerBuilder(WidgetBuilder().with_margin(Thickness::zero())).build(ctx);
  ScrollViewer* sv = ui.try_get_of_mut<ScrollViewer>(viewer);
  // A caller may supply any handle as the viewer, so its type is checked before its fields are
  // used.
  if (sv == nullptr) panic("a list view's scroll viewer must be a ScrollViewer");
  // The viewer must know its content as well as have the panel linked beneath its scroll panel.
  // The scroll panel's handle is copied out so that `sv` is not needed after the links and the
  // final add.
  sv->content = used_panel;
  const Handle<UiNode> scroll_panel = sv->scroll_panel;
  (void)ui.link_nodes(used_panel, scroll_panel);
  (void)ui.link_nodes(viewer, border);
  ListView view(std::move(widget_builder_).with_accepts_input(true).with_child(border).build(ctx));
  view.selection = std::move(selection_);
  view.item_containers = InheritableVariable<std::vector<Handle<UiNode>>>(std::move(containers));
  view.items = InheritableVariable<std::vector<Handle<UiNode>>>(std::move(items_));
  view.panel = InheritableVariable<Handle<UiNode>>(used_panel);
  view.scroll_viewer = InheritableVariable<Handle<UiNode>>(viewer);
  return ctx.add(std::move(view));
}

// ---- ListViewItem ------------------------------------------------------------------------------

void ListViewItem::draw(DrawingContext& ctx) const {
  ctx.push_rect_filled(Rect<f32>(glm::vec2(0.0f), widget.actual_local_size));
  ctx.commit(widget.clip_bounds, Brush::solid(Color(0, 0, 0, 0)), CommandTexture::none(),
             widget.material_resource(), std::nullopt);
}

// Walks up from the parent to the nearest ListView, finds its own position among that list's
// containers and asks the list to select it. A release that a child has already handled is left
// alone.
void ListViewItem::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const WidgetMessage* w = message.data<WidgetMessage>();
  if (w == nullptr || w->as<WidgetMessage::MouseUp>() == nullptr || message.handled()) return;
  // A loaded interface may place a container anywhere: such a release is ignored.
  Handle<UiNode> h = widget.parent;
  const ListView* view = nullptr;
  // The step cap ends the climb if parent links form a loop.
  const usize limit = static_cast<usize>(ui.nodes().record_count()) + 1;
  for (usize steps = 0; steps <= limit && view == nullptr; ++steps) {
    const UiNode* n = ui.try_get(h);
    if (n == nullptr) break;
    view = n->cast<ListView>();
    // The handle advances only while no list is found, so after the loop `h` is the list itself,
    // to which the selection is sent.
    if (view == nullptr) h = n->parent();
  }
  if (view == nullptr) {
    Log::warn("Parent of ListViewItem must be ListView!");
    return;
  }
  const std::vector<Handle<UiNode>>& containers = view->item_containers.get();
  const auto found = std::find(containers.begin(), containers.end(), widget.handle);
  // An item can lie below a list without being one of its containers; it then has no index to
  // select.
  if (found == containers.end()) {
    Log::warn("ListViewItem must be used as a child of ListView");
    return;
  }
  const usize index = static_cast<usize>(found - containers.begin());
  std::vector<usize> selection;
  // With Control held the index is added to the current selection, so {0} and a release on item 2
  // give {0, 2}; otherwise the result is {2}.
  if (ui.keyboard_modifiers.control) selection = view->selection;
  selection.push_back(index);
  ui.send(h, ListViewMessage(ListViewMessage::Selection{std::move(selection)}));
  message.set_handled(true);
}

VisitResult ListViewItem::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return widget.visit("Widget", visitor);
}

WidgetConstructor ListViewItem::constructor() {
  return WidgetConstructor::of<ListViewItem>()
      .with_variant("List View Item",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(ui.add_node(UiNode(ListViewItem(
                          WidgetBuilder().with_name("List View Item").build(BuildContext(ui))))));
                    })
      .with_group("Input");
}

TORVU_INSTANTIATE_WIDGET(ListView, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(ListViewItem, OwnTypeOnly)

}  // namespace torvu
