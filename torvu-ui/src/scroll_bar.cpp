/*
 * Turns a number within a range into the position of an indicator on a canvas between two arrow
 * buttons, and turns clicks and drags back into a number. Arrow clicks and drags are sent as Value
 * messages to the bar itself, as outside requests are, so they all pass through the clamping, text
 * update and report in apply_value. An accepted change invalidates the arrangement, and
 * arrange_override then places the indicator from the stored value. The builder creates or adopts
 * the parts and nests them: back, grid, then buttons and canvas, with the indicator in the canvas
 * and the optional text in the indicator.
 */
#include "torvu-ui/scroll_bar.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "arrow_image.hpp"
#include "control_helpers.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {

namespace scroll_bar_cpp {

// Value changes no larger than this count as no change and produce no report, which ends message
// round trips between the bar and its owner.
constexpr f32 kEpsilon = std::numeric_limits<f32>::epsilon();
// Indicator lengths closer than this are the same: a size ratio re-sent by every arrange of the
// owner must not re-size (and re-lay out) the indicator each time.
constexpr f32 kLengthTolerance = 1.0e-3f;

// Along the bar's axis: x for a horizontal bar.
int axis_of(Orientation o) { return o == Orientation::Horizontal ? 0 : 1; }

// Unlike std::clamp, this has a defined result even when low is above high. A NaN passes through
// unchanged, as both comparisons are false, so callers reject NaN beforehand.
f32 clamp_into(f32 v, f32 low, f32 high) { return v < low ? low : v > high ? high : v; }

// Measured from the screen bounds, so any scaling of the interface is included. Use it together
// with mouse positions, not with Width or Height settings.
f32 screen_length(const Widget& w, int axis) {
  const Rect<f32> bounds = w.screen_bounds();
  return axis == 0 ? bounds.w() : bounds.h();
}

// Panics on a node of another type, since the handle stored in the bar can be replaced and its
// type parameter alone does not prove what it points to.
const Widget& canvas_of(const UserInterface& ui, Handle<UiNode> canvas) {
  const UiNode& node = ui.node(canvas);
  if (node.cast<Canvas>() == nullptr) panic("the indicator canvas of a scroll bar must be a Canvas");
  return node.widget();
}

// The bar's own report of an accepted request: routed and delivered as the request was.
UiMessage report_of(const UiMessage& request, Handle<UiNode> self, ScrollBarMessage payload) {
  // Keeping the handled mark matters to owners: a scroll viewer sends a handled Value when the
  // panel has already moved, and skips the report that comes back with the same mark.
  return UiMessage::from_widget(self, std::move(payload))
      .with_flags(request.flags())
      .with_handled(request.handled())
      .with_delivery(request.delivery());
}

}  // namespace scroll_bar_cpp

std::string ScrollBarMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        // Formatted before the type is known, so every alternative of the message must have a
        // float member named value.
        const std::string number = "(" + ui_text::float_text(c.value) + ")";
        if constexpr (std::is_same_v<C, Value>) return "Value" + number;
        if constexpr (std::is_same_v<C, MinValue>) return "MinValue" + number;
        if constexpr (std::is_same_v<C, MaxValue>) return "MaxValue" + number;
        if constexpr (std::is_same_v<C, SizeRatio>) return "SizeRatio" + number;
        return "";
      },
      value);
}

std::string format_scroll_bar_value(f32 value, usize precision) {
  // The precision is capped before it reaches the formatter, so a huge setting cannot produce an
  // endless string. With precision 2, 3.14159 becomes "3.14".
  return fmt::format("{:.{}f}", value, std::min(precision, ScrollBar::kMaxValuePrecision));
}

f32 ScrollBar::ratio() const {
  const f32 r = (value.get() - min.get()) / (max.get() - min.get());
  // An empty range divides zero by zero; the indicator then rests at the start.
  return std::isfinite(r) ? r : 0.0f;
}

// The base arrangement runs first, and the canvas size is read after it. The method is const, so
// the parts are changed through messages rather than directly. Across the bar the indicator gets
// the canvas's full thickness, and each arrow button's length along the bar is set to that same
// thickness, which makes the buttons square.
glm::vec2 ScrollBar::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  const glm::vec2 size = Control::arrange_override(ui, final_size);
  const glm::vec2 s = scroll_bar_cpp::canvas_of(ui, indicator_canvas.get()).actual_local_size;
  const Widget& thumb = ui.node(indicator.get()).widget();
  using M = WidgetMessage;
  const int axis = scroll_bar_cpp::axis_of(orientation.get());
  if (axis == 0) {
    ui.send_message(UiMessage::to_widget(indicator.get(), M(M::Height{s.y})));
    ui.send_message(UiMessage::to_widget(decrease.get(), M(M::Width{s.y})));
    ui.send_message(UiMessage::to_widget(increase.get(), M(M::Width{s.y})));
  } else {
    ui.send_message(UiMessage::to_widget(indicator.get(), M(M::Width{s.x})));
    ui.send_message(UiMessage::to_widget(decrease.get(), M(M::Height{s.x})));
    ui.send_message(UiMessage::to_widget(increase.get(), M(M::Height{s.x})));
  }
  glm::vec2 position(0.0f);
  // The indicator can travel only over the canvas length it does not cover itself. With a canvas
  // of 200, an indicator of 40 and a ratio of 0.25, it starts at 0.25 * 160 = 40. The lower bound
  // of zero keeps an indicator longer than the canvas at the start instead of moving it to a
  // negative position.
  position[axis] = ratio() * std::max(s[axis] - thumb.actual_local_size[axis], 0.0f);
  ui.send_message(UiMessage::to_widget(indicator.get(), M(M::DesiredPosition{position})));
  return size;
}

// The one place where a running bar's value changes. With a range of 0..100, a value of 95 and a
// step of 10, an increase asks for 105 and stores 100; the next click again clamps to 100 and ends
// at the change test, with no report.
void ScrollBar::apply_value(UserInterface& ui, const UiMessage& request, f32 requested) {
  // A NaN would pass both the clamp and the change test below and end up stored.
  if (std::isnan(requested)) return;
  const f32 c = scroll_bar_cpp::clamp_into(requested, min.get(), max.get());
  if (std::abs(c - value.get()) <= scroll_bar_cpp::kEpsilon) return;
  value.replace_and_mark(c);
  // Needed for the indicator to move, as its position is computed in arrange_override.
  widget.invalidate_arrange();
  if (value_text.get().is_some()) {
    ui.send(value_text.get(), TextMessage(TextMessage::Text{format_scroll_bar_value(c, value_precision.get())}));
  }
  // Reports the stored, clamped value, which may differ from the requested one. It must follow the
  // store.
  ui.send_message(scroll_bar_cpp::report_of(request, widget.handle, ScrollBarMessage(ScrollBarMessage::Value{value.get()})));
}

// Changes one end of the range and brings the value back inside it.
void ScrollBar::apply_end(UserInterface& ui, const UiMessage& request, f32 requested, bool is_min) {
  if (std::isnan(requested)) return;
  InheritableVariable<f32>& end = is_min ? min : max;
  // An owner may send the same end at every arrange. Returning here keeps that from causing a
  // report each time.
  if (requested == end.get()) return;
  end.replace_and_mark(requested);
  // Ends out of order trade places, each keeping the flags of the value it takes.
  if (min.get() > max.get()) std::swap(min, max);
  // Clamped after the swap, because clamp_into needs the ends in order to give a value inside the
  // range.
  const f32 c = scroll_bar_cpp::clamp_into(value.get(), min.get(), max.get());
  // The correction is sent as a Value message instead of being written here, so that the text, the
  // arrangement and the report follow the usual path through apply_value. If the maximum drops
  // from 100 to 60 while the value is 80, the bar sends itself 60.
  if (std::abs(c - value.get()) > scroll_bar_cpp::kEpsilon) ui.send(widget.handle, ScrollBarMessage(ScrollBarMessage::Value{c}));
  const ScrollBarMessage report = is_min ? ScrollBarMessage(ScrollBarMessage::MinValue{min.get()})
                                         : ScrollBarMessage(ScrollBarMessage::MaxValue{max.get()});
  ui.send_message(scroll_bar_cpp::report_of(request, widget.handle, report));
}

// Sets the indicator's length to the given share of the canvas: a ratio of 0.25 on a canvas of 200
// gives 50. Small ratios are raised to the minimum length so that there is still something to
// grab.
void ScrollBar::size_indicator(UserInterface& ui, f32 r) const {
  if (std::isnan(r)) return;
  const int axis = scroll_bar_cpp::axis_of(orientation.get());
  // In the indicator's own units (what Width and Height set), not on screen, so that a scaled
  // user interface gets the same proportions.
  const f32 length = scroll_bar_cpp::canvas_of(ui, indicator_canvas.get()).actual_local_size[axis];
  const Widget& thumb = ui.node(indicator.get()).widget();
  const f32 wanted = std::max(r * length, kMinIndicatorLength);
  const f32 set = axis == 0 ? thumb.width.get() : thumb.height.get();
  // A size set earlier is preferred for the comparison, as it is what this method writes. A
  // setting that is not above zero, NaN included, falls back to the length from the last layout.
  const f32 current = set > 0.0f ? set : thumb.actual_local_size[axis];
  if (std::abs(wanted - current) <= scroll_bar_cpp::kLengthTolerance) return;
  using M = WidgetMessage;
  if (axis == 0) {
    ui.send(indicator.get(), M(M::Width{wanted}));
  } else {
    ui.send(indicator.get(), M(M::Height{wanted}));
  }
}

// Expects input whose destination is the indicator, which the caller checks. A press starts the
// drag, moves then turn the pointer position into values, and a release ends it.
void ScrollBar::drag(UserInterface& ui, UiMessage& message, const WidgetMessage& input) {
  using M = WidgetMessage;
  if (const auto* down = input.as<M::MouseDown>()) {
    is_dragging = true;
    // The distance from the pointer to the indicator's origin, kept for the whole drag so that the
    // indicator does not jump to the pointer. Pressing at x 130 on an indicator at 120 stores -10.
    offset = ui.node(indicator.get()).widget().screen_position() - down->pos;
    // Capture keeps the mouse messages coming to the indicator when the pointer leaves it during a
    // drag. A capture already held by another node is left alone.
    if (ui.captured_node.is_none()) ui.captured_node = indicator.get();
    message.set_handled(true);
  } else if (input.is<M::MouseUp>()) {
    is_dragging = false;
    ui.captured_node = Handle<UiNode>();
    message.set_handled(true);
  } else if (const auto* move = input.as<M::MouseMove>()) {
    // Moves also arrive when the pointer merely passes over the indicator, and these must not
    // change the value.
    if (!is_dragging) return;
    const int axis = scroll_bar_cpp::axis_of(orientation.get());
    const Widget& canvas = scroll_bar_cpp::canvas_of(ui, indicator_canvas.get());
    // Both lengths are on screen, since the mouse position is too. Mixing in local sizes would
    // make the drag run at the wrong speed under scaling.
    const f32 span = scroll_bar_cpp::screen_length(canvas, axis) - scroll_bar_cpp::screen_length(ui.node(indicator.get()).widget(), axis);
    // With the canvas at x 100, a span of 160, an offset of -10 and the pointer at 190, this gives
    // (190 - 100 - 10) / 160 = 0.5, so a range of 0..100 yields 50. Without any free span the
    // fraction is zero, which avoids a division by zero and selects the minimum.
    const f32 t = span > 0.0f
                      ? std::clamp((move->pos[axis] - canvas.screen_position()[axis] + offset[axis]) / span, 0.0f, 1.0f)
                      : 0.0f;
    ui.send(widget.handle, ScrollBarMessage(ScrollBarMessage::Value{min.get() + (max.get() - min.get()) * t}));
    message.set_handled(true);
  }
}

// Sorts messages by payload: button clicks from the arrows, requests to the bar, then mouse input
// on the indicator. The base widget sees each message first.
void ScrollBar::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const ButtonMessage* click = message.data<ButtonMessage>()) {
    if (!click->as<ButtonMessage::Click>()) return;
    if (message.destination() == increase.get()) {
      // May go past the end of the range; apply_value clamps it.
      ui.send(self, ScrollBarMessage(ScrollBarMessage::Value{value.get() + step.get()}));
    } else if (message.destination() == decrease.get()) {
      ui.send(self, ScrollBarMessage(ScrollBarMessage::Value{value.get() - step.get()}));
    }
    return;
  }
  if (const ScrollBarMessage* msg = control_helpers::request_for<ScrollBarMessage>(message, self)) {
    using S = ScrollBarMessage;
    if (const auto* m = msg->as<S::Value>()) {
      apply_value(ui, message, m->value);
    } else if (const auto* m = msg->as<S::MinValue>()) {
      apply_end(ui, message, m->value, true);
    } else if (const auto* m = msg->as<S::MaxValue>()) {
      apply_end(ui, message, m->value, false);
    } else if (const auto* m = msg->as<S::SizeRatio>()) {
      size_indicator(ui, m->value);
    }
    return;
  }
  if (const WidgetMessage* input = message.data<WidgetMessage>()) {
    // Mouse input for other nodes, such as the arrow buttons, must not start a drag.
    if (message.destination() == indicator.get()) drag(ui, message, *input);
  }
}

// The names identify the fields in the visited data, so renaming one changes the format. An
// ongoing drag is part of the visited state as well.
VisitResult ScrollBar::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(min.visit("Min", visitor));
  TORVU_VISIT_TRY(max.visit("Max", visitor));
  TORVU_VISIT_TRY(value.visit("Value", visitor));
  TORVU_VISIT_TRY(step.visit("Step", visitor));
  TORVU_VISIT_TRY(orientation.visit("Orientation", visitor));
  TORVU_VISIT_TRY(torvu::visit("IsDragging", is_dragging, visitor));
  TORVU_VISIT_TRY(torvu::visit("Offset", offset, visitor));
  TORVU_VISIT_TRY(increase.visit("Increase", visitor));
  TORVU_VISIT_TRY(decrease.visit("Decrease", visitor));
  TORVU_VISIT_TRY(indicator.visit("Indicator", visitor));
  TORVU_VISIT_TRY(indicator_canvas.visit("IndicatorCanvas", visitor));
  TORVU_VISIT_TRY(value_text.visit("ValueText", visitor));
  return value_precision.visit("ValuePrecision", visitor);
}

WidgetConstructor ScrollBar::constructor() {
  return WidgetConstructor::of<ScrollBar>()
      .with_variant("Scroll Bar",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ScrollBarBuilder(WidgetBuilder().with_name("Scroll Bar")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

// Builds a triangle that fills a width by height box, with y pointing down. For an 8 x 8 box
// heading Right the corners are (0, 0), (8, 4) and (0, 8), the tip being halfway down the right
// side.
Handle<UiNode> make_arrow_from(const BuildContext& ctx, WidgetBuilder widget_builder, ArrowHeading heading,
                               f32 width, f32 height) {
  const f32 w = width;
  const f32 h = height;
  std::array<glm::vec2, 3> points{};
  switch (heading) {
    case ArrowHeading::Up: points = {glm::vec2(w * 0.5f, 0.0f), glm::vec2(w, h), glm::vec2(0.0f, h)}; break;
    case ArrowHeading::Down: points = {glm::vec2(0.0f, 0.0f), glm::vec2(w, 0.0f), glm::vec2(w * 0.5f, h)}; break;
    case ArrowHeading::Left: points = {glm::vec2(0.0f, h * 0.5f), glm::vec2(w, 0.0f), glm::vec2(w, h)}; break;
    case ArrowHeading::Right: points = {glm::vec2(0.0f, 0.0f), glm::vec2(w, h * 0.5f), glm::vec2(0.0f, h)}; break;
  }
  // The style's brush is a fallback, so a foreground chosen by the caller is kept.
  if (!widget_builder.foreground) widget_builder.foreground = style_brush(ctx.style, "Global.Brush.Bright");
  return VectorImageBuilder(std::move(widget_builder)
                                .with_width(width)
                                .with_height(height)
                                .with_vertical_alignment(VerticalAlignment::Center)
                                .with_horizontal_alignment(HorizontalAlignment::Center))
      .with_primitives({Primitive(Primitive::Triangle{points})})
      .build(ctx);
}

Handle<UiNode> make_arrow_non_uniform_size(const BuildContext& ctx, ArrowHeading heading, f32 width,
                                           f32 height) {
  return make_arrow_from(ctx, WidgetBuilder(), heading, width, height);
}

// Builds the parts from the inside out, as each container needs the handles of its children, and
// adds the bar itself last.
Handle<UiNode> ScrollBarBuilder::build(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  const Orientation orientation = orientation_.value_or(Orientation::Horizontal);
  const bool horizontal = orientation == Orientation::Horizontal;
  // A button supplied by the user is returned untouched. A default one repeats its clicks while
  // held, so holding an arrow keeps changing the value.
  const auto arrow_button = [&](Handle<UiNode> given, ArrowHeading heading) {
    if (given.is_some()) return given;
    return ButtonBuilder(WidgetBuilder())
        .with_content(make_arrow_non_uniform_size(ctx, heading, 8.0f, 8.0f))
        .with_repeat_clicks_on_hold(true)
        .build(ctx);
  };
  // Applies to supplied buttons as well, overwriting their grid cell and their size along the bar.
  const auto place_button = [&](Handle<UiNode> button, usize row, usize column) {
    Widget& w = ui.node_mut(button).widget_mut();
    if (horizontal) {
      w.set_width(30.0f);
    } else {
      w.set_height(30.0f);
    }
    w.row.replace_and_mark(row);
    w.column.replace_and_mark(column);
  };
  const Handle<UiNode> increase = arrow_button(increase_, horizontal ? ArrowHeading::Right : ArrowHeading::Down);
  // The larger values lie to the right or at the bottom, so the increase button takes the last
  // cell: column 2 of a horizontal bar, row 2 of a vertical one.
  place_button(increase, horizontal ? 0 : 2, horizontal ? 2 : 0);
  const Handle<UiNode> decrease = arrow_button(decrease_, horizontal ? ArrowHeading::Left : ArrowHeading::Up);
  place_button(decrease, 0, 0);

  Handle<UiNode> indicator = indicator_;
  if (indicator.is_none()) {
    indicator = DecoratorBuilder(BorderBuilder(WidgetBuilder().with_foreground(Brush::solid(Color(0, 0, 0, 0))))
                                     .with_corner_radius(8.0f)
                                     .with_pad_by_corner_radius(false)
                                     .with_stroke_thickness(Thickness::uniform(1.0f)))
                    .with_normal_brush(style_brush(ctx.style, "Global.Brush.Light"))
                    .with_hover_brush(style_brush(ctx.style, "Global.Brush.Lighter"))
                    .with_pressed_brush(style_brush(ctx.style, "Global.Brush.Lightest"))
                    .build(ctx);
  }
  // Applied to a supplied indicator too, and only along the bar. It is the same limit that
  // size_indicator uses, so layout and requested length agree.
  ui.node_mut(indicator).widget_mut().min_size.replace_and_mark(
      horizontal ? glm::vec2(ScrollBar::kMinIndicatorLength, 0.0f) : glm::vec2(0.0f, ScrollBar::kMinIndicatorLength));

  // A NaN setting is no setting, and the range is kept in order.
  const auto given = [](std::optional<f32> v, f32 fallback) { return v && !std::isnan(*v) ? *v : fallback; };
  // A minimum of 10 and a maximum of 5 become the range 5..10, and an unset value, 0 by default,
  // is then clamped to 5.
  f32 min = given(min_, 0.0f);
  f32 max = given(max_, 100.0f);
  if (min > max) std::swap(min, max);
  const f32 value = scroll_bar_cpp::clamp_into(given(value_, 0.0f), min, max);

  // The canvas takes the middle of the three cells, between the arrows.
  const usize canvas_row = horizontal ? 0 : 1;
  const usize canvas_column = horizontal ? 1 : 0;
  Handle<UiNode> value_text;
  if (show_value_) {
    // Hit testing is off so that a press on the number reaches the indicator below it; otherwise
    // the text would be the destination and no drag would start. As a child of the indicator, the
    // text moves along with it.
    value_text = TextBuilder(WidgetBuilder()
                                 .with_vertical_alignment(VerticalAlignment::Center)
                                 .with_horizontal_alignment(HorizontalAlignment::Center)
                                 .with_hit_test_visibility(false)
                                 .with_margin(Thickness::uniform(3.0f))
                                 .with_row(canvas_row)
                                 .with_column(canvas_column))
                     .with_text(format_scroll_bar_value(value, value_precision_))
                     .with_font(font_ ? *font_ : ctx.default_font())
                     .with_font_size(font_size_ ? *font_size_ : style_number(ctx.style, "Global.Font.Size"))
                     .build(ctx);
    (void)ctx.link(value_text, indicator);
  }
  const Handle<UiNode> canvas =
      CanvasBuilder(WidgetBuilder().with_child(indicator).with_row(canvas_row).with_column(canvas_column)).build(ctx);
  // Across the bar one stretched cell; along it the arrows sized by their content around the canvas.
  const std::vector<GridDimension> across{GridDimension::stretch()};
  const std::vector<GridDimension> along{GridDimension::automatic(), GridDimension::stretch(), GridDimension::automatic()};
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(decrease).with_child(canvas).with_child(increase))
                                  .add_rows(horizontal ? across : along)
                                  .add_columns(horizontal ? along : across)
                                  .build(ctx);
  // A supplied back is used as the outer container, and the grid is linked into it just like into
  // the default border.
  Handle<UiNode> back = back_;
  if (back.is_none()) {
    back = BorderBuilder(WidgetBuilder().with_background(style_brush(ctx.style, "Global.Brush.Dark")))
               .with_stroke_thickness(Thickness::uniform(1.0f))
               .build(ctx);
  }
  (void)ctx.link(grid, back);

  ScrollBar bar(std::move(widget_builder_).with_child(back).build(ctx));
  bar.min = InheritableVariable<f32>(min);
  bar.max = InheritableVariable<f32>(max);
  bar.value = InheritableVariable<f32>(value);
  bar.step = InheritableVariable<f32>(step_.value_or(1.0f));
  bar.orientation = InheritableVariable<Orientation>(orientation);
  bar.increase = InheritableVariable<Handle<Button>>(increase.transmute<Button>());
  bar.decrease = InheritableVariable<Handle<Button>>(decrease.transmute<Button>());
  bar.indicator = InheritableVariable<Handle<UiNode>>(indicator);
  bar.indicator_canvas = InheritableVariable<Handle<Canvas>>(canvas.transmute<Canvas>());
  // Stays an empty handle when no value is shown, which apply_value tests before it sends any
  // text.
  bar.value_text = InheritableVariable<Handle<Text>>(value_text.transmute<Text>());
  bar.value_precision = InheritableVariable<usize>(value_precision_);
  return ctx.add(std::move(bar));
}

TORVU_INSTANTIATE_WIDGET(ScrollBar)

}  // namespace torvu
