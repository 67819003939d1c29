#pragma once

// Saved-form helpers of the text widgets: values in the inheritable form of a modified
// variable, and an enumeration's region with its u32 "Id", read without judging the number so
// that an unknown case can fail the owner's load with its own message.
#include <expected>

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

// A variable saved through another type S (characters as u32 codes, enumerations as their
// id): its flags go along, and a read value that `from_saved` refuses fails the visit.
template <class S, class T, class ToSaved, class FromSaved>
VisitResult visit_inheritable_as(std::string_view name, InheritableVariable<T>& variable, Visitor& visitor,
                                 ToSaved to_saved, FromSaved from_saved) {
  auto staged = InheritableVariable<S>::new_with_flags(to_saved(variable.get()), variable.flags());
  TORVU_VISIT_TRY(staged.visit(name, visitor));
  if (!visitor.is_reading()) return {};
  const VariableFlags flags = staged.flags();
  std::expected<T, VisitError> value = from_saved(std::move(staged).take());
  if (!value) return std::unexpected(std::move(value).error());
  variable = InheritableVariable<T>::new_with_flags(std::move(*value), flags);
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
