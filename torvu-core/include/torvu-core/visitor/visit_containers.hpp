/*
 * Maps each container type to one `visit` that serves both saving and loading. The count or
 * presence flag goes through the visitor first, and `is_reading()` then picks the branch that
 * rebuilds the container or the one that walks it. Both branches must use the same names in the
 * same order, since they describe one saved form. An error stops the visit at once, and entries
 * already loaded stay in the container.
 */
#pragma once

// Saved forms of the standard containers. Entries are named "Item" + index from 0.
//   list:        region { Length: u32, Item0, Item1, ... }           (each entry the element itself)
//   fixed array: region { Length: u32, Item0 { ItemData }, ... }     (each entry wrapped in a region)
//   optional:    region { IsSome: u8, Data (only when present) }
//   map:         region { Count: u32, Item0 { Key, Value }, ... }
// Reading starts every new element, key and value from its type's default value and keeps it
// only when its visit succeeds.
#include <array>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

namespace visitor_detail {

inline std::string item_name(usize index) { return "Item" + std::to_string(index); }

VisitError too_many_entries(std::string_view name, usize count);
VisitError static_array_too_small(u32 stored, usize capacity);

// Counts are saved as u32; a longer container cannot be written truthfully.
inline VisitResult check_count(usize count, std::string_view name, const Visitor& visitor) {
  // Checked only when writing, because a read overwrites the count taken from the container.
  // Without it the cast to u32 would wrap: 4294967296 entries would be saved as a count of 0.
  if (!visitor.is_reading() && count > std::numeric_limits<u32>::max()) {
    return std::unexpected(too_many_entries(name, count));
  }
  return {};
}

// Shared by std::array and plain arrays, so data saved from one loads into the other when it fits.
template <class T>
VisitResult visit_fixed_array(std::string_view name, T* elements, usize size, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(check_count(size, name, visitor));
  u32 length = static_cast<u32>(size);
  TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
  if (visitor.is_reading()) {
    // Refused before any element is touched, as the loop below trusts `length` as its bound for
    // writes to `elements`.
    if (length > size) {
      return std::unexpected(static_array_too_small(length, size));
    }
    // A shorter stored array is accepted: with `size` 4 and a stored length of 2, elements 0 and 1
    // are replaced while 2 and 3 keep their old values.
    for (u32 i = 0; i < length; ++i) {
      auto item = visitor.enter_region(item_name(i));
      if (!item) return std::unexpected(std::move(item).error());
      T element{};
      TORVU_VISIT_TRY(torvu::visit("ItemData", element, visitor));
      elements[i] = std::move(element);
    }
    return {};
  }
  for (usize i = 0; i < size; ++i) {
    auto item = visitor.enter_region(item_name(i));
    if (!item) return std::unexpected(std::move(item).error());
    TORVU_VISIT_TRY(torvu::visit("ItemData", elements[i], visitor));
  }
  return {};
}

// Items follow the map's iteration order: sorted by key for std::map, unspecified for
// std::unordered_map, so equal unordered maps may be saved with differently numbered items.
template <class Map>
VisitResult visit_map(std::string_view name, Map& map, Visitor& visitor) {
  using Key = typename Map::key_type;
  using Value = typename Map::mapped_type;
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(check_count(map.size(), name, visitor));
  u32 count = static_cast<u32>(map.size());
  TORVU_VISIT_TRY(torvu::visit("Count", count, visitor));
  if (visitor.is_reading()) {
    // Comes after the count is read, so a failure up to there leaves the old entries in place. The
    // final size may be below `count` when stored keys repeat.
    map.clear();
    for (u32 k = 0; k < count; ++k) {
      auto item = visitor.enter_region(item_name(k));
      if (!item) return std::unexpected(std::move(item).error());
      Key key{};
      TORVU_VISIT_TRY(torvu::visit("Key", key, visitor));
      Value value{};
      TORVU_VISIT_TRY(torvu::visit("Value", value, visitor));
      // A later item with an equal key wins.
      map.insert_or_assign(std::move(key), std::move(value));
    }
    return {};
  }
  usize k = 0;
  for (auto& [stored_key, value] : map) {
    auto item = visitor.enter_region(item_name(k++));
    if (!item) return std::unexpected(std::move(item).error());
    // The map's keys are const and `visit` needs an object it may change, so a copy is visited.
    Key key = stored_key;
    TORVU_VISIT_TRY(torvu::visit("Key", key, visitor));
    TORVU_VISIT_TRY(torvu::visit("Value", value, visitor));
  }
  return {};
}

}  // namespace visitor_detail

template <class T, class A>
struct VisitTraits<std::vector<T, A>> {
  static VisitResult visit(std::string_view name, std::vector<T, A>& list, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(visitor_detail::check_count(list.size(), name, visitor));
    u32 length = static_cast<u32>(list.size());
    TORVU_VISIT_TRY(torvu::visit("Length", length, visitor));
    if (visitor.is_reading()) {
      // Replaces the contents; grows one found element at a time, so a stored count is never
      // trusted for a reservation.
      list.clear();
      for (u32 i = 0; i < length; ++i) {
        T element{};
        TORVU_VISIT_TRY(torvu::visit(visitor_detail::item_name(i), element, visitor));
        // Appended only after its visit succeeds: if Item1 of 3 fails, the list is left holding
        // Item0 alone.
        list.push_back(std::move(element));
      }
      return {};
    }
    for (usize i = 0; i < list.size(); ++i) {
      // std::vector<bool> yields a proxy rather than a bool reference, so its elements go through
      // a local copy.
      if constexpr (std::is_same_v<T, bool>) {
        bool element = list[i];
        TORVU_VISIT_TRY(torvu::visit(visitor_detail::item_name(i), element, visitor));
      } else {
        TORVU_VISIT_TRY(torvu::visit(visitor_detail::item_name(i), list[i], visitor));
      }
    }
    return {};
  }
};

template <class T, usize N>
struct VisitTraits<std::array<T, N>> {
  static VisitResult visit(std::string_view name, std::array<T, N>& array, Visitor& visitor) {
    return visitor_detail::visit_fixed_array(name, array.data(), N, visitor);
  }
};

template <class T, usize N>
struct VisitTraits<T[N]> {
  static VisitResult visit(std::string_view name, T (&array)[N], Visitor& visitor) {
    return visitor_detail::visit_fixed_array(name, array, N, visitor);
  }
};

template <class T>
struct VisitTraits<std::optional<T>> {
  static VisitResult visit(std::string_view name, std::optional<T>& value, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    u8 is_some = value.has_value() ? 1 : 0;
    TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
    // When reading, any value other than 0 counts as present.
    if (is_some == 0) {
      if (visitor.is_reading()) value.reset();
      return {};
    }
    if (visitor.is_reading()) {
      // Read into a local, so a failed visit leaves the previous value of the optional untouched.
      T element{};
      TORVU_VISIT_TRY(torvu::visit("Data", element, visitor));
      value = std::move(element);
      return {};
    }
    // Reached only when writing; the dereference relies on `is_some` still being what
    // `has_value()` gave.
    return torvu::visit("Data", *value, visitor);
  }
};

template <class K, class V, class H, class E, class A>
struct VisitTraits<std::unordered_map<K, V, H, E, A>> {
  static VisitResult visit(std::string_view name, std::unordered_map<K, V, H, E, A>& map, Visitor& visitor) {
    return visitor_detail::visit_map(name, map, visitor);
  }
};

template <class K, class V, class C, class A>
struct VisitTraits<std::map<K, V, C, A>> {
  static VisitResult visit(std::string_view name, std::map<K, V, C, A>& map, Visitor& visitor) {
    return visitor_detail::visit_map(name, map, visitor);
  }
};

}  // namespace torvu
