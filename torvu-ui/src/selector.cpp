/*
 * Shows one item out of a list and lets two arrow buttons step through it. The items are children
 * of a single panel, and switching means hiding one and showing another, while an optional index
 * records which is current. A button click does not change that index directly: it sends the
 * selector a request, and the request branch updates index and visibility together. Requests that
 * edit the list also have to keep the index and the visible item in agreement.
 */
#include "torvu-ui/selector.hpp"

#include <algorithm>
#include <limits>

#include "control_helpers.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/scroll_bar.hpp"

namespace torvu {

namespace selector_cpp {

std::string index_text(std::optional<usize> index) {
  return index ? fmt::format("Some({})", *index) : std::string("None");
}

std::string handles_text(const std::vector<Handle<UiNode>>& items) {
  std::string out = "[";
  // The separator goes in front of each item but the first, so an empty list gives [] and two
  // items give [a, b].
  for (usize i = 0; i < items.size(); ++i) out += fmt::format("{}{}", i == 0 ? "" : ", ", items[i]);
  return out + "]";
}

void send_visibility(UserInterface& ui, Handle<UiNode> item, bool visible) {
  ui.send(item, WidgetMessage(WidgetMessage::Visibility{visible}));
}

// Where `current` goes when the item at `removed` leaves the list.
std::optional<usize> index_after_removal(std::optional<usize> current, usize removed) {
  // With four items and current 2, removing 3 keeps 2, removing 2 gives no index, and removing 0
  // gives 1, which is the same item at its new place.
  if (!current || *current < removed) return current;
  if (*current == removed) return std::nullopt;
  // Current is greater than removed here, hence at least 1, and the unsigned subtraction cannot
  // wrap.
  return *current - 1;
}

}  // namespace selector_cpp

std::string SelectorMessage::debug() const {
  using namespace selector_cpp;
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, AddItem>) return fmt::format("AddItem({})", c.item);
        if constexpr (std::is_same_v<C, RemoveItem>) return fmt::format("RemoveItem({})", c.item);
        if constexpr (std::is_same_v<C, SetItems>) {
          return fmt::format("SetItems {{ items: {}, remove_previous: {} }}", handles_text(c.items), c.remove_previous);
        }
        if constexpr (std::is_same_v<C, Current>) return "Current(" + index_text(c.index) + ")";
        // Gives the lambda a result for an alternative that none of the tests above matches.
        return "";
      },
      value);
}

// Handles two kinds of input after the base widget: requests addressed to the selector, which end
// at the return below, and clicks of the arrow buttons, which are turned into such requests.
void Selector::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using namespace selector_cpp;
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const SelectorMessage* msg = control_helpers::request_for<SelectorMessage>(message, self)) {
    if (const auto* add = msg->as<SelectorMessage::AddItem>()) {
      ui.send(add->item, WidgetMessage(WidgetMessage::LinkWith{items_panel.get()}));
      // Appending at the end leaves the positions of the earlier items alone, so the current index
      // still names the same item.
      items.get_mut().push_back(add->item);
    } else if (const auto* remove = msg->as<SelectorMessage::RemoveItem>()) {
      const std::vector<Handle<UiNode>>& list = items.get();
      const auto found = std::find(list.begin(), list.end(), remove->item);
      // A handle that is not in the list is ignored: nothing is removed and nothing is reported.
      if (found == list.end()) return;
      // The position is kept as a number because the erase below invalidates iterators into the
      // list, and the index adjustment still needs it afterwards.
      const usize removed = static_cast<usize>(found - list.begin());
      ui.send(remove->item, WidgetMessage(WidgetMessage::Remove{}));
      auto& edited = items.get_mut();
      edited.erase(edited.begin() + static_cast<std::ptrdiff_t>(removed));
      const std::optional<usize> moved = index_after_removal(current.get(), removed);
      // A removal behind the current item changes no index and so posts nothing. Removing the
      // current item itself leaves no selection; no neighbour is shown in its place.
      if (moved != current.get()) {
        current.replace_and_mark(moved);
        // Posted as a report, since the state is already updated. When the index merely shifts,
        // say from 3 to 2, the visible item stays the same and needs no visibility message.
        ui.post(self, SelectorMessage(SelectorMessage::Current{moved}));
      }
    } else if (const auto* set = msg->as<SelectorMessage::SetItems>()) {
      if (set->remove_previous) {
        // Must run before the list is replaced below, while the old handles are still in it.
        for (const Handle<UiNode> item : items.get()) ui.send(item, WidgetMessage(WidgetMessage::Remove{}));
      }
      for (const Handle<UiNode> item : set->items) {
        ui.send(item, WidgetMessage(WidgetMessage::LinkWith{items_panel.get()}));
      }
      items.replace_and_mark(set->items);
      // The index survives the exchange of items. With current 1 and three new items the second
      // one is shown; with one new item, or with no index, nothing matches and they are all
      // hidden.
      for (usize i = 0; i < set->items.size(); ++i) send_visibility(ui, set->items[i], current.get() == i);
    } else if (const auto* cur = msg->as<SelectorMessage::Current>()) {
      // Ends the request without a response when nothing would change, which is also what stops a
      // click at either end of the list.
      if (cur->index == current.get()) return;
      const usize count = items.get().size();
      // The old item has to be hidden before the index is overwritten. Both bounds checks are
      // needed because the index is stored as requested and the list may have become shorter
      // since.
      if (current.get() && *current.get() < count) send_visibility(ui, items.get()[*current.get()], false);
      current.replace_and_mark(cur->index);
      if (cur->index && *cur->index < count) send_visibility(ui, items.get()[*cur->index], true);
      ui.try_send_response(message);
    }
    return;
  }
  const ButtonMessage* button = message.data<ButtonMessage>();
  // With no current index there is nothing to step from, so clicks are ignored.
  if (button == nullptr || !button->as<ButtonMessage::Click>() || !current.get()) return;
  const usize c = *current.get();
  // Stays empty for a click on some other button, such as one inside an item, and then no request
  // is sent.
  std::optional<usize> n;
  if (message.destination() == prev.get()) {
    n = c == 0 ? 0 : c - 1;
  } else if (message.destination() == next.get()) {
    const usize count = items.get().size();
    const usize up = c == std::numeric_limits<usize>::max() ? c : c + 1;
    // With three items, 1 goes to 2, and 2 becomes min(3, 2) = 2. An index left past the end, say
    // 7, comes back to 2, and an empty list gives 0. The guard above keeps the largest usize from
    // wrapping to 0.
    n = std::min(up, count == 0 ? 0 : count - 1);
  }
  // No wrap-around: at either end the request repeats the index and changes nothing.
  if (n) ui.send(self, SelectorMessage(SelectorMessage::Current{n}));
}

// Besides the list and the index, the panel and button handles are stored, since the message
// handler cannot work without them after loading.
VisitResult Selector::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(items.visit("Items", visitor));
  TORVU_VISIT_TRY(items_panel.visit("ItemsPanel", visitor));
  TORVU_VISIT_TRY(current.visit("Current", visitor));
  TORVU_VISIT_TRY(prev.visit("Prev", visitor));
  return next.visit("Next", visitor);
}

WidgetConstructor Selector::constructor() {
  return WidgetConstructor::of<Selector>()
      .with_variant("Selector",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          SelectorBuilder(WidgetBuilder().with_name("Selector")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> SelectorBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  const Handle<UiNode> prev = ButtonBuilder(WidgetBuilder().with_column(0))
                                  .with_content(make_arrow_non_uniform_size(ctx, ArrowHeading::Left, 24.0f, 24.0f))
                                  .build(ctx);
  // The items already exist as nodes, so their visibility is written directly and needs no message
  // round trip. Without a current index the comparison is false for each of them and they all
  // start hidden. The notifying setter runs just for items whose state differs.
  for (usize i = 0; i < items_.size(); ++i) {
    Widget& item = ui.node_mut(items_[i]).widget_mut();
    const bool visible = current_ == i;
    if (item.visibility.get() != visible) item.set_visibility_notify(visible);
  }
  // One borderless container holds the items; its handle is kept because items added later are
  // linked to it.
  const Handle<UiNode> panel = BorderBuilder(WidgetBuilder().with_column(1).with_children(items_))
                                   .with_stroke_thickness(Thickness::zero())
                                   .build(ctx);
  const Handle<UiNode> next = ButtonBuilder(WidgetBuilder().with_column(2))
                                  .with_content(make_arrow_non_uniform_size(ctx, ArrowHeading::Right, 24.0f, 24.0f))
                                  .build(ctx);
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(prev).with_child(panel).with_child(next))
                                  .add_row(GridDimension::automatic())
                                  .add_column(GridDimension::automatic())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  Selector selector(std::move(widget_builder_).with_child(grid).build(ctx));
  // The list is moved out here, after the visibility loop and the panel have used it; an earlier
  // move would leave them an empty one.
  selector.items = InheritableVariable<std::vector<Handle<UiNode>>>(std::move(items_));
  selector.items_panel = InheritableVariable<Handle<UiNode>>(panel);
  selector.current = InheritableVariable<std::optional<usize>>(current_);
  selector.prev = InheritableVariable<Handle<Button>>(prev.transmute<Button>());
  selector.next = InheritableVariable<Handle<Button>>(next.transmute<Button>());
  return ctx.add(std::move(selector));
}

TORVU_INSTANTIATE_WIDGET(Selector)

}  // namespace torvu
