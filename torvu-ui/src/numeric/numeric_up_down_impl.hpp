#pragma once

// The numeric field's typed shells (debug text, visit, registry entry, builder, the drag state's
// and the messages' text, what a press, a drag or an arrow click does), included by the lean unit
// that instantiates them for the twelve types. What every message and commit runs is defined and
// instantiated in numeric_up_down.cpp, and what every text and drag step runs in scalar_traits.cpp.
#include <cmath>
#include <memory>
#include <utility>

#include "editor_fields.hpp"
#include "numeric_up_down_parts.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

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
const T* NumericUpDownMessage<T>::number() const {
  // By case: the four views are one index test each, where a visit builds a table per type.
  switch (value.index()) {
    case 0: return &std::get_if<0>(&value)->value;
    case 1: return &std::get_if<1>(&value)->value;
    case 2: return &std::get_if<2>(&value)->value;
    case 3: return &std::get_if<3>(&value)->value;
    default: return nullptr;
  }
}

template <NumericScalar T>
bool NumericUpDownMessage<T>::operator==(const NumericUpDownMessage& other) const {
  if (value.index() != other.value.index()) return false;
  if (const Precision* precision = std::get_if<Precision>(&value)) {
    return precision->value == std::get_if<Precision>(&other.value)->value;
  }
  const T* number_here = number();
  // Two valueless variants are equal, as the variant's compare has them.
  return number_here == nullptr || *number_here == *other.number();
}

template <NumericScalar T>
std::string NumericUpDownMessage<T>::debug() const {
  // Four cases carry a T, Precision a usize: two payload views, not one per case.
  const Precision* precision = std::get_if<Precision>(&value);
  return numeric_detail::message_debug(value.index(),
                                       precision ? ReflectRef::of(precision->value) : ReflectRef::of(*number()));
}

// ---- What a press, a drag or an arrow click does in T ----------------------------------------

namespace numeric_detail {
template <class T>
T at(const void* p) {
  return *static_cast<const T*>(p);
}
}  // namespace numeric_detail

template <NumericScalar T>
constinit const numeric_detail::EditOps numeric_detail::EditOpsOf<T>::value = [] {
  using Drag = numeric::DragContext<T>;
  using Context = std::optional<Drag>;
  return EditOps{
      .usable_step = [](const void* step) { return is_usable_step(at<T>(step)); },
      .step_once =
          [](void* x, const void* step, bool up) {
            *static_cast<T*>(x) = up ? saturating_add(at<T>(x), at<T>(step)) : saturating_sub(at<T>(x), at<T>(step));
          },
      .by_offset =
          [](void* out, const void* start, i32 offset, const void* step, const void* min, const void* max) {
            *static_cast<T*>(out) = calculate_value_by_offset(at<T>(start), offset, at<T>(step), at<T>(min), at<T>(max));
          },
      .reflect = [](const void* x) { return ReflectRef::of(*static_cast<const T*>(x)); },
      .drag = [](const void* c) -> DragView {
        const Context& context = *static_cast<const Context*>(c);
        if (!context) return {};
        if (const auto* pre = std::get_if<typename Drag::PreDrag>(&context->state)) {
          return {DragView::Kind::PreDrag, pre->start_mouse_pos, nullptr};
        }
        const auto& drag = std::get<typename Drag::Dragging>(context->state);
        return {DragView::Kind::Dragging, drag.start_mouse_pos, &drag.start_value};
      },
      .press = [](void* c, f32 y) { *static_cast<Context*>(c) = Drag{typename Drag::PreDrag{y}}; },
      .start_drag =
          [](void* c, const void* start, f32 y) {
            (*static_cast<Context*>(c))->state = typename Drag::Dragging{at<T>(start), y};
          },
      .end_drag = [](void* c) { static_cast<Context*>(c)->reset(); },
  };
}();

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
  // A plain function: the entry's std::function is then of one type for all twelve.
  return numeric_detail::constructor_entry(
      WidgetConstructor::of<NumericUpDown<T>>(), ScalarTraits<T>::name, +[](UserInterface& ui) {
        const Handle<NumericUpDown<T>> made =
            NumericUpDownBuilder<T>(numeric_detail::default_widget()).build(BuildContext(ui));
        return VariantResult<UiNode>::handle(made);
      });
}

// ---- Building ----------------------------------------------------------------------------------

template <NumericScalar T>
Handle<NumericUpDown<T>> NumericUpDownBuilder<T>::build(const BuildContext& ctx) && {
  std::string text = ScalarTraits<T>::to_text(value_, precision_);
  const T formatted = ScalarTraits<T>::parse_outlined(text).value_or(value_);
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

// The typed shells of T, each built once, in the lean unit that names T: the drag state, the
// message and its payload, the reflection and component tables, the field's remaining members,
// the builder, and the tables of the handles the editors hold (declared in numeric_up_down.hpp).
#define TORVU_NUMERIC_HANDLE_TABLE(...) \
  constinit const ReflectVTable ReflectTable<__VA_ARGS__>::value = reflect_detail::built_table<__VA_ARGS__>();
#define TORVU_NUMERIC_INSTANTIATE_SHELLS(T)                                         \
  template struct numeric_detail::EditOpsOf<T>;                                     \
  template struct numeric::DragContext<T>;                                          \
  template struct NumericUpDownMessage<T>;                                          \
  template class MessagePayload<NumericUpDownMessage<T>>;                           \
  template class ReflectedAs<NumericUpDown<T>, Control>;                            \
  template class ControlOf<NumericUpDown<T>, ComponentQueries::OwnTypeOnly>;        \
  template class NumericUpDown<T>;                                                  \
  template class NumericUpDownBuilder<T>;                                           \
  TORVU_NUMERIC_HANDLE_TABLES(T)
