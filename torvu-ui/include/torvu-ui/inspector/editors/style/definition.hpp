#pragma once

// The definitions of style-bound fields (`StyledProperty<T>`): the bare value's own definition,
// looked up in the same registry at every call, builds and drives the value editor over a field
// of type T that keeps the styled field's descriptor; the result is wrapped in a
// `StyledPropertyEditor`. Binds become changes of "<field>.name", value edits of
// "<field>.property".
#include "torvu-ui/inspector/editors/definition.hpp"
#include "torvu-ui/style.hpp"

namespace torvu {

class PropertyEditorDefinitionContainer;

// The five kinds share one body: it reaches the styled value's parts through the value's own
// reflection, so no kind's value tables are built here.
class StyledPropertyDefinitionCore : public PropertyEditorDefinition {
 public:
  std::string debug() const override;
  TypeId value_type_id() const override { return styled_type_; }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override;
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override;
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const override;

 protected:
  StyledPropertyDefinitionCore(TypeId styled_type, TypeId value_type)
      : styled_type_(styled_type), value_type_(value_type) {}

 private:
  TypeId styled_type_;  // StyledProperty<T>
  TypeId value_type_;   // T
};

template <class T>
class StyledPropertyEditorDefinition final : public StyledPropertyDefinitionCore {
 public:
  StyledPropertyEditorDefinition() : StyledPropertyDefinitionCore(TypeId::of<StyledProperty<T>>(), TypeId::of<T>()) {}
};

// Inserts the five styled definitions (not the definitions of their values).
void register_styled_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
