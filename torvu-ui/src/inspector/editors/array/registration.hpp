#pragma once

// Inserting the sixteen members of element types into a registry, for the units that
// instantiate them.
#include <memory>
#include <tuple>
#include <utility>

#include "torvu-ui/inspector/editors/array_definition.hpp"
#include "torvu-ui/inspector/editors/container.hpp"

namespace torvu::array_registration {

// Each member an allocation of its own.
template <class T, usize... Lengths>
void insert_lengths(PropertyEditorDefinitionContainer& container, std::index_sequence<Lengths...>) {
  (container.insert(ArrayPropertyEditorDefinition<T, Lengths + 1>{}), ...);
}

// Lengths 1 to 16 of each type in turn.
template <class... T>
void insert_element_types(PropertyEditorDefinitionContainer& container) {
  (insert_lengths<T>(container, std::make_index_sequence<16>{}), ...);
}

// The sixteen members of T made in one allocation that each entry shares: one control block per
// element type rather than per member, which is most of what a member costs to compile.
template <class T, usize... Lengths>
void insert_length_block(PropertyEditorDefinitionContainer& container, std::index_sequence<Lengths...>) {
  const auto block = std::make_shared<const std::tuple<ArrayPropertyEditorDefinition<T, Lengths + 1>...>>();
  (container.insert_shared(std::shared_ptr<const PropertyEditorDefinition>(block, &std::get<Lengths>(*block))), ...);
}

template <class... T>
void insert_element_type_blocks(PropertyEditorDefinitionContainer& container) {
  (insert_length_block<T>(container, std::make_index_sequence<16>{}), ...);
}

}  // namespace torvu::array_registration
