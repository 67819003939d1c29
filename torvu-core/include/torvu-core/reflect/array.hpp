/*
 * Lets reflection treat a std::array as a leaf with indexed access: its name is composed at
 * compile time from T and N, and ArrayShape bounds-checks each index before wrapping that element.
 */
#pragma once

// Reflection of fixed-size arrays ("[f32; 3]"): indexable (as_array, never as_list), no fields,
// the name "self" is the whole array.
#include <array>

#include "torvu-core/reflect/vector.hpp"

namespace torvu {

namespace reflect_detail {
// Named constants, because a std::string_view cannot itself be a template argument by value;
// joined_text_v needs objects with static storage to refer to.
inline constexpr std::string_view kArrayOpen = "[";
inline constexpr std::string_view kArraySeparator = "; ";
inline constexpr std::string_view kArrayClose = "]";
}  // namespace reflect_detail

template <class T, usize N>
struct Reflector<std::array<T, N>> : LeafReflector {
  using V = std::array<T, N>;
  using HeldTypes = ReflectHeldInPlace<T>;
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kArrayOpen, type_name_v<T>, reflect_detail::kArraySeparator,
                    number_text_v<N>, reflect_detail::kArrayClose>;

  static void fmt(const V& v, std::string& out, bool alternate) {
    reflect_detail::fmt_elements(v, out, alternate);
  }

  struct ArrayShape {
    static std::optional<ReflectRef> reflect_index(const V& v, usize i) {
      // std::array's operator[] does no bounds check, so this test must come first: with N = 3,
      // index 2 is wrapped and 3 gives nullopt.
      if (i >= N) return std::nullopt;
      return ReflectRef::of(v[i]);
    }
    static std::optional<ReflectMut> reflect_index_mut(V& v, usize i) {
      if (i >= N) return std::nullopt;
      return ReflectMut::of(v[i]);
    }
    static usize reflect_len(const V&) { return N; }
  };
};

// Copyability follows the element type alone; N plays no part, even when it is 0.
template <class T, usize N>
struct ReflectCopyable<std::array<T, N>> : ReflectCopyable<T> {};

}  // namespace torvu
