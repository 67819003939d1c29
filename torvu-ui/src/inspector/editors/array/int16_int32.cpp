// The fixed-array definitions of the 16- and 32-bit integers: 64 members over the untyped core.
#include "inspector/editors/array/registration.hpp"

namespace torvu {

TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, i16)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, u16)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, i32)
TORVU_ARRAY_EDITOR_LENGTHS(TORVU_ARRAY_EDITOR_INSTANCE, u32)

void array_editor_detail::register_int16_int32(PropertyEditorDefinitionContainer& container) {
  array_registration::insert_element_type_blocks<i16, u16, i32, u32>(container);
}

}  // namespace torvu
