// The default property-editor set as one table: a row per registration function. A family that
// is added to the build moves from the pending list to the table with its registration function.
#include "torvu-ui/inspector/editors/default_editors.hpp"

#include <array>

#include "torvu-ui/inspector/editors/leaf.hpp"
#include "torvu-ui/inspector/editors/numeric.hpp"

namespace torvu {

namespace default_editors_cpp {

constexpr std::array kFamilies{
    DefaultEditorFamily{"leaf values: bool, text, ImmutableString, characters, character, path, UUID, KeyBinding",
                        8, &register_leaf_editors},
    DefaultEditorFamily{"NumericPropertyEditorDefinition<T> for isize, usize, i8, u8", 4,
                        &register_numeric_element_editors},
    DefaultEditorFamily{"ArrayPropertyEditorDefinition<T, N> for isize, usize, i8, u8, N = 1 to 16", 64,
                        &register_array_editors},
    DefaultEditorFamily{"TextureSlicePropertyEditorDefinition", 1, &register_texture_slice_editors},
};

constexpr std::array kPending{
    PendingEditorFamily{"InheritablePropertyEditorDefinition<T>", 133},
    PendingEditorFamily{"InspectablePropertyEditorDefinition<T>", 113},
    PendingEditorFamily{"ArrayPropertyEditorDefinition<T, N> for f64, f32, i64, u64, i32, u32, i16, u16", 128},
    PendingEditorFamily{"EnumPropertyEditorDefinition<T> of optional values", 32},
    PendingEditorFamily{"EnumPropertyEditorDefinition<T> of enumerations", 13},
    PendingEditorFamily{"VecPropertyEditorDefinition<T, N>", 36},
    PendingEditorFamily{"MatrixPropertyEditorDefinition<R, C, T>", 36},
    PendingEditorFamily{"CellPropertyEditorDefinition<T>", 16},
    PendingEditorFamily{"VecCollectionPropertyEditorDefinition<T>", 15},
    PendingEditorFamily{"NumericPropertyEditorDefinition<T> for f64, f32, i64, u64, i32, u32, i16, u16", 8},
    PendingEditorFamily{"RangePropertyEditorDefinition<T>", 12},
    PendingEditorFamily{"RectPropertyEditorDefinition<T>", 12},
    PendingEditorFamily{"StyledPropertyEditorDefinition<T>", 5},
    PendingEditorFamily{"QuatPropertyEditorDefinition<T>", 2},
    PendingEditorFamily{"RefCellPropertyEditorDefinition<T>", 2},
    PendingEditorFamily{"Color, ColorGradient and Curve definitions", 3},
};

constexpr usize total_count() {
  usize total = 0;
  for (const DefaultEditorFamily& family : kFamilies) total += family.count;
  for (const PendingEditorFamily& family : kPending) total += family.count;
  return total;
}
static_assert(total_count() == kDefaultEditorCount, "the default set's families must add up to its 643 types");

}  // namespace default_editors_cpp

std::span<const DefaultEditorFamily> default_editor_families() { return default_editors_cpp::kFamilies; }

std::span<const PendingEditorFamily> pending_default_editor_families() { return default_editors_cpp::kPending; }

void register_default_editors(PropertyEditorDefinitionContainer& container) {
  for (const DefaultEditorFamily& family : default_editors_cpp::kFamilies) family.register_editors(container);
}

}  // namespace torvu
