/*
 * Formats the length and the bad index into a message and panics with it.
 */
#include "torvu-core/reflect/names_table.hpp"

#include <fmt/format.h>

#include "torvu-core/panic.hpp"

namespace torvu {

void panic_index_out_of_bounds(usize len, usize index) {
  panic(fmt::format("index out of bounds: the len is {} but the index is {}", len, index));
}

}  // namespace torvu
