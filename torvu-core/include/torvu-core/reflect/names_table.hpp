#pragma once

// The names table of a reflected enumeration: a field-less enum class (TORVU_REFLECT_ENUM) or a
// type holding its cases in a std::variant (TORVU_REFLECT_VARIANT). Its alternatives are listed
// in declaration order, each named exactly as declared; the position in that list is the case's
// index, which is also what the type saves and the order its debug text names them in.
//
//   NamesTable<SizeMode>::names[2]             == "Stretch"
//   NamesTable<SizeMode>::value_of("Stretch")  == SizeMode::Stretch
//   NamesTable<Brush>::index_of(brush)         // 1 for any linear gradient
//
// A made case carries its default payload: the case struct's own `make_default()` when it has
// one (a case whose default is a new resource), else its value-initialised form.
#include <array>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "torvu-core/reflect/record.hpp"

namespace torvu {

// Stops the program with "index out of bounds: the len is {len} but the index is {index}".
[[noreturn]] void panic_index_out_of_bounds(usize len, usize index);

namespace names_table_detail {

template <class Info>
struct CaseName;
template <FixedString Name, class Fields>
struct CaseName<reflect_detail::CaseInfo<Name, Fields>> {
  static constexpr std::string_view value = static_text_v<Name>;
};

template <class Case>
constexpr std::string_view case_name_v = CaseName<decltype(torvu_reflect_info(ReflectTag<Case>{}))>::value;

template <class T, class Info = decltype(reflect_detail::info_of<T>())>
struct Table {
  static constexpr bool kind_known = false;
};

// -- field-less enumerations: the value is the index

template <class T, usize K>
struct Table<T, reflect_detail::EnumInfo<K>> {
  static constexpr bool kind_known = true;
  static constexpr usize count = K;
  static constexpr std::array<std::string_view, K> names = reflect_detail::info_of<T>().case_names;

  static usize index_of(const T& value) { return static_cast<usize>(value); }
  static T make(usize index) {
    if (index >= count) panic_index_out_of_bounds(count, index);
    return static_cast<T>(index);
  }
};

// -- variants: the index is the active case

template <class T, auto VariantMember, class Derived>
struct Table<T, reflect_detail::VariantInfo<VariantMember, Derived>> {
  using Variant = std::remove_cvref_t<decltype(std::declval<T&>().*VariantMember)>;
  static constexpr bool kind_known = true;
  static constexpr usize count = std::variant_size_v<Variant>;
  static constexpr std::array<std::string_view, count> names = []<usize... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, count>{case_name_v<std::variant_alternative_t<I, Variant>>...};
  }(std::make_index_sequence<count>());

  static usize index_of(const T& value) { return (value.*VariantMember).index(); }

  template <usize I>
  static T make_case() {
    using Case = std::variant_alternative_t<I, Variant>;
    T value;
    if constexpr (requires { Case::make_default(); }) {
      (value.*VariantMember).template emplace<I>(Case::make_default());
    } else {
      // Made first, then moved in: g++ 12 can wrongly cache a nested case with member
      // initialisers as not default-constructible, which `emplace<I>()` asks.
      (value.*VariantMember).template emplace<I>(Case{});
    }
    return value;
  }
  static T make(usize index) {
    if (index >= count) panic_index_out_of_bounds(count, index);
    static constexpr auto makers = []<usize... I>(std::index_sequence<I...>) {
      return std::array<T (*)(), count>{&make_case<I>...};
    }(std::make_index_sequence<count>());
    return makers[index]();
  }
};

}  // namespace names_table_detail

template <class T>
concept HasNamesTable = names_table_detail::Table<T>::kind_known;

template <HasNamesTable T>
struct NamesTable {
  using Table = names_table_detail::Table<T>;
  static constexpr usize count = Table::count;
  // The alternatives' names in declaration order.
  static constexpr const std::array<std::string_view, count>& names = Table::names;

  // The position of the value's alternative; a carried value plays no part. An enum value
  // outside its declared cases gives its number (at or past `count`).
  static usize index_of(const T& value) { return Table::index_of(value); }
  // The name of the value's alternative; empty for an enum value outside its declared cases.
  static std::string_view name_of(const T& value) {
    const usize index = index_of(value);
    return index < count ? names[index] : std::string_view();
  }
  // A new value of alternative `index` with its default payload; an index at or past `count` is
  // a broken invariant ("index out of bounds: the len is {count} but the index is {index}").
  static T make(usize index) { return Table::make(index); }
  // The alternative named exactly `name` (the whole text, case-sensitive), with its default
  // payload; none for any other text.
  static std::optional<T> value_of(std::string_view name) {
    for (usize i = 0; i < count; ++i) {
      if (names[i] == name) return make(i);
    }
    return std::nullopt;
  }
};

}  // namespace torvu
