#pragma once

// The definitions of fields whose value is itself a reflected object (a margin, a grid column, a
// whole widget): the field is shown as a collapsible group, an expander whose check box carries
// the field's name over a nested inspector of the object's own fields one layer deeper. A
// re-synchronisation brings the nested rows in step in place; a change reported by the nested
// inspector comes back as one change of the outer field.
//
// Everything is plain code over the field's reflected value (`InspectableCore`); a member only
// adds T's identity. The members are compiled in
// src/inspector/editors/inspectable/members.cpp (inspector/editors/inspectable_members.hpp lists
// them).
#include "torvu-ui/inspector/editors/definition.hpp"

namespace torvu {

class PropertyEditorDefinitionContainer;

class InspectableCore : public PropertyEditorDefinition {
 public:
  // "InspectablePropertyEditorDefinition\n", the same for every member.
  std::string debug() const final;
  // The field read as the member's type (its exact type, else a cast error that builds nothing),
  // then the nested rows, the inspector, the check box and the expander, in that order.
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const final;
  // Brings the nested inspector named by `ctx.editor` in step with the field; sends nothing.
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const final;
  // An `InspectorMessage::PropertyChanged` reported by the nested inspector, wrapped as a change
  // of the field named by the context; nothing for anything else.
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const final;
};

// T only names the key: the field's value is read through its own reflection (what a typed read
// would hand on), so a member compiles nothing of T and T may be incomplete where it is made.
template <class T>
class InspectablePropertyEditorDefinition final : public InspectableCore {
 public:
  TypeId value_type_id() const override { return TypeId::of<T>(); }
};

// Inserts one definition for each object type of the default set (113 types).
void register_inspectable_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
