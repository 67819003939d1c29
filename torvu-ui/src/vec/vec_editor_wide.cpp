// The vector editors over isize usize f32 f64.
#include "vec/vec_editor_impl.hpp"

namespace torvu {
TORVU_VEC_INSTANTIATE(isize)
TORVU_VEC_INSTANTIATE(usize)
TORVU_VEC_INSTANTIATE(f32)
TORVU_VEC_INSTANTIATE(f64)
}  // namespace torvu
