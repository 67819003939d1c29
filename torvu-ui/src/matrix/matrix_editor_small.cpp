// The matrix editors over i8 u8 i16 u16.
#include "matrix/matrix_editor_impl.hpp"

namespace torvu {
TORVU_MATRIX_INSTANTIATE(i8)
TORVU_MATRIX_INSTANTIATE(u8)
TORVU_MATRIX_INSTANTIATE(i16)
TORVU_MATRIX_INSTANTIATE(u16)
}  // namespace torvu
