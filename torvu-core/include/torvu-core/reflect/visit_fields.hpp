#pragma once

// Saving a reflected record from its field table: a region named by the owner, holding each
// field under its saved name, in table order. A record opts in with one member:
//
//   VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
//
// Types whose saved form is irregular (variants, versioned layouts) write `visit` by hand.
#include <tuple>
#include <utility>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

namespace reflect_detail {
template <class T, class Fields, usize... I>
VisitResult visit_each_field(T& value, const Fields& fields, Visitor& visitor, std::index_sequence<I...>) {
  VisitResult result;
  // Stops at the first error, which is returned unchanged.
  (void)((result = torvu::visit(std::get<I>(fields).saved_name,
                                value.*(std::tuple_element_t<I, Fields>::member), visitor),
          result.has_value()) &&
         ...);
  return result;
}
}  // namespace reflect_detail

template <class T>
VisitResult visit_fields(std::string_view name, T& value, Visitor& visitor) {
  const auto& fields = Reflector<T>::info.fields;
  using Fields = std::remove_cvref_t<decltype(fields)>;
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return reflect_detail::visit_each_field(value, fields, region->visitor(),
                                          std::make_index_sequence<std::tuple_size_v<Fields>>());
}

}  // namespace torvu
