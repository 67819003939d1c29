#pragma once

// The typed parts of one optional value's enumeration editor, made for the 32 element types in
// optional_members.cpp; a type left out fails to link.
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/inspector/editors/enumeration_impl.hpp"
#include "torvu-ui/inspector/editors/enumeration_optional.hpp"

#define TORVU_OPTIONAL_EDITOR_INSTANTIATE(E)                                                      \
  template class ReflectedAs<EnumPropertyEditor<std::optional<E>>, Control>;                     \
  template class ControlOf<EnumPropertyEditor<std::optional<E>>, ComponentQueries::OwnTypeOnly>; \
  template class EnumPropertyEditor<std::optional<E>>;                                           \
  template class EnumPropertyEditorDefinition<std::optional<E>>;                                 \
  template const EnumDefinitionType& enum_definition_type<std::optional<E>>();                   \
  template ErasedVariantFunctions erase_variant_functions<std::optional<E>>(                     \
      const EnumVariantFunctions<std::optional<E>>&);
