// The 8- and 16-bit integer instances of the numeric field.
#include "numeric_up_down_impl.hpp"

namespace torvu {
TORVU_NUMERIC_INSTANTIATE_WIDGET(i8)
TORVU_NUMERIC_INSTANTIATE_WIDGET(u8)
TORVU_NUMERIC_INSTANTIATE_WIDGET(i16)
TORVU_NUMERIC_INSTANTIATE_WIDGET(u16)
}  // namespace torvu
