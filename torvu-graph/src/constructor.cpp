/*
 * Raises the panic for a second registration of one type UUID, naming that UUID.
 */
#include "torvu-graph/constructor.hpp"

#include <fmt/format.h>

namespace torvu::constructor_detail {

void panic_registered_twice(const Uuid& type_uuid) {
  panic(fmt::format("A constructor for type {} is already registered!", type_uuid.to_string()));
}

}  // namespace torvu::constructor_detail
