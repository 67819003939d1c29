#pragma once

// The one definition of the tables declared TORVU_REFLECT_TABLE_ELSEWHERE (reflector.hpp). Only
// the sources that hold those tables include this.
#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

// Constant-initialised, so a table is whole before any other unit's static initialiser can use it.
template <class T>
requires ReflectTableElsewhere<T>::value
constinit const ReflectVTable ReflectTable<T>::value = reflect_detail::VTableBuilder<T>::make();

}  // namespace torvu

#define TORVU_REFLECT_TABLE_HOME(...) template struct ReflectTable<__VA_ARGS__>;
