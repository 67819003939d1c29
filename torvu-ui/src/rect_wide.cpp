// The rectangle editor's instances for the 64-bit integers, the pointer-sized ones and the floats.
#include "rect_impl.hpp"

namespace torvu {
TORVU_RECT_INSTANTIATE_MEMBER(i64)
TORVU_RECT_INSTANTIATE_MEMBER(u64)
TORVU_RECT_INSTANTIATE_MEMBER(isize)
TORVU_RECT_INSTANTIATE_MEMBER(usize)
TORVU_RECT_INSTANTIATE_MEMBER(f32)
TORVU_RECT_INSTANTIATE_MEMBER(f64)
}  // namespace torvu
