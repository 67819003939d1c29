#pragma once

// The bodies of the setters that field tables declare (`TORVU_FIELD(mass).setter()`). Record
// headers only name them; one source file per library includes this header and instantiates
// the setters of its types there, so the other files of the library compile none:
//
//   #include "torvu-core/reflect/record_setter.hpp"
//   TORVU_INSTANTIATE_SETTERS(RigidBody)
//   TORVU_INSTANTIATE_SETTERS(Collider)
#include <type_traits>
#include <utility>

#include "torvu-core/reflect/record.hpp"

namespace torvu::reflect_detail {

template <class Owner, class V, auto Setter>
V call_setter(Owner& self, V value) {
  if constexpr (std::is_member_function_pointer_v<decltype(Setter)>) {
    return (self.*Setter)(std::move(value));
  } else if constexpr (requires { (self.*Setter).replace_and_mark(std::move(value)); }) {
    return (self.*Setter).replace_and_mark(std::move(value));
  } else {
    return std::exchange(self.*Setter, std::move(value));
  }
}

template <class Owner, class V, auto Setter>
SetResult run_setter(void* owner, ReflectBox value) {
  if (value.type_id() != TypeId::of<V>()) return std::unexpected(std::move(value));
  Owner& self = *static_cast<Owner*>(owner);
  V& offered = *static_cast<V*>(value.get_mut().data());
  if constexpr (std::is_move_assignable_v<V>) {
    // The previous value goes back in the box that brought the new one.
    offered = call_setter<Owner, V, Setter>(self, std::move(offered));
    return value;
  } else {
    return make_reflect_box<V>(call_setter<Owner, V, Setter>(self, std::move(offered)));
  }
}

// Emits the table of T with the setters it names.
template <class T>
struct SetterInstances {
  static const void* entries() { return &Reflector<T>::entries; }
};

}  // namespace torvu::reflect_detail

#define TORVU_INSTANTIATE_SETTERS(Type) template struct ::torvu::reflect_detail::SetterInstances<Type>;
