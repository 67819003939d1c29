// The range editor's instances for the 64-bit integers, the pointer-sized ones and the floats.
#include "range_impl.hpp"

namespace torvu {
TORVU_RANGE_INSTANTIATE_MEMBER(i64)
TORVU_RANGE_INSTANTIATE_MEMBER(u64)
TORVU_RANGE_INSTANTIATE_MEMBER(isize)
TORVU_RANGE_INSTANTIATE_MEMBER(usize)
TORVU_RANGE_INSTANTIATE_MEMBER(f32)
TORVU_RANGE_INSTANTIATE_MEMBER(f64)
}  // namespace torvu
