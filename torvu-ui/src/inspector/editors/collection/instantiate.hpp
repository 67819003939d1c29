#pragma once

// The typed parts of one element type's collection editor and list definition. The fifteen
// element types are spread over the members units, a few each, so that none is slow to compile;
// a type left out of all of them fails to link.
#include "torvu-ui/inspector/editors/collection_members.hpp"
#include "torvu-ui/inspector/editors/container.hpp"

#define TORVU_COLLECTION_EDITOR_INSTANTIATE(T)                                   \
  template class ReflectedAs<CollectionEditor<T>, Control>;                      \
  template class ControlOf<CollectionEditor<T>, ComponentQueries::OwnTypeOnly>; \
  template class CollectionEditor<T>;                                            \
  template class VecCollectionPropertyEditorDefinition<T>;
