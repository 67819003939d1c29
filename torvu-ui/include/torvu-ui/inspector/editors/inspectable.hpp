#pragma once

// The definitions of fields whose value is itself a reflected object (a margin, a grid column, a
// whole widget): the field is shown as a collapsible group, an expander whose check box carries
// the field's name over a nested inspector of the object's own fields one layer deeper. A
// re-synchronisation brings the nested rows in step in place; a change reported by the nested
// inspector comes back as one change of the outer field.
//
// Everything but the cast is plain code over a reflected view (`InspectableCore`); a member only
// adds T's identity and the typed read. The members are compiled in
// src/inspector/editors/inspectable/ (inspector/editors/inspectable_members.hpp lists them).
#include "torvu-ui/inspector/editors/definition.hpp"

namespace torvu {

class PropertyEditorDefinitionContainer;

class InspectableCore : public PropertyEditorDefinition {
 public:
  // "InspectablePropertyEditorDefinition\n", the same for every member.
  std::string debug() const final;
  // An `InspectorMessage::PropertyChanged` reported by the nested inspector, wrapped as a change
  // of the field named by the context; nothing for anything else.
  std::optional<PropertyChanged> translate_message(PropertyEditorTranslationContext ctx) const final;

 protected:
  // The nested rows over `object`, the inspector, the check box and the expander, in that order.
  static CreateInstanceResult build(PropertyEditorBuildContext ctx, ReflectRef object);
  // Brings the nested inspector named by `ctx.editor` in step with `object`; sends nothing.
  static CreateMessageResult sync(PropertyEditorMessageContext ctx, ReflectRef object);
};

template <class T>
class InspectablePropertyEditorDefinition final : public InspectableCore {
 public:
  TypeId value_type_id() const override { return TypeId::of<T>(); }
  CreateInstanceResult create_instance(PropertyEditorBuildContext ctx) const override {
    const auto value = ctx.property.template cast_value<T>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    return build(std::move(ctx), ReflectRef::of(**value));
  }
  CreateMessageResult create_message(PropertyEditorMessageContext ctx) const override {
    const auto value = ctx.property.template cast_value<T>();
    if (!value) return std::unexpected(InspectorError(value.error()));
    return sync(std::move(ctx), ReflectRef::of(**value));
  }
};

// Inserts one definition for each object type of the default set (113 types).
void register_inspectable_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
