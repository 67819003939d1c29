// The typed parts of the collection editors and list definitions for the element types with
// fields of their own, and the registration of all fifteen with the holder definitions.
#include "inspector/editors/collection/instantiate.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/inspector/editors/cell.hpp"

namespace torvu {

TORVU_COLLECTION_EDITOR_INSTANTIATE(StylePropertyContainer)
TORVU_COLLECTION_EDITOR_INSTANTIATE(Run)
TORVU_COLLECTION_EDITOR_INSTANTIATE(ui::EventAction)
TORVU_COLLECTION_EDITOR_INSTANTIATE(GridDimension)

void register_collection_editors(PropertyEditorDefinitionContainer& container) {
#define TORVU_COLLECTION_EDITOR_INSERT(T) container.insert(VecCollectionPropertyEditorDefinition<T>{});
  TORVU_COLLECTION_EDITOR_ELEMENTS(TORVU_COLLECTION_EDITOR_INSERT)
#undef TORVU_COLLECTION_EDITOR_INSERT
  register_cell_editors(container);
}

}  // namespace torvu
