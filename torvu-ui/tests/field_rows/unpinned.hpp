#pragma once

// The editors' own tests pin descriptors; the field rows pin names, order and type texts.
#include <vector>

#include "torvu-test/field_rows.hpp"

namespace torvu::field_rows {

inline std::vector<TypeRow> unpinned(std::vector<TypeRow> rows) {
  for (TypeRow& row : rows) row.pin_limits = false;
  return rows;
}

}  // namespace torvu::field_rows
