/*
 * Joins a scroll panel with a vertical and a horizontal scroll bar and keeps the three in step
 * through messages. During arrange it sends each bar its range and indicator ratio from the
 * content and panel sizes. Wheel input and scroll requests go to a bar first; the bar clamps them
 * and reports its value, and the handler passes that report on to the panel. Scrolling that starts
 * in the panel travels the other way, marked as handled so that it does not come back.
 */
#include "torvu-ui/scroll_viewer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/scroll_panel.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace scroll_viewer_cpp {

constexpr f32 kViewerEpsilon = std::numeric_limits<f32>::epsilon();

// Checked at each use, since the panel handle is a plain field that could point to another kind of
// node.
const Widget& panel_of(const UserInterface& ui, Handle<UiNode> panel) {
  const UiNode& node = ui.node(panel);
  if (node.cast<ScrollPanel>() == nullptr) panic("the scroll panel of a scroll viewer must be a ScrollPanel");
  return node.widget();
}

// Puts a bar in its grid cell. The type check comes before any change and covers bars supplied by
// the user, whose handles are later retyped.
void make_bar(UserInterface& ui, Handle<UiNode> bar, usize row, usize column) {
  UiNode& node = ui.node_mut(bar);
  if (node.cast<ScrollBar>() == nullptr) panic("a scroll viewer's bar must be a ScrollBar");
  node.widget_mut().row.replace_and_mark(row);
  node.widget_mut().column.replace_and_mark(column);
}

}  // namespace scroll_viewer_cpp

std::string ScrollViewerMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Content>) return fmt::format("Content({})", c.handle);
        if constexpr (std::is_same_v<C, BringIntoView>) return fmt::format("BringIntoView({})", c.handle);
        if constexpr (std::is_same_v<C, VScrollSpeed>) return "VScrollSpeed(" + ui_text::float_text(c.value) + ")";
        if constexpr (std::is_same_v<C, HScrollSpeed>) return "HScrollSpeed(" + ui_text::float_text(c.value) + ")";
        if constexpr (std::is_same_v<C, ScrollToEnd>) return "ScrollToEnd";
        if constexpr (std::is_same_v<C, VerticalScroll>) return "VerticalScroll(" + ui_text::float_text(c.value) + ")";
        if constexpr (std::is_same_v<C, HorizontalScroll>) return "HorizontalScroll(" + ui_text::float_text(c.value) + ")";
        return "";
      },
      value);
}

glm::vec2 ScrollViewer::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  const glm::vec2 size = Control::arrange_override(ui, final_size);
  // Without content there is nothing to measure, so the bars keep the range and ratio they had.
  if (content.is_none()) return size;
  const glm::vec2 c = ui.node(content).widget().desired_size;
  // The layout bounds a desired size by the room given, so the panel's is the visible part.
  const glm::vec2 p = scroll_viewer_cpp::panel_of(ui, scroll_panel).desired_size;
  using S = ScrollBarMessage;
  // For content of 1000 and a visible part of 200, the maximum is 800, the offset at which the
  // last part shows, and the ratio is 0.2. Content that fits gives a maximum of 0 and a ratio of
  // 1. These go out at every arrange; the bar drops the ones that change nothing.
  const auto range = [&](Handle<UiNode> bar, int axis) {
    ui.send_message(UiMessage::to_widget(bar, S(S::MaxValue{std::max(c[axis] - p[axis], 0.0f)})));
    // Content of no length would divide by zero, so it counts as fully visible.
    const f32 ratio = c[axis] > scroll_viewer_cpp::kViewerEpsilon ? std::min(p[axis] / c[axis], 1.0f) : 1.0f;
    ui.send_message(UiMessage::to_widget(bar, S(S::SizeRatio{ratio})));
  };
  range(h_scroll_bar, 0);
  range(v_scroll_bar, 1);
  return size;
}

// Handles four kinds of payload in turn: wheel input, messages of the panel, reports of the bars
// and requests to the viewer. The first three return early, so only the last kind reaches the end.
void ScrollViewer::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  using S = ScrollBarMessage;
  using P = ScrollPanelMessage;
  if (const WidgetMessage* input = message.data<WidgetMessage>()) {
    const auto* wheel = input->as<WidgetMessage::MouseWheel>();
    // From anywhere inside; an inner viewer that used it has marked it.
    if (wheel == nullptr || message.handled()) return;
    // Holding shift turns the wheel to the horizontal bar.
    const bool horizontal = ui.keyboard_modifiers.shift;
    const Handle<UiNode> bar = horizontal ? h_scroll_bar : v_scroll_bar;
    const ScrollBar* scroll_bar = ui.try_get_of<ScrollBar>(bar);
    if (scroll_bar == nullptr) return;
    const f32 change = (horizontal ? h_scroll_speed : v_scroll_speed) * wheel->amount;
    // Marked whenever there is a change to ask for, even if the bar is already at its end, so an
    // outer viewer does not take over. With a speed of zero the message stays unmarked and an
    // outer viewer can use it.
    if (std::abs(change) > scroll_viewer_cpp::kViewerEpsilon) message.set_handled(true);
    // A positive wheel amount moves towards the start: a value of 100, a speed of 30 and an amount
    // of 1 ask for 70. The bar does the clamping.
    ui.send(bar, S(S::Value{scroll_bar->value.get() - change}));
    return;
  }
  if (const P* panel = message.data<P>()) {
    // Messages from the panel of a nested viewer can pass through here and must not move this
    // viewer's bars.
    if (message.destination() != scroll_panel) return;
    // Handled, so that the bar's report is not echoed back to the panel.
    if (const auto* m = panel->as<P::VerticalScroll>()) {
      ui.send_handled(v_scroll_bar, S(S::Value{m->value}));
    } else if (const auto* m = panel->as<P::HorizontalScroll>()) {
      ui.send_handled(h_scroll_bar, S(S::Value{m->value}));
    }
    return;
  }
  if (const S* bar = message.data<S>()) {
    // Requests to the bars, such as those sent by arrange_override, have the same payload type.
    // Only the bars' own reports count here.
    if (message.direction() != MessageDirection::FromWidget) return;
    const Handle<UiNode> from = message.destination();
    if (bar->as<S::MaxValue>()) {
      // A bar's visibility follows its range: it is hidden when both ends are equal, as when the
      // content fits, and shown again once the range opens.
      if (from.is_none() || (from != v_scroll_bar && from != h_scroll_bar)) return;
      if (const ScrollBar* b = ui.try_get_of<ScrollBar>(from)) {
        const bool scrollable = std::abs(b->max.get() - b->min.get()) >= scroll_viewer_cpp::kViewerEpsilon;
        ui.send(from, WidgetMessage(WidgetMessage::Visibility{scrollable}));
      }
    } else if (const auto* m = bar->as<S::Value>()) {
      // A handled report answers a value that came from the panel, which is already at that
      // offset.
      if (message.handled()) return;
      if (from == v_scroll_bar) {
        ui.send(scroll_panel, P(P::VerticalScroll{m->value}));
      } else if (from == h_scroll_bar) {
        ui.send(scroll_panel, P(P::HorizontalScroll{m->value}));
      }
    }
    return;
  }
  const ScrollViewerMessage* msg = message.data<ScrollViewerMessage>();
  if (msg == nullptr || message.destination() != self) return;
  using V = ScrollViewerMessage;
  if (const auto* m = msg->as<V::Content>()) {
    // The old children are removed before the new content is linked, so the panel does not measure
    // both together.
    for (const Handle<UiNode> child : scroll_viewer_cpp::panel_of(ui, scroll_panel).children) {
      ui.send(child, WidgetMessage(WidgetMessage::Remove{}));
    }
    ui.send(m->handle, WidgetMessage(WidgetMessage::LinkWith{scroll_panel}));
    // Remembered because arrange_override derives the bars' ranges from this node's desired size.
    content = m->handle;
  } else if (const auto* m = msg->as<V::BringIntoView>()) {
    ui.send(scroll_panel, P(P::BringIntoView{m->handle}));
  } else if (msg->as<V::ScrollToEnd>()) {
    ui.send(scroll_panel, P(P::ScrollToEnd{}));
  } else if (const auto* m = msg->as<V::VScrollSpeed>()) {
    // A message from the widget is a report of a change already made, not a request. Dropping it,
    // along with unchanged speeds, keeps the response below from being answered again.
    if (m->value == v_scroll_speed || message.direction() == MessageDirection::FromWidget) return;
    v_scroll_speed = m->value;
    ui.try_send_response(message);
  } else if (const auto* m = msg->as<V::HScrollSpeed>()) {
    if (m->value == h_scroll_speed || message.direction() == MessageDirection::FromWidget) return;
    h_scroll_speed = m->value;
    ui.try_send_response(message);
  } else if (const auto* m = msg->as<V::VerticalScroll>()) {
    // Sent to the bar rather than the panel, so the offset is clamped to the range before the
    // bar's report moves the panel.
    ui.send(v_scroll_bar, S(S::Value{m->value}));
  } else if (const auto* m = msg->as<V::HorizontalScroll>()) {
    ui.send(h_scroll_bar, S(S::Value{m->value}));
  }
}

VisitResult ScrollViewer::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Content", content, visitor));
  TORVU_VISIT_TRY(torvu::visit("ScrollPanel", scroll_panel, visitor));
  TORVU_VISIT_TRY(torvu::visit("VScrollBar", v_scroll_bar, visitor));
  TORVU_VISIT_TRY(torvu::visit("HScrollBar", h_scroll_bar, visitor));
  TORVU_VISIT_TRY(torvu::visit("VScrollSpeed", v_scroll_speed, visitor));
  return torvu::visit("HScrollSpeed", h_scroll_speed, visitor);
}

WidgetConstructor ScrollViewer::constructor() {
  return WidgetConstructor::of<ScrollViewer>()
      .with_variant("Scroll Viewer",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ScrollViewerBuilder(WidgetBuilder().with_name("Scroll Viewer")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

// Lays the parts out in a grid of two rows and two columns: panel top left, vertical bar to its
// right, horizontal bar below it, and the remaining corner empty.
Handle<UiNode> ScrollViewerBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  // The content becomes a child of the panel, not of the viewer, so that the panel's offset moves
  // it.
  const Handle<UiNode> panel = ScrollPanelBuilder(WidgetBuilder().with_child(content_).with_row(0).with_column(0))
                                   .with_scroll_value(glm::vec2(0.0f))
                                   .with_vertical_scroll_allowed(vertical_)
                                   .with_horizontal_scroll_allowed(horizontal_)
                                   .build(ctx);
  // A supplied bar keeps its own thickness, orientation and step; only its grid cell is set. A
  // default bar moves by 30 units per arrow click.
  const Handle<UiNode> v_bar =
      v_bar_.is_some()
          ? v_bar_
          : ScrollBarBuilder(WidgetBuilder().with_width(16.0f)).with_orientation(Orientation::Vertical).with_step(30.0f).build(ctx);
  scroll_viewer_cpp::make_bar(ui, v_bar, 0, 1);
  const Handle<UiNode> h_bar =
      h_bar_.is_some()
          ? h_bar_
          : ScrollBarBuilder(WidgetBuilder().with_height(16.0f)).with_orientation(Orientation::Horizontal).with_step(30.0f).build(ctx);
  scroll_viewer_cpp::make_bar(ui, h_bar, 1, 0);
  // The stretched row and column give the panel what the bars leave over, while the automatic ones
  // take their size from the bars.
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(panel).with_child(h_bar).with_child(v_bar))
                                  .add_rows({GridDimension::stretch(), GridDimension::automatic()})
                                  .add_columns({GridDimension::stretch(), GridDimension::automatic()})
                                  .build(ctx);
  ScrollViewer viewer(std::move(widget_builder_).with_child(grid).build(ctx));
  // May be an empty handle, in which case arrange_override leaves the bars alone until a Content
  // message arrives.
  viewer.content = content_;
  // A given bar is taken as a scroll bar, as the viewer sends it scroll-bar messages.
  viewer.scroll_panel = panel.transmute<ScrollPanel>();
  viewer.v_scroll_bar = v_bar.transmute<ScrollBar>();
  viewer.h_scroll_bar = h_bar.transmute<ScrollBar>();
  viewer.v_scroll_speed = v_speed_;
  viewer.h_scroll_speed = h_speed_;
  return ctx.add(std::move(viewer));
}

TORVU_INSTANTIATE_WIDGET(ScrollViewer)

}  // namespace torvu
