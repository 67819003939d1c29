#pragma once

#include <expected>
#include <span>

#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/variable/inherit_error.hpp"

namespace torvu {

// Makes a prefab instance (`child`) follow its prefab (`parent`): walks both through reflection
// side by side and lets every inheritable variable of the child that is not MODIFIED take a copy
// of the parent's value. The walk pairs inheritable variables (and then their values), elements
// of arrays of equal length (vacant places skipped) and then fields by position; map values are
// not walked. An object whose own type is in `ignored`, on either side, is left alone.
//
// A pair of different types cannot inherit: it is logged at ERROR level with where it was met,
// and the walk goes on with the next pair, so that one mismatched property does not leave every
// later one stale. The result is the first mismatch met, success when there was none.
std::expected<void, InheritError> try_inherit_properties(ReflectMut child, ReflectRef parent,
                                                         std::span<const TypeId> ignored);

}  // namespace torvu
