// The tables of the values nearly every unit names, built here once (TORVU_REFLECT_TABLE_ELSEWHERE
// beside their reflectors). Held in one unit so that a variable's table still calls its value's
// functions directly.
#include "torvu-core/color.hpp"
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace torvu {

#define TORVU_SCALAR_TABLES(T)  \
  TORVU_REFLECT_TABLE_HOME(T) \
  TORVU_REFLECT_TABLE_HOME(InheritableVariable<T>)
TORVU_SCALAR_TABLES(i8)
TORVU_SCALAR_TABLES(u8)
TORVU_SCALAR_TABLES(i16)
TORVU_SCALAR_TABLES(u16)
TORVU_SCALAR_TABLES(i32)
TORVU_SCALAR_TABLES(u32)
TORVU_SCALAR_TABLES(i64)
TORVU_SCALAR_TABLES(u64)
TORVU_SCALAR_TABLES(isize)
TORVU_SCALAR_TABLES(usize)
TORVU_SCALAR_TABLES(f32)
TORVU_SCALAR_TABLES(f64)
TORVU_SCALAR_TABLES(bool)
TORVU_SCALAR_TABLES(char32_t)
TORVU_SCALAR_TABLES(std::monostate)
#undef TORVU_SCALAR_TABLES

TORVU_REFLECT_TABLE_HOME(std::string)
TORVU_REFLECT_TABLE_HOME(ImmutableString)
TORVU_REFLECT_TABLE_HOME(Uuid)
TORVU_REFLECT_TABLE_HOME(Color)

}  // namespace torvu
