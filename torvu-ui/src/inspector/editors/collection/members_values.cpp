// The typed parts of the collection editors and list definitions of the engine's value element
// types (paths, matrices, texts); collection/members.cpp registers them with the rest.
#include "torvu-ui/inspector/editors/collection_values.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "member_parts.hpp"

namespace torvu {

TORVU_COLLECTION_EDITOR_VALUE_ELEMENTS(TORVU_COLLECTION_EDITOR_INSTANTIATE)

void collection_detail::insert_value_lists(PropertyEditorDefinitionContainer& container) {
  TORVU_COLLECTION_EDITOR_VALUE_ELEMENTS(TORVU_COLLECTION_EDITOR_INSERT)
}

}  // namespace torvu
