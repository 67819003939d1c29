#pragma once

// When two property values count as equal: what an inheritable variable's `value_equals` and
// its `operator==` ask. A value type's equality is its `operator==` unless it specialises
// `ValueEquality`; the specialisations here give the rules that the standard operators miss or
// that should hold inside containers too:
//  - floats compare numerically (operator== already does: NaN equals nothing, -0 equals +0);
//  - lists by length, then element by element with the elements' own rule;
//  - optional values: both absent, or both present and equal;
//  - maps by size, then every key of one side looked up in the other; order plays no part;
//  - file paths by their components: repeated or trailing separators and inner "." do not count;
//  - a unit quaternion also equals its negation (the same rotation);
//  - a value in a RefCell by the content, both cells borrowed for shared use;
//  - an inheritable variable by its value alone, never its flags (inheritable_variable.hpp).
// Every comparison stops at the first difference.
#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <glm/fwd.hpp>

#include "torvu-core/panic.hpp"

namespace torvu {

template <class T>
class RefCell;

template <class T>
struct ValueEquality {
  static bool equal(const T& a, const T& b) requires std::equality_comparable<T> { return a == b; }
};

template <class T>
concept ValueComparable = requires(const T& a, const T& b) {
  { ValueEquality<T>::equal(a, b) } -> std::convertible_to<bool>;
};

template <ValueComparable T>
bool value_equal(const T& a, const T& b) {
  return ValueEquality<T>::equal(a, b);
}

namespace value_equality_detail {
// Paths are recognised by their members so that this header need not pull in <filesystem>.
template <class T>
concept FileSystemPath = requires(const T& p) {
  { p.native() } -> std::convertible_to<std::string_view>;
  p.root_directory();
  p.relative_path();
  p.lexically_normal();
};
bool path_texts_equal(std::string_view a, std::string_view b);
}  // namespace value_equality_detail

template <value_equality_detail::FileSystemPath T>
struct ValueEquality<T> {
  static bool equal(const T& a, const T& b) {
    return value_equality_detail::path_texts_equal(a.native(), b.native());
  }
};

template <class T, class A>
struct ValueEquality<std::vector<T, A>> {
  static bool equal(const std::vector<T, A>& a, const std::vector<T, A>& b) requires ValueComparable<T> {
    if (a.size() != b.size()) return false;
    // Characters and other integers compare as one block of memory.
    if constexpr (std::is_integral_v<T>) {
      return a == b;
    } else {
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!value_equal(a[i], b[i])) return false;
      }
      return true;
    }
  }
};

template <class T>
struct ValueEquality<std::optional<T>> {
  static bool equal(const std::optional<T>& a, const std::optional<T>& b) requires ValueComparable<T> {
    if (a.has_value() != b.has_value()) return false;
    return !a.has_value() || value_equal(*a, *b);
  }
};

template <class K, class V, class H, class E, class A>
struct ValueEquality<std::unordered_map<K, V, H, E, A>> {
  using M = std::unordered_map<K, V, H, E, A>;
  static bool equal(const M& a, const M& b) requires ValueComparable<V> {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
      const auto found = b.find(key);
      if (found == b.end() || !value_equal(value, found->second)) return false;
    }
    return true;
  }
};

template <>
struct ValueEquality<glm::quat> {
  static bool equal(const glm::quat& a, const glm::quat& b);
};

// The content of both cells, read under shared borrows (so a cell compares with itself); a cell
// that is borrowed for exclusive use cannot be read and stops the program.
template <class T>
struct ValueEquality<RefCell<T>> {
  static bool equal(const RefCell<T>& a, const RefCell<T>& b) requires ValueComparable<T> {
    const auto left = a.try_borrow();
    const auto right = b.try_borrow();
    if (!left || !right) panic("already mutably borrowed");
    return value_equal(**left, **right);
  }
};

}  // namespace torvu
