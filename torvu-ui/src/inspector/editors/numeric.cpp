// The numeric definitions of the fixed-array editors' element types.
#include "torvu-ui/inspector/editors/numeric.hpp"

#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

template <NumericScalar T>
std::string NumericPropertyEditorDefinition<T>::debug() const {
  return "NumericPropertyEditorDefinition { phantom: " + std::string(ScalarTraits<T>::name) + " }";
}

// The five styled definitions find the editor for their inner value by this id, through the
// registry's definition_of.
template <NumericScalar T>
TypeId NumericPropertyEditorDefinition<T>::value_type_id() const {
  return TypeId::of<T>();
}

// Reads the field as T and builds an editor showing it. A field of another type yields the cast
// error instead of a widget, and nothing has been built by then. The descriptor's limits and step
// are not passed on here.
template <NumericScalar T>
CreateInstanceResult NumericPropertyEditorDefinition<T>::create_instance(PropertyEditorBuildContext ctx) const {
  const auto value = ctx.property.template cast_value<T>();
  if (!value) return std::unexpected(InspectorError(value.error()));
  const Handle<UiNode> editor =
      NumericUpDownBuilder<T>(WidgetBuilder().with_margin(Thickness::left_top_right_bottom(0.0f, 1.0f, 0.0f, 1.0f)))
          .with_value(**value)
          .build(ctx.build_ctx);
  return PropertyEditorInstance::simple(editor);
}

// Synchronises an existing editor: the current field value goes to ctx.editor, and a field that is
// not a T gives the cast error.
template <NumericScalar T>
CreateMessageResult NumericPropertyEditorDefinition<T>::create_message(PropertyEditorMessageContext ctx) const {
  const auto value = ctx.property.template cast_value<T>();
  if (!value) return std::unexpected(InspectorError(value.error()));
  return UiMessage::to_widget(ctx.editor, NumericUpDownMessage<T>(typename NumericUpDownMessage<T>::Value{**value}));
}

template <NumericScalar T>
std::optional<PropertyChanged> NumericPropertyEditorDefinition<T>::translate_message(
    PropertyEditorTranslationContext ctx) const {
  // create_message sends the same payload type towards the editor, so without this test a
  // synchronisation would be read back as a user's edit.
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  const auto* report = ctx.message.template data<NumericUpDownMessage<T>>();
  if (report == nullptr) return std::nullopt;
  // The message has several possible cases, and only a new value counts as a change of the field.
  const auto* value = report->template as<typename NumericUpDownMessage<T>::Value>();
  if (value == nullptr) return std::nullopt;
  return PropertyChanged{std::string(ctx.name), FieldAction::object(inspector::Value::of(value->value))};
}

// The member bodies live in this unit, so code that sees only their declarations can link to the
// scalars instantiated here. A further scalar needs a line here as well as an insert below.
template class NumericPropertyEditorDefinition<isize>;
template class NumericPropertyEditorDefinition<usize>;
template class NumericPropertyEditorDefinition<i8>;
template class NumericPropertyEditorDefinition<u8>;

void register_numeric_element_editors(PropertyEditorDefinitionContainer& container) {
  container.insert(NumericPropertyEditorDefinition<isize>{});
  container.insert(NumericPropertyEditorDefinition<usize>{});
  container.insert(NumericPropertyEditorDefinition<i8>{});
  container.insert(NumericPropertyEditorDefinition<u8>{});
}

}  // namespace torvu
