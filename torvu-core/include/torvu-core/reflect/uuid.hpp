#pragma once

// Reflection of identifiers: no fields, every name absent (not even "self").
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/uuid.hpp"

namespace torvu {

template <>
struct Reflector<Uuid> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_core::uuid::Uuid";
  static constexpr bool holds_no_variables = true;
  static void fmt(const Uuid& value, std::string& out, bool) { out += value.to_string(); }
};
TORVU_REFLECT_TABLE_ELSEWHERE(Uuid)

}  // namespace torvu
