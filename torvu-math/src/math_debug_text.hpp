#pragma once

// The standard debug texts of the maths value types, over the shared ones of reflection:
// `Name { field: value, ... }`, `Name(value)`, `[a, b]`, and their alternate forms with one item
// per line, indented by four spaces.
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <concepts>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "torvu-core/types.hpp"

namespace torvu::math_debug_text {

using Field = std::pair<std::string_view, std::string>;

// Shortest text that reads back to the same number, always with a fractional part or an
// exponent: 0.0, 100.0, 0.25, 1e16, 1e-7, NaN, inf.
std::string float_text(f32 value);
std::string float_text(f64 value);

template <class T>
std::string number_text(T value) {
  if constexpr (std::floating_point<T>) {
    return float_text(value);
  } else if constexpr (std::signed_integral<T>) {
    return std::to_string(static_cast<long long>(value));
  } else {
    return std::to_string(static_cast<unsigned long long>(value));
  }
}

// A string's debug text: in double quotes, with quotes, backslashes and control characters escaped.
std::string quoted_text(std::string_view text);

std::string struct_text(std::string_view name, std::initializer_list<Field> fields, bool alternate);
std::string tuple_text(std::string_view name, std::initializer_list<std::string> items, bool alternate);
std::string list_text(std::span<const std::string> items, bool alternate);

// Vectors print in the linear-algebra diagnostic form, a list holding the one column:
// [[1.0, 2.0, 3.0]].
template <glm::length_t N, class T>
std::string vec_text(const glm::vec<N, T>& v, bool alternate) {
  std::string components[N];
  for (glm::length_t i = 0; i < N; ++i) components[i] = number_text(v[i]);
  const std::string column[] = {list_text(components, alternate)};
  return list_text(column, alternate);
}

}  // namespace torvu::math_debug_text
