#pragma once

// Saving a reflected record from its field table: a region named by the owner, holding each
// field under its saved name, in table order. A record opts in with one member:
//
//   VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
//
// Types whose saved form is irregular (variants, versioned layouts) write `visit` by hand.
#include <array>
#include <utility>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

namespace reflect_detail {
template <class T, usize N, class... Decls>
VisitResult visit_each_field(T& value, const std::array<FieldEntry, N>& entries, FieldList<Decls...>,
                             Visitor& visitor) {
  VisitResult result;
  usize i = 0;
  // Stops at the first error, which is returned unchanged.
  (void)((result = torvu::visit(entries[i++].saved_name, value.*(Decls::member), visitor),
          result.has_value()) &&
         ...);
  return result;
}
}  // namespace reflect_detail

template <class T>
VisitResult visit_fields(std::string_view name, T& value, Visitor& visitor) {
  using R = Reflector<T>;
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return reflect_detail::visit_each_field(value, R::entries, typename R::FieldTypes{}, region->visitor());
}

}  // namespace torvu
