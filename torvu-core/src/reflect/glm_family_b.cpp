// The matrix family's reflectors over i32, u32, i64, u64.
#include "glm_family.hpp"

namespace torvu {

TORVU_REFLECT_MATRIX_FAMILY(, i32)
TORVU_REFLECT_MATRIX_FAMILY(, u32)
TORVU_REFLECT_MATRIX_FAMILY(, i64)
TORVU_REFLECT_MATRIX_FAMILY(, u64)

}  // namespace torvu
