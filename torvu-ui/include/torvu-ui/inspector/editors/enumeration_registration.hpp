#pragma once

// The default registry's entry point for the enumeration editors, apart from their heavy header.
namespace torvu {

class PropertyEditorDefinitionContainer;

// Inserts the definitions of the thirteen enumerations (inspector/editors/enumeration.hpp).
void register_enumeration_editors(PropertyEditorDefinitionContainer& container);
// Inserts the definitions of the 32 optional values (inspector/editors/enumeration_optional.hpp).
void register_optional_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
