// The twelve instances of the numeric field, in one unit: what each further type adds is well
// under what a unit of its own repeats.
#include "numeric_up_down_impl.hpp"

namespace torvu {
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_INSTANTIATE_WIDGET)
}  // namespace torvu
