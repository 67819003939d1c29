#pragma once

// The typed parts of the collection editors and list definitions over any element type, and the
// element types of the default set that are the engine's values (paths, matrices, texts), made
// in collection/members.cpp. collection_members.hpp adds the toolkit's own; include this one
// where only these are used.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <glm/mat2x2.hpp>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-ui/inspector/editors/collection.hpp"
#include "torvu-ui/inspector/editors/ui_access.hpp"

namespace torvu {

template <>
struct CollectionNewItem<ImmutableString> {
  static ImmutableString make() { return ImmutableString(""); }
};
template <glm::length_t C, glm::length_t R, class T, glm::qualifier Q>
struct CollectionNewItem<glm::mat<C, R, T, Q>> {
  static glm::mat<C, R, T, Q> make() { return glm::mat<C, R, T, Q>(T(0)); }
};

namespace collection_detail {

template <class T>
Handle<UiNode> add_editor(BuildContext& ctx, CollectionEditorState state) {
  return inspector_ui::add_control(ctx, std::make_unique<CollectionEditor<T>>(std::move(state)));
}

}  // namespace collection_detail

template <class T>
CreateMessageResult VecCollectionPropertyEditorDefinition<T>::create_message(PropertyEditorMessageContext ctx) const {
  return collection_detail::create_message(collection_detail::element_type_of<T>(),
                                           inspector_ui::try_get_of<CollectionEditor<T>>(ctx.ui, ctx.editor),
                                           TypeId::of<std::vector<T>>(), &collection_detail::list_elements<T>, ctx);
}

// X(T) for each of them, in the registration order.
#define TORVU_COLLECTION_EDITOR_VALUE_ELEMENTS(X)                                                       \
  X(std::filesystem::path)                                                                              \
  X(glm::dmat4)                                                                                         \
  X(glm::dmat3)                                                                                         \
  X(glm::dmat2)                                                                                         \
  X(glm::mat4)                                                                                          \
  X(glm::mat3)                                                                                          \
  X(glm::mat2)                                                                                          \
  X(ImmutableString)                                                                                    \
  X(std::string)

#define TORVU_COLLECTION_EDITOR_EXTERN(T)                                               \
  extern template class ReflectedAs<CollectionEditor<T>, Control>;                      \
  extern template class ControlOf<CollectionEditor<T>, ComponentQueries::OwnTypeOnly>; \
  extern template class CollectionEditor<T>;                                            \
  extern template class VecCollectionPropertyEditorDefinition<T>;
TORVU_COLLECTION_EDITOR_VALUE_ELEMENTS(TORVU_COLLECTION_EDITOR_EXTERN)
#undef TORVU_COLLECTION_EDITOR_EXTERN

}  // namespace torvu
