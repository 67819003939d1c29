/*
 * Builds a control with a wrap panel of header buttons above a grid of stacked contents, and
 * drives it by messages. A header click sends ActiveTab to the control itself, which
 * handle_request resolves to an index and set_active_tab applies. Close clicks and middle clicks
 * only post CloseTab; a tab leaves the list when RemoveTab arrives. Messages name tabs by uuid,
 * while active_tab is an index into tabs, so code that erases or moves entries must correct it in
 * the same step. TabControlBuilder and AddTab share build_header and make_tab, so both give a tab
 * the same parts.
 */
#include "torvu-ui/tab_control.hpp"

#include <fmt/format.h>

#include "control_helpers.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {

namespace tab_control_cpp {

using M = WidgetMessage;

// Handles of one built header, carried from build_header to make_tab. close_button stays null for
// a tab that can't be closed, and content is null when the definition has no header node.
struct Header {
  Handle<Button> button;
  Handle<Button> close_button;
  Handle<Decorator> decorator;
  Handle<UiNode> content;
};

// Draws the cross as the two diagonals of an 8 by 8 square, centered in a 16 by 16 button. The
// button places itself in row 0, column 1, which has to match the grid that build_header makes.
Handle<UiNode> make_close_button(const BuildContext& ctx) {
  using L = Primitive::Line;
  const Handle<UiNode> cross =
      VectorImageBuilder(WidgetBuilder()
                             .with_width(8.0f)
                             .with_height(8.0f)
                             .with_horizontal_alignment(HorizontalAlignment::Center)
                             .with_vertical_alignment(VerticalAlignment::Center)
                             .with_foreground(style_brush(ctx.style, "Global.Brush.Brightest")))
          .with_primitives({Primitive(L{{0.0f, 0.0f}, {8.0f, 8.0f}, 2.0f}),
                            Primitive(L{{8.0f, 0.0f}, {0.0f, 8.0f}, 2.0f})})
          .build(ctx);
  // The normal brush has zero alpha, so the backing shows up on hover and the cross alone is seen
  // otherwise.
  const Handle<UiNode> back = DecoratorBuilder(BorderBuilder(WidgetBuilder())
                                                   .with_stroke_thickness(Thickness::uniform(0.0f))
                                                   .with_corner_radius(5.0f)
                                                   .with_pad_by_corner_radius(false))
                                  .with_normal_brush(StyledProperty<Brush>(Brush::solid(Color{0, 0, 0, 0})))
                                  .with_hover_brush(style_brush(ctx.style, "Global.Brush.Dark"))
                                  .with_pressable(true)
                                  .with_selected(false)
                                  .build(ctx);
  return ButtonBuilder(
             WidgetBuilder().with_row(0).with_column(1).with_width(16.0f).with_height(16.0f).with_margin(
                 Thickness{0.0f, 0.0f, 1.0f, 0.0f}))
      .with_back(back)
      .with_content(cross)
      .build(ctx);
}

// Nests the parts from the inside out: header content and close button in a grid, the grid as the
// content of the header button, the decorator as its back. The close button is thus a descendant
// of the header button, which matters to code that tests has_descendant on it. The result isn't
// attached to the headers panel; the caller does that.
Header build_header(const TabDefinition& d, bool selected, const StyledProperty<Brush>& active_brush,
                    const BuildContext& ctx) {
  Header h;
  h.content = d.header;
  if (d.can_be_closed) h.close_button = ctx.ui().typed<Button>(make_close_button(ctx));
  // The builder is changed in place through the rvalue calls and their results are dropped; it
  // stays usable until it is moved into GridBuilder. With a null header and no close button the
  // grid is simply empty.
  WidgetBuilder grid_base;
  if (d.header.is_some()) std::move(grid_base).with_child(d.header);
  if (h.close_button.is_some()) std::move(grid_base).with_child(h.close_button);
  // The stretch column takes the room left for the header content, and the automatic one shrinks
  // to the close button, or to nothing without one.
  const Handle<UiNode> grid = GridBuilder(std::move(grid_base))
                                  .add_row(GridDimension::automatic())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  // The handle is kept apart from the button because set_active_tab later sends Select to the
  // decorator itself; the selected value given here is just the starting state.
  h.decorator = ctx.ui().typed<Decorator>(DecoratorBuilder(BorderBuilder(WidgetBuilder().with_margin(Thickness{0.0f, 2.0f, 2.0f, 2.0f}))
                                     .with_stroke_thickness(Thickness::uniform(0.0f))
                                     .with_corner_radius(4.0f)
                                     .with_pad_by_corner_radius(false))
                    .with_normal_brush(style_brush(ctx.style, "Global.Brush.Dark"))
                    .with_hover_brush(style_brush(ctx.style, "Global.Brush.Light"))
                    .with_pressed_brush(style_brush(ctx.style, "Global.Brush.Lightest"))
                    .with_selected_brush(active_brush)
                    .with_selected(selected)
                    .with_pressable(true)
                    .build(ctx));
  h.button = ctx.ui().typed<Button>(ButtonBuilder(WidgetBuilder().with_row(0).with_column(0))
                                        .with_back(h.decorator)
                                        .with_content(grid)
                                        .build(ctx));
  return h;
}

// Joins the caller's definition with the built header. header_container and header_button name the
// same node, so removing or reordering the container moves the whole header, close button
// included.
Tab make_tab(const TabDefinition& d, const Header& h) {
  Tab tab;
  tab.uuid = d.uuid;
  tab.header_button = h.button;
  tab.content = d.content;
  tab.close_button = h.close_button;
  tab.header_container = h.button;
  tab.user_data = d.user_data;
  tab.decorator = h.decorator;
  tab.header_content = h.content;
  return tab;
}

std::string optional_uuid_text(const std::optional<Uuid>& u) {
  return u ? "Some(" + u->to_string() + ")" : std::string("None");
}

}  // namespace tab_control_cpp

std::string TabDefinition::debug() const {
  return fmt::format(
      "TabDefinition {{ uuid: {}, header: {}, content: {}, can_be_closed: {}, user_data: {} }}",
      uuid.to_string(), header, content, can_be_closed,
      user_data ? "Some(" + user_data->debug() + ")" : std::string("None"));
}

std::string Tab::debug() const {
  return fmt::format(
      "Tab {{ uuid: {}, header_button: {}, content: {}, close_button: {}, header_container: {}, user_data: "
      "{}, "
      "decorator: {}, header_content: {} }}",
      uuid.to_string(), Handle<UiNode>(header_button), content, Handle<UiNode>(close_button),
      header_container, user_data ? "Some(" + user_data->debug() + ")" : std::string("None"),
      Handle<UiNode>(decorator), header_content);
}

// Field order and region names make up the saved layout. user_data is not visited, so it takes no
// part in saving or loading.
VisitResult Tab::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Uuid", uuid, visitor));
  TORVU_VISIT_TRY(torvu::visit("HeaderButton", header_button, visitor));
  TORVU_VISIT_TRY(torvu::visit("Content", content, visitor));
  TORVU_VISIT_TRY(torvu::visit("CloseButton", close_button, visitor));
  TORVU_VISIT_TRY(torvu::visit("HeaderContainer", header_container, visitor));
  TORVU_VISIT_TRY(torvu::visit("Decorator", decorator, visitor));
  return torvu::visit("HeaderContent", header_content, visitor);
}

std::string TabControlMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, ActiveTab>) {
          return "ActiveTab(" + tab_control_cpp::optional_uuid_text(c.uuid) + ")";
        }
        if constexpr (std::is_same_v<C, CloseTab>) return "CloseTab(" + c.uuid.to_string() + ")";
        if constexpr (std::is_same_v<C, RemoveTab>) return "RemoveTab(" + c.uuid.to_string() + ")";
        if constexpr (std::is_same_v<C, AddTab>) return "AddTab(" + c.definition.debug() + ")";
        // Reached by an alternative that none of the branches above names; a new message type
        // prints as empty text until it gets its own branch.
        return "";
      },
      value);
}

// Linear search that returns the first match, or nullopt. The index is good only until tabs is
// next changed, so callers use it at once or look it up again.
std::optional<usize> TabControl::find_tab(const Uuid& uuid) const {
  for (usize i = 0; i < tabs.size(); ++i)
    if (tabs[i].uuid == uuid) return i;
  return std::nullopt;
}

// Applies a selection to the nodes, then to active_tab, then announces it from the widget. nullopt
// hides all contents and deselects all headers. The caller's flags and delivery mode are passed on
// to the announcement, so an answer to a request keeps the settings of that request.
void TabControl::set_active_tab(std::optional<usize> index, UserInterface& ui, u64 flags,
                                MessageDelivery delivery) {
  using tab_control_cpp::M;
  // An index past the end is dropped whole: no node changes, active_tab stays, and no message goes
  // out.
  if (index && *index >= tabs.size()) return;
  // Sends to all tabs rather than just the old and new one, so the result doesn't depend on what
  // active_tab held before. RemoveTab relies on this, as its active_tab is out of date when it
  // calls here.
  for (usize i = 0; i < tabs.size(); ++i) {
    const bool shown = index && i == *index;
    ui.send(tabs[i].content, M(M::Visibility{shown}));
    ui.send(tabs[i].decorator, DecoratorMessage(DecoratorMessage::Select{shown}));
  }
  active_tab = index;
  const std::optional<Uuid> uuid = index ? std::optional<Uuid>(tabs[*index].uuid) : std::nullopt;
  ui.send_message(UiMessage::from_widget(widget.handle, TabControlMessage(TabControlMessage::ActiveTab{uuid}))
                      .with_flags(flags)
                      .with_delivery(delivery));
}

// Moves the dragged header to the gap nearest the pointer, called on mouse moves with the left
// button down. It works only while the captured node lies inside the headers panel, so a drag
// begun elsewhere changes nothing.
void TabControl::drag_tab(UserInterface& ui, glm::vec2 pos) {
  const UiNode* headers = ui.try_get(headers_container);
  if (!is_tab_drag_allowed || tabs.empty() || headers == nullptr ||
      !headers->widget().has_descendant(ui.captured_node, ui)) {
    return;
  }
  std::optional<usize> target;
  std::optional<usize> dragged;
  for (usize i = 0; i < tabs.size(); ++i) {
    // A header deleted by other means takes no part.
    const UiNode* button = ui.try_get(tabs[i].header_button);
    if (button == nullptr) continue;
    const Rect<f32> b = button->widget().screen_bounds();
    if (pos.x >= b.x() && pos.x <= b.x() + b.w() && pos.y >= b.y() && pos.y <= b.y() + b.h()) {
      // The target is a gap between headers, from 0 to tabs.size(): the left half of header i
      // gives the gap before it, the right half the gap after it.
      target = pos.x <= b.x() + 0.5f * b.w() ? i : i + 1;
    }
    if (button->widget().has_descendant(ui.captured_node, ui)) dragged = i;
  }
  if (!target || !dragged) return;
  // Taking out the dragged tab shifts later gaps down by one. With A, B, C and A dragged over the
  // right half of B, the gap is 2 and becomes 1, giving B, A, C. Over the left half of B the gap
  // is 1 and becomes 0, where A already is, so nothing moves.
  usize to = *target;
  if (*dragged < to) --to;
  if (to == *dragged) return;
  // The active tab is remembered by uuid, since the erase and insert below can change the index of
  // tabs other than the dragged one. find_tab then gives its new index, and no ActiveTab message
  // is needed as the selection itself is the same.
  const std::optional<Uuid> active =
      active_tab && *active_tab < tabs.size() ? std::optional<Uuid>(tabs[*active_tab].uuid) : std::nullopt;
  Tab moved = std::move(tabs[*dragged]);
  tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(*dragged));
  tabs.insert(tabs.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
  active_tab = active ? find_tab(*active) : std::nullopt;
  std::vector<Handle<UiNode>> order;
  order.reserve(tabs.size());
  for (const Tab& t : tabs) order.push_back(t.header_container);
  // Brings the panel's children into the order of tabs; without it the list and the screen would
  // disagree.
  ui.send(headers_container, tab_control_cpp::M(tab_control_cpp::M::ReplaceChildren{std::move(order)}));
}

// Turns button clicks, middle presses and drags into the control's own messages, and hands
// requests for the control to handle_request. The base widget sees the message first in all cases.
void TabControl::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using tab_control_cpp::M;
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> dest = message.destination();
  if (const ButtonMessage* b = message.data<ButtonMessage>()) {
    if (!b->as<ButtonMessage::Click>()) return;
    for (const Tab& tab : tabs) {
      if (tab.header_button.is_some() && dest == Handle<UiNode>(tab.header_button)) {
        ui.send(widget.handle, TabControlMessage(TabControlMessage::ActiveTab{tab.uuid}));
        return;
      }
      if (tab.close_button.is_some() && dest == Handle<UiNode>(tab.close_button)) {
        ui.post(widget.handle, TabControlMessage(TabControlMessage::CloseTab{tab.uuid}));
      }
    }
  } else if (const WidgetMessage* w = message.data<WidgetMessage>()) {
    if (const auto* down = w->as<M::MouseDown>()) {
      if (down->button.kind() != MouseButton::Kind::Middle) return;
      // The press may land on any node inside a header, such as its text, so ancestry is tested
      // rather than equality. CloseTab asks the owner of the control; the tab stays until
      // RemoveTab comes back.
      for (const Tab& tab : tabs) {
        const UiNode* button = ui.try_get(tab.header_button);
        if (button != nullptr && button->widget().has_descendant(dest, ui)) {
          ui.post(widget.handle, TabControlMessage(TabControlMessage::CloseTab{tab.uuid}));
        }
      }
    } else if (const auto* move = w->as<M::MouseMove>()) {
      if (move->state.left == ButtonState::Pressed) drag_tab(ui, move->pos);
    }
  } else if (const TabControlMessage* msg =
                 control_helpers::request_for<TabControlMessage>(message, widget.handle)) {
    handle_request(ui, message, *msg);
  }
}

// Carries out ActiveTab, RemoveTab and AddTab. CloseTab has no branch here and so changes nothing
// in the control.
void TabControl::handle_request(UserInterface& ui, const UiMessage& message, const TabControlMessage& msg) {
  using tab_control_cpp::M;
  if (const auto* active = msg.as<TabControlMessage::ActiveTab>()) {
    if (active->uuid) {
      const std::optional<usize> found = find_tab(*active->uuid);
      // An unknown uuid or the tab already active ends the request without a message, which also
      // stops a repeated request from announcing the same selection twice.
      if (!found || found == active_tab) return;
      set_active_tab(found, ui, message.flags(), message.delivery());
    } else if (active_tab) {
      set_active_tab(std::nullopt, ui, message.flags(), message.delivery());
    }
  } else if (const auto* remove = msg.as<TabControlMessage::RemoveTab>()) {
    const std::optional<usize> found = find_tab(remove->uuid);
    if (!found) return;
    const usize j = *found;
    // Both nodes are told to go before the erase, because the handles are read from the entry that
    // the erase destroys.
    ui.send(tabs[j].header_container, M(M::Remove{}));
    ui.send(tabs[j].content, M(M::Remove{}));
    tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(j));
    // Runs after the erase, so a is an index into the old list. Removing active tab 2 of A, B, C
    // selects index 1, B; removing active tab 0 selects index 0, the former second tab. Removing
    // tab 0 while 2 is active just lowers the index to 1, the same tab, and announces nothing. A
    // removed tab after the active one needs no correction.
    if (active_tab) {
      const usize a = *active_tab;
      if (j == a) {
        if (tabs.empty()) {
          set_active_tab(std::nullopt, ui, 0, MessageDelivery::FullCycle);
        } else {
          set_active_tab(a == 0 ? 0 : a - 1, ui, 0, MessageDelivery::FullCycle);
        }
      } else if (j < a) {
        active_tab = a - 1;
      }
    }
    ui.try_send_response(message);
  } else if (const auto* add = msg.as<TabControlMessage::AddTab>()) {
    const TabDefinition& d = add->definition;
    // A uuid already held is refused, as find_tab could never reach the second tab. The nodes that
    // came with the definition are removed, since no tab would own them.
    if (find_tab(d.uuid)) {
      ui.send(d.header, M(M::Remove{}));
      ui.send(d.content, M(M::Remove{}));
      return;
    }
    const tab_control_cpp::Header h =
        tab_control_cpp::build_header(d, false, active_tab_brush.get(), BuildContext(ui));
    // The header and content were built or supplied without a place in this control, so they are
    // linked into its two containers here. The tab then goes to the end of the list, which leaves
    // active_tab valid.
    ui.send(h.button, M(M::LinkWith{headers_container}));
    ui.send(d.content, M(M::LinkWith{content_container}));
    ui.try_send_response(message);
    tabs.push_back(tab_control_cpp::make_tab(d, h));
  }
}

// Tabs must be visited before ActiveTab, because the range check on reading compares the index
// with the loaded list.
VisitResult TabControl::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("IsTabDragAllowed", is_tab_drag_allowed, visitor));
  TORVU_VISIT_TRY(torvu::visit("Tabs", tabs, visitor));
  TORVU_VISIT_TRY(torvu::visit("ActiveTab", active_tab, visitor));
  // A file's index past the tabs names none.
  if (visitor.is_reading() && active_tab && *active_tab >= tabs.size()) active_tab.reset();
  TORVU_VISIT_TRY(torvu::visit("ContentContainer", content_container, visitor));
  TORVU_VISIT_TRY(torvu::visit("HeadersContainer", headers_container, visitor));
  return torvu::visit("ActiveTabBrush", active_tab_brush, visitor);
}

WidgetConstructor TabControl::constructor() {
  return WidgetConstructor::of<TabControl>()
      .with_variant(
          "Tab Control",
          [](UserInterface& ui) {
            return VariantResult<UiNode>::handle(
                TabControlBuilder(WidgetBuilder().with_name("Tab Control")).build(BuildContext(ui)));
          })
      .with_group("Layout");
}

// Builds from the leaves up, since a parent takes its children's handles: headers, their panel,
// the content grid, the outer grid, the border and last the control. It consumes the builder.
Handle<UiNode> TabControlBuilder::build(const BuildContext& ctx) && {
  using tab_control_cpp::M;
  UserInterface& ui = ctx.ui();
  const usize n = tabs_.size();
  const usize s = initial_tab_;
  for (usize i = 0; i < n; ++i) {
    // Contents were made by the caller, so their visibility is set here to match the initial tab.
    // A null or missing content is skipped.
    if (UiNode* content = ui.try_get_mut(tabs_[i].content))
      content->widget_mut().set_visibility_notify(i == s);
  }
  // The same brush goes to the headers built now and into the control, where AddTab reads it for
  // later headers.
  const StyledProperty<Brush> brush =
      active_tab_brush_.value_or(style_brush(ctx.style, "Global.Brush.BrightBlue"));
  std::vector<tab_control_cpp::Header> headers;
  headers.reserve(n);
  for (usize i = 0; i < n; ++i)
    headers.push_back(tab_control_cpp::build_header(tabs_[i], i == s, brush, ctx));
  WidgetBuilder headers_base = WidgetBuilder().with_row(0);
  for (const tab_control_cpp::Header& h : headers)
    std::move(headers_base).with_child(h.button);
  const Handle<UiNode> headers_container =
      WrapPanelBuilder(std::move(headers_base)).with_orientation(Orientation::Horizontal).build(ctx);
  // All contents share the single cell of this grid, lying on top of each other; visibility
  // decides which one shows.
  WidgetBuilder content_base = WidgetBuilder().with_row(1);
  for (const TabDefinition& d : tabs_)
    if (d.content.is_some()) std::move(content_base).with_child(d.content);
  const Handle<UiNode> content_container = GridBuilder(std::move(content_base))
                                               .add_row(GridDimension::stretch())
                                               .add_column(GridDimension::stretch())
                                               .build(ctx);
  // Headers take the height they need in row 0 and the contents fill the rest in row 1, matching
  // the with_row calls above.
  const Handle<UiNode> outer =
      GridBuilder(WidgetBuilder().with_child(headers_container).with_child(content_container))
          .add_row(GridDimension::automatic())
          .add_row(GridDimension::stretch())
          .add_column(GridDimension::stretch())
          .build(ctx);
  const Handle<UiNode> border =
      BorderBuilder(
          WidgetBuilder().with_background(style_brush(ctx.style, "Global.Brush.Dark")).with_child(outer))
          .build(ctx);
  TabControl control(std::move(widget_builder_).with_child(border).build(ctx));
  control.tabs.reserve(n);
  for (usize i = 0; i < n; ++i) control.tabs.push_back(tab_control_cpp::make_tab(tabs_[i], headers[i]));
  // An initial index past the tabs names none, so no later step reads a tab that is not there.
  control.active_tab = s < n ? std::optional<usize>(s) : std::nullopt;
  control.is_tab_drag_allowed = tab_drag_;
  control.content_container = ui.typed<Grid>(content_container);
  control.headers_container = ui.typed<WrapPanel>(headers_container);
  control.active_tab_brush = InheritableVariable<StyledProperty<Brush>>(brush);
  return ctx.add(std::move(control));
}

TORVU_INSTANTIATE_WIDGET(TabControl)

}  // namespace torvu
