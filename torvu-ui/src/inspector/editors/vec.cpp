// The definitions of vectors of 2, 3 and 4 components (36 families) and of rotations, which are
// shown as Euler angles in degrees in a vector editor of three components.
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "inspector/editors/value_editor_impl.hpp"
#include "torvu-ui/user_interface.hpp"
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

template <class T>
struct Ops<Quaternion<T>> {
  using Value = glm::qua<T, glm::defaultp>;
  using Angles = EditedVector<T, 3>;
  using Message = VecEditorMessage<T, 3>;

  // The descriptor plays no part: full finite bounds, step 1, precision 3.
  static Handle<UiNode> build(const Value& value, const FieldDescriptor&, const BuildContext& ctx) {
    return VecEditorBuilder<T, 3>(WidgetBuilder().with_margin(Thickness::uniform(1.0f)))
        .with_value(quat_to_euler_degrees(value))
        .with_min(Angles(ScalarTraits<T>::lowest()))
        .with_max(Angles(ScalarTraits<T>::highest()))
        .with_step(Angles(T(1)))
        .with_precision(3)
        .with_editable(true)
        .build(ctx);
  }

  static bool same_components(const Value& a, const Value& b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
  }

  // Nothing when the editor's own angles already give the field's rotation (q or -q): the
  // editor keeps what the user typed, also outside the principal ranges.
  static CreateMessageResult message(const PropertyEditorMessageContext& ctx, const Value& field) {
    const VecEditor<T, 3>* editor = ctx.ui.try_get_of<VecEditor<T, 3>>(ctx.editor);
    if (editor == nullptr) {
      return std::unexpected(InspectorError::custom("The editor of the property `" + std::string(ctx.property.name()) +
                                                    "` is not a live VecEditor<" +
                                                    std::string(ScalarTraits<T>::name) + ", 3>"));
    }
    const Value shown = euler_degrees_to_quat(editor->value);
    if (same_components(shown, field) || same_components(shown, -field)) return std::nullopt;
    return value_request(ctx.editor, Message(typename Message::Value{quat_to_euler_degrees(field)}));
  }

  static std::optional<Value> accept(const Message& report) { return euler_degrees_to_quat(report.value.value); }
};

}  // namespace torvu::value_editors

namespace torvu {

#define TORVU_VEC_DEFINITIONS(T)                                     \
  template class ValueEditorDefinition<value_editors::Vector<T, 2>>; \
  template class ValueEditorDefinition<value_editors::Vector<T, 3>>; \
  template class ValueEditorDefinition<value_editors::Vector<T, 4>>;
TORVU_NUMERIC_SCALARS(TORVU_VEC_DEFINITIONS)
#undef TORVU_VEC_DEFINITIONS
template class ValueEditorDefinition<value_editors::Quaternion<f32>>;
template class ValueEditorDefinition<value_editors::Quaternion<f64>>;

}  // namespace torvu
