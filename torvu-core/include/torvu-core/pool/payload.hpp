#pragma once

#include <concepts>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// What a pool record needs of the container that holds its object. Plain element types use
// `OptionPayload`; polymorphic objects (scene nodes, widgets) use containers that also save the
// object's type so that loading can rebuild it. A container also saves itself through a member
// `visit(name, visitor)` when the pool is saved.
template <class P>
concept RecordPayload = std::default_initializable<P> && std::movable<P> &&
    requires(P payload, const P cpayload, typename P::Element object) {
  {P(std::move(object))};
  { cpayload.is_some() } -> std::same_as<bool>;
  { cpayload.as_ref() } -> std::same_as<const typename P::Element*>;
  { payload.as_mut() } -> std::same_as<typename P::Element*>;
  { payload.replace(std::move(object)) } -> std::same_as<std::optional<typename P::Element>>;
  { payload.take() } -> std::same_as<std::optional<typename P::Element>>;
};

// Holds the object directly, inline in the record.
template <class T>
class OptionPayload {
 public:
  using Element = T;

  OptionPayload() = default;
  explicit OptionPayload(T object) : object_(std::move(object)) {}

  bool is_some() const { return object_.has_value(); }
  const T* as_ref() const { return object_ ? &*object_ : nullptr; }
  T* as_mut() { return object_ ? &*object_ : nullptr; }
  // Stores `object` and hands back what was there.
  std::optional<T> replace(T object) {
    std::optional<T> old = take();
    object_.emplace(std::move(object));
    return old;
  }
  std::optional<T> take() { return std::exchange(object_, std::nullopt); }

  // A region holding the u8 "IsSome" and, when an object is present, its own saved form "Data".
  // Loading builds a default object and loads it from "Data".
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    u8 is_some = object_ ? 1 : 0;
    TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
    if (!visitor.is_reading()) return is_some != 0 ? torvu::visit("Data", *object_, visitor) : VisitResult{};
    if (is_some == 0) {
      object_.reset();
      return {};
    }
    T object{};
    TORVU_VISIT_TRY(torvu::visit("Data", object, visitor));
    object_ = std::move(object);
    return {};
  }

 private:
  std::optional<T> object_;
};

// How `Pool::try_get<U>` and the multi-borrow context find the part U of an object. By default
// an object offers itself as every one of its base classes; polymorphic holders specialise this
// and ask their object, checking that the answer really is a U.
template <class T>
struct ComponentProvider {
  template <class U>
  static const U* query_component_ref(const T& object) {
    if constexpr (std::is_same_v<U, T> || std::is_base_of_v<U, T>) {
      return &object;
    } else {
      return nullptr;
    }
  }
  template <class U>
  static U* query_component_mut(T& object) {
    if constexpr (std::is_same_v<U, T> || std::is_base_of_v<U, T>) {
      return &object;
    } else {
      return nullptr;
    }
  }
};

}  // namespace torvu
