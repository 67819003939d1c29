#pragma once

// The definitions of inheritable values, `InheritableVariable<T>`: each hands every call to the
// registry's definition of T, wraps the editor it builds in an `InheritablePropertyEditor` row,
// tells the row whether the value is modified before the inner value is shown, and reports a
// click on the row's revert button as the inheritable revert. One non-template core does the
// work; a member only names the two types. The members' types are listed in
// inherit/members.hpp.
#include <span>

#include "torvu-ui/inspector/editors/definition.hpp"

namespace torvu {

class PropertyEditorDefinitionContainer;
template <class T>
class InheritableVariable;

class InheritablePropertyEditorDefinitionCore : public PropertyEditorDefinition {
 public:
  // "InheritablePropertyEditorDefinition\n", the same for every member.
  std::string debug() const final;
  // The registry key of the inner definition: T's type.
  virtual TypeId inner_type_id() const = 0;

  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const final;
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const final;
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const final;
};

template <class T>
class InheritablePropertyEditorDefinition final : public InheritablePropertyEditorDefinitionCore {
 public:
  using Inner = T;
  TypeId value_type_id() const override { return TypeId::of<InheritableVariable<T>>(); }
  TypeId inner_type_id() const override { return TypeId::of<T>(); }
};

// The two type identities one definition works with: `InheritableVariable<T>` and T.
struct InheritableTypes {
  TypeId variable;
  TypeId inner;
};
template <class T>
constexpr InheritableTypes inheritable_types_of() {
  return InheritableTypes{TypeId::of<InheritableVariable<T>>(), TypeId::of<T>()};
}

// Inserts one definition per pair, each answering as `InheritablePropertyEditorDefinition<T>`
// does: a table of pairs costs a unit no code per member.
void insert_inheritable_definitions(PropertyEditorDefinitionContainer& container,
                                    std::span<const InheritableTypes> members);

// The type pairs of the default set's 133 members, the lists of inherit/members.hpp in order.
// Made in the value family's UI unit (src/inspector/value_family_ui.cpp), which reads every
// header those types need anyway.
std::span<const InheritableTypes> default_inheritable_types();

// Inserts one definition for each inheritable value type of the default set.
void register_inheritable_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
