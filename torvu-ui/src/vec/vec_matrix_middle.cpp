// The vector and matrix editors over i32 u32 i64 u64: one unit for both, which share most of what a
// scalar type instantiates.
#include "matrix/matrix_editor_impl.hpp"
#include "vec/editor_cells_rare.hpp"
#include "vec/vec_editor_impl.hpp"

namespace torvu {
TORVU_VEC_INSTANTIATE(i32)
TORVU_VEC_INSTANTIATE(u32)
TORVU_VEC_INSTANTIATE(i64)
TORVU_VEC_INSTANTIATE(u64)
TORVU_MATRIX_INSTANTIATE(i32)
TORVU_MATRIX_INSTANTIATE(u32)
TORVU_MATRIX_INSTANTIATE(i64)
TORVU_MATRIX_INSTANTIATE(u64)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(i32)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(u32)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(i64)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(u64)
}  // namespace torvu
