#pragma once

// The list of numeric cells a vector or matrix editor holds. Its table is named by every member
// over the same scalar type: it is built once, in src/vec/editor_cells.cpp.
#include <vector>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-ui/numeric/scalar_traits.hpp"

namespace torvu {

template <NumericScalar T>
class NumericUpDown;

template <NumericScalar T>
using NumericCellList = std::vector<Handle<NumericUpDown<T>>>;

#define TORVU_NUMERIC_CELL_LIST_ELSEWHERE(T) TORVU_REFLECT_TABLE_ELSEWHERE(NumericCellList<T>)
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_CELL_LIST_ELSEWHERE)
#undef TORVU_NUMERIC_CELL_LIST_ELSEWHERE

}  // namespace torvu
