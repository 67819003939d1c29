// The pointer-sized and floating-point instances of the numeric field.
#include "numeric_up_down_impl.hpp"

namespace torvu {
TORVU_NUMERIC_INSTANTIATE_WIDGET(isize)
TORVU_NUMERIC_INSTANTIATE_WIDGET(usize)
TORVU_NUMERIC_INSTANTIATE_WIDGET(f32)
TORVU_NUMERIC_INSTANTIATE_WIDGET(f64)
}  // namespace torvu
