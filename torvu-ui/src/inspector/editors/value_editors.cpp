// What the 110 value definitions share: their debug text, their cast error and their
// registration.
#include <memory>
#include <string>

#include "inspector/editors/value_editor_impl.hpp"
#include "torvu-ui/inspector/editors/container.hpp"

namespace torvu {

std::string marker_definition_debug(std::string_view name, std::string_view scalar, bool alternate) {
  std::string out(name);
  out += alternate ? " {\n    phantom: " : " { phantom: ";
  out += scalar;
  out += alternate ? ",\n}" : " }";
  return out;
}

namespace value_editors {

InspectorError cast_error(const FieldRef& field, TypeId expected) {
  return InspectorError(CastError{std::string(field.name()), expected, field.value.type_id()});
}

CreateInstanceResult create_instance(const PropertyEditorBuildContext& ctx, TypeId value_type, BuildEditor build) {
  const AnyRef value = ctx.property.value.field_value_as_any_ref();
  if (value.type_id() != value_type) return std::unexpected(cast_error(ctx.property, value_type));
  return PropertyEditorInstance::simple(build(value.ptr, *ctx.property.descriptor, ctx.build_ctx));
}

CreateMessageResult message_cast_error(const FieldRef& field, TypeId expected) {
  return std::unexpected(cast_error(field, expected));
}

std::optional<PropertyChanged> translate_message(const PropertyEditorTranslationContext& ctx, TypeId report_type,
                                                 AcceptReport accept) {
  // Requests (the inspector's own synchronisation among them) are never edits.
  if (ctx.message.direction() != MessageDirection::FromWidget) return std::nullopt;
  const MessageData& report = ctx.message.payload();
  if (report.type_id() != report_type) return std::nullopt;
  std::optional<inspector::Value> value = accept(report.as_any());
  if (!value) return std::nullopt;
  return PropertyChanged{std::string(ctx.name), FieldAction::object(std::move(*value))};
}

}  // namespace value_editors

namespace {

// One definition of the block, reached by its family alone.
template <class Family>
struct Slot {
  ValueEditorDefinition<Family> definition;
};
// A flat block of slots rather than a std::tuple: a tuple of 110 members nests 110 bases and looks
// each member up through them, which took seconds to compile.
template <class... Families>
struct Block : Slot<Families>... {};

// The 110 objects of one registry are made in one allocation; each entry shares its owner.
template <class... Families>
void register_families(PropertyEditorDefinitionContainer& container, TypeList<Families...>) {
  const auto block = std::make_shared<const Block<Families...>>();
  std::shared_ptr<const PropertyEditorDefinition> definitions[] = {std::shared_ptr<const PropertyEditorDefinition>(
      block, &static_cast<const Slot<Families>&>(*block).definition)...};
  container.insert_shared_all(definitions);
}

}  // namespace

void register_value_editors(PropertyEditorDefinitionContainer& container) {
  register_families(container, value_editors::Families{});
}

}  // namespace torvu
