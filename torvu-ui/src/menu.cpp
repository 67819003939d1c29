/*
 * Runs menu bars, their items and pop-up sub-menus by exchanging messages. A bar or an item keeps
 * its entries twice: as children of a stack panel for layout, and as the handle list in an
 * ItemsContainer, which keyboard navigation reads. The builders do not link a sub-menu popup below
 * its item; ContextMenu::parent_menu_item leads back to it, so walks towards the bar must follow
 * that link as well as node parents. Mouse and key input becomes Open, Close and Select for items
 * and Activate and Deactivate for the bar. While the bar is active, hovering opens items;
 * deactivating closes the open sub-menus.
 */
#include "torvu-ui/menu.hpp"

#include <algorithm>

#include "control_helpers.hpp"
#include "inspector/value_of_impl.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {

namespace menu_cpp {

// A builder's items, each a node that is a menu item.
std::vector<Handle<MenuItem>> as_menu_items(const std::vector<Handle<UiNode>>& items) {
  // The handles are only retyped here, no node is looked up. A handle that turns out not to be a
  // menu item shows up later as a null result of try_get_of, which the readers of these lists test
  // for.
  std::vector<Handle<MenuItem>> out;
  out.reserve(items.size());
  for (const Handle<UiNode> item : items) out.push_back(item.transmute<MenuItem>());
  return out;
}

// Walks over handles take at most this many steps: a loop in a loaded interface (an item listed
// under itself, a parent item chain that comes back) ends there instead of running for ever.
usize walk_limit(const UserInterface& ui) { return static_cast<usize>(ui.nodes().record_count()) + 1; }

// The edges count as inside on all four sides: with x 10 and width 20, both 10 and 30 are hits. A
// press on the line between an item and the popup touching it therefore lands in a menu and does
// not close it.
bool contains_inclusive(const Rect<f32>& r, glm::vec2 p) {
  return p.x >= r.x() && p.x <= r.x() + r.w() && p.y >= r.y() && p.y <= r.y() + r.h();
}

// Any mouse button counts, since only the state is tested; a release or another kind of event
// gives false.
bool is_press(const UiInputEvent& event) {
  const auto* press = std::get_if<UiInputEvent::MouseInput>(&event.value);
  return press != nullptr && press->state == ButtonState::Pressed;
}

// Takes a const interface, which is what preview_message has: the message goes out through
// send_message instead of the non-const send.
void send_to(const UserInterface& ui, Handle<UiNode> destination, auto payload) {
  ui.send_message(UiMessage::to_widget(destination, std::move(payload)));
}

// The nearest node at or above `from` offering a context menu; `steps` counts against the limit.
std::pair<Handle<UiNode>, const ContextMenu*> context_menu_up(Handle<UiNode> from, const UserInterface& ui,
                                                              usize& steps, usize limit) {
  // A dead handle, the end of the parent chain and a used-up limit all end in the null result
  // below. The caller owns `steps`, so several climbs in a row can share one limit.
  for (Handle<UiNode> h = from; steps <= limit; ++steps) {
    const UiNode* n = ui.try_get(h);
    if (n == nullptr) break;
    if (const ContextMenu* menu = n->query_component<ContextMenu>()) return {h, menu};
    h = n->parent();
  }
  return {Handle<UiNode>(), nullptr};
}

// Every MenuItem below `roots` (depth first), crossing into each item's sub-menu popup; each node
// once, dead handles passed over. `visit` returns false to stop the walk.
template <class F>
void for_each_menu_item(const UserInterface& ui, std::vector<Handle<UiNode>> stack, F&& visit) {
  // Marks are kept by handle index. In the loop the dead-handle test has to come before the mark
  // is read, because a handle without a node has no valid slot in this vector.
  std::vector<bool> seen(ui.nodes().record_count(), false);
  while (!stack.empty()) {
    const Handle<UiNode> h = stack.back();
    stack.pop_back();
    const UiNode* n = ui.try_get(h);
    if (n == nullptr || seen[h.index()]) continue;
    seen[h.index()] = true;
    if (const MenuItem* item = n->cast<MenuItem>()) {
      // `n` and `item` are read again after `visit` returns, so `visit` must not add or remove
      // nodes. The callers here only collect handles or test bounds.
      if (!visit(h, *item)) return;
      // The popup is not among the item's children, so it has to be pushed by hand. Being pushed
      // before the children, it is popped after them: an item's own content is walked first, then
      // its sub-menu.
      stack.push_back(item->items_panel.get());
    }
    const auto children = n->children();
    // Pushed in reverse because the stack hands out the last one first: children A, B, C go in as
    // C, B, A and are visited as A, B, C.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
}

// The item itself and the items above it: its parents, and from each sub-menu popup the item
// that owns it.
bool on_chain(Handle<UiNode> self, Handle<UiNode> parent, Handle<UiNode> candidate, const UserInterface& ui) {
  // `self` and `parent` come separately because the caller is an item handling a message and
  // already holds both from its own widget; the climb then starts at the parent and does not need
  // to look `self` up.
  if (candidate == self) return true;
  const usize limit = walk_limit(ui);
  Handle<UiNode> h = parent;
  for (usize steps = 0; h.is_some() && steps <= limit; ++steps) {
    if (h == candidate) return true;
    const UiNode* n = ui.try_get(h);
    if (n == nullptr) return false;
    const ContextMenu* menu = n->query_component<ContextMenu>();
    // At a sub-menu popup the climb jumps to the owning item instead of the popup's node parent. A
    // context menu without an owner gives the none handle, which ends the loop with false.
    h = menu != nullptr ? menu->parent_menu_item : n->parent();
  }
  return false;
}

// Follows node parents only and does not cross from a popup to its owning item, unlike find_menu.
// An entry directly on a bar is inside; an entry in that bar's sub-menu popup is inside only if
// the popup's own parents lead to the bar.
bool inside_menu(Handle<UiNode> h, const UserInterface& ui) {
  const usize limit = walk_limit(ui);
  for (usize steps = 0; steps <= limit; ++steps) {
    const UiNode* n = ui.try_get(h);
    if (n == nullptr) return false;
    if (n->query_component<Menu>() != nullptr) return true;
    h = n->parent();
  }
  return false;
}

}  // namespace menu_cpp

// ---- Saved forms -------------------------------------------------------------------------------

VisitResult VisitTraits<NavigationDirection>::visit(std::string_view name, NavigationDirection& value,
                                                    Visitor& visitor) {
  return visit_enum_id(name, value, 2, "NavigationDirection", visitor);
}

VisitResult VisitTraits<MenuItemPlacement>::visit(std::string_view name, MenuItemPlacement& value,
                                                  Visitor& visitor) {
  return visit_enum_id(name, value, 2, "MenuItemPlacement", visitor);
}

VisitResult ItemsContainer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(items.visit("Items", visitor));
  return torvu::visit("NavigationDirection", navigation_direction, visitor);
}

// The selection is not stored in the container but read from the items, so it cannot disagree with
// them. If several are selected the first wins. Dead handles are skipped yet still counted, so the
// result indexes `items` directly.
std::optional<usize> ItemsContainer::selected_item_index(const UserInterface& ui) const {
  const std::vector<Handle<MenuItem>>& list = items.get();
  for (usize i = 0; i < list.size(); ++i) {
    const MenuItem* item = ui.try_get_of<MenuItem>(list[i]);
    if (item != nullptr && item->is_selected.get()) return i;
  }
  return std::nullopt;
}

VisitResult MenuItemContent::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The variant id goes first: when loading, it has to put the right alternative into `cases_`
  // before std::visit below picks the fields to read. The names passed here and below are keys of
  // the saved form, so changing one cuts off data already saved.
  TORVU_VISIT_TRY(visit_variant_id(cases_, "MenuItemContent", visitor));
  return std::visit(
      [&](auto& c) -> VisitResult {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Text>) {
          TORVU_VISIT_TRY(torvu::visit("Text", c.text, visitor));
          TORVU_VISIT_TRY(torvu::visit("Shortcut", c.shortcut, visitor));
          TORVU_VISIT_TRY(torvu::visit("Icon", c.icon, visitor));
          return torvu::visit("Arrow", c.arrow, visitor);
        } else if constexpr (std::is_same_v<C, TextCentered>) {
          return torvu::visit("0", c.text, visitor);
        } else {
          return torvu::visit("0", c.node, visitor);
        }
      },
      cases_);
}

std::string MenuItemContent::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Text>) {
          return fmt::format("Text {{ text: \"{}\", shortcut: \"{}\", icon: {}, arrow: {} }}", c.text,
                             c.shortcut, c.icon, c.arrow);
        } else if constexpr (std::is_same_v<C, TextCentered>) {
          return fmt::format("TextCentered(\"{}\")", c.text);
        } else {
          return fmt::format("Node({})", c.node);
        }
      },
      cases_);
}

bool operator==(const MenuMessage&, const MenuMessage&) = default;

// Relies on Activate being the first alternative of the variant; reordering the alternatives would
// swap the two texts.
std::string MenuMessage::debug() const { return value.index() == 0 ? "Activate" : "Deactivate"; }

bool operator==(const MenuItemMessage&, const MenuItemMessage&) = default;

std::string MenuItemMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Open>) return "Open";
        if constexpr (std::is_same_v<C, Close>) return fmt::format("Close {{ deselect: {} }}", c.deselect);
        if constexpr (std::is_same_v<C, Click>) return "Click";
        if constexpr (std::is_same_v<C, AddItem>) return fmt::format("AddItem({})", c.item);
        if constexpr (std::is_same_v<C, RemoveItem>) return fmt::format("RemoveItem({})", c.item);
        if constexpr (std::is_same_v<C, Items>) return "Items(" + ui_text::list_text(c.items) + ")";
        if constexpr (std::is_same_v<C, Select>) return fmt::format("Select({})", c.value);
        // The predicate is code and has no printable value, so a fixed text stands for it.
        if constexpr (std::is_same_v<C, Sort>) return "Sort(SortingPredicate)";
        return "";
      },
      value);
}

// ---- Shared operations ---------------------------------------------------------------------------

Handle<UiNode> find_menu(Handle<UiNode> from, const UserInterface& ui) {
  // Climbs in two alternating stages. While a context menu lies above, it jumps to the item owning
  // that popup; once none does, it climbs plain parents to a Menu. From an entry in the popup of a
  // bar item File, the first stage finds the popup and moves to File, the next finds no popup
  // above File, and the second stage reaches the bar. A stand-alone context menu has no owning
  // item, so the result is the none handle, which callers take to mean that there is no bar.
  const usize limit = menu_cpp::walk_limit(ui);
  usize steps = 0;
  Handle<UiNode> h = from;
  while (h.is_some() && steps <= limit) {
    const auto [at, menu] = menu_cpp::context_menu_up(h, ui, steps, limit);
    if (menu != nullptr) {
      h = menu->parent_menu_item;
      continue;
    }
    // Starts again from `h`, because the failed search above does not tell where it ended.
    for (; steps <= limit; ++steps) {
      const UiNode* n = ui.try_get(h);
      if (n == nullptr) return Handle<UiNode>();
      if (n->cast<Menu>() != nullptr) return h;
      h = n->parent();
    }
  }
  return Handle<UiNode>();
}

void close_menu_chain(Handle<UiNode> from, UserInterface& ui) {
  // Works outwards from the innermost popup: close it if open, move to the item that owns it, look
  // for the popup around that item. It stops at the first item with no context menu above it, such
  // as one directly on a bar, and does not deactivate the bar itself.
  const usize limit = menu_cpp::walk_limit(ui);
  usize steps = 0;
  Handle<UiNode> h = from;
  while (h.is_some() && steps <= limit) {
    const auto [at, menu] = menu_cpp::context_menu_up(h, ui, steps, limit);
    if (menu == nullptr) return;
    if (menu->popup.is_open.get()) ui.send(at, PopupMessage(PopupMessage::Close{}));
    h = menu->parent_menu_item;
    ++steps;
  }
}

bool keyboard_navigation(UserInterface& ui, KeyCode key, const ItemsContainer& container,
                         Handle<UiNode> owner_handle) {
  // The arrows are named by their role. In a horizontal list Right and Left move, Down opens and
  // Up closes; in a vertical one Down and Up move, Right opens and Left closes. The return value
  // tells the caller whether to mark the key as handled.
  const bool horizontal = container.navigation_direction == NavigationDirection::Horizontal;
  const KeyCode next = horizontal ? KeyCode::ArrowRight : KeyCode::ArrowDown;
  const KeyCode previous = horizontal ? KeyCode::ArrowLeft : KeyCode::ArrowUp;
  const KeyCode open = horizontal ? KeyCode::ArrowDown : KeyCode::ArrowRight;
  const KeyCode close = horizontal ? KeyCode::ArrowUp : KeyCode::ArrowLeft;
  const std::vector<Handle<MenuItem>> list = container.items.get();
  if (key == close) {
    // The owner, not the selected entry, is asked to close: for a sub-menu that is the item whose
    // popup holds this list. With `deselect` false it stays selected, so the arrows go on from it
    // one level up. The key is used up even if nothing was open.
    ui.send(owner_handle, MenuItemMessage(MenuItemMessage::Close{false}));
    return true;
  }
  if (key == open) {
    for (const Handle<UiNode> h : list) {
      const MenuItem* item = ui.try_get_of<MenuItem>(h);
      if (item == nullptr || !item->is_selected.get()) continue;
      // Opening also selects the first sub-item, so the next arrow key has a place to start in the
      // new level. The selection moves the focus there; ContextMenu::handle_routed_message
      // restores it after the popup has taken it.
      ui.send(h, MenuItemMessage(MenuItemMessage::Open{}));
      if (!item->items().empty())
        ui.send(item->items().front(), MenuItemMessage(MenuItemMessage::Select{true}));
      break;
    }
    return true;
  }
  if (key != next && key != previous) return false;
  // With nothing selected yet, either arrow selects the first entry, and an empty list leaves the
  // key for others.
  const std::optional<usize> selected = container.selected_item_index(ui);
  if (!selected) {
    if (list.empty()) return false;
    ui.send(list.front(), MenuItemMessage(MenuItemMessage::Select{true}));
    return true;
  }
  const usize n = list.size();
  // Adding n - 1 and taking the remainder steps back by one without going below zero in an
  // unsigned type. With four entries and index 0 selected, "previous" tries (0 + 3) % 4 = 3, then
  // (0 + 6) % 4 = 2, then 1.
  const usize step = key == next ? 1 : n - 1;  // -1 modulo n
  // Disabled and dead entries are passed over. The last round, k = n, comes back to the selected
  // entry itself, so when it is the only enabled one it is deselected and selected again. If no
  // entry is enabled the key is not used.
  for (usize k = 1; k <= n; ++k) {
    const usize candidate = (*selected + k * step) % n;
    const MenuItem* item = ui.try_get_of<MenuItem>(list[candidate]);
    if (item == nullptr || !item->widget.enabled.get()) continue;
    // The old entry is deselected before the new one is selected. When both are the same entry,
    // this order leaves it selected.
    ui.send(list[*selected], MenuItemMessage(MenuItemMessage::Select{false}));
    ui.send(list[candidate], MenuItemMessage(MenuItemMessage::Select{true}));
    return true;
  }
  return false;
}

bool keyboard_navigation(UserInterface& ui, KeyCode key, const UiNode& owner, Handle<UiNode> owner_handle) {
  // Works for any node that exposes an ItemsContainer through query_component, here Menu and
  // MenuItem. A node without one leaves the key unused.
  const ItemsContainer* items = owner.query_component<ItemsContainer>();
  return items != nullptr && keyboard_navigation(ui, key, *items, owner_handle);
}

// ---- Menu --------------------------------------------------------------------------------------

void Menu::handle_routed_message(UserInterface& ui, UiMessage& message) {
  // The base widget sees the message first; the menu then acts on the state this leaves.
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const MenuMessage* m = message.data<MenuMessage>()) {
    if (m->as<MenuMessage::Activate>()) {
      // A repeated Activate must not push a second picking restriction, because Deactivate removes
      // it with a single call.
      if (active) return;
      // A saved interface may already hold this menu on top; a second entry would outlive it.
      if (restrict_picking.get() && (ui.picking_stack.empty() || ui.picking_stack.back().handle != self)) {
        ui.push_picking_restriction(RestrictionEntry{self, false});
      }
      active = true;
    } else {
      if (!active) return;
      active = false;
      if (restrict_picking.get()) ui.remove_picking_restriction(self);
      // The handles are gathered during the walk and the messages sent after it, so the walk only
      // reads the node pool. The walk crosses into sub-menus, so open items at any depth get their
      // own Close; items that are not open ignore it.
      std::vector<Handle<UiNode>> targets;
      menu_cpp::for_each_menu_item(ui, widget.children, [&](Handle<UiNode> h, const MenuItem&) {
        targets.push_back(h);
        return true;
      });
      for (const Handle<UiNode> h : targets) ui.send(h, MenuItemMessage(MenuItemMessage::Close{true}));
    }
    return;
  }
  const WidgetMessage* w = message.data<WidgetMessage>();
  const auto* key = w != nullptr ? w->as<WidgetMessage::KeyDown>() : nullptr;
  if (key == nullptr || message.handled()) return;
  // Navigation goes first and Escape is tried only if the key was not used there. A key already
  // handled further down, such as Enter on a selected item, does not get this far.
  if (keyboard_navigation(ui, key->key, items, self)) {
    message.set_handled(true);
  } else if (key->key == KeyCode::Escape) {
    // Deactivate does nothing on an inactive menu, but Escape is marked as handled all the same.
    ui.send(self, MenuMessage(MenuMessage::Deactivate{}));
    message.set_handled(true);
  }
}

void Menu::handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) {
  // The cheap tests come first: an inactive menu has nothing to close, so the walk over its items
  // runs only for a press while it is active.
  if (!active || !menu_cpp::is_press(event)) return;
  const glm::vec2 cursor = ui.cursor_position;
  if (menu_cpp::contains_inclusive(widget.screen_bounds(), cursor)) return;
  // The popups are not covered by the bar's own bounds, so each item's popup is tested by itself.
  // A hidden popup does not count, whatever bounds it holds. Returning false ends the walk at the
  // first hit, which keeps `inside` from being overwritten by a later item.
  bool inside = false;
  menu_cpp::for_each_menu_item(ui, widget.children, [&](Handle<UiNode>, const MenuItem& item) {
    const UiNode* popup = ui.try_get(item.items_panel.get());
    inside = popup != nullptr && popup->widget().global_visibility &&
             menu_cpp::contains_inclusive(popup->widget().screen_bounds(), cursor);
    return !inside;
  });
  if (!inside) ui.send(self, MenuMessage(MenuMessage::Deactivate{}));
}

std::optional<AnyRef> Menu::query_component_ref(TypeId type) const {
  // Lets code that holds only a UiNode reach the entries; the keyboard_navigation overload taking
  // an owner node depends on it.
  if (type == TypeId::of<ItemsContainer>()) return AnyRef{&items, type};
  return ControlOf<Menu>::query_component_ref(type);
}

std::optional<AnyMut> Menu::query_component_mut(TypeId type) {
  if (type == TypeId::of<ItemsContainer>()) return AnyMut{&items, type};
  return ControlOf<Menu>::query_component_mut(type);
}

VisitResult Menu::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  // The active flag is saved with the menu, so a loaded one may start active, with its sub-menus
  // still to be closed by a Deactivate.
  TORVU_VISIT_TRY(torvu::visit("Active", active, visitor));
  TORVU_VISIT_TRY(items.visit("Items", visitor));
  return restrict_picking.visit("RestrictPicking", visitor);
}

WidgetConstructor Menu::constructor() {
  return WidgetConstructor::of<Menu>()
      .with_variant("Menu",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          MenuBuilder(WidgetBuilder().with_name("Menu")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> MenuBuilder::build(const BuildContext& ctx) && {
  // `items_` is used twice, as the row's children and as the list navigation reads. Both must hold
  // the same entries in the same order, or the arrows would move differently from what is on
  // screen.
  const Handle<UiNode> row = StackPanelBuilder(WidgetBuilder().with_children(items_))
                                 .with_orientation(Orientation::Horizontal)
                                 .build(ctx);
  const Handle<UiNode> border =
      BorderBuilder(
          WidgetBuilder().with_background(style_brush(ctx.style, "Global.Brush.Primary")).with_child(row))
          .with_stroke_thickness(Thickness::uniform(1.0f))
          .with_corner_radius(0.0f)
          .build(ctx);
  // Events from the system are requested because a press outside the menu is not routed to it as a
  // widget message; handle_os_event needs them to deactivate the menu.
  Menu menu(std::move(widget_builder_).with_handle_os_events(true).with_child(border).build(ctx));
  menu.items.items = InheritableVariable<std::vector<Handle<MenuItem>>>(menu_cpp::as_menu_items(items_));
  menu.items.navigation_direction = NavigationDirection::Horizontal;
  menu.restrict_picking = InheritableVariable<bool>(restrict_picking_);
  menu.active = false;
  return ctx.add(std::move(menu));
}

// ---- MenuItem ----------------------------------------------------------------------------------

bool MenuItem::is_opened(Handle<UiNode> handle, const UserInterface& ui) {
  // A dead handle, or a node that is no context menu, counts as closed.
  const UiNode* n = ui.try_get(handle);
  const ContextMenu* menu = n != nullptr ? n->query_component<ContextMenu>() : nullptr;
  return menu != nullptr && menu->popup.is_open.get();
}

void MenuItem::sync_arrow_visibility(UserInterface& ui) const {
  // Reads the current list, so call it after the list has changed. The builder makes an arrow only
  // for Text content that asks for one; for other items `arrow` is the none handle.
  ui.send(arrow.get(), WidgetMessage(WidgetMessage::Visibility{!items().empty()}));
}

void MenuItem::add_item(UserInterface& ui, Handle<UiNode> item) {
  // Changes both records of the entries: a message links the node below the panel, and the list is
  // extended directly. It checks neither for loops nor updates the arrow; callers do on_chain
  // first and sync_arrow_visibility afterwards.
  ui.send(item, WidgetMessage(WidgetMessage::LinkWith{panel.get()}));
  items_container.items.get_mut().push_back(item.transmute<MenuItem>());
}

void MenuItem::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  using MM = MenuItemMessage;
  if (const WidgetMessage* w = message.data<WidgetMessage>()) {
    if (w->as<WidgetMessage::MouseDown>()) {
      // A press acts only for items that belong to a bar, at any depth. It works as a switch: a
      // press on an open item closes it and deactivates the bar, a press on a closed one activates
      // the bar and opens it. Without a bar, hovering does the opening.
      const Handle<UiNode> menu = find_menu(widget.parent, ui);
      if (menu.is_none()) return;
      if (is_opened(items_panel.get(), ui)) {
        ui.send(self, MM(MM::Close{true}));
        ui.send(menu, MenuMessage(MenuMessage::Deactivate{}));
      } else {
        ui.send(menu, MenuMessage(MenuMessage::Activate{}));
        ui.send(self, MM(MM::Open{}));
      }
    } else if (w->as<WidgetMessage::MouseUp>()) {
      // A widget inside the item's content that has already handled the release keeps it from
      // becoming a click.
      if (message.handled()) return;
      if (items().empty() || clickable_when_not_empty.get()) ui.post(self, MM(MM::Click{}));
      // A click on an entry without sub-items ends the whole menu: through the bar when there is
      // one, otherwise by closing the chain of popups outwards. An entry with sub-items leaves
      // everything open, even when it is clickable.
      if (items().empty()) {
        const Handle<UiNode> menu = find_menu(widget.parent, ui);
        if (menu.is_some()) {
          ui.send(menu, MenuMessage(MenuMessage::Deactivate{}));
        } else {
          close_menu_chain(widget.parent, ui);
        }
      }
      message.set_handled(true);
    } else if (w->as<WidgetMessage::MouseEnter>()) {
      // Hovering opens items in a stand-alone context menu, but on a bar only after a press has
      // activated it. Open is sent to entries without sub-items too: nothing opens there, but the
      // other items see the message in preview_message and close their own popups.
      const Handle<UiNode> menu = find_menu(widget.parent, ui);
      const Menu* bar = ui.try_get_of<Menu>(menu);
      if (menu.is_none() || (bar != nullptr && bar->active)) ui.send(self, MM(MM::Open{}));
    } else if (w->as<WidgetMessage::MouseLeave>()) {
      // While its popup is open the item stays selected, so the way to the sub-menu remains
      // visible when the cursor moves into it.
      if (!is_opened(items_panel.get(), ui)) ui.send(self, MM(MM::Select{false}));
    } else if (const auto* key = w->as<WidgetMessage::KeyDown>()) {
      // Enter clicks only the selected item. Marking it as handled keeps the items and the menu
      // further up from acting on the same key.
      if (key->key != KeyCode::Enter || message.handled() || !is_selected.get()) return;
      ui.post(self, MM(MM::Click{}));
      const Handle<UiNode> menu = find_menu(widget.parent, ui);
      if (menu.is_some()) ui.send(menu, MenuMessage(MenuMessage::Deactivate{}));
      message.set_handled(true);
    }
    return;
  }
  // From here on only requests for this very item count; without this test, a message for a
  // sub-item could be taken for its own.
  const MM* m = control_helpers::request_for<MM>(message, self);
  if (m == nullptr) return;
  if (m->as<MM::Open>()) {
    // Entries without sub-items and items already open stop here, so a repeated Open neither moves
    // the popup nor selects again.
    if (items().empty() || is_opened(items_panel.get(), ui)) return;
    if (!is_selected.get()) ui.send(self, MM(MM::Select{true}));
    const Placement at = placement.get() == MenuItemPlacement::Bottom ? Placement::left_bottom(self)
                                                                      : Placement::right_top(self);
    // The placement is sent before Open so that the popup appears beside this item rather than
    // where it was last placed.
    ui.send(items_panel.get(), PopupMessage(PopupMessage::Placement{at}));
    ui.send(items_panel.get(), PopupMessage(PopupMessage::Open{}));
  } else if (const auto* close = m->as<MM::Close>()) {
    // An item whose popup is closed ignores Close altogether, `deselect` included. This also ends
    // the cascade below: sub-items pass Close on only as far down as popups are open.
    if (!is_opened(items_panel.get(), ui)) return;
    ui.send(items_panel.get(), PopupMessage(PopupMessage::Close{}));
    if (close->deselect && is_selected.get()) ui.send(self, MM(MM::Select{false}));
    for (const Handle<UiNode> item : items()) ui.send(item, MM(MM::Close{true}));
  } else if (const auto* add = m->as<MM::AddItem>()) {
    // An item under itself or under one of its own sub-items would make every walk a loop.
    if (menu_cpp::on_chain(self, widget.parent, add->item, ui)) return;
    // Has to be read before add_item extends the list. The arrow changes only when the first entry
    // arrives, just as removal changes it only when the last one goes.
    const bool was_empty = items().empty();
    add_item(ui, add->item);
    if (was_empty) sync_arrow_visibility(ui);
  } else if (const auto* remove = m->as<MM::RemoveItem>()) {
    // Iterators from separate items() calls are combined here, so items() must return a reference
    // to the stored list. A handle not in the list is ignored, so this request cannot remove a
    // node belonging elsewhere.
    const auto found = std::find(items().begin(), items().end(), remove->item);
    if (found == items().end()) return;
    // Kept as an offset, because the erase works on the list as returned by get_mut, not through
    // the iterator found above.
    const auto at = found - items().begin();
    auto& list = items_container.items.get_mut();
    list.erase(list.begin() + at);
    ui.send(remove->item, WidgetMessage(WidgetMessage::Remove{}));
    if (list.empty()) sync_arrow_visibility(ui);
  } else if (const auto* replace = m->as<MM::Items>()) {
    for (const Handle<UiNode> item : items()) ui.send(item, WidgetMessage(WidgetMessage::Remove{}));
    items_container.items.get_mut().clear();
    for (const Handle<UiNode> item : replace->items) {
      // Entries that would close a loop are left out without a message, and the others are still
      // added. The arrow is updated once, after the loop, since the new list may be empty too.
      if (!menu_cpp::on_chain(self, widget.parent, item, ui)) add_item(ui, item);
    }
    sync_arrow_visibility(ui);
  } else if (const auto* select = m->as<MM::Select>()) {
    // Requests that change nothing end here, so the focus is not asked for again. Selecting takes
    // the focus, so that keys start from this item; deselecting leaves the focus where it is.
    if (is_selected.get() == select->value) return;
    is_selected.replace_and_mark(select->value);
    ui.send(decorator.get(), DecoratorMessage(DecoratorMessage::Select{select->value}));
    if (select->value) ui.send(self, WidgetMessage(WidgetMessage::Focus{}));
  } else if (const auto* sort = m->as<MM::Sort>()) {
    const auto predicate = sort->predicate.compare;
    // Without a comparison the order stays as it is. `predicate` is captured by value below,
    // because it is needed when the panel does the sorting and not while `sort` is being handled.
    if (!predicate) return;
    // A child that is no item (a separator) or has no content compares equal to everything;
    // the panel's sort is stable, so such children keep their order relative to each other.
    ui.send(panel.get(),
            WidgetMessage(WidgetMessage::SortChildren{SortingPredicate::make(
                [predicate](Handle<UiNode> a, Handle<UiNode> b, const UserInterface& ui) {
                  const MenuItem* ia = ui.try_get_of<MenuItem>(a);
                  const MenuItem* ib = ui.try_get_of<MenuItem>(b);
                  if (ia == nullptr || ib == nullptr || !ia->content.get() || !ib->content.get()) {
                    return Ordering::Equal;
                  }
                  return (*predicate)(*ia->content.get(), *ib->content.get(), ui);
                })}));
  }
}

void MenuItem::preview_message(const UserInterface& ui, UiMessage& message) {
  // Every item sees every message: the type test comes first.
  const MenuItemMessage* m = message.data<MenuItemMessage>();
  // Only an Open for another item matters here. It closes this item's popup unless this item lies
  // above the one being opened. With File and Edit on a bar and Recent inside File, an Open for
  // Recent leaves File alone, since the climb from Recent passes its popup and arrives at File,
  // but closes Edit.
  if (m == nullptr || m->as<MenuItemMessage::Open>() == nullptr) return;
  const Handle<UiNode> self = widget.handle;
  if (message.destination() == self) return;
  const usize limit = menu_cpp::walk_limit(ui);
  Handle<UiNode> h = message.destination();
  for (usize steps = 0; h.is_some() && steps <= limit; ++steps) {
    if (h == self) return;
    const UiNode* n = ui.try_get(h);
    // A chain that ends without meeting this item means the other one is elsewhere, so the walk
    // breaks off instead of returning and the popup is still closed.
    if (n == nullptr) break;
    const ContextMenu* menu = n->query_component<ContextMenu>();
    h = menu != nullptr ? menu->parent_menu_item : n->parent();
  }
  if (is_opened(items_panel.get(), ui))
    menu_cpp::send_to(ui, self, MenuItemMessage(MenuItemMessage::Close{true}));
}

void MenuItem::handle_os_event(Handle<UiNode> self, UserInterface& ui, const UiInputEvent& event) {
  // Handles a press outside a stand-alone context menu. The popup stays open if the cursor is over
  // a visible item that is not directly inside a bar; otherwise this item's popup and those around
  // it are closed. Testing for an open popup first keeps the scan over all nodes rare.
  if (!menu_cpp::is_press(event) || !is_opened(items_panel.get(), ui)) return;
  const glm::vec2 cursor = ui.cursor_position;
  const auto under_cursor = [&](const Widget& w) {
    return w.global_visibility && menu_cpp::contains_inclusive(w.screen_bounds(), cursor);
  };
  // This item is out of the pool while it handles the event: tested on its own.
  if (!menu_cpp::inside_menu(widget.parent, ui) && under_cursor(widget)) return;
  for (auto [h, node] : ui.nodes().iter_with_handles()) {
    if (node.query_component<MenuItem>() == nullptr || menu_cpp::inside_menu(h, ui)) continue;
    if (under_cursor(node.widget())) return;
  }
  (void)self;
  // Items belonging to a bar stop here: Menu::handle_os_event decides for them, and closes
  // everything through Deactivate.
  if (find_menu(widget.parent, ui).is_some()) return;
  ui.send(items_panel.get(), PopupMessage(PopupMessage::Close{}));
  close_menu_chain(widget.parent, ui);
}

void MenuItem::on_remove(const UiMessageSender& sender) {
  // The popup is not a child of the item, so removing the item would leave it behind in the
  // interface; it is removed by its own message.
  if (!sender.send(UiMessage::to_widget(items_panel.get(), WidgetMessage(WidgetMessage::Remove{})))) {
    panic("the user interface's message channel is closed");
  }
}

std::optional<AnyRef> MenuItem::query_component_ref(TypeId type) const {
  // Gives keyboard_navigation and ContextMenu access to the sub-items, which are stored on the
  // item and not on its popup.
  if (type == TypeId::of<ItemsContainer>()) return AnyRef{&items_container, type};
  return ControlOf<MenuItem>::query_component_ref(type);
}

std::optional<AnyMut> MenuItem::query_component_mut(TypeId type) {
  if (type == TypeId::of<ItemsContainer>()) return AnyMut{&items_container, type};
  return ControlOf<MenuItem>::query_component_mut(type);
}

VisitResult MenuItem::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(items_container.visit("ItemsContainer", visitor));
  TORVU_VISIT_TRY(items_panel.visit("ItemsPanel", visitor));
  TORVU_VISIT_TRY(panel.visit("Panel", visitor));
  TORVU_VISIT_TRY(placement.visit("Placement", visitor));
  TORVU_VISIT_TRY(clickable_when_not_empty.visit("ClickableWhenNotEmpty", visitor));
  TORVU_VISIT_TRY(decorator.visit("Decorator", visitor));
  TORVU_VISIT_TRY(is_selected.visit("IsSelected", visitor));
  TORVU_VISIT_TRY(arrow.visit("Arrow", visitor));
  return content.visit("Content", visitor);
}

WidgetConstructor MenuItem::constructor() {
  return WidgetConstructor::of<MenuItem>()
      .with_variant("Menu Item",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          MenuItemBuilder(WidgetBuilder().with_name("Menu Item")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> MenuItemBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  // Both handles may stay none: without content nothing is linked into the decorator, and an arrow
  // exists only for Text content that asks for one.
  Handle<UiNode> content_widget;
  Handle<UiNode> arrow;
  if (content_) {
    if (const auto* node = content_->as<MenuItemContent::Node>()) {
      content_widget = node->node;
    } else if (const auto* centered = content_->as<MenuItemContent::TextCentered>()) {
      content_widget = TextBuilder(WidgetBuilder().with_margin(Thickness{5.0f, 0.0f, 5.0f, 0.0f}))
                           .with_text(centered->text)
                           .with_horizontal_text_alignment(HorizontalAlignment::Center)
                           .with_vertical_text_alignment(VerticalAlignment::Center)
                           .build(ctx);
    } else if (const auto* text = content_->as<MenuItemContent::Text>()) {
      std::vector<Handle<UiNode>> cells;
      // The icon's column is not set here; the text, shortcut and arrow name columns 1, 2 and 3,
      // leaving column 0, 25 wide, for the icon. The fixed widths of the outer columns keep the
      // texts of stacked items aligned, with or without an icon.
      if (text->icon.is_some()) cells.push_back(text->icon);
      cells.push_back(TextBuilder(WidgetBuilder()
                                      .with_column(1)
                                      .with_margin(Thickness{2.0f, 0.0f, 0.0f, 0.0f})
                                      .with_vertical_alignment(VerticalAlignment::Center))
                          .with_text(text->text)
                          .build(ctx));
      cells.push_back(TextBuilder(WidgetBuilder()
                                      .with_column(2)
                                      .with_margin(Thickness::uniform(1.0f))
                                      .with_vertical_alignment(VerticalAlignment::Center)
                                      .with_horizontal_alignment(HorizontalAlignment::Right)
                                      .with_foreground(style_brush(ctx.style, "Global.Brush.Lightest")))
                          .with_text(text->shortcut)
                          .build(ctx));
      if (text->arrow) {
        // An 8 by 8 triangle pointing right, in a column 10 wide. It is built even when there are
        // no entries yet, only hidden, so that sync_arrow_visibility can show it once the first
        // one is added.
        arrow = VectorImageBuilder(WidgetBuilder()
                                       .with_column(3)
                                       .with_width(8.0f)
                                       .with_height(8.0f)
                                       .with_horizontal_alignment(HorizontalAlignment::Center)
                                       .with_vertical_alignment(VerticalAlignment::Center)
                                       .with_foreground(style_brush(ctx.style, "Global.Brush.Bright"))
                                       .with_visibility(!items_.empty()))
                    .with_primitives({Primitive::Triangle{
                        {glm::vec2(0.0f, 0.0f), glm::vec2(8.0f, 4.0f), glm::vec2(0.0f, 8.0f)}}})
                    .build(ctx);
        cells.push_back(arrow);
      }
      content_widget =
          GridBuilder(WidgetBuilder().with_vertical_alignment(VerticalAlignment::Center).with_children(cells))
              .add_row(GridDimension::automatic())
              .add_columns({GridDimension::strict(25.0f), GridDimension::stretch(),
                            GridDimension::automatic(), GridDimension::strict(10.0f),
                            GridDimension::strict(5.0f)})
              .build(ctx);
    }
  }

  // A background given by the caller replaces the default decorator entirely. It should understand
  // DecoratorMessage::Select, since that is how the item shows its selection.
  Handle<UiNode> decorator = back_;
  if (decorator.is_none()) {
    decorator = DecoratorBuilder(BorderBuilder(WidgetBuilder()).with_stroke_thickness(Thickness::zero()))
                    .with_normal_brush(style_brush(ctx.style, "Global.Brush.Primary"))
                    .with_hover_brush(style_brush(ctx.style, "Global.Brush.BrightBlue"))
                    .with_selected_brush(style_brush(ctx.style, "Global.Brush.BrightBlue"))
                    .with_pressed_brush(StyledProperty<Brush>(Brush::solid(Color(0, 0, 0, 0))))
                    .with_pressable(false)
                    .with_selected(false)
                    .build(ctx);
  }
  // Linked afterwards rather than through the decorator's builder, so that the same step serves a
  // background supplied by the caller.
  if (content_widget.is_some()) (void)ui.link_nodes(content_widget, decorator);

  const Handle<UiNode> panel = StackPanelBuilder(WidgetBuilder().with_children(items_)).build(ctx);
  // The cursor placement is only a starting value: handling Open sends a new one, beside or below
  // the item, before the popup opens. The popup also exists for items without entries, so that
  // AddItem can fill its panel later.
  const Handle<UiNode> items_panel =
      ContextMenuBuilder(PopupBuilder(WidgetBuilder().with_min_size({10.0f, 10.0f}))
                             .with_content(panel)
                             .with_placement(Placement::cursor())
                             .stays_open(true)
                             .with_smart_placement(true)
                             .with_restrict_picking(restrict_picking_))
          .build(ctx);

  // preview_message needs the preview flag to see Open requests for other items, without which
  // their popups would stay open side by side; handle_os_event needs the system events.
  MenuItem item(std::move(widget_builder_)
                    .with_preview_messages(true)
                    .with_handle_os_events(true)
                    .with_child(decorator)
                    .build(ctx));
  // Must match the children given to the stack panel above, in the same order, as navigation reads
  // this list and the screen shows the panel.
  item.items_container.items = InheritableVariable<std::vector<Handle<MenuItem>>>(menu_cpp::as_menu_items(items_));
  item.items_container.navigation_direction = NavigationDirection::Vertical;
  item.content = InheritableVariable<std::optional<MenuItemContent>>(std::move(content_));
  item.items_panel = InheritableVariable<Handle<UiNode>>(items_panel);
  item.panel = InheritableVariable<Handle<UiNode>>(panel);
  item.decorator = InheritableVariable<Handle<UiNode>>(decorator);
  item.arrow = InheritableVariable<Handle<UiNode>>(arrow);
  item.placement = InheritableVariable<MenuItemPlacement>(MenuItemPlacement::Right);
  item.clickable_when_not_empty = InheritableVariable<bool>(clickable_when_not_empty_);
  item.is_selected = InheritableVariable<bool>(false);
  const Handle<UiNode> handle = ctx.add(std::move(item));
  // The popup had to exist before the item that stores its handle, so the link back is set only
  // now that the item's handle is known. Without it, find_menu and the other climbs would end at
  // the popup. The result is not tested for null because the popup was built just above.
  ui.try_get_of_mut<ContextMenu>(items_panel)->parent_menu_item = handle;
  return handle;
}

// ---- ContextMenu -------------------------------------------------------------------------------

void ContextMenu::handle_routed_message(UserInterface& ui, UiMessage& message) {
  // Read before the popup handles the message, so that the change from closed to open can be
  // recognised, whichever message caused it.
  const bool was_open = popup.is_open.get();
  popup.handle_routed_message(ui, message);
  if (!was_open && popup.is_open.get()) {
    // Opening focuses the popup's content, after a sub-item selected by the keyboard took the
    // focus: it goes back to that item, so that Enter and the arrows start from it.
    const UiNode* parent = ui.try_get(parent_menu_item);
    const ItemsContainer* items = parent != nullptr ? parent->query_component<ItemsContainer>() : nullptr;
    if (const std::optional<usize> at = items != nullptr ? items->selected_item_index(ui) : std::nullopt) {
      ui.send(items->items.get()[*at], WidgetMessage(WidgetMessage::Focus{}));
    }
    return;
  }
  const WidgetMessage* w = message.data<WidgetMessage>();
  const auto* key = w != nullptr ? w->as<WidgetMessage::KeyDown>() : nullptr;
  if (key == nullptr || message.handled()) return;
  // The entries belong to the parent item, so the keys work on its container and with it as owner:
  // the closing arrow then closes this very popup. A context menu without a parent item leaves the
  // keys alone.
  const UiNode* parent = ui.try_get(parent_menu_item);
  if (parent != nullptr && keyboard_navigation(ui, key->key, *parent, parent_menu_item))
    message.set_handled(true);
}

std::optional<AnyRef> ContextMenu::query_component_ref(TypeId type) const {
  // Makes the inner popup reachable for code that asks a node for a Popup, as this type holds one
  // instead of being one.
  if (type == TypeId::of<Popup>()) return AnyRef{&popup, type};
  return ControlOf<ContextMenu>::query_component_ref(type);
}

std::optional<AnyMut> ContextMenu::query_component_mut(TypeId type) {
  if (type == TypeId::of<Popup>()) return AnyMut{&popup, type};
  return ControlOf<ContextMenu>::query_component_mut(type);
}

VisitResult ContextMenu::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // There is no separate entry for the widget here; what the popup holds is saved under its own
  // region. The parent item is saved too, since the climbs in a loaded interface depend on it.
  TORVU_VISIT_TRY(popup.visit("Popup", visitor));
  return torvu::visit("ParentMenuItem", parent_menu_item, visitor);
}

WidgetConstructor ContextMenu::constructor() {
  return WidgetConstructor::of<ContextMenu>()
      .with_variant("Context Menu",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ContextMenuBuilder(PopupBuilder(WidgetBuilder().with_name("Context Menu"))
                                                 .with_placement(Placement::cursor())
                                                 .stays_open(false)
                                                 .with_smart_placement(true)
                                                 .with_restrict_picking(false))
                              .build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> ContextMenuBuilder::build(const BuildContext& ctx) && {
  ContextMenu menu(std::move(popup_builder_).build_popup(ctx));
  // May be none for a stand-alone context menu. For a sub-menu, MenuItemBuilder fills it in after
  // the item has been added.
  menu.parent_menu_item = parent_menu_item_;
  return ctx.add(std::move(menu));
}

TORVU_INSTANTIATE_WIDGET(Menu)
TORVU_INSTANTIATE_WIDGET(MenuItem)
TORVU_INSTANTIATE_WIDGET(ContextMenu)

// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<ItemsContainer>();

}  // namespace torvu
