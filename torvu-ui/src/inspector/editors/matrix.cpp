// The definitions of square matrices of order 2, 3 and 4: 36 families.
#include "inspector/editors/value_editor_impl.hpp"
#include "torvu-ui/matrix/matrix_editor.hpp"

namespace torvu::value_editors {

template <usize R, usize C, NumericScalar T>
struct Ops<Matrix<R, C, T>> {
  using Value = EditedMatrix<R, C, T>;
  using Message = MatrixEditorMessage<R, C, T>;

  // Every element x (glm's scalar constructor would fill the diagonal only).
  static Value filled(T x) {
    Value m;
    for (glm::length_t c = 0; c < static_cast<glm::length_t>(C); ++c)
      for (glm::length_t r = 0; r < static_cast<glm::length_t>(R); ++r) m[c][r] = x;
    return m;
  }
  // One minimum, maximum and step from the descriptor serve every element; its precision and
  // read-only flag are not read.
  static Handle<UiNode> build(const Value& value, const FieldDescriptor& descriptor, const BuildContext& ctx) {
    return MatrixEditorBuilder<R, C, T>(WidgetBuilder().with_margin(Thickness::uniform(1.0f)))
        .with_value(value)
        .with_min(filled(descriptor_number(descriptor.minimum, ScalarTraits<T>::lowest())))
        .with_max(filled(descriptor_number(descriptor.maximum, ScalarTraits<T>::highest())))
        .with_step(filled(descriptor_number(descriptor.step, T(1))))
        .build(ctx);
  }
  static CreateMessageResult message(const PropertyEditorMessageContext& ctx, const Value& value) {
    return value_request(ctx.editor, Message(typename Message::Value{value}));
  }
  static std::optional<Value> accept(const Message& report) { return report.value.value; }
};

}  // namespace torvu::value_editors

namespace torvu {

#define TORVU_MATRIX_DEFINITIONS(T)                                     \
  template class ValueEditorDefinition<value_editors::Matrix<2, 2, T>>; \
  template class ValueEditorDefinition<value_editors::Matrix<3, 3, T>>; \
  template class ValueEditorDefinition<value_editors::Matrix<4, 4, T>>;
TORVU_NUMERIC_SCALARS(TORVU_MATRIX_DEFINITIONS)
#undef TORVU_MATRIX_DEFINITIONS

}  // namespace torvu
