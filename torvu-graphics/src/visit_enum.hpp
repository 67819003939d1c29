#pragma once

// The object-tree form shared by the enumerations of this library: a region holding the u32
// "Id"; an unknown number fails and leaves the value as it was.
#include <fmt/format.h>

#include <string_view>

#include "torvu-core/visitor/visitor.hpp"

namespace torvu::graphics_detail {

template <class E>
VisitResult visit_enum_id(std::string_view name, E& value, u32 count, std::string_view type_name,
                          Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (!visitor.is_reading()) return {};
  if (id >= count) return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `{}`: `{}`", type_name, id)));
  value = static_cast<E>(id);
  return {};
}

}  // namespace torvu::graphics_detail
