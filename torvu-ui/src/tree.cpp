/*
 * Implements a tree of expandable items and the root that owns their selection. A Tree handles its
 * own expansion and child list, and turns a press into a Select request to the nearest TreeRoot
 * above it. The root stores the selected list, tells the items whose state differs to change their
 * look, and moves the selection with the arrow keys. Changes travel as messages, so a field such
 * as is_expanded or is_selected changes when the request is handled, not when it is sent. A node
 * is out of the pool while it handles a message, which is why several walks start from the parent.
 */
#include "torvu-ui/tree.hpp"

#include <algorithm>
#include <deque>

#include "control_helpers.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/stack_panel.hpp"

namespace torvu {

namespace tree_cpp {

// Indexed by the numeric value of the expansion strategy in TreeMessage::debug, so the order here
// must follow that of the enum.
constexpr std::string_view kStrategyNames[] = {"Direct", "RecursiveDescendants", "RecursiveAncestors"};

bool contains(const std::vector<Handle<UiNode>>& list, Handle<UiNode> h) {
  return std::find(list.begin(), list.end(), h) != list.end();
}

// Each node once: a loop of item lists in a loaded interface ends the walk there.
class Seen {
 public:
  // One flag for each pool record at the time of construction, looked up by handle index. Build a
  // new one for each walk, since flags are never cleared.
  explicit Seen(const UserInterface& ui) : seen_(ui.nodes().record_count(), false) {}
  // True the first time `h` is offered.
  bool first(Handle<UiNode> h) {
    // An index outside the pool is refused just like a repeated one, so callers need a single test
    // to skip both.
    if (h.index() >= seen_.size() || seen_[h.index()]) return false;
    seen_[h.index()] = true;
    return true;
  }

 private:
  std::vector<bool> seen_;
};

// The nearest node at or above `from` offering T, or none. Parent links form no loop, but a walk
// is still bounded by the pool's size.
template <class T>
std::pair<Handle<UiNode>, const T*> nearest_up(Handle<UiNode> from, const UserInterface& ui) {
  // A loop-free chain cannot hold more nodes than the pool has records, so the bound does not cut
  // short a valid walk.
  const usize limit = static_cast<usize>(ui.nodes().record_count()) + 1;
  Handle<UiNode> h = from;
  for (usize steps = 0; steps <= limit; ++steps) {
    const UiNode* n = ui.try_get(h);
    if (n == nullptr) break;
    // The starting node is tested too. A caller that wants something strictly above a node must
    // pass that node's parent, or it may get the node itself back.
    if (const T* found = n->query_component<T>()) return {h, found};
    h = n->parent();
  }
  return {Handle<UiNode>(), nullptr};
}

const Tree* tree_at(Handle<UiNode> h, const UserInterface& ui) {
  const UiNode* n = ui.try_get(h);
  return n != nullptr ? n->query_component<Tree>() : nullptr;
}

// `candidate` is the item itself or one of its ancestors: linking it below would loop.
bool self_or_ancestor(Handle<UiNode> self, Handle<UiNode> parent, Handle<UiNode> candidate,
                      const UserInterface& ui) {
  if (candidate == self) return true;
  const usize limit = static_cast<usize>(ui.nodes().record_count()) + 1;
  // The climb starts at the parent passed in, because the item is handling a message and could not
  // be looked up through its own handle.
  Handle<UiNode> h = parent;
  for (usize steps = 0; h.is_some() && steps <= limit; ++steps) {
    if (h == candidate) return true;
    const UiNode* n = ui.try_get(h);
    if (n == nullptr) return false;
    h = n->parent();
  }
  return false;
}

// `item` hangs somewhere below `self` (climbing from the item, which is short).
bool below(Handle<UiNode> self, Handle<UiNode> item, const UserInterface& ui) {
  const usize limit = static_cast<usize>(ui.nodes().record_count()) + 1;
  const UiNode* n = ui.try_get(item);
  Handle<UiNode> h = n != nullptr ? n->parent() : Handle<UiNode>();
  for (usize steps = 0; h.is_some() && steps <= limit; ++steps) {
    // The comparison comes before the lookup: self is out of the pool while it handles Expand, so
    // looking it up first would end the climb with false for a real child.
    if (h == self) return true;
    const UiNode* up = ui.try_get(h);
    if (up == nullptr) return false;
    h = up->parent();
  }
  return false;
}

// The list replaces the root's whole selection, so callers pass the complete result they want and
// not just a change to it.
void send_select(UserInterface& ui, Handle<UiNode> root, std::vector<Handle<UiNode>> selection) {
  ui.send(root, TreeRootMessage(TreeRootMessage::Select{std::move(selection)}));
}

}  // namespace tree_cpp

std::string TreeMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Expand>) {
          return fmt::format("Expand {{ expand: {}, expansion_strategy: {} }}", c.expand,
                             tree_cpp::kStrategyNames[static_cast<usize>(c.expansion_strategy)]);
        }
        if constexpr (std::is_same_v<C, AddItem>) return fmt::format("AddItem({})", c.item);
        if constexpr (std::is_same_v<C, RemoveItem>) return fmt::format("RemoveItem({})", c.item);
        if constexpr (std::is_same_v<C, ExpanderVisible>) return fmt::format("ExpanderVisible({})", c.value);
        if constexpr (std::is_same_v<C, SetItems>) {
          return fmt::format("SetItems {{ items: {}, remove_previous: {} }}", ui_text::list_text(c.items),
                             c.remove_previous);
        }
        if constexpr (std::is_same_v<C, Select>)
          return fmt::format("Select(SelectionState({}))", c.state.value);
        return "";
      },
      value);
}

std::string TreeRootMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, AddItem>) return fmt::format("AddItem({})", c.item);
        if constexpr (std::is_same_v<C, RemoveItem>) return fmt::format("RemoveItem({})", c.item);
        if constexpr (std::is_same_v<C, Items>) return "Items(" + ui_text::list_text(c.items) + ")";
        if constexpr (std::is_same_v<C, Select>) return "Select(" + ui_text::list_text(c.selection) + ")";
        if constexpr (std::is_same_v<C, ExpandAll>) return "ExpandAll";
        if constexpr (std::is_same_v<C, CollapseAll>) return "CollapseAll";
        if constexpr (std::is_same_v<C, ItemsChanged>) return "ItemsChanged";
        return "";
      },
      value);
}

// ---- Tree --------------------------------------------------------------------------------------

glm::vec2 Tree::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  Control::arrange_override(ui, final_size);
  // Visibility follows the current item list at every arrange, so the handlers that add or remove
  // items need not touch the expander. This method is const, and the change therefore goes out as
  // a message.
  ui.send_message(UiMessage::to_widget(
      expander, WidgetMessage(WidgetMessage::Visibility{!items.empty() || always_show_expander})));
  return final_size;
}

// Works out the new selection from the held modifiers: control toggles this item, shift takes a
// range, and neither selects this item alone. Alt, or no root above, leaves the message unhandled
// and the selection as it was.
void Tree::click(UserInterface& ui, UiMessage& message) {
  const KeyboardModifiers mods = ui.keyboard_modifiers;
  if (mods.alt) return;
  const Handle<UiNode> self = widget.handle;
  const auto [root_handle, root] = tree_cpp::nearest_up<TreeRoot>(widget.parent, ui);
  if (root == nullptr) return;
  std::vector<Handle<UiNode>> selection;
  if (mods.control) {
    // Works on a copy, since the root's list changes only through the Select request. With A and B
    // selected, control on B gives [A] and control on C gives [A, B, C].
    selection = root->selected;
    const auto found = std::find(selection.begin(), selection.end(), self);
    if (found != selection.end()) {
      selection.erase(found);
    } else {
      selection.push_back(self);
    }
  } else if (mods.shift) {
    // Every item of the root's sub-tree, depth first; this item is out of the pool while it
    // handles the press and is read from itself.
    std::vector<Handle<UiNode>> order;
    std::optional<usize> self_at;
    std::optional<usize> anchor_at;
    // The first entry of the root's selection is the fixed end of the range. With nothing selected
    // there is no anchor, and the range stays empty.
    const Handle<UiNode> anchor = root->selected.empty() ? Handle<UiNode>() : root->selected.front();
    tree_cpp::Seen seen(ui);
    // Children go onto the stack in reverse so that the first child is popped first. That keeps
    // `order` in top-to-bottom item order, which the range below depends on.
    std::vector<Handle<UiNode>> stack(ui.node(root_handle).children().rbegin(),
                                      ui.node(root_handle).children().rend());
    while (!stack.empty()) {
      const Handle<UiNode> h = stack.back();
      stack.pop_back();
      if (!seen.first(h)) continue;
      std::span<const Handle<UiNode>> children;
      bool is_tree = false;
      if (h == self) {
        children = widget.children;
        is_tree = true;
      } else if (const UiNode* n = ui.try_get(h)) {
        children = n->children();
        is_tree = n->query_component<Tree>() != nullptr;
      } else {
        continue;  // a dead child of a loaded interface
      }
      if (is_tree) {
        if (h == self) self_at = order.size();
        if (h == anchor) anchor_at = order.size();
        order.push_back(h);
      }
      // Children are followed through nodes that are not tree items as well, because nested items
      // sit under grids and stack panels. Expansion is not checked, so items inside a collapsed
      // one also take a place in the order.
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    // The anchor itself spans nothing.
    if (self_at && anchor_at && self != anchor) {
      // The two ends may come in either order, and the + 1 makes the later one inclusive. With
      // order [A, B, C, D], anchor B and a press on D, the positions are 1 and 3 and the result is
      // [B, C, D]; anchor C and a press on A give [A, B, C].
      const usize from = std::min(*self_at, *anchor_at);
      const usize to = std::max(*self_at, *anchor_at);
      selection.assign(order.begin() + static_cast<std::ptrdiff_t>(from),
                       order.begin() + static_cast<std::ptrdiff_t>(to) + 1);
    }
  } else {
    // A plain press on an item that is already selected is consumed without a request, so a
    // selection of several items survives it.
    if (is_selected) {
      message.set_handled(true);
      return;
    }
    selection = {self};
  }
  tree_cpp::send_select(ui, root_handle, std::move(selection));
  // Marking the press handled keeps an enclosing item that receives the same press from selecting
  // itself as well, since the handler below ignores handled widget messages.
  message.set_handled(true);
}

// Takes three kinds of message in turn: reports from the expander check box, mouse input, and
// requests addressed to this item. The first two are turned into requests, and the last branch is
// where the item's own state changes.
void Tree::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const CheckBoxMessage* check = message.data<CheckBoxMessage>()) {
    if (check->value.value) {
      // Check boxes of nested items, or one inside the content, can report through here too, so
      // only this item's own expander counts. The direction test leaves out the Check requests
      // that the Expand branch sends to that same expander.
      if (message.destination() == expander && message.direction() == MessageDirection::FromWidget) {
        ui.send(self, TreeMessage(TreeMessage::Expand{*check->value.value, TreeExpansionStrategy::Direct}));
      }
      return;
    }
  }
  if (const WidgetMessage* w = message.data<WidgetMessage>()) {
    if (message.handled()) return;
    if (const auto* twice = w->as<WidgetMessage::DoubleClick>()) {
      if (twice->button != MouseButton::left()) return;
      // A double click asks the expander to flip and leaves is_expanded alone; that field is
      // written in the Expand branch.
      ui.send(expander, CheckBoxMessage(CheckBoxMessage::Check{!is_expanded}));
      message.set_handled(true);
    } else if (w->as<WidgetMessage::MouseDown>()) {
      click(ui, message);
    }
    return;
  }
  const TreeMessage* m = message.data<TreeMessage>();
  // Tree messages for nested items may pass through this one, so anything not addressed to this
  // item is ignored.
  if (m == nullptr || message.destination() != self) return;
  if (const auto* expand = m->as<TreeMessage::Expand>()) {
    is_expanded = expand->expand;
    ui.send(panel, WidgetMessage(WidgetMessage::Visibility{expand->expand}));
    // Expansion can also be requested by the keyboard or by the root, so the check box is brought
    // into line here whatever the source.
    ui.send(expander, CheckBoxMessage(CheckBoxMessage::Check{expand->expand}));
    if (expand->expansion_strategy == TreeExpansionStrategy::RecursiveDescendants) {
      // Only items that really lie below: a listed ancestor (a loop) would expand for ever.
      for (const Handle<UiNode> item : items) {
        // The child receives a copy of the same message, strategy included, so it repeats this
        // step for its own items until the leaves are reached.
        if (tree_cpp::below(self, item, ui)) ui.send(item, TreeMessage(*expand));
      }
    } else if (expand->expansion_strategy == TreeExpansionStrategy::RecursiveAncestors) {
      // Starts at the parent because nearest_up also tests its starting node. Each ancestor item
      // passes the request on in the same way, and it stops where no Tree lies above.
      const auto [parent, tree] = tree_cpp::nearest_up<Tree>(widget.parent, ui);
      if (tree != nullptr) ui.send(parent, TreeMessage(*expand));
    }
  } else if (const auto* add = m->as<TreeMessage::AddItem>()) {
    if (tree_cpp::self_or_ancestor(self, widget.parent, add->item, ui)) return;
    ui.send(add->item, WidgetMessage(WidgetMessage::LinkWith{panel}));
    items.push_back(add->item);
  } else if (const auto* remove = m->as<TreeMessage::RemoveItem>()) {
    const auto found = std::find(items.begin(), items.end(), remove->item);
    // An item that is not listed here is ignored before Remove is sent, so a wrong handle cannot
    // detach a node that belongs elsewhere.
    if (found == items.end()) return;
    ui.send(remove->item, WidgetMessage(WidgetMessage::Remove{}));
    items.erase(found);
  } else if (const auto* visible = m->as<TreeMessage::ExpanderVisible>()) {
    always_show_expander = visible->value;
    // The flag takes effect in arrange_override, so without a new arrange the expander would keep
    // its old visibility.
    widget.invalidate_arrange();
  } else if (const auto* set = m->as<TreeMessage::SetItems>()) {
    // The flag decides only whether the old item nodes are sent Remove; the list itself is
    // replaced in both cases.
    if (set->remove_previous) {
      for (const Handle<UiNode> item : items) ui.send(item, WidgetMessage(WidgetMessage::Remove{}));
    }
    items.clear();
    for (const Handle<UiNode> item : set->items) {
      // An item that would form a loop is left out of both the links and the list, while the rest
      // of the request still goes through.
      if (tree_cpp::self_or_ancestor(self, widget.parent, item, ui)) continue;
      ui.send(item, WidgetMessage(WidgetMessage::LinkWith{panel}));
      items.push_back(item);
    }
  } else if (const auto* select = m->as<TreeMessage::Select>()) {
    // The root compares against is_selected before sending, and this test also stops a repeated
    // request from reaching the decorator again.
    if (select->state.value == is_selected) return;
    is_selected = select->state.value;
    ui.send(background, DecoratorMessage(DecoratorMessage::Select{is_selected}));
  }
}

VisitResult Tree::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The quoted names identify the stored fields, so renaming one would keep data saved under the
  // old name from being read back.
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Expander", expander, visitor));
  TORVU_VISIT_TRY(torvu::visit("Content", content, visitor));
  TORVU_VISIT_TRY(torvu::visit("Panel", panel, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsExpanded", is_expanded, visitor));
  TORVU_VISIT_TRY(torvu::visit("Background", background, visitor));
  TORVU_VISIT_TRY(torvu::visit("Items", items, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsSelected", is_selected, visitor));
  return torvu::visit("AlwaysShowExpander", always_show_expander, visitor);
}

WidgetConstructor Tree::constructor() {
  return WidgetConstructor::of<Tree>()
      .with_variant("Tree",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          TreeBuilder(WidgetBuilder().with_name("Tree")).build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

// Builds an outer grid of two rows. The first, 24 high, holds the background with the expander and
// content side by side; the second holds the panel of child items. The parts are built from the
// inside out, because each container needs the handles of its children.
Handle<UiNode> TreeBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  const Handle<UiNode> down = make_arrow_non_uniform_size(ctx, ArrowHeading::Down, 8.0f, 8.0f);
  const Handle<UiNode> right = make_arrow_non_uniform_size(ctx, ArrowHeading::Right, 8.0f, 8.0f);
  for (const Handle<UiNode> arrow : {down, right}) {
    ui.node_mut(arrow).widget_mut().vertical_alignment.replace_and_mark(VerticalAlignment::Center);
  }
  const Brush clear = Brush::solid(Color(0, 0, 0, 0));
  const Handle<UiNode> expander_back =
      BorderBuilder(WidgetBuilder().with_background(clear).with_min_size({10.0f, 4.0f}))
          .with_stroke_thickness(Thickness::zero())
          .build(ctx);
  // The starting visibility uses the same rule as arrange_override, so the expander is right
  // before the first arrange.
  const Handle<UiNode> expander = CheckBoxBuilder(WidgetBuilder().with_row(0).with_column(0).with_visibility(
                                                      !items_.empty() || always_show_expander_))
                                      .with_background(expander_back)
                                      .checked(is_expanded_)
                                      .with_check_mark(down)
                                      .with_uncheck_mark(right)
                                      .build(ctx);
  if (content_.is_some()) {
    Widget& w = ui.node_mut(content_).widget_mut();
    // The row and column set by the caller are overwritten: column 0 belongs to the expander, and
    // the content takes the stretching column beside it.
    w.row.replace_and_mark(0);
    w.column.replace_and_mark(1);
  }
  WidgetBuilder grid_base = WidgetBuilder()
                                .with_row(0)
                                .with_column(0)
                                .with_margin(Thickness{1.0f, 1.0f, 0.0f, 1.0f})
                                .with_child(expander);
  if (content_.is_some()) std::move(grid_base).with_child(content_);
  const Handle<UiNode> item_grid = GridBuilder(std::move(grid_base))
                                       .add_column(GridDimension::strict(11.0f))
                                       .add_column(GridDimension::stretch())
                                       .add_row(GridDimension::strict(20.0f))
                                       .build(ctx);
  Handle<UiNode> background;
  if (back_) {
    // A background supplied by the caller is used unchanged. Selection reaches it as a
    // DecoratorMessage, so it has to understand that message to show the selected state.
    background = *back_;
  } else {
    background = DecoratorBuilder(BorderBuilder(WidgetBuilder().with_foreground(clear).with_background(clear))
                                      .with_stroke_thickness(Thickness::uniform(1.0f))
                                      .with_corner_radius(0.0f))
                     .with_normal_brush(clear)
                     .with_hover_brush(style_brush(ctx.style, "Global.Brush.Dark"))
                     .with_pressed_brush(clear)
                     .with_selected_brush(style_brush(ctx.style, "Global.Brush.DimBlue"))
                     .with_pressable(false)
                     .with_selected(false)
                     .build(ctx);
  }
  (void)ui.link_nodes(item_grid, background);
  // The left margin of 15 adds up because panels nest: children sit 15 to the right of their
  // parent item and grandchildren 30. The panel starts hidden for a collapsed item, matching the
  // Visibility message sent on Expand.
  const Handle<UiNode> panel = StackPanelBuilder(WidgetBuilder()
                                                     .with_row(1)
                                                     .with_column(0)
                                                     .with_margin(Thickness{15.0f, 0.0f, 0.0f, 0.0f})
                                                     .with_visibility(is_expanded_)
                                                     .with_children(items_))
                                   .with_orientation(Orientation::Vertical)
                                   .build(ctx);
  const Handle<UiNode> outer = GridBuilder(WidgetBuilder().with_child(background).with_child(panel))
                                   .add_column(GridDimension::stretch())
                                   .add_row(GridDimension::strict(24.0f))
                                   .add_row(GridDimension::stretch())
                                   .build(ctx);
  Tree tree(
      std::move(widget_builder_).with_allow_drag(true).with_allow_drop(true).with_child(outer).build(ctx));
  // items_ is moved only here, after the expander's visibility and the panel's children have been
  // taken from it.
  tree.items = std::move(items_);
  tree.expander = expander;
  tree.content = content_;
  tree.panel = panel;
  tree.background = background;
  tree.is_expanded = is_expanded_;
  tree.always_show_expander = always_show_expander_;
  tree.is_selected = false;
  return ctx.add(std::move(tree));
}

// ---- TreeRoot ----------------------------------------------------------------------------------

void TreeRoot::move_selection(UserInterface& ui, bool down, bool expand) {
  // Each move selects exactly one item, so a selection of several collapses to the item the move
  // ends on.
  const auto select = [&](Handle<UiNode> h) { tree_cpp::send_select(ui, widget.handle, {h}); };
  // With nothing selected, the first top-level item is chosen whatever the direction; an empty
  // tree does nothing.
  if (selected.empty()) {
    if (!items.empty()) select(items.front());
    return;
  }
  const Handle<UiNode> s = selected.front();
  const Tree* item = tree_cpp::tree_at(s, ui);
  if (item == nullptr) return;
  // With `expand` set, a collapsed item is opened and the selection stays put; the next press
  // finds it expanded and moves on. Whether it has children is not checked, so a collapsed leaf
  // takes that extra press too.
  if (expand && !item->is_expanded) {
    ui.send(s, TreeMessage(TreeMessage::Expand{true, TreeExpansionStrategy::Direct}));
    return;
  }
  // The walk up stops at this root, which is out of the pool while it handles the key.
  const auto [parent_handle, parent] = tree_cpp::nearest_up<Tree>(ui.node(s).parent(), ui);
  // With no Tree above it, the item is at the top level, and its siblings are the root's own
  // items.
  const std::vector<Handle<UiNode>>& siblings = parent != nullptr ? parent->items : items;
  const auto found = std::find(siblings.begin(), siblings.end(), s);
  // The selection can name an item that its parent no longer lists. It then has no position to
  // move from.
  if (found == siblings.end()) return;
  const usize at = static_cast<usize>(found - siblings.begin());
  if (down) {
    // An open item with children leads down into its first child, before any sibling is tried. If
    // A is open with A1 and A2, down from A gives A1, and down from A1 gives A2.
    if (item->is_expanded && !item->items.empty()) return select(item->items.front());
    if (at + 1 < siblings.size()) return select(siblings[at + 1]);
    if (parent == nullptr) return;
    Handle<UiNode> c = parent_handle;
    const usize limit = static_cast<usize>(ui.nodes().record_count()) + 1;
    for (usize steps = 0; steps <= limit; ++steps) {
      const UiNode* cn = ui.try_get(c);
      if (cn == nullptr) return;
      const auto [a_handle, a] = tree_cpp::nearest_up<Tree>(cn->parent(), ui);
      if (a == nullptr) return;
      const auto in_a = std::find(a->items.begin(), a->items.end(), c);
      if (a->is_expanded && in_a != a->items.end() && in_a + 1 != a->items.end()) return select(*(in_a + 1));
      c = a_handle;
    }
    return;
  }
  if (at > 0) {
    // Breadth first from the previous sibling: the last item of the deepest level reached.
    std::deque<Handle<UiNode>> queue{siblings[at - 1]};
    tree_cpp::Seen seen(ui);
    Handle<UiNode> candidate;
    while (!queue.empty()) {
      const Handle<UiNode> h = queue.front();
      queue.pop_front();
      const Tree* t = tree_cpp::tree_at(h, ui);
      if (t == nullptr || !seen.first(h)) continue;
      candidate = h;
      // Items of a collapsed node are not queued, so the selection does not land on a hidden one.
      // If the previous sibling P is open with P1 and P2 both collapsed, the queue yields P, P1,
      // P2 and P2 is chosen; if P is collapsed, P itself is.
      if (t->is_expanded) queue.insert(queue.end(), t->items.begin(), t->items.end());
    }
    if (candidate.is_some()) select(candidate);
    return;
  }
  // A first child moves up to its parent item. The first top-level item has none, so the selection
  // stays.
  if (parent != nullptr) select(parent_handle);
}

// Requests to the root change its item list or selection and end in the first branch; other
// messages are looked at only as key presses. Items handle their own mouse input and reach the
// root through Select.
void TreeRoot::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  using M = TreeRootMessage;
  if (const M* m = control_helpers::request_for<M>(message, self)) {
    const auto changed = [&] { ui.post(self, M(M::ItemsChanged{})); };
    if (const auto* add = m->as<M::AddItem>()) {
      ui.send(add->item, WidgetMessage(WidgetMessage::LinkWith{panel}));
      items.push_back(add->item);
      changed();
    } else if (const auto* remove = m->as<M::RemoveItem>()) {
      const auto found = std::find(items.begin(), items.end(), remove->item);
      // An unknown item returns before changed(), so no ItemsChanged is posted for a list that
      // stayed the same.
      if (found == items.end()) return;
      ui.send(remove->item, WidgetMessage(WidgetMessage::Remove{}));
      items.erase(found);
      changed();
    } else if (const auto* replace = m->as<M::Items>()) {
      // The old items are removed before the new ones are linked. In the opposite order, an item
      // present in both lists would be linked and then detached again.
      for (const Handle<UiNode> item : items) ui.send(item, WidgetMessage(WidgetMessage::Remove{}));
      for (const Handle<UiNode> item : replace->items)
        ui.send(item, WidgetMessage(WidgetMessage::LinkWith{panel}));
      items = replace->items;
      changed();
    } else if (const auto* select = m->as<M::Select>()) {
      // The comparison includes order: [A, B] and [B, A] differ, which matters because the first
      // entry has a role of its own. An equal list ends here without a response.
      if (select->selection == selected) return;
      tree_cpp::Seen seen(ui);
      // The walk follows the item lists and not the child nodes, and it enters collapsed items
      // too, so a hidden item is also deselected when it drops out of the selection.
      std::vector<Handle<UiNode>> stack = items;
      while (!stack.empty()) {
        const Handle<UiNode> h = stack.back();
        stack.pop_back();
        const Tree* tree = tree_cpp::tree_at(h, ui);
        if (tree == nullptr || !seen.first(h)) continue;
        stack.insert(stack.end(), tree->items.begin(), tree->items.end());
        const bool wanted = tree_cpp::contains(select->selection, h);
        // Only items whose state differs are told. Going from [A] to [B] sends false to A and true
        // to B, and nothing to the others.
        if (wanted != tree->is_selected) ui.send(h, TreeMessage(TreeMessage::Select{SelectionState{wanted}}));
      }
      // Stored in the order requested: the first entry becomes the anchor for a shift press and
      // the starting point for the arrow keys.
      selected = select->selection;
      ui.try_send_response(message);
    } else if (m->as<M::ExpandAll>() || m->as<M::CollapseAll>()) {
      const bool expand = m->as<M::ExpandAll>() != nullptr;
      for (const Handle<UiNode> item : items) {
        // Only the top-level items are addressed. The recursive strategy makes each of them pass
        // the request on to the items below it.
        ui.send(item, TreeMessage(TreeMessage::Expand{expand, TreeExpansionStrategy::RecursiveDescendants}));
      }
    }
    return;
  }
  const WidgetMessage* w = message.data<WidgetMessage>();
  const auto* key = w != nullptr ? w->as<WidgetMessage::KeyDown>() : nullptr;
  if (key == nullptr || message.handled()) return;
  switch (key->key) {
    case KeyCode::ArrowDown:
      move_selection(ui, true, false);
      message.set_handled(true);
      break;
    case KeyCode::ArrowRight:
      // Right differs from Down only in the last argument, which opens a collapsed item before
      // moving past it.
      move_selection(ui, true, true);
      message.set_handled(true);
      break;
    case KeyCode::ArrowUp:
      move_selection(ui, false, false);
      message.set_handled(true);
      break;
    // Unlike the other arrows, Left marks the key handled only when it sends something, so with no
    // selection, or on a collapsed top-level item, the key stays unhandled.
    case KeyCode::ArrowLeft: {
      if (selected.empty()) return;
      const Handle<UiNode> first = selected.front();
      const Tree* item = tree_cpp::tree_at(first, ui);
      if (item == nullptr) return;
      if (item->is_expanded) {
        // An open item is closed first and keeps the selection. From a collapsed A1 inside A, one
        // press selects A, and the next closes A.
        ui.send(first, TreeMessage(TreeMessage::Expand{false, TreeExpansionStrategy::Direct}));
        message.set_handled(true);
        return;
      }
      // The search begins at the item's parent, since starting at the item would return the item
      // itself.
      const auto [parent, tree] = tree_cpp::nearest_up<Tree>(ui.node(first).parent(), ui);
      if (tree == nullptr) return;
      tree_cpp::send_select(ui, self, {parent});
      message.set_handled(true);
      break;
    }
    default:
      break;
  }
}

VisitResult TreeRoot::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Panel", panel, visitor));
  TORVU_VISIT_TRY(torvu::visit("Items", items, visitor));
  return torvu::visit("Selected", selected, visitor);
}

WidgetConstructor TreeRoot::constructor() {
  return WidgetConstructor::of<TreeRoot>()
      .with_variant("Tree Root",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          TreeRootBuilder(WidgetBuilder().with_name("Tree Root")).build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

Handle<UiNode> TreeRootBuilder::build(const BuildContext& ctx) && {
  // This panel is also the one that later AddItem and Items requests link to, so items given at
  // build time and items added afterwards share one vertical stack.
  const Handle<UiNode> panel = StackPanelBuilder(WidgetBuilder().with_children(items_))
                                   .with_orientation(Orientation::Vertical)
                                   .build(ctx);
  TreeRoot root(std::move(widget_builder_).with_child(panel).build(ctx));
  root.panel = panel;
  root.items = std::move(items_);
  return ctx.add(std::move(root));
}

TORVU_INSTANTIATE_WIDGET(Tree, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(TreeRoot, OwnTypeOnly)

}  // namespace torvu
