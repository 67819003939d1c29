#pragma once

// A list of types walked at compile time: the member tables of the generic reflectors name their
// members once, and one check runs over each of them.
//
//   using Leaves = TypeList<u8, f32, std::string>;
//   for_each_type(Leaves{}, []<class T>() { check<T>(); });
#include <utility>

#include "torvu-core/types.hpp"

namespace torvu {

template <class... Ts>
struct TypeList {
  static constexpr usize size = sizeof...(Ts);
};

namespace type_list_detail {
template <class... Lists>
struct Concat;
template <>
struct Concat<> {
  using type = TypeList<>;
};
template <class... Ts>
struct Concat<TypeList<Ts...>> {
  using type = TypeList<Ts...>;
};
template <class... As, class... Bs, class... Rest>
struct Concat<TypeList<As...>, TypeList<Bs...>, Rest...> {
  using type = typename Concat<TypeList<As..., Bs...>, Rest...>::type;
};

template <template <class> class Wrap, class List>
struct Map;
template <template <class> class Wrap, class... Ts>
struct Map<Wrap, TypeList<Ts...>> {
  using type = TypeList<Wrap<Ts>...>;
};
}  // namespace type_list_detail

// One list of the members of several, in order.
template <class... Lists>
using type_list_concat = typename type_list_detail::Concat<Lists...>::type;

// Wrap<T> for every T of the list: type_list_map<std::optional, TypeList<u8, f32>>.
template <template <class> class Wrap, class List>
using type_list_map = typename type_list_detail::Map<Wrap, List>::type;

// Calls `f.template operator()<T>()` for every T of the list, in order.
template <class... Ts, class F>
constexpr void for_each_type(TypeList<Ts...>, F&& f) {
  (f.template operator()<Ts>(), ...);
}

}  // namespace torvu
