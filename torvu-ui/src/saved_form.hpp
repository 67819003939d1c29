#pragma once

// Saved-form helpers of the text widgets: values in the inheritable form of a modified
// variable, and an enumeration's region with its u32 "Id", read without judging the number so
// that an unknown case can fail the owner's load with its own message.
#include <fmt/format.h>

#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu::saved_form {

// The form a fresh widget's fields all have.
template <class T>
VisitResult visit_inheritable_value(std::string_view name, T& value, Visitor& visitor) {
  InheritableVariable<T> variable(value);
  TORVU_VISIT_TRY(variable.visit(name, visitor));
  if (visitor.is_reading()) value = std::move(variable).take();
  return {};
}

struct EnumId {
  u32 id = 0;
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Id", id, visitor);
  }
  friend bool operator==(const EnumId&, const EnumId&) = default;
};

inline VisitError unknown_id(std::string_view type, u32 id) {
  return VisitError::user(fmt::format("Unknown ID for type `{}`: `{}`", type, id));
}

}  // namespace torvu::saved_form
