#pragma once

// The saved form of the range and rectangle editors' variables from one untyped body. Their
// values (a range, a rectangle, a handle) are a few trivially copyable bytes, so reading them
// into a copy first needs no type: each member's typed part is a thunk that visits its value.
// The form is InheritableVariable<T>::visit's, byte for byte.
#include <string_view>
#include <type_traits>

#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "editor_fields.hpp"

namespace torvu::range_variable_visit {

using ValueVisit = VisitResult (*)(std::string_view name, void* value, Visitor& visitor);
inline constexpr usize kMaxValueSize = 32;

// Written only while `flags` hold MODIFIED; read into a copy of the `size` bytes at `value`
// that replaces them only when the value was read whole (range.cpp).
VisitResult visit_variable(std::string_view name, Visitor& visitor, VariableFlags& flags, void* value, usize size,
                           ValueVisit visit_value);

template <class T>
VisitResult visit_value(std::string_view name, void* value, Visitor& visitor) {
  return torvu::visit(name, *static_cast<T*>(value), visitor);
}

// The value is visited by `Visit`, its own visit unless given.
template <class T, ValueVisit Visit = &visit_value<T>>
VisitResult visit_trivial_variable(void* variable, std::string_view name, Visitor& visitor) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kMaxValueSize);
  auto& v = *static_cast<InheritableVariable<T>*>(variable);
  VariableFlags flags = v.flags();
  const VisitResult result =
      visit_variable(name, visitor, flags, &v.get_value_mut_silent(), sizeof(T), Visit);
  v.set_flags(flags);
  return result;
}

// A field of editor_fields::visit_region whose variable is visited through the untyped body.
template <class T>
editor_fields::Visited visited(std::string_view name, InheritableVariable<T>& variable) {
  return editor_fields::Visited{name, &variable, &visit_trivial_variable<T>};
}

}  // namespace torvu::range_variable_visit
