// The one home of the numeric ranges' tables and of their variables' (reflect/range.hpp).
#include "torvu-core/reflect/range.hpp"

#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace torvu {

#define TORVU_RANGE_TABLE_HOME(T)   \
  TORVU_REFLECT_TABLE_HOME(Range<T>) \
  TORVU_REFLECT_TABLE_HOME(InheritableVariable<Range<T>>)
TORVU_RANGE_REFLECT_SCALARS(TORVU_RANGE_TABLE_HOME)
#undef TORVU_RANGE_TABLE_HOME

}  // namespace torvu
