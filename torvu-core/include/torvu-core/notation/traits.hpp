#pragma once

// Converting C++ values to and from notation values. A type takes part by a specialisation
//
//   template <> struct NotationTraits<T> {
//     static std::expected<NotationValue, NotationError> to(const T& value);
//     static std::expected<T, NotationError> from(const NotationValue& value);
//   };
//
// given here for bool, the integer and float aliases, char32_t, std::string,
// std::filesystem::path, Uuid, std::vector, std::optional, std::map, std::unordered_map and
// enumerations that list their names in `NotationEnumNames`. Conversion errors carry the
// position of the value that did not fit, so that a reader's message names the line.
#include <algorithm>
#include <array>
#include <concepts>
#include <expected>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "torvu-core/notation/error.hpp"
#include "torvu-core/notation/value.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/uuid.hpp"

namespace torvu {

template <class T>
struct NotationTraits;

template <class T>
concept NotationConvertible = requires(const T& v, const NotationValue& n) {
  { NotationTraits<T>::to(v) } -> std::same_as<std::expected<NotationValue, NotationError>>;
  { NotationTraits<T>::from(n) } -> std::same_as<std::expected<T, NotationError>>;
};

template <class T>
std::expected<NotationValue, NotationError> to_notation(const T& value) {
  return NotationTraits<T>::to(value);
}

template <class T>
std::expected<T, NotationError> from_notation(const NotationValue& value) {
  return NotationTraits<T>::from(value);
}

// "expected a string, found an integer", at the position of `found`.
NotationError notation_wrong_kind(const NotationValue& found, std::string_view expected);

// ---- Scalars ---------------------------------------------------------------------------------

template <>
struct NotationTraits<bool> {
  static std::expected<NotationValue, NotationError> to(bool value) { return NotationValue::boolean(value); }
  static std::expected<bool, NotationError> from(const NotationValue& value);
};

namespace notation_detail {

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                  !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                  !std::same_as<T, char32_t>;

// The value as a signed number in [min, 0), or an unsigned one in [0, max].
std::expected<i64, NotationError> integer_in(const NotationValue& value, i64 min, u64 max, bool is_signed,
                                             usize bits);
std::expected<u64, NotationError> unsigned_in(const NotationValue& value, u64 max, usize bits);

}  // namespace notation_detail

template <notation_detail::Integer T>
struct NotationTraits<T> {
  static std::expected<NotationValue, NotationError> to(T value) {
    if constexpr (std::is_signed_v<T>) {
      return NotationValue::integer(static_cast<i64>(value));
    } else {
      return NotationValue::integer(static_cast<u64>(value));
    }
  }
  static std::expected<T, NotationError> from(const NotationValue& value) {
    constexpr usize bits = sizeof(T) * 8;
    if constexpr (std::is_signed_v<T>) {
      auto v = notation_detail::integer_in(value, static_cast<i64>(std::numeric_limits<T>::min()),
                                           static_cast<u64>(std::numeric_limits<T>::max()), true, bits);
      if (!v) return std::unexpected(std::move(v.error()));
      return static_cast<T>(*v);
    } else {
      auto v = notation_detail::unsigned_in(value, static_cast<u64>(std::numeric_limits<T>::max()), bits);
      if (!v) return std::unexpected(std::move(v.error()));
      return static_cast<T>(*v);
    }
  }
};

// Floats also take integers ("anisotropy: 4" is 4.0).
template <>
struct NotationTraits<f32> {
  static std::expected<NotationValue, NotationError> to(f32 value) { return NotationValue::floating(value); }
  static std::expected<f32, NotationError> from(const NotationValue& value);
};

template <>
struct NotationTraits<f64> {
  static std::expected<NotationValue, NotationError> to(f64 value) { return NotationValue::floating(value); }
  static std::expected<f64, NotationError> from(const NotationValue& value);
};

template <>
struct NotationTraits<char32_t> {
  static std::expected<NotationValue, NotationError> to(char32_t value);
  static std::expected<char32_t, NotationError> from(const NotationValue& value);
};

// The text must be UTF-8.
template <>
struct NotationTraits<std::string> {
  static std::expected<NotationValue, NotationError> to(const std::string& value);
  static std::expected<std::string, NotationError> from(const NotationValue& value);
};

// A path is written as its text; one that is not UTF-8 cannot be written ("path contains
// invalid UTF-8 characters").
template <>
struct NotationTraits<std::filesystem::path> {
  static std::expected<NotationValue, NotationError> to(const std::filesystem::path& value);
  static std::expected<std::filesystem::path, NotationError> from(const NotationValue& value);
};

// The 36-character text form, lower-case hex digits in groups of 8-4-4-4-12; reading takes
// every form that `Uuid::parse` takes.
template <>
struct NotationTraits<Uuid> {
  static std::expected<NotationValue, NotationError> to(const Uuid& value) {
    return NotationValue::string(value.to_string());
  }
  static std::expected<Uuid, NotationError> from(const NotationValue& value);
};

// ---- Enumerations ----------------------------------------------------------------------------

template <class E>
struct NotationEnumEntry {
  E value;
  std::string_view name;
};

// Specialise with the names of the variants, written and read as bare names:
//   template <> struct NotationEnumNames<MipFilter> {
//     static constexpr NotationEnumEntry<MipFilter> entries[] = {{MipFilter::Nearest, "Nearest"}, ...};
//   };
template <class E>
struct NotationEnumNames;

template <class E>
concept NotationNamedEnum = std::is_enum_v<E> && requires { NotationEnumNames<E>::entries; };

// The index in `names` of a bare variant name; otherwise the error "unknown variant `X`,
// expected one of `A`, `B`", or a wrong-kind error for a value that is no bare name. Types
// with variants that hold values check those forms first and use this for the rest.
std::expected<usize, NotationError> notation_variant_index(const NotationValue& value,
                                                           std::span<const std::string_view> names);

namespace notation_detail {
NotationError unnamed_enum_value(i64 value);
}  // namespace notation_detail

template <NotationNamedEnum E>
struct NotationTraits<E> {
  static std::expected<NotationValue, NotationError> to(E value) {
    for (const auto& entry : NotationEnumNames<E>::entries) {
      if (entry.value == value) return NotationValue::variant(std::string(entry.name));
    }
    return std::unexpected(notation_detail::unnamed_enum_value(static_cast<i64>(value)));
  }
  static std::expected<E, NotationError> from(const NotationValue& value) {
    constexpr auto& entries = NotationEnumNames<E>::entries;
    constexpr usize count = std::size(entries);
    std::array<std::string_view, count> names;
    for (usize i = 0; i < count; ++i) names[i] = entries[i].name;
    auto index = notation_variant_index(value, names);
    if (!index) return std::unexpected(std::move(index.error()));
    return entries[*index].value;
  }
};

// ---- Containers ------------------------------------------------------------------------------

template <class T>
struct NotationTraits<std::vector<T>> {
  static std::expected<NotationValue, NotationError> to(const std::vector<T>& values) {
    NotationValue list = NotationValue::list();
    list.reserve(values.size());
    for (const T& item : values) {
      auto v = to_notation(item);
      if (!v) return std::unexpected(std::move(v.error()));
      list.push(std::move(*v));
    }
    return list;
  }
  static std::expected<std::vector<T>, NotationError> from(const NotationValue& value) {
    if (!value.is(NotationKind::List)) return std::unexpected(notation_wrong_kind(value, "a list"));
    std::vector<T> out;
    out.reserve(value.size());
    for (const NotationValue& item : value.items()) {
      auto v = from_notation<T>(item);
      if (!v) return std::unexpected(std::move(v.error()));
      out.push_back(std::move(*v));
    }
    return out;
  }
};

template <class T>
struct NotationTraits<std::optional<T>> {
  static std::expected<NotationValue, NotationError> to(const std::optional<T>& value) {
    if (!value) return NotationValue::none();
    auto inner = to_notation(*value);
    if (!inner) return std::unexpected(std::move(inner.error()));
    return NotationValue::some(std::move(*inner));
  }
  static std::expected<std::optional<T>, NotationError> from(const NotationValue& value) {
    if (!value.is(NotationKind::Option)) return std::unexpected(notation_wrong_kind(value, "None or Some(...)"));
    const NotationValue* inner = value.option_value();
    if (!inner) return std::optional<T>();
    auto v = from_notation<T>(*inner);
    if (!v) return std::unexpected(std::move(v.error()));
    return std::optional<T>(std::move(*v));
  }
};

namespace notation_detail {

NotationError duplicate_key(const NotationValue& key);

// Entries in ascending key order, so that a map is written the same way every time.
template <class Map>
std::expected<NotationValue, NotationError> map_to(const Map& map, bool sorted) {
  using Entry = typename Map::value_type;
  std::vector<const Entry*> entries;
  entries.reserve(map.size());
  for (const Entry& entry : map) entries.push_back(&entry);
  if (!sorted) {
    std::sort(entries.begin(), entries.end(), [](const Entry* a, const Entry* b) { return a->first < b->first; });
  }
  NotationValue out = NotationValue::map();
  out.reserve(entries.size());
  for (const Entry* entry : entries) {
    auto key = to_notation(entry->first);
    if (!key) return std::unexpected(std::move(key.error()));
    auto value = to_notation(entry->second);
    if (!value) return std::unexpected(std::move(value.error()));
    out.add_entry(std::move(*key), std::move(*value));
  }
  return out;
}

template <class Map>
std::expected<Map, NotationError> map_from(const NotationValue& value) {
  using K = typename Map::key_type;
  using V = typename Map::mapped_type;
  if (!value.is(NotationKind::Map)) return std::unexpected(notation_wrong_kind(value, "a map"));
  Map out;
  for (usize i = 0; i < value.size(); ++i) {
    auto key = from_notation<K>(value.key(i));
    if (!key) return std::unexpected(std::move(key.error()));
    auto item = from_notation<V>(value.value(i));
    if (!item) return std::unexpected(std::move(item.error()));
    if (!out.emplace(std::move(*key), std::move(*item)).second) {
      return std::unexpected(duplicate_key(value.key(i)));
    }
  }
  return out;
}

}  // namespace notation_detail

template <class K, class V, class Compare, class Alloc>
struct NotationTraits<std::map<K, V, Compare, Alloc>> {
  using Map = std::map<K, V, Compare, Alloc>;
  static std::expected<NotationValue, NotationError> to(const Map& map) {
    return notation_detail::map_to(map, true);
  }
  static std::expected<Map, NotationError> from(const NotationValue& value) {
    return notation_detail::map_from<Map>(value);
  }
};

template <class K, class V, class Hash, class Equal, class Alloc>
struct NotationTraits<std::unordered_map<K, V, Hash, Equal, Alloc>> {
  using Map = std::unordered_map<K, V, Hash, Equal, Alloc>;
  static std::expected<NotationValue, NotationError> to(const Map& map) {
    return notation_detail::map_to(map, false);
  }
  static std::expected<Map, NotationError> from(const NotationValue& value) {
    return notation_detail::map_from<Map>(value);
  }
};

}  // namespace torvu
