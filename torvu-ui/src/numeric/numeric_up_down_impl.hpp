#pragma once

// The numeric field's member definitions, included only by the units of this folder that
// instantiate them (each a few of the twelve scalar types).
#include <cmath>
#include <memory>
#include <utility>

#include "apply_request.hpp"
#include "editor_fields.hpp"
#include "numeric_up_down_parts.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace numeric_detail {

// The field's own Value request, made in one place per type rather than inlined at each of its
// four uses: less code for each of the twelve types to compile.
template <NumericScalar T>
[[gnu::noinline]] void send_value(UserInterface& ui, Handle<UiNode> self, T value) {
  ui.send(self, NumericUpDownMessage<T>(typename NumericUpDownMessage<T>::Value{value}));
}

}  // namespace numeric_detail

// ---- Drag state and messages -----------------------------------------------------------------

template <NumericScalar T>
std::string numeric::DragContext<T>::debug(bool alternate) const {
  if (const PreDrag* pre = std::get_if<PreDrag>(&state)) {
    return numeric_detail::pre_drag_debug(pre->start_mouse_pos, alternate);
  }
  const Dragging& drag = std::get<Dragging>(state);
  return numeric_detail::dragging_debug(ReflectRef::of(drag.start_value), drag.start_mouse_pos, alternate);
}

template <NumericScalar T>
std::string NumericUpDownMessage<T>::debug() const {
  return std::visit(
      [this](const auto& c) { return numeric_detail::message_debug(value.index(), ReflectRef::of(c.value)); },
      value);
}

// ---- The widget --------------------------------------------------------------------------------

template <NumericScalar T>
std::string NumericUpDown<T>::debug(bool alternate) const {
  const std::optional<std::string> drag_text =
      drag_context ? std::optional<std::string>(drag_context->debug(alternate)) : std::nullopt;
  const numeric_detail::TypedDebug typed{
      ReflectRef::of(value),     ReflectRef::of(formatted_value), ReflectRef::of(step),
      ReflectRef::of(min_value), ReflectRef::of(max_value),       drag_text ? &*drag_text : nullptr,
  };
  return numeric_detail::widget_debug(widget, field, increase, decrease, typed, precision, drag_value_scaling,
                                      alternate);
}

template <NumericScalar T>
VisitResult NumericUpDown<T>::visit(std::string_view name, Visitor& visitor) {
  using editor_fields::visited;
  const editor_fields::Visited fields[] = {
      visited("Widget", widget),       visited("Field", field),          visited("Increase", increase),
      visited("Decrease", decrease),   visited("Value", value),          visited("Step", step),
      visited("MinValue", min_value),  visited("MaxValue", max_value),   visited("Precision", precision),
      visited("DragValueScaling", drag_value_scaling),
  };
  return editor_fields::visit_region(visitor, name, fields);
}

template <NumericScalar T>
WidgetConstructor NumericUpDown<T>::constructor() {
  return numeric_detail::constructor_entry(WidgetConstructor::of<NumericUpDown<T>>(), ScalarTraits<T>::name,
                                           [](UserInterface& ui) {
                                             const Handle<NumericUpDown<T>> made =
                                                 NumericUpDownBuilder<T>(numeric_detail::default_widget())
                                                     .build(BuildContext(ui));
                                             return VariantResult<UiNode>::handle(made);
                                           });
}

template <NumericScalar T>
void NumericUpDown<T>::sync_text_field(UserInterface& ui) {
  std::string text = ScalarTraits<T>::to_text(value.get(), precision.get());
  formatted_value = ScalarTraits<T>::parse(text).value_or(value.get());
  // Marked handled: the text box takes it without reporting it back as typed text.
  numeric_detail::send_field_text(ui, field.get(), std::move(text), true);
}

template <NumericScalar T>
void NumericUpDown<T>::sync_value_to_bounds_if_needed(UserInterface& ui) const {
  const T bounded = limit_to_bounds(value.get(), min_value.get(), max_value.get());
  if (bounded != value.get()) numeric_detail::send_value(ui, widget.handle, bounded);
}

template <NumericScalar T>
bool NumericUpDown<T>::step_is_usable() const {
  if (is_usable_step(step.get())) return true;
  numeric_detail::warn_unusable_step(widget.handle, this->summary(), ReflectRef::of(step.get()).debug(false));
  return false;
}

template <NumericScalar T>
void NumericUpDown<T>::commit_text(UserInterface& ui) {
  const std::optional<std::string> text = numeric_detail::field_text(ui, field.get());
  if (!text) return;
  const std::optional<T> number = ScalarTraits<T>::parse(*text);
  if (!number) {
    sync_text_field(ui);
    return;
  }
  // The rounded display typed back (or untouched) keeps the exact value.
  if (*number == formatted_value) return;
  formatted_value = *number;
  numeric_detail::send_value(ui, widget.handle, limit_to_bounds(*number, min_value.get(), max_value.get()));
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
  numeric_detail::send_field_text(ui, field.get(), ScalarTraits<T>::to_text(preview, precision.get()), false);
}

template <NumericScalar T>
void NumericUpDown<T>::handle_click(UserInterface& ui, Handle<UiNode> button) {
  using Drag = numeric::DragContext<T>;
  const std::optional<Drag> previous = std::exchange(drag_context, std::nullopt);
  if (previous) {
    if (const auto* drag = std::get_if<typename Drag::Dragging>(&previous->state)) {
      const i32 offset = drag_offset(drag->start_mouse_pos, ui.cursor_position.y, drag_value_scaling.get());
      if (offset != 0 && !step_is_usable()) return;
      numeric_detail::send_value(ui, widget.handle,
                                 calculate_value_by_offset(drag->start_value, offset, step.get(),
                                                           min_value.get(), max_value.get()));
      return;
    }
  }
  if (!step_is_usable()) return;
  const T stepped = button == Handle<UiNode>(increase.get())
                        ? saturating_add(value.get(), step.get())
                        : saturating_sub(value.get(), step.get());
  numeric_detail::send_value(ui, widget.handle, limit_to_bounds(stepped, min_value.get(), max_value.get()));
}

template <NumericScalar T>
void NumericUpDown<T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using numeric_detail::RouteKind;
  const numeric_detail::Routed routed =
      numeric_detail::route_input(ui, message, widget, field.get(), increase.get(), decrease.get());
  switch (routed.kind) {
    case RouteKind::Done:
      return;
    case RouteKind::Commit:
      commit_text(ui);
      return;
    case RouteKind::Press:
      drag_context = numeric::DragContext<T>{typename numeric::DragContext<T>::PreDrag{routed.y}};
      return;
    case RouteKind::Move:
      handle_move(ui, routed.y);
      return;
    case RouteKind::Unrouted:
      break;
  }
  if (message.is_for(widget.handle)) {
    if (const Message* request = message.data<Message>()) {
      handle_request(ui, message, *request);
      return;
    }
  }
  if (const std::optional<Handle<UiNode>> clicked =
          numeric_detail::clicked_arrow(message, increase.get(), decrease.get())) {
    handle_click(ui, *clicked);
  }
}

// ---- Building ----------------------------------------------------------------------------------

template <NumericScalar T>
Handle<NumericUpDown<T>> NumericUpDownBuilder<T>::build(const BuildContext& ctx) && {
  std::string text = ScalarTraits<T>::to_text(value_, precision_);
  const T formatted = ScalarTraits<T>::parse(text).value_or(value_);
  numeric_detail::BuiltTree tree =
      numeric_detail::build_tree(ctx, std::move(widget_builder_), std::move(text), editable_);

  // Made where the node keeps it: the field is never moved.
  auto made = std::make_unique<NumericUpDown<T>>(std::move(tree.widget));
  NumericUpDown<T>& numeric = *made;
  numeric.field = InheritableVariable<Handle<TextBox>>(tree.field);
  numeric.increase = InheritableVariable<Handle<Button>>(tree.increase);
  numeric.decrease = InheritableVariable<Handle<Button>>(tree.decrease);
  numeric.value = InheritableVariable<T>(value_);
  numeric.formatted_value = formatted;
  numeric.step = InheritableVariable<T>(step_);
  numeric.min_value = InheritableVariable<T>(min_value_);
  numeric.max_value = InheritableVariable<T>(max_value_);
  numeric.precision = InheritableVariable<usize>(precision_);
  numeric.drag_value_scaling = InheritableVariable<f32>(drag_value_scaling_);
  return ctx.add_node(UiNode(std::move(made))).template transmute<NumericUpDown<T>>();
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
