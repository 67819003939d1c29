#pragma once

// Inserting the sixteen members of element types into a registry, for the units that
// instantiate them.
#include <utility>

#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/container.hpp"

namespace torvu::array_registration {

template <class T, usize... Lengths>
void insert_lengths(PropertyEditorDefinitionContainer& container, std::index_sequence<Lengths...>) {
  (container.insert(ArrayPropertyEditorDefinition<T, Lengths + 1>{}), ...);
}

// Lengths 1 to 16 of each type in turn.
template <class... T>
void insert_element_types(PropertyEditorDefinitionContainer& container) {
  (insert_lengths<T>(container, std::make_index_sequence<16>{}), ...);
}

}  // namespace torvu::array_registration
