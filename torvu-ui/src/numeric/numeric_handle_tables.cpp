// The tables of the numeric fields' handles, which the vector, matrix, range and rectangle editors
// and the definitions all name.
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu {

#define TORVU_NUMERIC_HANDLE_TABLES(T)             \
  TORVU_REFLECT_TABLE_HOME(Handle<NumericUpDown<T>>) \
  TORVU_REFLECT_TABLE_HOME(InheritableVariable<Handle<NumericUpDown<T>>>)
TORVU_NUMERIC_SCALARS(TORVU_NUMERIC_HANDLE_TABLES)
#undef TORVU_NUMERIC_HANDLE_TABLES

}  // namespace torvu
