// The typed parts of the collection editors and list definitions of the toolkit's own element
// types, and the registration of all fifteen with the holder definitions. The engine's value
// types are made in members_values.cpp: those need none of the toolkit's value headers.
#include "torvu-texture/texture.hpp"
#include "torvu-ui/inspector/editors/cell.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "member_parts.hpp"

namespace torvu {

TORVU_COLLECTION_EDITOR_UI_ELEMENTS(TORVU_COLLECTION_EDITOR_INSTANTIATE)

void register_collection_editors(PropertyEditorDefinitionContainer& container) {
  TORVU_COLLECTION_EDITOR_UI_ELEMENTS(TORVU_COLLECTION_EDITOR_INSERT)
  collection_detail::insert_value_lists(container);
  register_cell_editors(container);
}

}  // namespace torvu
