// The holder definitions' calls into the inner definition, the sixteen Cell members, the two
// RefCell members (a grid's rows or columns, and laid-out text) and the registration of every
// holder member.
#include "torvu-ui/inspector/editors/cell.hpp"

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/value_table.hpp"

namespace torvu {

std::shared_ptr<const PropertyEditorDefinition> holder_editors::inner_definition(
    const std::shared_ptr<PropertyEditorDefinitionContainer>& registry, TypeId inner) {
  return registry != nullptr ? registry->definition_of(inner) : nullptr;
}

InspectorError holder_editors::no_editor() { return InspectorError::custom("No editor!"); }

CreateInstanceResult holder_editors::create_instance(const PropertyEditorDefinition& inner,
                                                     PropertyEditorBuildContext& ctx, FieldValueRef value) {
  // The holder field's own descriptor: the inner editor shows the holder's name and metadata.
  const FieldRef proxy{ctx.property.descriptor, value};
  return inner.create_instance(ctx.over(proxy));
}

CreateMessageResult holder_editors::create_message(const PropertyEditorDefinition& inner,
                                                   PropertyEditorMessageContext& ctx, FieldValueRef value) {
  const FieldRef proxy{ctx.property.descriptor, value};
  return inner.create_message(ctx.over(ctx.editor, proxy));
}

std::optional<PropertyChanged> holder_editors::translate_message(TypeId inner, PropertyEditorTranslationContext& ctx) {
  const auto definition = inner_definition(ctx.definition_container, inner);
  if (definition == nullptr) return std::nullopt;
  return definition->translate_message(PropertyEditorTranslationContext{
      .name = ctx.name,
      .message = ctx.message,
      .definition_container = ctx.definition_container,
      .environment = ctx.environment,
  });
}

#define TORVU_CELL_EDITOR_VALUES(X) \
  X(isize) X(usize) X(u8) X(i8) X(u16) X(i16) X(u32) X(i32) X(u64) X(i64) X(f32) X(f64) X(bool) X(glm::mat2) \
  X(glm::mat3) X(glm::mat4)

#define TORVU_CELL_EDITOR_INSTANTIATE(T) template class CellPropertyEditorDefinition<T>;
TORVU_CELL_EDITOR_VALUES(TORVU_CELL_EDITOR_INSTANTIATE)
#undef TORVU_CELL_EDITOR_INSTANTIATE

// Laid-out text's table is built with the inspector's nested records.
template <>
const ReflectVTable* holder_editors::inner_table<FormattedText>() {
  return inspector::value_table<FormattedText>();
}

template class RefCellPropertyEditorDefinition<std::vector<GridDimension>>;
template class RefCellPropertyEditorDefinition<FormattedText>;

void register_cell_editors(PropertyEditorDefinitionContainer& container) {
#define TORVU_CELL_EDITOR_INSERT(T) container.insert(CellPropertyEditorDefinition<T>{});
  TORVU_CELL_EDITOR_VALUES(TORVU_CELL_EDITOR_INSERT)
#undef TORVU_CELL_EDITOR_INSERT
  container.insert(RefCellPropertyEditorDefinition<std::vector<GridDimension>>{});
  container.insert(RefCellPropertyEditorDefinition<FormattedText>{});
}

}  // namespace torvu
