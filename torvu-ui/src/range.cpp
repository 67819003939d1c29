// The range editor for the twelve scalar types, in one unit: what does not depend on the
// scalar type (the frame, the registry entry's texts) is plain code here, and each member's
// typed shell calls it.
#include "torvu-ui/range.hpp"

#include <cmath>
#include <cstring>
#include <memory>

#include "torvu-ui/grid.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "editor_fields.hpp"
#include "range_variable_visit.hpp"

namespace torvu {

namespace range_cpp {

template <NumericScalar T>
bool is_nan(T x) {
  if constexpr (ScalarTraits<T>::is_float) {
    return std::isnan(x);
  } else {
    (void)x;
    return false;
  }
}

// Whether a typed bound may stand beside the stored other one: strictly on its side of it. A
// typed NaN is never taken; a stored NaN bound imposes no order, or a range holding one could
// never be edited again.
template <NumericScalar T>
bool keeps_order(T typed, T stored_other, bool typed_is_start) {
  if (is_nan(typed)) return false;
  if (is_nan(stored_other)) return true;
  return typed_is_start ? typed < stored_other : stored_other < typed;
}

// A message's text, "Value(1..5)", written once for every scalar type.
std::string value_text(ReflectRef range) { return "Value(" + range.debug(false) + ")"; }

WidgetBuilder field_widget(usize column) {
  return WidgetBuilder().with_margin(Thickness::uniform(1.0f)).with_column(column);
}

// The separator and the grid around the two fields, then the editor's own widget.
Widget build_frame(const BuildContext& ctx, WidgetBuilder widget_builder, Handle<UiNode> start, Handle<UiNode> end) {
  const Handle<UiNode> separator = TextBuilder(field_widget(1))
                                       .with_text("..")
                                       .with_vertical_text_alignment(VerticalAlignment::Center)
                                       .build(ctx);
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(start).with_child(separator).with_child(end))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::strict(10.0f))
                                  .add_column(GridDimension::stretch())
                                  .build(ctx);
  return std::move(widget_builder).with_child(grid).build(ctx);
}

// The registry entry, WidgetConstructor::of's with one variant that `make` builds, made once for
// every scalar type from plain functions.
WidgetConstructor constructor_entry(UiNode (*make_default)(), std::string_view assembly_name,
                                    std::string_view scalar_name, Handle<UiNode> (*make)(UserInterface&)) {
  WidgetConstructor entry;
  entry.default_constructor = make_default;
  entry.assembly_name = assembly_name;
  return std::move(entry)
      .with_variant("Range Editor<" + std::string(scalar_name) + ">",
                    [make](UserInterface& ui) { return VariantResult<UiNode>::handle(make(ui)); })
      .with_group("Range");
}

}  // namespace range_cpp

namespace range_variable_visit {

VisitResult visit_variable(std::string_view name, Visitor& visitor, VariableFlags& flags, void* value, usize size,
                           ValueVisit visit_value) {
  return variable_detail::visit_inheritable(
      name, visitor, flags, [&](std::string_view n, Visitor& v) -> VisitResult {
        if (!v.is_reading()) return visit_value(n, value, v);
        // A value that fails half way must not be left half read.
        alignas(std::max_align_t) std::byte staged[kMaxValueSize];
        std::memcpy(staged, value, size);
        TORVU_VISIT_TRY(visit_value(n, staged, v));
        std::memcpy(value, staged, size);
        return {};
      });
}

}  // namespace range_variable_visit

template <NumericScalar T>
std::string RangeEditorMessage<T>::debug() const {
  return range_cpp::value_text(ReflectRef::of(value.value));
}

// Called, not inlined, by the table's debug text too.
template <NumericScalar T>
[[gnu::noinline]] std::string RangeEditor<T>::debug(bool alternate) const {
  const editor_fields::Shown fields[] = {
      {"widget", ReflectRef::of(widget)},
      {"value", ReflectRef::of(value)},
      {"start", ReflectRef::of(start)},
      {"end", ReflectRef::of(end)},
  };
  return editor_fields::struct_debug("RangeEditor", fields, alternate);
}

template <NumericScalar T>
void RangeEditor<T>::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  if (message.direction() != MessageDirection::ToWidget || message.flags() == kCorrectionFlags) return;

  if (const Message* request = message.data<Message>()) {
    // A request for a nested editor bubbles through this one: not ours.
    if (message.destination() == widget.handle) handle_request(ui, message, request->value.value);
    return;
  }
  // The fields' own value requests, bubbling up: what was typed, stepped or dragged, and what
  // this editor sent them.
  if (const T* typed = numeric::value_in<T>(message)) handle_field_edit(ui, message.destination(), *typed);
}

template <NumericScalar T>
void RangeEditor<T>::handle_request(UserInterface& ui, const UiMessage& message, const Range<T>& requested) {
  // The type's own equality: a range holding a NaN is always a change.
  if (requested == value.get()) return;
  value.replace_and_mark(requested);
  ui.send_message(numeric::value_message(start.get().template transmute<UiNode>(), requested.start));
  ui.send_message(numeric::value_message(end.get().template transmute<UiNode>(), requested.end));
  ui.try_send_response(message);
}

template <NumericScalar T>
void RangeEditor<T>::handle_field_edit(UserInterface& ui, Handle<UiNode> field, T typed) {
  const Range<T> stored = value.get();
  const bool is_start = field == start.get().template transmute<UiNode>();
  if (!is_start && field != end.get().template transmute<UiNode>()) return;

  const T other = is_start ? stored.end : stored.start;
  if (!range_cpp::keeps_order(typed, other, is_start)) {
    // Refused: the field shows the limit again; the stored range stays.
    ui.send_message(numeric::value_message(field, other).with_flags(kCorrectionFlags));
    return;
  }
  const Range<T> wanted = is_start ? Range<T>{typed, stored.end} : Range<T>{stored.start, typed};
  // Equal but for a NaN bound that stays NaN: the request would count as a change, send the
  // fields their values again and come back here for ever.
  if (!(wanted == stored) && same_value(wanted.start, stored.start) && same_value(wanted.end, stored.end)) {
    return;
  }
  ui.send(widget.handle, Message(typename Message::Value{wanted}));
}

namespace range_cpp {

using range_variable_visit::ValueVisit;

// A range in Range<T>::visit's form, "Start" then "End" in a region, over the bound's own visit.
VisitResult visit_range(std::string_view name, Visitor& visitor, void* start, void* end,
                        ValueVisit visit_bound) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visit_bound("Start", start, visitor));
  return visit_bound("End", end, visitor);
}

template <NumericScalar T>
VisitResult visit_range_value(std::string_view name, void* value, Visitor& visitor) {
  Range<T>& range = *static_cast<Range<T>*>(value);
  return visit_range(name, visitor, &range.start, &range.end, &range_variable_visit::visit_value<T>);
}

}  // namespace range_cpp

template <NumericScalar T>
VisitResult RangeEditor<T>::visit(std::string_view name, Visitor& visitor) {
  using range_variable_visit::visited;
  const editor_fields::Visited fields[] = {
      editor_fields::visited("Widget", widget),
      {"Value", &value,
       &range_variable_visit::visit_trivial_variable<Range<T>, &range_cpp::visit_range_value<T>>},
      visited("Start", start),
      visited("End", end)};
  return editor_fields::visit_region(visitor, name, fields);
}

template <NumericScalar T>
WidgetConstructor RangeEditor<T>::constructor() {
  return range_cpp::constructor_entry([] { return NodeHolderTraits<UiNode>::make_default<RangeEditor<T>>(); },
                                      Reflector<RangeEditor<T>>::assembly_name_text, ScalarTraits<T>::name,
                                      [](UserInterface& ui) {
                                        return RangeEditorBuilder<T>(WidgetBuilder().with_name("Range Editor"))
                                            .build(BuildContext(ui))
                                            .template transmute<UiNode>();
                                      });
}

// Called, not inlined, by the registry entry's maker: one body per type is enough.
template <NumericScalar T>
[[gnu::noinline]] Handle<RangeEditor<T>> RangeEditorBuilder<T>::build(const BuildContext& ctx) && {
  const auto make_field = [&ctx](usize column, T value) {
    return NumericUpDownBuilder<T>(range_cpp::field_widget(column)).with_value(value).build(ctx);
  };
  const Handle<NumericUpDown<T>> start = make_field(0, value_.start);
  const Handle<NumericUpDown<T>> end = make_field(2, value_.end);
  // Made where the node keeps it: the editor is never moved.
  auto made = std::make_unique<RangeEditor<T>>(range_cpp::build_frame(
      ctx, std::move(widget_builder_), start.template transmute<UiNode>(), end.template transmute<UiNode>()));
  RangeEditor<T>& editor = *made;
  editor.value = InheritableVariable<Range<T>>(value_);
  editor.start = InheritableVariable<Handle<NumericUpDown<T>>>(start);
  editor.end = InheritableVariable<Handle<NumericUpDown<T>>>(end);
  return ctx.add_node(UiNode(std::move(made))).template transmute<RangeEditor<T>>();
}

#define TORVU_RANGE_INSTANTIATE_MEMBER(T)                                  \
  template struct RangeEditorMessage<T>;                                   \
  template class MessagePayload<RangeEditorMessage<T>>;                    \
  template class ReflectedAs<RangeEditor<T>, Control>;                     \
  template class ControlOf<RangeEditor<T>, ComponentQueries::OwnTypeOnly>; \
  template class RangeEditor<T>;                                           \
  template class RangeEditorBuilder<T>;
TORVU_NUMERIC_SCALARS(TORVU_RANGE_INSTANTIATE_MEMBER)
#undef TORVU_RANGE_INSTANTIATE_MEMBER

}  // namespace torvu
