#pragma once

#include <span>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu {

// Applies `f` to `object` and to everything reachable from it through reflection, each object
// before its contents: the value inside an inheritable variable, else the elements of an array,
// else the values of a map (never its keys), else the fields. An object whose own type is in
// `ignored` is skipped with everything inside it. The same `f` receives every call.
void apply_recursively_mut(ReflectMut object, FunctionRef<void(ReflectMut)> f,
                           std::span<const TypeId> ignored);

}  // namespace torvu
