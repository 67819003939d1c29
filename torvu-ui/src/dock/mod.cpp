/*
 * Applies a saved docking layout to the live tile tree, captures the tree back into one, and keeps
 * the list of windows floating outside it. The tree hangs from the manager's first child, which a
 * new layout replaces after its windows have been moved out. The floating list is shared with the
 * tiles: they add a window when it is undocked and read the list to decide whether a dragged
 * window may be dropped. A window leaves the list when a message links it elsewhere or a tile asks
 * for its removal.
 */
#include "torvu-ui/dock/mod.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "../control_helpers.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/dock/tile.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {

namespace dock_cpp {

using M = WidgetMessage;

// The reverse of create_tile. The visited set lets a tile be captured once, so a handle that
// repeats or leads back to an ancestor ends in a default descriptor instead of endless recursion.
TileDescriptor capture(const UserInterface& ui, Handle<UiNode> h, usize depth,
                       std::unordered_set<Handle<UiNode>>& visited) {
  const Tile* tile = ui.try_get_of<Tile>(h);
  // The insert comes last, so a handle is recorded only when it is a live tile within the depth
  // limit.
  if (tile == nullptr || depth > TileDescriptor::kMaxTileDepth || !visited.insert(h).second) return {};
  // Gives nullopt for a handle that is dead or is not a window, and such entries are left out of
  // the descriptor.
  const auto name_of = [&](Handle<UiNode> w) -> std::optional<ImmutableString> {
    const UiNode* n = ui.try_get(w);
    if (n == nullptr || n->cast<torvu::ui::Window>() == nullptr) return std::nullopt;
    return n->widget().name;
  };
  const TileContent& c = tile->content;
  if (const auto* one = c.as<TileContent::Window>()) {
    if (const std::optional<ImmutableString> name = name_of(one->window)) {
      return TileDescriptor{TileContentDescriptor::Window{*name}};
    }
  } else if (const auto* many = c.as<TileContent::MultiWindow>()) {
    TileContentDescriptor::MultiWindow d{many->index, {}};
    for (const Handle<UiNode> w : many->windows)
      if (const std::optional<ImmutableString> name = name_of(w)) d.windows.push_back(*name);
    return TileDescriptor{std::move(d)};
  } else if (const std::array<Handle<UiNode>, 2>* tiles = c.split_tiles()) {
    // split_fraction is non-null for the same two alternatives as split_tiles, so the dereference
    // holds here.
    return TileDescriptor::split(
        *c.split_fraction(),
        c.as<TileContent::VerticalTiles>() ? Orientation::Vertical : Orientation::Horizontal,
        capture(ui, (*tiles)[0], depth + 1, visited), capture(ui, (*tiles)[1], depth + 1, visited));
  }
  return {};
}

}  // namespace dock_cpp

std::string DockingManagerMessage::debug() const {
  if (const auto* l = as<Layout>()) return "Layout(" + l->layout.debug() + ")";
  if (const auto* a = as<AddFloatingWindow>()) return fmt::format("AddFloatingWindow({})", a->window);
  // Whatever remains is taken to be RemoveFloatingWindow; std::get throws if it is another
  // alternative.
  return fmt::format("RemoveFloatingWindow({})", std::get<RemoveFloatingWindow>(value).window);
}

// Const so that tiles, which reach the manager through a const pointer, can still change the list.
// A window already listed is not added again.
void DockingManager::add_floating_window(Handle<UiNode> window) const {
  if (std::ranges::find(floating_windows, window) == floating_windows.end())
    floating_windows.push_back(window);
}

// A window that is not listed is ignored, so callers need not check first.
void DockingManager::remove_floating_window(Handle<UiNode> window) const {
  if (const auto it = std::ranges::find(floating_windows, window); it != floating_windows.end()) {
    floating_windows.erase(it);
  }
}

void DockingManager::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const DockingManagerMessage* msg =
      control_helpers::request_for<DockingManagerMessage>(message, widget.handle);
  if (msg == nullptr) return;
  if (const auto* layout = msg->as<DockingManagerMessage::Layout>()) {
    set_layout(layout->layout, ui);
  } else if (const auto* add = msg->as<DockingManagerMessage::AddFloatingWindow>()) {
    add_floating_window(add->window);
  } else if (const auto* remove = msg->as<DockingManagerMessage::RemoveFloatingWindow>()) {
    remove_floating_window(remove->window);
  }
}

void DockingManager::preview_message(const UserInterface& ui, UiMessage& message) {
  (void)ui;
  const WidgetMessage* w = message.data<WidgetMessage>();
  // Linking a window to a new parent means it no longer floats. The destination may be any widget,
  // and one that is not in the list changes nothing.
  if (w != nullptr && w->is<WidgetMessage::LinkWith>()) remove_floating_window(message.destination());
}

void DockingManager::set_layout(const DockingManagerLayoutDescriptor& layout, UserInterface& ui) {
  using dock_cpp::M;
  // With no root tile to replace, the whole layout is ignored and the floating list stays as it
  // is.
  if (widget.children.empty()) return;
  const Handle<UiNode> old_root = widget.children.front();
  // Free the docked windows; a file whose tiles name an ancestor is walked once per tile.
  std::vector<Handle<UiNode>> windows;
  std::vector<Handle<UiNode>> stack{old_root};
  std::unordered_set<Handle<UiNode>> visited;
  const auto free_window = [&](Handle<UiNode> w) {
    // Only live windows: a file may name any node here.
    if (ui.try_get_of<torvu::ui::Window>(w) == nullptr) return;
    // Linked at once rather than by message, so the windows are already outside the old tree when
    // its removal is handled. Otherwise they would be removed with it.
    if (ui.link_nodes(w, ui.root_canvas)) windows.push_back(w);
  };
  while (!stack.empty()) {
    const Handle<UiNode> h = stack.back();
    stack.pop_back();
    if (!visited.insert(h).second) continue;
    const Tile* tile = ui.try_get_of<Tile>(h);
    if (tile == nullptr) continue;
    const TileContent& c = tile->content;
    if (const std::array<Handle<UiNode>, 2>* tiles = c.split_tiles()) {
      stack.push_back((*tiles)[0]);
      stack.push_back((*tiles)[1]);
    } else {
      // Tabbed windows are freed whether or not they are the one on show.
      for (const Handle<UiNode> w : c.window_list()) free_window(w);
    }
  }
  ui.send(old_root, M(M::Remove{}));
  if (layout.root_tile) {
    // The freed windows are passed along as a second place to look for names.
    const Handle<UiNode> root = layout.root_tile->create_tile(ui, windows);
    ui.send(root, M(M::LinkWith{widget.handle}));
  }
  floating_windows.clear();
  for (const FloatingWindowDescriptor& f : layout.floating_windows) {
    if (f.name.as_str().empty()) {
      Log::warn(
          "Floating window name is empty, wrong widget will be used as a floating window. Assign a unique "
          "name to "
          "the floating window used in a docking manager!");
    }
    // Formerly docked windows can be found too, since they now hang from the root canvas. A name
    // without a window is skipped and does not enter the list.
    const Handle<UiNode> w = find_window_in_ui(f.name, ui);
    if (w.is_none()) continue;
    floating_windows.push_back(w);
    if (f.is_open) {
      ui.send(w, WindowMessage(WindowMessage::Open{WindowAlignment::none(), false, false}));
    } else {
      ui.send(w, WindowMessage(WindowMessage::Close{}));
    }
    ui.send(w, M(M::DesiredPosition{f.position}));
    // A zero extent means that no size was recorded, so the window keeps its own. A size of (300,
    // 0) sets the width to 300 and leaves the height alone.
    if (f.size.x != 0.0f) ui.send(w, M(M::Width{f.size.x}));
    if (f.size.y != 0.0f) ui.send(w, M(M::Height{f.size.y}));
  }
}

DockingManagerLayoutDescriptor DockingManager::layout(const UserInterface& ui) const {
  DockingManagerLayoutDescriptor d;
  for (const Handle<UiNode> h : floating_windows) {
    const UiNode* n = ui.try_get(h);
    if (n == nullptr || n->cast<torvu::ui::Window>() == nullptr) continue;
    const Widget& w = n->widget();
    // A window without a set size has a non-finite width or height, so its laid-out size is saved
    // instead: a NaN width on a window laid out 240 wide is recorded as 240.
    const auto extent = [](f32 set, f32 actual) { return std::isfinite(set) ? set : actual; };
    d.floating_windows.push_back(FloatingWindowDescriptor{
        w.name,
        w.desired_local_position.get(),
        {extent(w.width.get(), w.actual_local_size.x), extent(w.height.get(), w.actual_local_size.y)},
        w.visibility.get()});
  }
  if (!widget.children.empty() && ui.try_get_of<Tile>(widget.children.front()) != nullptr) {
    std::unordered_set<Handle<UiNode>> visited;
    // Starts at depth 1 as create_tile does, so both directions cut off at the same level.
    d.root_tile = dock_cpp::capture(ui, widget.children.front(), 1, visited);
  }
  return d;
}

VisitResult DockingManager::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return torvu::visit("FloatingWindows", floating_windows, visitor);
}

WidgetConstructor DockingManager::constructor() {
  return WidgetConstructor::of<DockingManager>()
      .with_variant(
          "Docking Manager",
          [](UserInterface& ui) {
            return VariantResult<UiNode>::handle(
                DockingManagerBuilder(WidgetBuilder().with_name("Docking Manager")).build(BuildContext(ui)));
          })
      .with_group("Layout");
}

// Preview must be on for the manager to see LinkWith messages addressed to windows; without it,
// docked windows would stay in the floating list.
Handle<UiNode> DockingManagerBuilder::build(const BuildContext& ctx) && {
  return ctx.add(DockingManager(std::move(widget_builder_).with_preview_messages(true).build(ctx)));
}

TORVU_INSTANTIATE_WIDGET(DockingManager)

}  // namespace torvu
