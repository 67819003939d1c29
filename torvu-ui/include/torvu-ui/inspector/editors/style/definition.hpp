#pragma once

// The definitions of style-bound fields (`StyledProperty<T>`): the bare value's own definition,
// looked up in the same registry at every call, builds and drives the value editor over a field
// of type T that keeps the styled field's descriptor; the result is wrapped in a
// `StyledPropertyEditor`. Binds become changes of "<field>.name", value edits of
// "<field>.property". One template for the five kinds; its instances are in definition.cpp.
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/style.hpp"

namespace torvu {

class PropertyEditorDefinitionContainer;

template <class T>
class StyledPropertyEditorDefinition final : public PropertyEditorDefinition {
 public:
  std::string debug() const override;
  TypeId value_type_id() const override;
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override;
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override;
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override;
};

extern template class StyledPropertyEditorDefinition<f32>;
extern template class StyledPropertyEditorDefinition<Thickness>;
extern template class StyledPropertyEditorDefinition<Color>;
extern template class StyledPropertyEditorDefinition<Brush>;
extern template class StyledPropertyEditorDefinition<TextureResource>;

// Inserts the five styled definitions (not the definitions of their values).
void register_styled_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
