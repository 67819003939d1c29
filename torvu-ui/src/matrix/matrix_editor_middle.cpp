// The matrix editors over i32 u32 i64 u64.
#include "matrix/matrix_editor_impl.hpp"

namespace torvu {
TORVU_MATRIX_INSTANTIATE(i32)
TORVU_MATRIX_INSTANTIATE(u32)
TORVU_MATRIX_INSTANTIATE(i64)
TORVU_MATRIX_INSTANTIATE(u64)
}  // namespace torvu
