// The 32- and 64-bit integer instances of the numeric field.
#include "numeric_up_down_impl.hpp"

namespace torvu {
TORVU_NUMERIC_INSTANTIATE_WIDGET(i32)
TORVU_NUMERIC_INSTANTIATE_WIDGET(u32)
TORVU_NUMERIC_INSTANTIATE_WIDGET(i64)
TORVU_NUMERIC_INSTANTIATE_WIDGET(u64)
}  // namespace torvu
