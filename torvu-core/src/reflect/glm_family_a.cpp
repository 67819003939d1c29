// The matrix family's reflectors over i8, u8, i16, u16.
#include "glm_family.hpp"

namespace torvu {

TORVU_REFLECT_MATRIX_FAMILY(, i8)
TORVU_REFLECT_MATRIX_FAMILY(, u8)
TORVU_REFLECT_MATRIX_FAMILY(, i16)
TORVU_REFLECT_MATRIX_FAMILY(, u16)

}  // namespace torvu
