#pragma once

// The numeric field's member definitions, included only by the units of this folder that
// instantiate them (each a few of the twelve scalar types).
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "control_helpers.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/scroll_bar.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"

namespace torvu {

namespace numeric_detail {

template <class V>
std::string debug_of(const V& value, bool alternate) {
  std::string out;
  ReflectRef::of(value).fmt(out, alternate);
  return out;
}

// A vertical move of at least this many units turns a press on an arrow into a drag.
inline constexpr f32 kDragThreshold = 5.0f;

}  // namespace numeric_detail

// ---- Drag state and messages -----------------------------------------------------------------

template <NumericScalar T>
std::string numeric::DragContext<T>::debug(bool alternate) const {
  using numeric_detail::debug_of;
  if (const PreDrag* pre = std::get_if<PreDrag>(&state)) {
    const debug_text::Field fields[] = {{"start_mouse_pos", debug_of(pre->start_mouse_pos, alternate)}};
    return debug_text::struct_text("PreDrag", fields, alternate);
  }
  const Dragging& drag = std::get<Dragging>(state);
  const debug_text::Field fields[] = {{"start_value", debug_of(drag.start_value, alternate)},
                                      {"start_mouse_pos", debug_of(drag.start_mouse_pos, alternate)}};
  return debug_text::struct_text("Dragging", fields, alternate);
}

template <NumericScalar T>
std::string NumericUpDownMessage<T>::debug() const {
  static constexpr std::string_view kNames[] = {"Value", "MinValue", "MaxValue", "Step", "Precision"};
  const std::string payload =
      std::visit([](const auto& c) { return numeric_detail::debug_of(c.value, false); }, value);
  return fmt::format("{}({})", kNames[value.index()], payload);
}

// ---- The widget --------------------------------------------------------------------------------

template <NumericScalar T>
std::string NumericUpDown<T>::debug(bool alternate) const {
  using numeric_detail::debug_of;
  const std::string drag = drag_context ? "Some(" + drag_context->debug(alternate) + ")" : "None";
  const debug_text::Field fields[] = {
      {"widget", debug_of(widget, alternate)},
      {"field", debug_of(field, alternate)},
      {"increase", debug_of(increase, alternate)},
      {"decrease", debug_of(decrease, alternate)},
      {"value", debug_of(value, alternate)},
      {"formatted_value", debug_of(formatted_value, alternate)},
      {"step", debug_of(step, alternate)},
      {"min_value", debug_of(min_value, alternate)},
      {"max_value", debug_of(max_value, alternate)},
      {"precision", debug_of(precision, alternate)},
      {"drag_context", drag},
      {"drag_value_scaling", debug_of(drag_value_scaling, alternate)},
  };
  return debug_text::struct_text("NumericUpDown", fields, alternate);
}

template <NumericScalar T>
VisitResult NumericUpDown<T>::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(field.visit("Field", visitor));
  TORVU_VISIT_TRY(increase.visit("Increase", visitor));
  TORVU_VISIT_TRY(decrease.visit("Decrease", visitor));
  TORVU_VISIT_TRY(value.visit("Value", visitor));
  TORVU_VISIT_TRY(step.visit("Step", visitor));
  TORVU_VISIT_TRY(min_value.visit("MinValue", visitor));
  TORVU_VISIT_TRY(max_value.visit("MaxValue", visitor));
  TORVU_VISIT_TRY(precision.visit("Precision", visitor));
  return drag_value_scaling.visit("DragValueScaling", visitor);
}

template <NumericScalar T>
WidgetConstructor NumericUpDown<T>::constructor() {
  return WidgetConstructor::of<NumericUpDown<T>>()
      .with_variant(
          fmt::format("Numeric Up Down<{}>", ScalarTraits<T>::name),
          [](UserInterface& ui) {
            const Handle<NumericUpDown<T>> made =
                NumericUpDownBuilder<T>(WidgetBuilder().with_name("Numeric Up Down")).build(BuildContext(ui));
            return VariantResult<UiNode>::handle(made.template transmute<UiNode>());
          })
      .with_group("Numeric");
}

template <NumericScalar T>
void NumericUpDown<T>::sync_text_field(UserInterface& ui) {
  std::string text = ScalarTraits<T>::to_text(value.get(), precision.get());
  formatted_value = ScalarTraits<T>::parse(text).value_or(value.get());
  // Marked handled: the text box takes it without reporting it back as typed text.
  ui.send_handled(field.get(), TextMessage(TextMessage::Text{std::move(text)}));
}

template <NumericScalar T>
void NumericUpDown<T>::sync_value_to_bounds_if_needed(UserInterface& ui) const {
  const T bounded = limit_to_bounds(value.get(), min_value.get(), max_value.get());
  if (bounded != value.get()) ui.send(widget.handle, Message(typename Message::Value{bounded}));
}

template <NumericScalar T>
bool NumericUpDown<T>::step_is_usable() const {
  if (is_usable_step(step.get())) return true;
  // A step from a file, a message or reflection: the stepping functions would stop the program,
  // so the widget leaves the value alone and says so once per widget and step.
  Log::writeln_once(
      std::hash<Handle<UiNode>>()(widget.handle) ^ 0x6e756d65726963ull, LogLevel::Warning,
      fmt::format("{}: the step {} is negative or NaN; arrow clicks, arrow keys and drags are ignored",
                  this->summary(), numeric_detail::debug_of(step.get(), false)));
  return false;
}

template <NumericScalar T>
void NumericUpDown<T>::commit_text(UserInterface& ui) {
  const TextBox* box = ui.try_get_of<TextBox>(field.get().template transmute<UiNode>());
  if (box == nullptr) return;
  const std::optional<T> number = ScalarTraits<T>::parse(box->text());
  if (!number) {
    sync_text_field(ui);
    return;
  }
  // The rounded display typed back (or untouched) keeps the exact value.
  if (*number == formatted_value) return;
  formatted_value = *number;
  ui.send(widget.handle,
          Message(typename Message::Value{limit_to_bounds(*number, min_value.get(), max_value.get())}));
}

template <NumericScalar T>
void NumericUpDown<T>::handle_request(UserInterface& ui, const UiMessage& message, const Message& request) {
  using control_helpers::apply_and_respond;
  if (const auto* v = request.template as<typename Message::Value>()) {
    const T bounded = limit_to_bounds(v->value, min_value.get(), max_value.get());
    if (same_value(bounded, value.get())) return;
    value.replace_and_mark(bounded);
    sync_text_field(ui);
    // Reported whatever the request's delivery: observers hear of every change.
    ui.send_message(UiMessage::from_widget(widget.handle, Message(typename Message::Value{value.get()}))
                        .with_flags(message.flags())
                        .with_handled(message.handled())
                        .with_delivery(message.delivery()));
  } else if (const auto* min = request.template as<typename Message::MinValue>()) {
    if (apply_and_respond(ui, message, min_value, min->value)) sync_value_to_bounds_if_needed(ui);
  } else if (const auto* max = request.template as<typename Message::MaxValue>()) {
    if (apply_and_respond(ui, message, max_value, max->value)) sync_value_to_bounds_if_needed(ui);
  } else if (const auto* s = request.template as<typename Message::Step>()) {
    if (apply_and_respond(ui, message, step, s->value)) sync_text_field(ui);
  } else if (const auto* p = request.template as<typename Message::Precision>()) {
    if (apply_and_respond(ui, message, precision, p->value)) sync_text_field(ui);
  }
}

template <NumericScalar T>
bool NumericUpDown<T>::is_inside_arrow(const UserInterface& ui, Handle<UiNode> destination) const {
  // The handles may come from a file: a missing node or one of another type is no arrow.
  for (const Handle<Button> arrow : {increase.get(), decrease.get()}) {
    const Button* button = ui.try_get_of<Button>(arrow.template transmute<UiNode>());
    if (button != nullptr && button->widget.has_descendant(destination, ui)) return true;
  }
  return false;
}

template <NumericScalar T>
void NumericUpDown<T>::handle_move(UserInterface& ui, f32 y) {
  if (!drag_context) return;
  using Drag = numeric::DragContext<T>;
  if (const auto* pre = std::get_if<typename Drag::PreDrag>(&drag_context->state)) {
    if (std::abs(y - pre->start_mouse_pos) >= numeric_detail::kDragThreshold) {
      drag_context->state = typename Drag::Dragging{value.get(), pre->start_mouse_pos};
    }
    return;
  }
  const auto& drag = std::get<typename Drag::Dragging>(drag_context->state);
  const i32 offset = drag_offset(drag.start_mouse_pos, y, drag_value_scaling.get());
  if (offset != 0 && !step_is_usable()) return;
  const T preview =
      calculate_value_by_offset(drag.start_value, offset, step.get(), min_value.get(), max_value.get());
  ui.send(field.get(), TextMessage(TextMessage::Text{ScalarTraits<T>::to_text(preview, precision.get())}));
}

template <NumericScalar T>
void NumericUpDown<T>::handle_click(UserInterface& ui, Handle<UiNode> button) {
  using Drag = numeric::DragContext<T>;
  const std::optional<Drag> previous = std::exchange(drag_context, std::nullopt);
  if (previous) {
    if (const auto* drag = std::get_if<typename Drag::Dragging>(&previous->state)) {
      const i32 offset = drag_offset(drag->start_mouse_pos, ui.cursor_position.y, drag_value_scaling.get());
      if (offset != 0 && !step_is_usable()) return;
      ui.send(widget.handle, Message(typename Message::Value{calculate_value_by_offset(
                                 drag->start_value, offset, step.get(), min_value.get(), max_value.get())}));
      return;
    }
  }
  if (!step_is_usable()) return;
  const T stepped = button == increase.get().template transmute<UiNode>()
                        ? saturating_add(value.get(), step.get())
                        : saturating_sub(value.get(), step.get());
  ui.send(widget.handle,
          Message(typename Message::Value{limit_to_bounds(stepped, min_value.get(), max_value.get())}));
}

template <NumericScalar T>
void NumericUpDown<T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);

  if (const TextMessage* text = message.data<TextMessage>();
      text != nullptr && text->as<TextMessage::Text>()) {
    if (message.is_from(field.get().template transmute<UiNode>()) && !message.handled()) commit_text(ui);
    return;
  }
  if (const WidgetMessage* input = message.data<WidgetMessage>()) {
    if (const auto* down = input->as<WidgetMessage::MouseDown>()) {
      if (down->button == MouseButton::left() && is_inside_arrow(ui, message.destination())) {
        drag_context = numeric::DragContext<T>{typename numeric::DragContext<T>::PreDrag{down->pos.y}};
      }
    } else if (const auto* move = input->as<WidgetMessage::MouseMove>()) {
      handle_move(ui, move->pos.y);
    } else if (const auto* key = input->as<WidgetMessage::KeyDown>()) {
      if (key->key == KeyCode::ArrowUp) ui.post(increase.get(), ButtonMessage(ButtonMessage::Click{}));
      if (key->key == KeyCode::ArrowDown) ui.post(decrease.get(), ButtonMessage(ButtonMessage::Click{}));
    }
    return;
  }
  if (message.is_for(widget.handle)) {
    if (const Message* request = message.data<Message>()) {
      handle_request(ui, message, *request);
      return;
    }
  }
  if (const ButtonMessage* button = message.data<ButtonMessage>();
      button != nullptr && button->as<ButtonMessage::Click>()) {
    const Handle<UiNode> clicked = message.destination();
    if (clicked == increase.get().template transmute<UiNode>() ||
        clicked == decrease.get().template transmute<UiNode>()) {
      handle_click(ui, clicked);
    }
  }
}

// ---- Building ----------------------------------------------------------------------------------

template <NumericScalar T>
Handle<NumericUpDown<T>> NumericUpDownBuilder<T>::build(const BuildContext& ctx) && {
  const Handle<UiNode> border =
      BorderBuilder(WidgetBuilder()
                        .with_background(style_brush(ctx.style, "Global.Brush.Dark"))
                        .with_foreground(style_brush(ctx.style, "Global.Brush.Light")))
          .with_corner_radius(4.0f)
          .with_pad_by_corner_radius(false)
          .with_stroke_thickness(Thickness::uniform(1.0f))
          .build(ctx);
  std::string text = ScalarTraits<T>::to_text(value_, precision_);
  const T formatted = ScalarTraits<T>::parse(text).value_or(value_);
  const Handle<UiNode> field = TextBoxBuilder(WidgetBuilder().with_row(0).with_column(0))
                                   .with_text(text)
                                   .with_text_commit_mode(TextCommitMode::Changed)
                                   .with_vertical_text_alignment(VerticalAlignment::Center)
                                   .with_horizontal_text_alignment(HorizontalAlignment::Left)
                                   .with_editable(editable_)
                                   .build(ctx);
  const Handle<Button> increase = make_button(ctx, ArrowHeading::Up, 0, editable_);
  const Handle<Button> decrease = make_button(ctx, ArrowHeading::Down, 1, editable_);
  const Handle<UiNode> arrows = GridBuilder(WidgetBuilder()
                                                .with_column(1)
                                                .with_child(increase.template transmute<UiNode>())
                                                .with_child(decrease.template transmute<UiNode>()))
                                    .add_column(GridDimension::automatic())
                                    .add_row(GridDimension::stretch())
                                    .add_row(GridDimension::stretch())
                                    .build(ctx);
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(field).with_child(arrows))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  (void)ctx.link(grid, border);

  NumericUpDown<T> numeric(std::move(widget_builder_).with_child(border).build(ctx));
  numeric.field = InheritableVariable<Handle<TextBox>>(field.template transmute<TextBox>());
  numeric.increase = InheritableVariable<Handle<Button>>(increase);
  numeric.decrease = InheritableVariable<Handle<Button>>(decrease);
  numeric.value = InheritableVariable<T>(value_);
  numeric.formatted_value = formatted;
  numeric.step = InheritableVariable<T>(step_);
  numeric.min_value = InheritableVariable<T>(min_value_);
  numeric.max_value = InheritableVariable<T>(max_value_);
  numeric.precision = InheritableVariable<usize>(precision_);
  numeric.drag_value_scaling = InheritableVariable<f32>(drag_value_scaling_);
  return ctx.add(std::move(numeric)).template transmute<NumericUpDown<T>>();
}

}  // namespace torvu

// Every definition of the family for T, compiled in the unit that names it.
#define TORVU_NUMERIC_INSTANTIATE_WIDGET(T)                                                       \
  template struct torvu::numeric::DragContext<T>;                                                 \
  template struct torvu::NumericUpDownMessage<T>;                                                 \
  template class torvu::ReflectedAs<torvu::NumericUpDown<T>, torvu::Control>;                     \
  template class torvu::ControlOf<torvu::NumericUpDown<T>, torvu::ComponentQueries::OwnTypeOnly>; \
  template class torvu::NumericUpDown<T>;                                                         \
  template class torvu::NumericUpDownBuilder<T>;
