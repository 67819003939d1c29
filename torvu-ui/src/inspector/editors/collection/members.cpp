// The typed parts of the collection editors and list definitions, one set per element type of the
// default set, and the registration of all fifteen with the holder definitions. One unit: what
// the fifteen share (the headers, the editor's field tables) is compiled once, and each type
// adds little (its own table comes from the value family).
#include "torvu-texture/texture.hpp"
#include "torvu-ui/inspector/editors/cell.hpp"
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/inspector/editors/container.hpp"

namespace torvu {

#define TORVU_COLLECTION_EDITOR_INSTANTIATE(T)                                   \
  template class ReflectedAs<CollectionEditor<T>, Control>;                      \
  template class ControlOf<CollectionEditor<T>, ComponentQueries::OwnTypeOnly>; \
  template class CollectionEditor<T>;                                            \
  template class VecCollectionPropertyEditorDefinition<T>;
TORVU_COLLECTION_EDITOR_ELEMENTS(TORVU_COLLECTION_EDITOR_INSTANTIATE)
#undef TORVU_COLLECTION_EDITOR_INSTANTIATE

void register_collection_editors(PropertyEditorDefinitionContainer& container) {
#define TORVU_COLLECTION_EDITOR_INSERT(T) container.insert(VecCollectionPropertyEditorDefinition<T>{});
  TORVU_COLLECTION_EDITOR_ELEMENTS(TORVU_COLLECTION_EDITOR_INSERT)
#undef TORVU_COLLECTION_EDITOR_INSERT
  register_cell_editors(container);
}

}  // namespace torvu
