#pragma once

// Registries of node types by type UUID: how a reader of scene or user-interface files turns
// the UUID stored before each node's data back into a blank node of the right type, and what
// an editor offers to create. Generic over the node holder N (`Node`, `UiNode`) and the
// container G that variants build into (`Graph`, `UserInterface`).
//
// A registrable type T provides (the `ConstructorProvider` concept):
//   static constexpr Uuid kTypeUuid = ...;
//   static GraphNodeConstructor<N, G> constructor();
// and is reflected (its package name becomes the entry's assembly name).
#include <concepts>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "torvu-core/panic.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-core/uuid.hpp"

namespace torvu {

// How a holder N is made around a default value of a concrete type T, built in place. By
// default N is made from a std::unique_ptr<T>; a holder that is made otherwise specialises this.
template <class N>
struct NodeHolderTraits {
  template <class T>
  static N make_default() {
    return N(std::make_unique<T>());
  }
};

// What a variant hands back: a node that belongs to no container yet (scene variants), or the
// handle of the node it has already added to the container it was given (widget variants).
template <class N>
class VariantResult {
 public:
  static VariantResult owned(N node) { return VariantResult(std::move(node)); }
  static VariantResult handle(Handle<N> handle) { return VariantResult(handle); }

  bool is_owned() const { return value_.index() == 0; }
  bool is_handle() const { return value_.index() == 1; }
  N* as_owned() { return std::get_if<0>(&value_); }
  const Handle<N>* as_handle() const { return std::get_if<1>(&value_); }
  N into_owned() && { return std::get<0>(std::move(value_)); }

 private:
  explicit VariantResult(N node) : value_(std::in_place_index<0>, std::move(node)) {}
  explicit VariantResult(Handle<N> handle) : value_(std::in_place_index<1>, handle) {}

  std::variant<N, Handle<N>> value_;
};

// A named recipe for a ready-to-use node of the entry's type.
template <class N, class G>
struct Variant {
  std::string name;
  std::function<VariantResult<N>(G&)> constructor;
};

// Everything the registry knows about creating nodes of one type.
template <class N, class G>
class GraphNodeConstructor {
 public:
  using DefaultConstructor = std::function<N()>;

  // Makes a new N holding the type's default value; what file reading uses.
  DefaultConstructor default_constructor;
  // In the order they were added.
  std::vector<Variant<N, G>> variants;
  std::string_view group;  // empty: no group
  std::string_view assembly_name;

  // The entry of T: its default value, no variants, no group, T's package name.
  template <class T>
  static GraphNodeConstructor of() {
    GraphNodeConstructor entry;
    // A plain function: every type's entry then shares one std::function handler.
    entry.default_constructor = &NodeHolderTraits<N>::template make_default<T>;
    entry.assembly_name = Reflector<T>::assembly_name_text;
    return entry;
  }

  GraphNodeConstructor&& with_variant(std::string name, std::function<VariantResult<N>(G&)> constructor) && {
    variants.push_back(Variant<N, G>{std::move(name), std::move(constructor)});
    return std::move(*this);
  }
  GraphNodeConstructor&& with_group(std::string_view text) && {
    group = text;
    return std::move(*this);
  }
};

namespace constructor_detail {
[[noreturn]] void panic_registered_twice(const Uuid& type_uuid);
}

template <class T, class N, class G>
concept ConstructorProvider = requires {
  { T::kTypeUuid } -> std::convertible_to<Uuid>;
  { T::constructor() } -> std::same_as<GraphNodeConstructor<N, G>>;
};

// The registry: one mutex, taken with the 10-second safe lock for every operation, over a map
// from type UUID to entry. Shared between the threads that read scene files.
template <class N, class G>
class GraphNodeConstructorContainer {
 public:
  using Entry = GraphNodeConstructor<N, G>;
  using Map = std::unordered_map<Uuid, Entry>;

  // The locked map, for visiting every entry; the lock is held until the view is dropped.
  class MapView {
   public:
    Map& operator*() const { return *map_; }
    Map* operator->() const { return map_; }
    Map& get() const { return *map_; }

   private:
    friend class GraphNodeConstructorContainer;
    MapView(std::unique_lock<std::timed_mutex> lock, Map& map) : lock_(std::move(lock)), map_(&map) {}

    std::unique_lock<std::timed_mutex> lock_;
    Map* map_;
  };

  GraphNodeConstructorContainer() = default;
  // Takes the other registry's entries (under its lock) with a lock of its own: a registry is
  // filled where it is made and then handed to its owner.
  GraphNodeConstructorContainer(GraphNodeConstructorContainer&& other) : map_(std::move(*other.map())) {}
  GraphNodeConstructorContainer(const GraphNodeConstructorContainer&) = delete;
  GraphNodeConstructorContainer& operator=(const GraphNodeConstructorContainer&) = delete;

  // Registers T under its type UUID. Registering a UUID twice is a broken invariant: the new
  // entry replaces the old one, the lock is released and the program stops.
  template <class T>
  requires ConstructorProvider<T, N, G>
  void add() {
    add_entry(Uuid(T::kTypeUuid), [] { return T::constructor(); });
  }

  // The same steps with an entry built in place by `make` (under the lock): for the instances of
  // generic types, which cannot each declare their own constructor.
  template <class Make>
  requires std::same_as<std::invoke_result_t<Make>, Entry>
  void add_entry(const Uuid& type_uuid, Make&& make) {
    std::optional<Entry> replaced;
    {
      const auto lock = safe_lock(mutex_);
      Entry entry = std::forward<Make>(make)();
      if (const auto found = map_.find(type_uuid); found != map_.end()) {
        replaced.emplace(std::exchange(found->second, std::move(entry)));
      } else {
        map_.emplace(type_uuid, std::move(entry));
      }
    }
    if (replaced) constructor_detail::panic_registered_twice(type_uuid);
  }

  // A new blank node of the registered type; nothing for an unknown UUID. The constructor is
  // copied under the lock and run after it is released, so a node that reads nested nodes
  // through this registry while it is made never waits for its own lock.
  std::optional<N> try_create(const Uuid& type_uuid) const {
    typename Entry::DefaultConstructor make;
    {
      const auto lock = safe_lock(mutex_);
      const auto found = map_.find(type_uuid);
      if (found == map_.end()) return std::nullopt;
      make = found->second.default_constructor;
    }
    return make();
  }

  MapView map() { return MapView(safe_lock(mutex_), map_); }

  std::optional<Entry> remove(const Uuid& type_uuid) {
    const auto lock = safe_lock(mutex_);
    const auto found = map_.find(type_uuid);
    if (found == map_.end()) return std::nullopt;
    Entry entry = std::move(found->second);
    map_.erase(found);
    return entry;
  }

  // What a plugin reload does: the UUIDs of the entries whose assembly name equals `name`, byte
  // for byte, are collected under one lock, then each is removed under its own. Returns how
  // many were removed.
  usize remove_assembly(std::string_view name) {
    std::vector<Uuid> doomed;
    {
      const MapView view = map();
      for (const auto& [uuid, entry] : *view)
        if (entry.assembly_name == name) doomed.push_back(uuid);
    }
    usize removed = 0;
    for (const Uuid& uuid : doomed) removed += remove(uuid).has_value();
    return removed;
  }

  usize len() const {
    const auto lock = safe_lock(mutex_);
    return map_.size();
  }

 private:
  mutable std::timed_mutex mutex_;
  Map map_;
};

}  // namespace torvu
