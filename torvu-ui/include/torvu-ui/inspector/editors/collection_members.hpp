#pragma once

// The typed parts of the collection editors and list definitions, and the fifteen element types
// of the default set: the toolkit's own values (made in collection/members.cpp) and the engine's
// (collection_values.hpp). Include it where members are instantiated or walked, or where a test
// makes its own probe element type.
#include "torvu-core/type_list.hpp"
#include "torvu-ui/absm/event_provider.hpp"
#include "torvu-ui/brush.hpp"
#include "torvu-ui/formatted_text.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/editors/collection_values.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {

// A new shape is a line of zeros (a default-made Primitive is a triangle).
template <>
struct CollectionNewItem<Primitive> {
  static Primitive make() { return Primitive(Primitive::Line{}); }
};

// X(T) for each element type of the default set, in the registration order: the toolkit's own
// values, then the engine's.
#define TORVU_COLLECTION_EDITOR_UI_ELEMENTS(X)                                                          \
  X(StylePropertyContainer)                                                                             \
  X(Run)                                                                                                \
  X(ui::EventAction)                                                                                    \
  X(GridDimension)                                                                                      \
  X(Primitive)                                                                                          \
  X(GradientPoint)
#define TORVU_COLLECTION_EDITOR_ELEMENTS(X) TORVU_COLLECTION_EDITOR_UI_ELEMENTS(X) TORVU_COLLECTION_EDITOR_VALUE_ELEMENTS(X)

#define TORVU_COLLECTION_EDITOR_EXTERN(T)                                               \
  extern template class ReflectedAs<CollectionEditor<T>, Control>;                      \
  extern template class ControlOf<CollectionEditor<T>, ComponentQueries::OwnTypeOnly>; \
  extern template class CollectionEditor<T>;                                            \
  extern template class VecCollectionPropertyEditorDefinition<T>;
TORVU_COLLECTION_EDITOR_UI_ELEMENTS(TORVU_COLLECTION_EDITOR_EXTERN)
#undef TORVU_COLLECTION_EDITOR_EXTERN

// The fifteen editor widget types, for the checks that walk every widget type.
namespace collection_detail {
template <class List>
struct WithoutFirst;
template <class First, class... Rest>
struct WithoutFirst<TypeList<First, Rest...>> {
  using type = TypeList<Rest...>;
};
}  // namespace collection_detail
#define TORVU_COLLECTION_EDITOR_TYPE(T) , CollectionEditor<T>
using CollectionEditorTypes = typename collection_detail::WithoutFirst<
    TypeList<void TORVU_COLLECTION_EDITOR_ELEMENTS(TORVU_COLLECTION_EDITOR_TYPE)>>::type;
#undef TORVU_COLLECTION_EDITOR_TYPE
static_assert(CollectionEditorTypes::size == 15);

}  // namespace torvu
