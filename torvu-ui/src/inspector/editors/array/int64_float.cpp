// The fixed-array definitions of the 64-bit integers and the floats: 64 members over the untyped
// core.
#include "inspector/editors/array/registration.hpp"

namespace torvu {

TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, i64)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, u64)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, f32)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, f64)

void array_editor_detail::register_int64_float(PropertyEditorDefinitionContainer& container) {
  array_registration::insert_element_type_blocks<i64, u64, f32, f64>(container);
}

}  // namespace torvu
