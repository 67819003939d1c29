// The numeric field's typed shells for the twelve scalar types, a lean unit: boilerplate, tables
// and the builder over the untyped part in numeric_up_down.cpp.
#include "numeric_up_down_impl.hpp"

namespace torvu {
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_INSTANTIATE_SHELLS)
}  // namespace torvu
