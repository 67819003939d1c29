// The matrix family's reflectors over isize, usize, f32, f64.
#include "glm_family.hpp"

namespace torvu {

TORVU_REFLECT_MATRIX_FAMILY(, isize)
TORVU_REFLECT_MATRIX_FAMILY(, usize)
TORVU_REFLECT_MATRIX_FAMILY(, f32)
TORVU_REFLECT_MATRIX_FAMILY(, f64)

}  // namespace torvu
