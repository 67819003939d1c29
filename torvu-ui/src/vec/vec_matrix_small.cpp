// The vector and matrix editors over i8 u8 i16 u16: one unit for both, which share most of what a
// scalar type instantiates.
#include "matrix/matrix_editor_impl.hpp"
#include "vec/editor_cells_rare.hpp"
#include "vec/vec_editor_impl.hpp"

namespace torvu {
TORVU_VEC_INSTANTIATE(i8)
TORVU_VEC_INSTANTIATE(u8)
TORVU_VEC_INSTANTIATE(i16)
TORVU_VEC_INSTANTIATE(u16)
TORVU_MATRIX_INSTANTIATE(i8)
TORVU_MATRIX_INSTANTIATE(u8)
TORVU_MATRIX_INSTANTIATE(i16)
TORVU_MATRIX_INSTANTIATE(u16)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(i8)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(u8)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(i16)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(u16)
}  // namespace torvu
