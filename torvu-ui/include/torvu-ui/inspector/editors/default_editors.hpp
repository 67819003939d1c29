#pragma once

// The default property-editor set: every inspector's starting registry is made of families of
// definitions, one registration function each. The full set holds 643 value types; the families
// not in this build yet are named, with their counts, in the pending list.
#include <span>
#include <string_view>

#include "torvu-core/types.hpp"

namespace torvu {

class PropertyEditorDefinitionContainer;

// One family: the definitions one registration function inserts, `count` keys in all.
struct DefaultEditorFamily {
  std::string_view name;
  usize count = 0;
  void (*register_editors)(PropertyEditorDefinitionContainer&) = nullptr;
};

// A family of the full set that this build does not hold yet.
struct PendingEditorFamily {
  std::string_view name;
  usize count = 0;
};

// The number of value types of the full default set.
inline constexpr usize kDefaultEditorCount = 643;

// The families `with_default_editors` registers, in registration order.
std::span<const DefaultEditorFamily> default_editor_families();
// What the full set holds beyond them; the built and pending counts add up to kDefaultEditorCount.
std::span<const PendingEditorFamily> pending_default_editor_families();

// The registration functions of this library's families that live beside heavy widget headers,
// declared here so that the table's unit reads none of them.
void register_array_editors(PropertyEditorDefinitionContainer& container);
// The fixed arrays of i16, u16, i32, u32, i64, u64, f32 and f64 (128 definitions).
void register_wide_array_editors(PropertyEditorDefinitionContainer& container);
void register_texture_slice_editors(PropertyEditorDefinitionContainer& container);

// Registers every family into `container`, each definition through `insert`.
void register_default_editors(PropertyEditorDefinitionContainer& container);

}  // namespace torvu
