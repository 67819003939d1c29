#pragma once

// Reflection of the scalars, the boolean, the Unicode character and the unit value (std::monostate):
// no fields, "self" is the value itself, `set` accepts only the same type (a u64 is not a usize).
// A byte `char` is not reflected: a reflected byte is a u8, and "char" names the Unicode
// character, so no two types share a name.
#include <variant>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalar_names.hpp"

namespace torvu {

namespace reflect_detail {

template <class T>
concept ReflectScalar = requires {
  ScalarName<T>::value;
};

void scalar_fmt(i64 value, std::string& out);
void scalar_fmt(u64 value, std::string& out);
void scalar_fmt(f32 value, std::string& out);
void scalar_fmt(f64 value, std::string& out);
void scalar_fmt(bool value, std::string& out);
void scalar_fmt(char32_t value, std::string& out);
}  // namespace reflect_detail

template <reflect_detail::ReflectScalar T>
struct Reflector<T> : LeafReflector {
  static constexpr std::string_view type_name_text = reflect_detail::ScalarName<T>::value;
  static constexpr bool holds_no_variables = true;

  static void fmt(const T& value, std::string& out, bool) {
    if constexpr (std::is_same_v<T, std::monostate>) {
      out += "()";
    } else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, char32_t> ||
                         std::is_floating_point_v<T>) {
      reflect_detail::scalar_fmt(value, out);
    } else if constexpr (std::is_signed_v<T>) {
      reflect_detail::scalar_fmt(static_cast<i64>(value), out);
    } else {
      reflect_detail::scalar_fmt(static_cast<u64>(value), out);
    }
  }
};
// Named by nearly every unit: built once, in tables.cpp.
template <reflect_detail::ReflectScalar T>
struct ReflectTableElsewhere<T> : std::true_type {};

}  // namespace torvu
