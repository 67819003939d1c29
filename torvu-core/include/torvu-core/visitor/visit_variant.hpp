#pragma once

// Variants saved as a region holding the u32 "Id" of their case, followed by what the case
// itself saves. Reading replaces the value by the default of the saved case first.
#include <string_view>
#include <utility>
#include <variant>

#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// "Unknown ID for type `<type_name>`: `<id>`".
VisitError unknown_variant_id(std::string_view type_name, u32 id);

// Visits "Id" in the current region; when reading, `value` becomes the default of that case, or
// the read fails with `unknown_variant_id` and `value` is left as it was.
template <class... Cases>
VisitResult visit_variant_id(std::variant<Cases...>& value, std::string_view type_name, Visitor& visitor) {
  u32 id = static_cast<u32>(value.index());
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (!visitor.is_reading()) return {};
  bool known = false;
  [&]<usize... I>(std::index_sequence<I...>) {
    ((id == I ? (value.template emplace<I>(), known = true) : false) || ...);
  }(std::index_sequence_for<Cases...>());
  if (!known) return std::unexpected(unknown_variant_id(type_name, id));
  return {};
}

// An enumeration of `count` values saved as region `name` holding its u32 "Id"; an unknown id
// fails with `unknown_variant_id` and leaves `value` as it was.
template <class E>
VisitResult visit_enum_id(std::string_view name, E& value, u32 count, std::string_view type_name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (!visitor.is_reading()) return {};
  if (id >= count) return std::unexpected(unknown_variant_id(type_name, id));
  value = static_cast<E>(id);
  return {};
}

}  // namespace torvu
