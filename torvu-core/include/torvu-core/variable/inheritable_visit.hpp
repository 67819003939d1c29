#pragma once

// The saved form of an inheritable variable, shared by every value type.
//
// Written only while MODIFIED (or when the visitor's flags hold Visitor::WRITE_INHERITED), as a
// region under the property's name:
//
//   Width[Value<f32:120>Flags<u8:1>]{}
//
// "Flags" is the flag byte without NEED_SYNC. Reading accepts that form, the older form (the
// value's own entry straight under the name, read as MODIFIED) and no entry at all (the value
// stays, MODIFIED is cleared so that the property follows its prefab). A value is read into a
// temporary and committed only when it was read whole; a stored value that cannot be read is
// logged as a WARNING and the property follows its prefab.
#include <string_view>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/variable/variable_flags.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu::variable_detail {

// Visits the variable's value under the given name: writes it, or reads it into a temporary
// that replaces the value only on success.
using ValueVisit = FunctionRef<VisitResult(std::string_view name, Visitor& visitor)>;

VisitResult visit_inheritable(std::string_view name, Visitor& visitor, VariableFlags& flags,
                              ValueVisit visit_value);

}  // namespace torvu::variable_detail
