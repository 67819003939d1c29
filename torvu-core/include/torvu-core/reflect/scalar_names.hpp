/*
 * Maps scalar types to the names reflection gives them, one template specialisation per type. The
 * names are compile-time views of string literals, so reading one allocates nothing. The
 * specialisations also decide what counts as a scalar: the ReflectScalar concept in scalars.hpp
 * accepts a type when its `value` exists.
 */
#pragma once

// The reflection's names of the scalars, apart from their reflection: what needs only the names
// (the value editors' traits) does not parse the reflection's headers for them.
#include <string_view>
#include <variant>

#include "torvu-core/types.hpp"

namespace torvu {

namespace reflect_detail {

// Left undefined on purpose of the lookup: a type without a specialisation has no `value`, so it
// fails the concept rather than receiving a default name.
template <class T>
struct ScalarName;
template <>
struct ScalarName<i8> {
  static constexpr std::string_view value = "i8";
};
template <>
struct ScalarName<i16> {
  static constexpr std::string_view value = "i16";
};
template <>
struct ScalarName<i32> {
  static constexpr std::string_view value = "i32";
};
template <>
struct ScalarName<i64> {
  static constexpr std::string_view value = "i64";
};
// Must be a type distinct from i64 and the other integers here; an alias of one would redefine its
// specialisation.
template <>
struct ScalarName<isize> {
  static constexpr std::string_view value = "isize";
};
template <>
struct ScalarName<u8> {
  static constexpr std::string_view value = "u8";
};
template <>
struct ScalarName<u16> {
  static constexpr std::string_view value = "u16";
};
template <>
struct ScalarName<u32> {
  static constexpr std::string_view value = "u32";
};
template <>
struct ScalarName<u64> {
  static constexpr std::string_view value = "u64";
};
template <>
struct ScalarName<usize> {
  static constexpr std::string_view value = "usize";
};
template <>
struct ScalarName<f32> {
  static constexpr std::string_view value = "f32";
};
template <>
struct ScalarName<f64> {
  static constexpr std::string_view value = "f64";
};
template <>
struct ScalarName<bool> {
  static constexpr std::string_view value = "bool";
};
template <>
struct ScalarName<char32_t> {
  static constexpr std::string_view value = "char";
};
template <>
struct ScalarName<std::monostate> {
  static constexpr std::string_view value = "()";
};

}  // namespace reflect_detail

}  // namespace torvu
