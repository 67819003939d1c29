#pragma once

// The one definition of the tables declared TORVU_REFLECT_TABLE_ELSEWHERE (reflector.hpp). Only
// the sources that hold those tables include this.
#include <type_traits>
#include <vector>

#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

template <class T>
class Handle;

namespace reflect_detail {
// A list of handles has no typed table to build: its reflector names only the shared body.
template <class T>
struct HomedFromSharedBody : std::false_type {};
template <class T>
struct HomedFromSharedBody<std::vector<Handle<T>>> : std::true_type {};

template <class T>
constexpr ReflectVTable home_table() {
  if constexpr (HomedFromSharedBody<T>::value) {
    return built_table<T>();
  } else {
    return VTableBuilder<T>::make();
  }
}
}  // namespace reflect_detail

// Constant-initialised, so a table is whole before any other unit's static initialiser can use it.
template <class T>
constinit const ReflectVTable reflect_detail::HomedTable<T>::value = reflect_detail::home_table<T>();

}  // namespace torvu

#define TORVU_REFLECT_TABLE_HOME(...) template struct ::torvu::reflect_detail::HomedTable<__VA_ARGS__>;
