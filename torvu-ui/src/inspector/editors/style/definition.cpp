// The five styled definitions: one body over the value type. The value definition is looked up
// at every call, and the registry's lock is not held while it runs (the lookup copies its
// pointer), so it may look up and build nested editors itself.
#include "torvu-ui/inspector/editors/style/definition.hpp"

#include "torvu-core/immutable_string.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/style/editor.hpp"
#include "torvu-ui/inspector/value.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace styled_definition_cpp {

std::shared_ptr<const PropertyEditorDefinition> value_definition(
    const std::shared_ptr<PropertyEditorDefinitionContainer>& registry, TypeId value_type) {
  return registry != nullptr ? registry->definition_of(value_type) : nullptr;
}

InspectorError no_editor() { return InspectorError::custom("No editor!"); }

// The styled field seen as its value: the same descriptor (names, texts, limits, flags) over
// `property`.
template <class T>
FieldRef value_field(const FieldRef& styled_field, const StyledProperty<T>& styled) {
  return FieldRef{styled_field.descriptor, FieldValueRef(&styled.property, &reflect_vtable<T>)};
}

// The environment's style, when it offers exactly an optional style resource that holds one.
std::optional<StyleResource> target_style(const std::shared_ptr<InspectorEnvironment>& environment) {
  if (environment == nullptr) return std::nullopt;
  const std::optional<AnyRef> found = environment->query_component_ref(TypeId::of<std::optional<StyleResource>>());
  if (!found) return std::nullopt;
  const auto* style = found->downcast<std::optional<StyleResource>>();
  return style != nullptr ? *style : std::nullopt;
}

}  // namespace styled_definition_cpp

template <class T>
std::string StyledPropertyEditorDefinition<T>::debug() const {
  return "StyledPropertyEditorDefinition\n";
}

template <class T>
TypeId StyledPropertyEditorDefinition<T>::value_type_id() const {
  return TypeId::of<StyledProperty<T>>();
}

template <class T>
CreateInstanceResult StyledPropertyEditorDefinition<T>::create_instance(PropertyEditorBuildContext ctx) const {
  using namespace styled_definition_cpp;
  const auto styled = ctx.property.template cast_value<StyledProperty<T>>();
  if (!styled) return std::unexpected(InspectorError(styled.error()));
  const auto definition = value_definition(ctx.definition_container, TypeId::of<T>());
  if (definition == nullptr) return std::unexpected(no_editor());

  const FieldRef field = value_field(ctx.property, **styled);
  CreateInstanceResult inner = definition->create_instance(ctx.over(field));
  if (!inner) return inner;

  const PropertyEditorInstance::Custom* custom = inner->as_custom();
  const Handle<UiNode> editor = inner->editor();
  const Handle<UiNode> root = custom != nullptr ? custom->container : editor;
  const Handle<UiNode> wrapper = StyledPropertyEditorBuilder(WidgetBuilder())
                                     .with_style_property_name((*styled)->name)
                                     .with_inner_editor(editor)
                                     .with_inner_root(root)
                                     .with_target_style(target_style(ctx.environment))
                                     .with_target_type_id(TypeId::of<T>())
                                     .build(ctx.build_ctx);
  if (custom != nullptr) return PropertyEditorInstance::custom(wrapper, wrapper);
  return PropertyEditorInstance::simple(wrapper);
}

template <class T>
CreateMessageResult StyledPropertyEditorDefinition<T>::create_message(PropertyEditorMessageContext ctx) const {
  using namespace styled_definition_cpp;
  const auto definition = value_definition(ctx.definition_container, TypeId::of<T>());
  if (definition == nullptr) return std::unexpected(no_editor());
  const StyledPropertyEditor* wrapper = ctx.ui.try_get_of<StyledPropertyEditor>(ctx.editor);
  if (wrapper == nullptr) return std::unexpected(InspectorError::custom("Property editor is not StyledPropertyEditor!"));
  const auto styled = ctx.property.template cast_value<StyledProperty<T>>();
  if (!styled) return std::unexpected(InspectorError(styled.error()));

  // Only the value goes out: the wrapper shows the binding it was built with.
  const FieldRef field = value_field(ctx.property, **styled);
  return definition->create_message(ctx.over(wrapper->inner_editor, field));
}

template <class T>
std::optional<PropertyChanged> StyledPropertyEditorDefinition<T>::translate_message(
    PropertyEditorTranslationContext ctx) const {
  if (const auto* bind = ctx.message.template data<StyledPropertyEditorMessage>()) {
    return PropertyChanged{std::string(ctx.name) + ".name",
                           FieldAction::object(inspector::Value::of(bind->value.name))};
  }
  const auto definition = styled_definition_cpp::value_definition(ctx.definition_container, TypeId::of<T>());
  if (definition == nullptr) return std::nullopt;
  std::optional<PropertyChanged> changed = definition->translate_message(PropertyEditorTranslationContext{
      .name = ctx.name,
      .message = ctx.message,
      .definition_container = ctx.definition_container,
      .environment = ctx.environment,
  });
  if (changed) changed->name += ".property";
  return changed;
}

template class StyledPropertyEditorDefinition<f32>;
template class StyledPropertyEditorDefinition<Thickness>;
template class StyledPropertyEditorDefinition<Color>;
template class StyledPropertyEditorDefinition<Brush>;
template class StyledPropertyEditorDefinition<TextureResource>;

void register_styled_editors(PropertyEditorDefinitionContainer& container) {
  container.insert(StyledPropertyEditorDefinition<f32>{});
  container.insert(StyledPropertyEditorDefinition<Thickness>{});
  container.insert(StyledPropertyEditorDefinition<Color>{});
  container.insert(StyledPropertyEditorDefinition<Brush>{});
  container.insert(StyledPropertyEditorDefinition<TextureResource>{});
}

}  // namespace torvu
