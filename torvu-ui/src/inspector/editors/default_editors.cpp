// The default property-editor set as one table: a row per registration function. A family that
// is added to the build moves from the pending list to the table with its registration function.
#include "torvu-ui/inspector/editors/default_editors.hpp"

#include <array>

#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/collection.hpp"
#include "torvu-ui/inspector/editors/enumeration_registration.hpp"
#include "torvu-ui/inspector/editors/inherit/definition.hpp"
#include "torvu-ui/inspector/editors/inspectable.hpp"
#include "torvu-ui/inspector/editors/leaf.hpp"
#include "torvu-ui/inspector/editors/style/definition.hpp"
#include "torvu-ui/inspector/editors/texture_slice.hpp"
#include "torvu-ui/inspector/editors/value_editor.hpp"

namespace torvu {

namespace default_editors_cpp {

// Drives the default registration from one constant table: each row pairs a description and a
// declared number of value types with the function that inserts their definitions. At compile time
// the counts of built and pending rows are summed and checked against the expected total; at run
// time with_default_editors() hands a fresh container to the loop at the end, which calls the rows
// from top to bottom. The counts are declared by hand or taken from a type list, so a row's count
// has to change together with what its function inserts. For example, the first array row is 4
// element types times 16 lengths, 64.
constexpr std::array kFamilies{
    DefaultEditorFamily{"leaf values: bool, text, ImmutableString, characters, character, path, UUID, KeyBinding, "
                        "Color, ColorGradient, Curve",
                        11, &register_leaf_editors},
    DefaultEditorFamily{"InheritablePropertyEditorDefinition<T>", 133, &register_inheritable_editors},
    DefaultEditorFamily{"StyledPropertyEditorDefinition<T>", 5, &register_styled_editors},
    DefaultEditorFamily{"numbers, vectors, quaternions, matrices, ranges and rectangles of the twelve scalars",
                        value_editors::Families::size, &register_value_editors},
    DefaultEditorFamily{"EnumPropertyEditorDefinition<T> of enumerations", 13, &register_enumeration_editors},
    DefaultEditorFamily{"ArrayPropertyEditorDefinition<T, N> for isize, usize, i8, u8, N = 1 to 16", 64,
                        &register_array_editors},
    DefaultEditorFamily{"ArrayPropertyEditorDefinition<T, N> for i16, u16, i32, u32, i64, u64, f32, f64, N = 1 to 16",
                        128, &register_wide_array_editors},
    DefaultEditorFamily{"TextureSlicePropertyEditorDefinition", 1, &register_texture_slice_editors},
    DefaultEditorFamily{"VecCollectionPropertyEditorDefinition<T>, CellPropertyEditorDefinition<T>, "
                        "RefCellPropertyEditorDefinition<T>",
                        33, &register_collection_editors},
    DefaultEditorFamily{"EnumPropertyEditorDefinition<T> of optional values", 32, &register_optional_editors},
    DefaultEditorFamily{"InspectablePropertyEditorDefinition<T> of widgets and records", 113,
                        &register_inspectable_editors},
};

// Every family of the set is built; a new one starts here until its registration lands.
constexpr std::array<PendingEditorFamily, 0> kPending{};

// Pending rows count too, so moving a family from the pending list to the table leaves the sum
// unchanged.
constexpr usize total_count() {
  usize total = 0;
  for (const DefaultEditorFamily& family : kFamilies) total += family.count;
  for (const PendingEditorFamily& family : kPending) total += family.count;
  return total;
}
// The literal counts add up to 533, which leaves 110 for value_editors::Families::size. Only
// declared numbers are compared here; no registration function runs.
static_assert(total_count() == kDefaultEditorCount, "the default set's families must add up to its 643 types");

}  // namespace default_editors_cpp

// The span views an array with static storage, so callers may keep it for the whole run.
std::span<const DefaultEditorFamily> default_editor_families() { return default_editors_cpp::kFamilies; }

std::span<const PendingEditorFamily> pending_default_editor_families() { return default_editors_cpp::kPending; }

void register_default_editors(PropertyEditorDefinitionContainer& container) {
  // Order matters if two families cover the same value type: the container keeps one node per
  // type, and a later insertion replaces the earlier one.
  for (const DefaultEditorFamily& family : default_editors_cpp::kFamilies) family.register_editors(container);
}

}  // namespace torvu
