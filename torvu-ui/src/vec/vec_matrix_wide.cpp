// The vector and matrix editors over isize usize f32 f64: one unit for both, which share most of what a
// scalar type instantiates.
#include "matrix/matrix_editor_impl.hpp"
#include "vec/editor_cells_rare.hpp"
#include "vec/vec_editor_impl.hpp"

namespace torvu {
TORVU_VEC_INSTANTIATE(isize)
TORVU_VEC_INSTANTIATE(usize)
TORVU_VEC_INSTANTIATE(f32)
TORVU_VEC_INSTANTIATE(f64)
TORVU_MATRIX_INSTANTIATE(isize)
TORVU_MATRIX_INSTANTIATE(usize)
TORVU_MATRIX_INSTANTIATE(f32)
TORVU_MATRIX_INSTANTIATE(f64)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(isize)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(usize)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(f32)
TORVU_EDITOR_CELLS_INSTANTIATE_RARE(f64)
}  // namespace torvu
