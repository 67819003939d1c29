// The vector editors over i32 u32 i64 u64.
#include "vec/vec_editor_impl.hpp"

namespace torvu {
TORVU_VEC_INSTANTIATE(i32)
TORVU_VEC_INSTANTIATE(u32)
TORVU_VEC_INSTANTIATE(i64)
TORVU_VEC_INSTANTIATE(u64)
}  // namespace torvu
