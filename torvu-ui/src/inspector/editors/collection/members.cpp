// The typed parts of the collection editors and list definitions of all fifteen element types,
// and their registration with the holder definitions.
#include "torvu-texture/texture.hpp"
#include "torvu-ui/inspector/editors/cell.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "member_parts.hpp"

namespace torvu {

TORVU_COLLECTION_EDITOR_ELEMENTS(TORVU_COLLECTION_EDITOR_INSTANTIATE)

void register_collection_editors(PropertyEditorDefinitionContainer& container) {
  TORVU_COLLECTION_EDITOR_ELEMENTS(TORVU_COLLECTION_EDITOR_INSERT)
  register_cell_editors(container);
}

}  // namespace torvu
