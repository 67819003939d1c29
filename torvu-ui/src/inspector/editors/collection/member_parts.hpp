#pragma once

// What the two member units do for each element type: compile its editor and definition once,
// and put the definition in the registry.
#include "torvu-ui/control.hpp"

#define TORVU_COLLECTION_EDITOR_INSTANTIATE(T)                 \
  TORVU_INSTANTIATE_WIDGET(CollectionEditor<T>, OwnTypeOnly)   \
  template class CollectionEditor<T>;                          \
  template class VecCollectionPropertyEditorDefinition<T>;
#define TORVU_COLLECTION_EDITOR_INSERT(T) container.insert(VecCollectionPropertyEditorDefinition<T>{});
