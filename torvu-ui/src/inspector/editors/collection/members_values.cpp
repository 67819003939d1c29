// The typed parts of the collection editors and list definitions of the engine's value element
// types (paths, matrices, texts); collection/members.cpp registers them with the rest.
#include "torvu-ui/inspector/editors/collection_values.hpp"
#include "torvu-ui/inspector/editors/container.hpp"

namespace torvu {

#define TORVU_COLLECTION_EDITOR_INSTANTIATE(T)                                   \
  template class ReflectedAs<CollectionEditor<T>, Control>;                      \
  template class ControlOf<CollectionEditor<T>, ComponentQueries::OwnTypeOnly>; \
  template class CollectionEditor<T>;                                            \
  template class VecCollectionPropertyEditorDefinition<T>;
TORVU_COLLECTION_EDITOR_VALUE_ELEMENTS(TORVU_COLLECTION_EDITOR_INSTANTIATE)
#undef TORVU_COLLECTION_EDITOR_INSTANTIATE

void collection_detail::insert_value_lists(PropertyEditorDefinitionContainer& container) {
#define TORVU_COLLECTION_EDITOR_INSERT(T) container.insert(VecCollectionPropertyEditorDefinition<T>{});
  TORVU_COLLECTION_EDITOR_VALUE_ELEMENTS(TORVU_COLLECTION_EDITOR_INSERT)
#undef TORVU_COLLECTION_EDITOR_INSERT
}

}  // namespace torvu
