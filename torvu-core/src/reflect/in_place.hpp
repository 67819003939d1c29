#pragma once

// The types whose parts a path reaches in the value's own bytes, at places fixed by the type, with
// nothing else happening on the way (no lock taken, no flag set): the vectors and matrices, their
// storages, column arrays and columns. A compiled path adds such places up once and then answers
// without a walk (path.cpp).
#include <string_view>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu::reflect_detail {

struct InPlaceParts {
  std::string_view field_name = {};  // the one field reached by name, or empty for none
  const ReflectVTable* field = nullptr;  // at the value's own address
  bool indexed = false;                  // elements 0 .. length - 1 reached by index
  usize length = 0;
  usize stride = 0;
  const ReflectVTable* element = nullptr;
};

// What the type of `table` has in place, or null. Defined in glm.cpp.
const InPlaceParts* in_place_parts(const ReflectVTable& table);

}  // namespace torvu::reflect_detail
