// The definitions of numbers, ranges and rectangles: 36 families, twelve scalar types each.
#include "inspector/editors/value_editor_impl.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/range.hpp"
#include "torvu-ui/rect.hpp"

namespace torvu::value_editors {

template <NumericScalar T>
struct Ops<Numeric<T>> {
  using Message = NumericUpDownMessage<T>;

  static Handle<UiNode> build(T value, const FieldDescriptor& descriptor, const BuildContext& ctx) {
    // The value goes in last: the builder limits it to the bounds then set.
    return NumericUpDownBuilder<T>(
               WidgetBuilder().with_margin(Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f)))
        .with_min_value(descriptor_number(descriptor.minimum, ScalarTraits<T>::lowest()))
        .with_max_value(descriptor_number(descriptor.maximum, ScalarTraits<T>::highest()))
        .with_step(descriptor_number(descriptor.step, T(1)))
        .with_precision(descriptor.precision.value_or(3))
        .with_value(value)
        .build(ctx);
  }
  static CreateMessageResult message(const PropertyEditorMessageContext& ctx, T value) {
    return value_request(ctx.editor, Message(typename Message::Value{value}));
  }
  // The bounds, step and precision the editor reports are no edits.
  static std::optional<T> accept(const Message& report) {
    const auto* value = report.template as<typename Message::Value>();
    return value != nullptr ? std::optional<T>(value->value) : std::nullopt;
  }
};

// The descriptor plays no part: the fields keep the range editor's own full bounds.
template <NumericScalar T>
struct Ops<RangeOf<T>> {
  using Message = RangeEditorMessage<T>;

  static Handle<UiNode> build(const Range<T>& value, const FieldDescriptor&, const BuildContext& ctx) {
    return RangeEditorBuilder<T>(WidgetBuilder()).with_value(value).build(ctx);
  }
  static CreateMessageResult message(const PropertyEditorMessageContext& ctx, const Range<T>& value) {
    return value_request(ctx.editor, Message(typename Message::Value{value}));
  }
  static std::optional<Range<T>> accept(const Message& report) { return report.value.value; }
};

template <NumericScalar T>
struct Ops<RectOf<T>> {
  using Message = RectEditorMessage<T>;

  static Handle<UiNode> build(const Rect<T>& value, const FieldDescriptor&, const BuildContext& ctx) {
    return RectEditorBuilder<T>(WidgetBuilder().with_height(36.0f)).with_value(value).build(ctx);
  }
  static CreateMessageResult message(const PropertyEditorMessageContext& ctx, const Rect<T>& value) {
    return value_request(ctx.editor, Message(typename Message::Value{value}));
  }
  static std::optional<Rect<T>> accept(const Message& report) { return report.value.value; }
};

}  // namespace torvu::value_editors

namespace torvu {

#define TORVU_NUMERIC_DEFINITIONS(T)                               \
  template class ValueEditorDefinition<value_editors::Numeric<T>>; \
  template class ValueEditorDefinition<value_editors::RangeOf<T>>; \
  template class ValueEditorDefinition<value_editors::RectOf<T>>;
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_DEFINITIONS)
#undef TORVU_NUMERIC_DEFINITIONS

}  // namespace torvu
