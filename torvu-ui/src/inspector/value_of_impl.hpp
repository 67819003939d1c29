#pragma once

// The body of the value family's members, for the units that make them.
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-ui/inspector/value.hpp"
#include "torvu-ui/inspector/value_table.hpp"

namespace torvu::inspector {

template <class T>
Value ValueOf<T>::make(T value) {
  return Value(ReflectBox::make<T>(std::move(value)), &ValueOf<T>::clone);
}

template <class T>
ReflectBox ValueOf<T>::clone(const void* value) {
  return ReflectBox::make<T>(*static_cast<const T*>(value));
}

template <class T>
const ReflectVTable* value_table() {
  return &reflect_vtable<T>;
}

}  // namespace torvu::inspector
