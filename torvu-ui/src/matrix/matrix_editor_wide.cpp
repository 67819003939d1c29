// The matrix editors over isize usize f32 f64.
#include "matrix/matrix_editor_impl.hpp"

namespace torvu {
TORVU_MATRIX_INSTANTIATE(isize)
TORVU_MATRIX_INSTANTIATE(usize)
TORVU_MATRIX_INSTANTIATE(f32)
TORVU_MATRIX_INSTANTIATE(f64)
}  // namespace torvu
