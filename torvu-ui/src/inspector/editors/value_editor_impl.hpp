#pragma once

// The five operations of every value definition, over a family's operations: `Ops<Family>`
// builds the editor from the field's value and descriptor, makes the request that shows a value
// and reads a value out of the editor's report. Each unit that instantiates families defines
// their `Ops` first.
#include <optional>
#include <string>
#include <utility>

#include "torvu-ui/inspector/editors/value_editor.hpp"
#include "torvu-ui/inspector/value.hpp"
#include "torvu-ui/message.hpp"
#include "torvu-ui/widget.hpp"

namespace torvu::value_editors {

// static Handle<UiNode> build(const Value&, const FieldDescriptor&, const BuildContext&);
// static CreateMessageResult message(const PropertyEditorMessageContext&, const Value&);
// using Message = the editor's report;
// static std::optional<Value> accept(const Message&);
template <class Family>
struct Ops;

// A descriptor's number as a T, or `fallback` when it is absent or does not convert (NaN or out
// of range for integers): never saturated.
template <NumericScalar T>
T descriptor_number(const std::optional<f64>& number, T fallback) {
  if (!number) return fallback;
  const std::optional<T> converted = ScalarTraits<T>::from_f64(*number);
  return converted ? *converted : fallback;
}

// The cast error naming the field, the expected type and the field's own.
InspectorError cast_error(const FieldRef& field, TypeId expected);

// The untyped half of create_instance: the field's value read as exactly `value_type` (as
// `FieldRef::cast_value` reads it), the cast error otherwise, and the result wrapped once for all
// 110 families; `build` gets the value as a `value_type`.
using BuildEditor = Handle<UiNode> (*)(const void* value, const FieldDescriptor&, const BuildContext&);
CreateInstanceResult create_instance(const PropertyEditorBuildContext& ctx, TypeId value_type, BuildEditor build);
// create_message's failure, made once for all families.
CreateMessageResult message_cast_error(const FieldRef& field, TypeId expected);
// The untyped half of translate_message: a FromWidget report of exactly `report_type`, whose value
// `accept` takes, becomes the change record of the whole field.
using AcceptReport = std::optional<inspector::Value> (*)(const void* report);
std::optional<PropertyChanged> translate_message(const PropertyEditorTranslationContext& ctx, TypeId report_type,
                                                 AcceptReport accept);

// The request for a new value: ToWidget, flags 0, not handled, bubbling, full cycle.
template <class Payload>
CreateMessageResult value_request(Handle<UiNode> editor, Payload payload) {
  return UiMessage::to_widget(editor, std::move(payload));
}

}  // namespace torvu::value_editors

namespace torvu {

template <class Family>
TypeId ValueEditorDefinition<Family>::value_type_id() const {
  return TypeId::of<Value>();
}

template <class Family>
CreateInstanceResult ValueEditorDefinition<Family>::create_instance(PropertyEditorBuildContext ctx) const {
  // Built editable: the inspector disables the editor of a read-only field.
  return value_editors::create_instance(
      ctx, TypeId::of<Value>(), [](const void* value, const FieldDescriptor& descriptor, const BuildContext& build) {
        return value_editors::Ops<Family>::build(*static_cast<const Value*>(value), descriptor, build);
      });
}

template <class Family>
CreateMessageResult ValueEditorDefinition<Family>::create_message(PropertyEditorMessageContext ctx) const {
  // Run on every refresh of every field: the value is read here, only the failure is out of line.
  const AnyRef value = ctx.property.value.field_value_as_any_ref();
  if (value.type_id() != TypeId::of<Value>()) return value_editors::message_cast_error(ctx.property, TypeId::of<Value>());
  return value_editors::Ops<Family>::message(ctx, *static_cast<const Value*>(value.ptr));
}

template <class Family>
std::optional<PropertyChanged> ValueEditorDefinition<Family>::translate_message(
    PropertyEditorTranslationContext ctx) const {
  using Message = typename value_editors::Ops<Family>::Message;
  return value_editors::translate_message(
      ctx, TypeId::of<Message>(), [](const void* report) -> std::optional<inspector::Value> {
        std::optional<Value> value = value_editors::Ops<Family>::accept(*static_cast<const Message*>(report));
        if (!value) return std::nullopt;
        return inspector::Value::of(std::move(*value));
      });
}

}  // namespace torvu
