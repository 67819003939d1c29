#pragma once

// The values that change records carry: an owned, boxed copy of a field's new value that can be
// copied again and handed to reflection's `set`. Only the members of the value family
// (inspector/value_family.hpp) can be boxed; each is made once, in value_family.cpp, so a type
// outside the family fails to link.
#include <string>
#include <utility>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu::inspector {

template <class T>
struct ValueOf;

class Value {
 public:
  template <class T>
  static Value of(T value) {
    return ValueOf<T>::make(std::move(value));
  }

  Value(Value&&) noexcept = default;
  Value& operator=(Value&&) noexcept = default;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;

  TypeId type_id() const { return box_.type_id(); }
  ReflectRef reflect() const { return box_.get(); }
  // The value's own debug text ("true", "\"text\"").
  std::string debug() const { return box_.get().debug(); }
  // The boxed object; two values are the same value only when these are equal.
  const void* identity() const { return box_.get().data(); }
  template <class T>
  const T* downcast() const {
    return type_id() == TypeId::of<T>() ? static_cast<const T*>(identity()) : nullptr;
  }

  // A new, separately owned copy made by the type's own copy.
  Value clone_box() const { return Value(clone_(identity()), clone_); }
  // The same object, owned as a reflected box (for `ReflectMut::set`).
  ReflectBox into_box_reflect() && { return std::move(box_); }

 private:
  template <class T>
  friend struct ValueOf;
  using CloneFn = ReflectBox (*)(const void*);
  Value(ReflectBox box, CloneFn clone) : box_(std::move(box)), clone_(clone) {}

  ReflectBox box_;
  CloneFn clone_;
};

// Defined for the family's members in value_family.cpp.
template <class T>
struct ValueOf {
  static Value make(T value);
  static ReflectBox clone(const void* value);
};

}  // namespace torvu::inspector
