// The vector editors over i8 u8 i16 u16.
#include "vec/vec_editor_impl.hpp"

namespace torvu {
TORVU_VEC_INSTANTIATE(i8)
TORVU_VEC_INSTANTIATE(u8)
TORVU_VEC_INSTANTIATE(i16)
TORVU_VEC_INSTANTIATE(u16)
}  // namespace torvu
