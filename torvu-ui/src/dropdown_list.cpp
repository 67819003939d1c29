/*
 * Shows one chosen item in a framed grid and offers the full set in a list view inside a popup.
 * Requests to the widget are carried out in `handle_routed_message`, which stores the state and
 * passes orders on to the list view and the popup. `preview_message` watches those two and
 * translates their traffic back: a choice made in the list view becomes a `Selection` request to
 * the widget itself, so both routes end in the same code. An index means the same item in `items`
 * and in the list view, so the two must keep the same order.
 */
#include "torvu-ui/dropdown_list.hpp"

#include "control_helpers.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

namespace dropdown_list_cpp {

// No items give "[]"; the separator is written before each item but the first.
std::string handles_text(const std::vector<Handle<UiNode>>& items) {
  std::string out = "[";
  for (usize i = 0; i < items.size(); ++i) out += fmt::format("{}{}", i == 0 ? "" : ", ", items[i]);
  return out + "]";
}

// A deep copy of the item whose inner handles name the copies.
Handle<UiNode> copy_item(UserInterface& ui, Handle<UiNode> item) {
  // The map is filled by the copying, so handles can be remapped only after the whole subtree has
  // been copied.
  NodeHandleMap<UiNode> map;
  const Handle<UiNode> copy = ui.copy_node_recursive(item, map);
  ui.remap_handles(map);
  return copy;
}

// The list view takes a list of indices where this widget holds at most one: 2 becomes {2}, no
// selection becomes an empty list.
std::vector<usize> as_list(std::optional<usize> index) {
  return index ? std::vector<usize>{*index} : std::vector<usize>{};
}

}  // namespace dropdown_list_cpp

std::string DropdownListMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Selection>) {
          // Index 2 reads "Selection(Some(2))".
          return c.index ? fmt::format("Selection(Some({}))", *c.index) : std::string("Selection(None)");
        }
        if constexpr (std::is_same_v<C, Items>) return "Items(" + dropdown_list_cpp::handles_text(c.items) + ")";
        if constexpr (std::is_same_v<C, AddItem>) return fmt::format("AddItem({})", c.item);
        if constexpr (std::is_same_v<C, Open>) return "Open";
        if constexpr (std::is_same_v<C, Close>) return "Close";
        return "";
      },
      value);
}

// Rebuilds the preview from `selection` and `items`, so callers must store both before calling.
// The preview is a copy because the original stays in the list view.
void DropdownList::sync_selected_item_preview(UserInterface& ui) {
  if (current.get().is_some()) ui.send(current.get(), WidgetMessage(WidgetMessage::Remove{}));
  const std::optional<usize> index = selection.get();
  // An index past the end shows nothing: with 3 items, index 3 empties the preview, while
  // `selection` itself keeps the 3.
  if (!index || *index >= items.get().size()) {
    current.replace_and_mark(Handle<UiNode>());
    return;
  }
  const Handle<UiNode> copy = dropdown_list_cpp::copy_item(ui, items.get()[*index]);
  current.replace_and_mark(copy);
  // The copy starts outside this widget's tree and becomes visible in it by being linked to the
  // grid.
  ui.send(copy, WidgetMessage(WidgetMessage::LinkWith{main_grid.get()}));
  const UiNode* made = ui.try_get(copy);
  if (made == nullptr) panic("the copy of a dropdown list item is missing");
  // Its global visibility is recomputed under its new parent.
  if (made->widget().layout_events_sender) made->widget().send_layout_event(LayoutEventKind::VisibilityChanged);
  // The copy brings along the margin the item had in the list, which would push it off the edges
  // of the preview cell.
  ui.send(copy, WidgetMessage(WidgetMessage::Margin{Thickness::zero()}));
  ui.send(copy, WidgetMessage(WidgetMessage::ResetVisual{}));
}

// The builder gives the widget only the frame as a child, not the popup, so the popup has to be
// removed by a message of its own.
void DropdownList::on_remove(const UiMessageSender& sender) {
  if (!sender.send(UiMessage::to_widget(popup.get(), WidgetMessage(WidgetMessage::Remove{})))) {
    panic("the user interface's message channel is closed");
  }
}

void DropdownList::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const WidgetMessage* w = message.data<WidgetMessage>()) {
    if (w->is<WidgetMessage::MouseDown>()) {
      // A press on the arrow or the preview arrives with that node as its destination, hence the
      // check for descendants as well as for the widget itself.
      const Handle<UiNode> at = message.destination();
      if (at == self || widget.has_descendant(at, ui)) ui.send(self, DropdownListMessage(DropdownListMessage::Open{}));
    } else if (const auto* key = w->as<WidgetMessage::KeyDown>()) {
      // A key that something else has already taken must neither open nor close the list.
      if (message.handled()) return;
      if (key->key == KeyCode::ArrowDown) ui.send(self, DropdownListMessage(DropdownListMessage::Open{}));
      if (key->key == KeyCode::ArrowUp) ui.send(self, DropdownListMessage(DropdownListMessage::Close{}));
      // Every key that reaches an unhandled dropdown list is taken.
      message.set_handled(true);
    }
    return;
  }
  const DropdownListMessage* msg = control_helpers::request_for<DropdownListMessage>(message, self);
  if (msg == nullptr) return;
  if (const auto* m = msg->as<DropdownListMessage::Selection>()) {
    // An unchanged index ends here, with no response, no new preview and no closing of the popup.
    if (m->index == selection.get()) return;
    selection.replace_and_mark(m->index);
    // Sync only: the list's answer would reach our preview as a user's choice, and an answer that
    // arrives after a newer request would turn the selection back.
    ui.send_sync(list_view.get(), ListViewMessage(ListViewMessage::Selection{dropdown_list_cpp::as_list(m->index)}));
    // Has to follow the storing of the new index above, which it reads back.
    sync_selected_item_preview(ui);
    if (close_on_selection.get()) {
      const Popup* p = ui.try_get_of<Popup>(popup.get());
      if (p == nullptr) panic("a dropdown list's popup is missing");
      // `preview_message` answers a `Close` sent to the popup with a report and a focus request.
      // Sending one to a popup that is not open would make a selection set from code take the
      // focus.
      if (p->is_open.get()) ui.send(popup.get(), PopupMessage(PopupMessage::Close{}));
    }
    // Reached only after a real change, so listeners are not told of repeated requests.
    ui.try_send_response(message);
  } else if (const auto* m = msg->as<DropdownListMessage::Items>()) {
    ui.send(list_view.get(), ListViewMessage(ListViewMessage::Items{m->items}));
    items.replace_and_mark(m->items);
    // The selected index is kept across the change of items: with index 1 selected, the preview
    // now shows the new second item, or nothing if there are fewer than two.
    sync_selected_item_preview(ui);
  } else if (const auto* m = msg->as<DropdownListMessage::AddItem>()) {
    ui.send(list_view.get(), ListViewMessage(ListViewMessage::AddItem{m->item}));
    // Appending leaves the indices of earlier items as they were, so a preview already on show
    // stays right.
    items.get_mut().push_back(m->item);
  } else if (msg->as<DropdownListMessage::Open>()) {
    // Makes the popup at least as wide as the widget and leaves its height free: a widget 180 wide
    // asks for (180, 0).
    ui.send(popup.get(), WidgetMessage(WidgetMessage::MinSize{glm::vec2(widget.actual_local_size.x, 0.0f)}));
    // Replaces the cursor placement given by the builder. Size and placement are sent before
    // `Open`, so they are requested by the time the popup is told to open.
    ui.send(popup.get(), PopupMessage(PopupMessage::Placement{Placement::left_bottom(self)}));
    ui.send(popup.get(), PopupMessage(PopupMessage::Open{}));
  } else if (msg->as<DropdownListMessage::Close>()) {
    // The report that the list has closed is not sent here but in `preview_message`, when this
    // message passes through it.
    ui.send(popup.get(), PopupMessage(PopupMessage::Close{}));
  }
}

// Relies on `with_preview_messages(true)` in the builder. It changes no state itself and only
// sends messages.
void DropdownList::preview_message(const UserInterface& ui, UiMessage& message) {
  const Handle<UiNode> self = widget.handle;
  if (const ListViewMessage* l = message.data<ListViewMessage>()) {
    const auto* chosen = l->as<ListViewMessage::Selection>();
    // Only what the list view itself reports counts. Selections sent to it, such as the one from
    // `handle_routed_message`, are passed over.
    if (chosen == nullptr || message.direction() != MessageDirection::FromWidget ||
        message.destination() != list_view.get()) {
      return;
    }
    // Only the first index counts: {3, 1} selects 3, and an empty list clears the selection.
    const std::optional<usize> first =
        chosen->indices.empty() ? std::nullopt : std::optional<usize>(chosen->indices.front());
    if (first == selection.get()) return;
    ui.send_message(UiMessage::to_widget(self, DropdownListMessage(DropdownListMessage::Selection{first})));
  } else if (const PopupMessage* p = message.data<PopupMessage>()) {
    // Requests to the popup are watched whoever sent them, so it can be opened or closed without
    // going through this widget and still be reported.
    if (message.destination() != popup.get() || message.direction() != MessageDirection::ToWidget) return;
    if (p->as<PopupMessage::Close>()) {
      ui.send_message(UiMessage::from_widget(self, DropdownListMessage(DropdownListMessage::Close{})));
      // Hands the keyboard back to the widget once the popup goes, so the arrow keys reach it
      // again.
      ui.send_message(UiMessage::to_widget(self, WidgetMessage(WidgetMessage::Focus{})));
    } else if (p->as<PopupMessage::Open>()) {
      ui.send_message(UiMessage::from_widget(self, DropdownListMessage(DropdownListMessage::Open{})));
    }
  }
}

// The names are the keys of the saved data, so renaming one breaks loading of what was saved
// before. The first failure ends the visit.
VisitResult DropdownList::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(popup.visit("Popup", visitor));
  TORVU_VISIT_TRY(items.visit("Items", visitor));
  TORVU_VISIT_TRY(list_view.visit("ListView", visitor));
  TORVU_VISIT_TRY(current.visit("Current", visitor));
  TORVU_VISIT_TRY(selection.visit("Selection", visitor));
  TORVU_VISIT_TRY(close_on_selection.visit("CloseOnSelection", visitor));
  return main_grid.visit("MainGrid", visitor);
}

WidgetConstructor DropdownList::constructor() {
  return WidgetConstructor::of<DropdownList>()
      .with_variant("Dropdown List",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          DropdownListBuilder(WidgetBuilder().with_name("Dropdown List")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> make_dropdown_list_option(const BuildContext& ctx, std::string_view text) {
  const Handle<UiNode> caption = TextBuilder(WidgetBuilder()
                                                 .with_vertical_alignment(VerticalAlignment::Center)
                                                 .with_margin(Thickness{5.0f, 2.0f, 2.0f, 2.0f}))
                                     .with_text(text)
                                     .with_vertical_text_alignment(VerticalAlignment::Center)
                                     .build(ctx);
  // The caption sits in a decorator, which supplies the hover, pressed and selected looks; it
  // starts out unselected.
  return DecoratorBuilder(BorderBuilder(WidgetBuilder().with_child(caption))
                              .with_corner_radius(4.0f)
                              .with_pad_by_corner_radius(false))
      .with_normal_brush(style_brush(ctx.style, "Global.Brush.Darker"))
      .with_hover_brush(style_brush(ctx.style, "Global.Brush.Dark"))
      .with_pressed_brush(style_brush(ctx.style, "Global.Brush.Primary"))
      .with_selected_brush(style_brush(ctx.style, "Global.Brush.LighterPrimary"))
      .with_pressable(true)
      .with_selected(false)
      .build(ctx);
}

// Consumes the builder. The parts are built from the inside out, since each parent takes the
// handles of its finished children.
Handle<UiNode> DropdownListBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  const Handle<UiNode> list_view =
      ListViewBuilder(WidgetBuilder().with_max_size(max_list_size_)).with_items(items_).build(ctx);
  const Handle<UiNode> popup = PopupBuilder(WidgetBuilder())
                                   .with_content(list_view)
                                   .with_placement(Placement::cursor())
                                   .stays_open(false)
                                   .with_smart_placement(true)
                                   .with_restrict_picking(true)
                                   .build(ctx);
  Handle<UiNode> current;
  // The first preview is made directly and handed to the grid as a child, so it needs no link
  // message. An index out of range leaves it empty.
  if (selected_ && *selected_ < items_.size()) current = dropdown_list_cpp::copy_item(ui, items_[*selected_]);
  const Handle<UiNode> arrow = make_arrow_non_uniform_size(ctx, ArrowHeading::Down, 10.0f, 5.0f);
  Widget& arrow_widget = ui.node_mut(arrow).widget_mut();
  arrow_widget.margin.replace_and_mark(Thickness{2.0f, 0.0f, 2.0f, 0.0f});
  // Column 1 is the automatic one, so the arrow takes just its own width and the preview gets the
  // rest.
  arrow_widget.column.replace_and_mark(1);
  WidgetBuilder grid_base;
  if (current.is_some()) std::move(grid_base).with_child(current);
  const Handle<UiNode> main_grid = GridBuilder(std::move(grid_base).with_child(arrow))
                                       .add_row(GridDimension::stretch())
                                       .add_column(GridDimension::stretch())
                                       .add_column(GridDimension::automatic())
                                       .build(ctx);
  const Handle<UiNode> frame = BorderBuilder(WidgetBuilder()
                                                 .with_background(style_brush(ctx.style, "Global.Brush.Darker"))
                                                 .with_foreground(style_brush(ctx.style, "Global.Brush.Light"))
                                                 .with_child(main_grid))
                                   .with_stroke_thickness(Thickness::uniform(1.0f))
                                   .with_corner_radius(style_number(ctx.style, "DropdownList.CornerRadius"))
                                   .with_pad_by_corner_radius(false)
                                   .build(ctx);
  // Without preview messages the choices made in the popup would go unnoticed.
  DropdownList list(
      std::move(widget_builder_).with_child(frame).with_preview_messages(true).with_accepts_input(true).build(ctx));
  list.popup = InheritableVariable<Handle<Popup>>(popup.transmute<Popup>());
  // Moved only now, because the list view and the first preview above still read `items_`.
  list.items = InheritableVariable<std::vector<Handle<UiNode>>>(std::move(items_));
  list.list_view = InheritableVariable<Handle<ListView>>(list_view.transmute<ListView>());
  list.current = InheritableVariable<Handle<UiNode>>(current);
  list.selection = InheritableVariable<std::optional<usize>>(selected_);
  list.close_on_selection = InheritableVariable<bool>(close_on_selection_);
  list.main_grid = InheritableVariable<Handle<Grid>>(main_grid.transmute<Grid>());
  return ctx.add(std::move(list));
}

TORVU_INSTANTIATE_WIDGET(DropdownList)

}  // namespace torvu
