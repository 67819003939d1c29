#pragma once

// The definitions of plain numbers: a numeric up/down field showing the value. Here for the
// element types of the fixed-array editors (isize, usize, i8, u8); the instances are in
// numeric.cpp.
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"

namespace torvu {

class PropertyEditorDefinitionContainer;

template <NumericScalar T>
class NumericPropertyEditorDefinition final : public PropertyEditorDefinition {
 public:
  // "NumericPropertyEditorDefinition { phantom: u8 }"
  std::string debug() const override;
  TypeId value_type_id() const override;
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override;
  // NumericUpDownMessage<T>::Value with the field's value.
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override;
  // The field's reported Value, FromWidget, as the field's new value.
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override;
};

extern template class NumericPropertyEditorDefinition<isize>;
extern template class NumericPropertyEditorDefinition<usize>;
extern template class NumericPropertyEditorDefinition<i8>;
extern template class NumericPropertyEditorDefinition<u8>;

// Inserts the definitions of isize, usize, i8 and u8.
void register_numeric_element_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
