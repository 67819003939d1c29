#pragma once

#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>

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
