// The work of every inheritable definition, over the two type identities a member names: the
// variable is read through its reflection (flags and inner value), so no member instantiates
// anything of T.
#include "torvu-ui/inspector/editors/inherit/definition.hpp"

#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/inherit/editor.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace inherit_definition_cpp {

constexpr std::string_view kNoEditor = "No editor!";
constexpr std::string_view kNotTheRow = "Property editor is not InheritablePropertyEditor!";

// The variable behind an outer field: its MODIFIED bit and its value as a field of T's own type
// under a copy of the outer descriptor (the caller keeps the copy alive).
struct ReadVariable {
  bool modified = false;
  FieldRef inner;
};

std::expected<ReadVariable, InspectorError> read_variable(const FieldRef& outer, TypeId variable_type,
                                                          const FieldDescriptor& descriptor) {
  const auto cast_error = [&] {
    return std::unexpected(
        InspectorError(CastError{std::string(outer.descriptor->name), variable_type, outer.value.type_id()}));
  };
  if (outer.value.type_id() != variable_type) return cast_error();
  std::optional<ReadVariable> read;
  outer.value.field_value_as_reflect().as_inheritable_variable(
      [&](std::optional<ReflectInheritableVariableRef> variable) {
        if (!variable) return;
        const ReflectRef value = variable->inner_value_ref();
        read = ReadVariable{variable->is_modified(), FieldRef{&descriptor, FieldValueRef(value.data(), value.vtable())}};
      });
  if (!read) return cast_error();
  return *read;
}

// A member named by its two type identities instead of by T.
class DefinitionOfTypes final : public InheritablePropertyEditorDefinitionCore {
 public:
  explicit DefinitionOfTypes(InheritableTypes types) : types_(types) {}
  TypeId value_type_id() const override { return types_.variable; }
  TypeId inner_type_id() const override { return types_.inner; }

 private:
  InheritableTypes types_;
};

}  // namespace inherit_definition_cpp

void insert_inheritable_definitions(PropertyEditorDefinitionContainer& container,
                                    std::span<const InheritableTypes> members) {
  for (const InheritableTypes& types : members) container.insert(inherit_definition_cpp::DefinitionOfTypes(types));
}

void register_inheritable_editors(PropertyEditorDefinitionContainer& container) {
  insert_inheritable_definitions(container, default_inheritable_types());
}

std::string InheritablePropertyEditorDefinitionCore::debug() const { return "InheritablePropertyEditorDefinition\n"; }

CreateInstanceResult InheritablePropertyEditorDefinitionCore::create_instance(PropertyEditorBuildContext ctx) const {
  // The lookup hands out the definition and lets go of the registry's lock before the call, so
  // nested rows never hold it twice and a writer never waits on a build.
  const std::shared_ptr<const PropertyEditorDefinition> inner = ctx.definition_container->definition_of(inner_type_id());
  if (inner == nullptr) return std::unexpected(InspectorError::custom(std::string(inherit_definition_cpp::kNoEditor)));
  const FieldDescriptor descriptor = *ctx.property.descriptor;
  const auto variable = inherit_definition_cpp::read_variable(ctx.property, value_type_id(), descriptor);
  if (!variable) return std::unexpected(variable.error());

  BuildContext& build_ctx = ctx.build_ctx;
  CreateInstanceResult built = inner->create_instance(PropertyEditorBuildContext{
      .build_ctx = build_ctx,
      .property = variable->inner,
      .environment = std::move(ctx.environment),
      .definition_container = std::move(ctx.definition_container),
      .layer_index = ctx.layer_index,
      .generate_property_string_values = ctx.generate_property_string_values,
      .filter = std::move(ctx.filter),
      .name_column_width = ctx.name_column_width,
      .base_path = std::move(ctx.base_path),
      .has_parent_object = ctx.has_parent_object,
  });
  if (!built) return built;

  const PropertyEditorInstance::Custom* custom = built->as_custom();
  const Handle<UiNode> editor = built->editor();
  const Handle<UiNode> row = InheritablePropertyEditorBuilder(WidgetBuilder())
                                 .with_inner_editor(editor)
                                 .with_container(custom != nullptr ? custom->container : editor)
                                 .with_modified(ctx.has_parent_object && variable->modified)
                                 .build(build_ctx);
  if (custom != nullptr) return PropertyEditorInstance::custom(row, row);
  return PropertyEditorInstance::simple(row);
}

CreateMessageResult InheritablePropertyEditorDefinitionCore::create_message(PropertyEditorMessageContext ctx) const {
  const std::shared_ptr<const PropertyEditorDefinition> inner = ctx.definition_container->definition_of(inner_type_id());
  if (inner == nullptr) return std::unexpected(InspectorError::custom(std::string(inherit_definition_cpp::kNoEditor)));
  // Only a row this family built has an inner editor to address; a stale or foreign handle (a
  // row removed, a definition replaced after the build) is reported, not dereferenced.
  const InheritablePropertyEditor* row = ctx.ui.try_get_of<InheritablePropertyEditor>(ctx.editor);
  if (row == nullptr) return std::unexpected(InspectorError::custom(std::string(inherit_definition_cpp::kNotTheRow)));
  const Handle<UiNode> inner_editor = row->inner_editor;

  const FieldDescriptor descriptor = *ctx.property.descriptor;
  const auto variable = inherit_definition_cpp::read_variable(ctx.property, value_type_id(), descriptor);
  // Without a parent nothing counts as modified and the flag needs no read: the row hears so
  // even when the value then turns out to be of another type.
  if (ctx.has_parent_object && !variable) return std::unexpected(variable.error());
  ctx.ui.send_sync(ctx.editor, InheritablePropertyEditorMessage::modified(ctx.has_parent_object && variable->modified));
  if (!variable) return std::unexpected(variable.error());

  return inner->create_message(std::move(ctx).over(inner_editor, variable->inner));
}

std::optional<PropertyChanged> InheritablePropertyEditorDefinitionCore::translate_message(
    PropertyEditorTranslationContext ctx) const {
  // A revert needs no inner definition: it works even for a value type nothing edits.
  if (const auto* m = ctx.message.data<InheritablePropertyEditorMessage>();
      m != nullptr && m->as<InheritablePropertyEditorMessage::Revert>() != nullptr) {
    return PropertyChanged{std::string(ctx.name), FieldAction::inheritable(InheritableAction{})};
  }
  const std::shared_ptr<const PropertyEditorDefinition> inner = ctx.definition_container->definition_of(inner_type_id());
  if (inner == nullptr) return std::nullopt;
  return inner->translate_message(PropertyEditorTranslationContext{
      .name = ctx.name,
      .message = ctx.message,
      .definition_container = std::move(ctx.definition_container),
      .environment = std::move(ctx.environment),
  });
}

}  // namespace torvu
