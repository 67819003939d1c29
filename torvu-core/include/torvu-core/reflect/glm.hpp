#pragma once

// Reflection of GLM vectors, matrices and quaternions as whole values: the type's own identity
// and name, copies, `set` of a value of exactly the same type, and a debug text. They list no
// fields yet and answer every name with none; a vector's or matrix's component chain can be
// added to these same reflectors later without changing their users.
//
// Debug texts: a vector or matrix as its columns, each a bracketed list of its scalars
// ([[1.0, 2.0, 3.0]] for a 3-vector), a quaternion as its four stored components i, j, k, w.
#include <string>
#include <type_traits>
#include <vector>

#include <glm/fwd.hpp>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/scalars.hpp"

namespace torvu {

namespace reflect_detail {

template <class T>
std::string glm_scalar_text(T value) {
  std::string out;
  Reflector<T>::fmt(value, out, false);
  return out;
}

template <class Column>
std::string glm_column_text(const Column& column, glm::length_t rows, bool alternate) {
  std::vector<std::string> items;
  items.reserve(static_cast<usize>(rows));
  for (glm::length_t r = 0; r < rows; ++r) items.push_back(glm_scalar_text(column[r]));
  return debug_text::list_text(items, alternate);
}

}  // namespace reflect_detail

template <glm::length_t L, class T, glm::qualifier Q>
requires reflect_detail::ReflectScalar<T>
struct Reflector<glm::vec<L, T, Q>> : OpaqueReflector {
  static constexpr std::string_view type_name_text =
      generic_type_name_v<"glm::vec", std::integral_constant<usize, static_cast<usize>(L)>, T>;

  static void fmt(const glm::vec<L, T, Q>& value, std::string& out, bool alternate) {
    const std::string column = reflect_detail::glm_column_text(value, L, alternate);
    out += debug_text::list_text(std::span<const std::string>(&column, 1), alternate);
  }
};

template <glm::length_t C, glm::length_t R, class T, glm::qualifier Q>
requires reflect_detail::ReflectScalar<T>
struct Reflector<glm::mat<C, R, T, Q>> : OpaqueReflector {
  static constexpr std::string_view type_name_text =
      generic_type_name_v<"glm::mat", std::integral_constant<usize, static_cast<usize>(C)>,
                          std::integral_constant<usize, static_cast<usize>(R)>, T>;

  static void fmt(const glm::mat<C, R, T, Q>& value, std::string& out, bool alternate) {
    std::vector<std::string> columns;
    columns.reserve(static_cast<usize>(C));
    for (glm::length_t c = 0; c < C; ++c) columns.push_back(reflect_detail::glm_column_text(value[c], R, alternate));
    out += debug_text::list_text(columns, alternate);
  }
};

template <class T, glm::qualifier Q>
requires reflect_detail::ReflectScalar<T>
struct Reflector<glm::qua<T, Q>> : OpaqueReflector {
  static constexpr std::string_view type_name_text = generic_type_name_v<"glm::qua", T>;

  static void fmt(const glm::qua<T, Q>& value, std::string& out, bool alternate) {
    const std::string items[4] = {reflect_detail::glm_scalar_text(value.x), reflect_detail::glm_scalar_text(value.y),
                                  reflect_detail::glm_scalar_text(value.z), reflect_detail::glm_scalar_text(value.w)};
    out += debug_text::list_text(items, alternate);
  }
};

}  // namespace torvu
