// The five styled definitions: one body for every kind. The value definition is looked up
// at every call, and the registry's lock is not held while it runs (the lookup copies its
// pointer), so it may look up and build nested editors itself.
#include "torvu-ui/inspector/editors/style/definition.hpp"

#include "torvu-core/immutable_string.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/style/editor.hpp"
#include "torvu-ui/inspector/value.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace styled_definition_cpp {

// Null stands for both a missing registry and a type without a definition, so callers test once.
// The shared pointer keeps the definition alive while the caller runs it.
std::shared_ptr<const PropertyEditorDefinition> value_definition(
    const std::shared_ptr<PropertyEditorDefinitionContainer>& registry, TypeId value_type) {
  return registry != nullptr ? registry->definition_of(value_type) : nullptr;
}

InspectorError no_editor() { return InspectorError::custom("No editor!"); }

// The styled field seen as its value: the same descriptor (names, texts, limits, flags) over
// `property`, found through the styled value's own listing ("property", then "name").
template <class F>
void with_value_field(const FieldRef& styled_field, F&& f) {
  // The parts are taken by position, so the field must already be known to hold a styled value;
  // both callers compare its type id first. f runs inside this callback, which is why callers
  // carry their result out through a captured variable.
  styled_field.value.field_value_as_reflect().fields_ref([&](std::span<const FieldRef> parts) {
    const ImmutableString* name = parts[1].value.field_value_as_any_ref().downcast<ImmutableString>();
    f(FieldRef{styled_field.descriptor, parts[0].value}, *name);
  });
}

// The error carries the field's name, the type wanted and the type found.
std::unexpected<InspectorError> cast_error(const FieldRef& field, TypeId expected) {
  return std::unexpected(InspectorError(CastError{std::string(field.descriptor->name), expected, field.value.type_id()}));
}

// The environment's style, when it offers exactly an optional style resource that holds one.
std::optional<StyleResource> target_style(const std::shared_ptr<EditorEnvironment>& environment) {
  // Several cases end in nullopt: no environment, no component of exactly this type, or a
  // component whose optional is empty. The wrapper's bind button then opens nothing.
  if (environment == nullptr) return std::nullopt;
  const std::optional<AnyRef> found = environment->query_component_ref(TypeId::of<std::optional<StyleResource>>());
  if (!found) return std::nullopt;
  const auto* style = found->downcast<std::optional<StyleResource>>();
  return style != nullptr ? *style : std::nullopt;
}

}  // namespace styled_definition_cpp

std::string StyledPropertyDefinitionCore::debug() const { return "StyledPropertyEditorDefinition\n"; }

// Builds the value's own editor first and then wraps it with the bind button. The order matters
// because the wrapper takes the inner nodes as its children.
CreateInstanceResult StyledPropertyDefinitionCore::create_instance(PropertyEditorBuildContext ctx) const {
  using namespace styled_definition_cpp;
  if (ctx.property.value.type_id() != styled_type_) return cast_error(ctx.property, styled_type_);
  const auto definition = value_definition(ctx.definition_container, value_type_);
  if (definition == nullptr) return std::unexpected(no_editor());

  // Holds an error until the callback replaces it, so each path returns a defined result.
  CreateInstanceResult result = std::unexpected(no_editor());
  with_value_field(ctx.property, [&](const FieldRef& field, const ImmutableString& bound) {
    CreateInstanceResult inner = definition->create_instance(ctx.over(field));
    if (!inner) {
      // The inner definition's error is passed on unchanged, and no wrapper is built around a
      // failed editor.
      result = std::move(inner);
      return;
    }
    const PropertyEditorInstance::Custom* custom = inner->as_custom();
    const Handle<UiNode> editor = inner->editor();
    // A custom instance has two nodes: the container is what gets placed in the wrapper, and the
    // editor is what messages are addressed to. A simple instance uses one node for both.
    const Handle<UiNode> root = custom != nullptr ? custom->container : editor;
    const Handle<UiNode> wrapper = StyledPropertyEditorBuilder(WidgetBuilder())
                                       .with_style_property_name(bound)
                                       .with_inner_editor(editor)
                                       .with_inner_root(root)
                                       .with_target_style(target_style(ctx.environment))
                                       .with_target_type_id(value_type_)
                                       .build(ctx.build_ctx);
    // The wrapper stands in for both nodes, so the inspector addresses it from now on and
    // create_message can find it at ctx.editor. The custom or simple kind of the inner instance is
    // kept.
    result = custom != nullptr ? PropertyEditorInstance::custom(wrapper, wrapper) : PropertyEditorInstance::simple(wrapper);
  });
  return result;
}

// Forwards the synchronisation to the value's definition, aimed past the wrapper at the inner
// editor. It fails with an error when the definition is gone, when ctx.editor is not the wrapper,
// or when the field has another type.
CreateMessageResult StyledPropertyDefinitionCore::create_message(PropertyEditorMessageContext ctx) const {
  using namespace styled_definition_cpp;
  const auto definition = value_definition(ctx.definition_container, value_type_);
  if (definition == nullptr) return std::unexpected(no_editor());
  const StyledPropertyEditor* wrapper = ctx.ui.try_get_of<StyledPropertyEditor>(ctx.editor);
  if (wrapper == nullptr) return std::unexpected(InspectorError::custom("Property editor is not StyledPropertyEditor!"));
  if (ctx.property.value.type_id() != styled_type_) return cast_error(ctx.property, styled_type_);

  // Only the value goes out: the wrapper shows the binding it was built with.
  CreateMessageResult result = std::unexpected(no_editor());
  with_value_field(ctx.property, [&](const FieldRef& field, const ImmutableString&) {
    result = definition->create_message(ctx.over(wrapper->inner_editor, field));
  });
  return result;
}

// A styled field has two parts that can change, and the suffix tells them apart. For a field named
// "margin", a new binding is reported as "margin.name", while an edit that the inner definition
// reports as "margin" becomes "margin.property".
std::optional<PropertyChanged> StyledPropertyDefinitionCore::translate_message(PropertyEditorTranslationContext ctx) const {
  if (const auto* bind = ctx.message.template data<StyledPropertyEditorMessage>()) {
    return PropertyChanged{std::string(ctx.name) + ".name",
                           FieldAction::object(inspector::Value::of(bind->value.name))};
  }
  const auto definition = styled_definition_cpp::value_definition(ctx.definition_container, value_type_);
  if (definition == nullptr) return std::nullopt;
  // The message comes from the wrapper, not from the inner editor: StyledPropertyEditor sends the
  // inner reports again under its own handle. The payload is unchanged, so the value's definition
  // can read it.
  std::optional<PropertyChanged> changed = definition->translate_message(PropertyEditorTranslationContext{
      .name = ctx.name,
      .message = ctx.message,
      .definition_container = ctx.definition_container,
      .environment = ctx.environment,
  });
  if (changed) changed->name += ".property";
  return changed;
}

// The value definitions are looked up when an editor is built or used, so they may be inserted
// before or after these.
void register_styled_editors(PropertyEditorDefinitionContainer& container) {
  container.insert(StyledPropertyEditorDefinition<f32>{});
  container.insert(StyledPropertyEditorDefinition<Thickness>{});
  container.insert(StyledPropertyEditorDefinition<Color>{});
  container.insert(StyledPropertyEditorDefinition<Brush>{});
  container.insert(StyledPropertyEditorDefinition<TextureResource>{});
}

}  // namespace torvu
