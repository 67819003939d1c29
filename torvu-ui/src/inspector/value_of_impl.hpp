#pragma once

// The body of the value family's members, for the units that make them.
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-ui/inspector/value.hpp"
#include "torvu-ui/inspector/value_table.hpp"

namespace torvu::inspector {

// The table through value_table, which a unit may take from the unit that builds it anyway
// (`extern template`), so that making a member builds none of its field graph again.
template <class T>
Value ValueOf<T>::make(T value) {
  return Value(ReflectBox(new T(std::move(value)), value_table<T>()), &ValueOf<T>::clone);
}

template <class T>
ReflectBox ValueOf<T>::clone(const void* value) {
  return ReflectBox(new T(*static_cast<const T*>(value)), value_table<T>());
}

template <class T>
const ReflectVTable* value_table() {
  return &reflect_vtable<T>;
}

}  // namespace torvu::inspector
