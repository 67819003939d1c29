// The definitions of vectors of 2, 3 and 4 components: 36 families.
#include "inspector/editors/value_editor_impl.hpp"
#include "torvu-ui/vec/vec_editor.hpp"

namespace torvu::value_editors {

// One minimum, maximum and step from the descriptor serve every component; its precision and
// read-only flag are not read.
template <NumericScalar T, usize N>
struct Ops<Vector<T, N>> {
  using Value = EditedVector<T, N>;
  using Message = VecEditorMessage<T, N>;

  static Handle<UiNode> build(const Value& value, const FieldDescriptor& descriptor, const BuildContext& ctx) {
    return VecEditorBuilder<T, N>(WidgetBuilder().with_margin(Thickness::uniform(1.0f)))
        .with_value(value)
        .with_min(Value(descriptor_number(descriptor.minimum, ScalarTraits<T>::lowest())))
        .with_max(Value(descriptor_number(descriptor.maximum, ScalarTraits<T>::highest())))
        .with_step(Value(descriptor_number(descriptor.step, T(1))))
        .build(ctx);
  }
  static CreateMessageResult message(const PropertyEditorMessageContext& ctx, const Value& value) {
    return value_request(ctx.editor, Message(typename Message::Value{value}));
  }
  static std::optional<Value> accept(const Message& report) { return report.value.value; }
};

}  // namespace torvu::value_editors

namespace torvu {

#define TORVU_VEC_DEFINITIONS(T)                                     \
  template class ValueEditorDefinition<value_editors::Vector<T, 2>>; \
  template class ValueEditorDefinition<value_editors::Vector<T, 3>>; \
  template class ValueEditorDefinition<value_editors::Vector<T, 4>>;
TORVU_NUMERIC_SCALARS(TORVU_VEC_DEFINITIONS)
#undef TORVU_VEC_DEFINITIONS

}  // namespace torvu
