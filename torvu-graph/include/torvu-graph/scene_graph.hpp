#pragma once

// The tree interface shared by the scene graph and the user-interface tree: how a tree of pooled
// nodes is edited (put a node at a handle, remove a subtree, link a node under a parent, detach
// a node) and the searches written once over it.
//
// A node type N offers, for the searches and the prefab algorithms:
//   Handle<N> parent() const;
//   std::span<const Handle<N>> children() const;
//   std::optional<AnyRef> query_component_ref(TypeId type) const;  // the part of that type, if any
#include <fmt/core.h>

#include <concepts>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "torvu-core/pool/handle.hpp"
#include "torvu-core/pool/pool_error.hpp"
#include "torvu-core/reflect/reflect.hpp"

namespace torvu {

template <class N>
concept SceneGraphNode = requires(const N& node, TypeId type) {
  { node.parent() } -> std::convertible_to<Handle<N>>;
  { node.children() } -> std::convertible_to<std::span<const Handle<N>>>;
  { node.query_component_ref(type) } -> std::same_as<std::optional<AnyRef>>;
};

// A link that would put a node under itself or one of its descendants; nothing was changed.
struct LinkError {
  ErasedHandle child;
  ErasedHandle parent;

  std::string to_string() const {
    return fmt::format("Unable to link node {} under node {}: the node would become its own ancestor!", child,
                       parent);
  }
  friend bool operator==(const LinkError&, const LinkError&) = default;
};

using LinkResult = std::expected<void, LinkError>;

template <class N>
class SceneGraph {
 public:
  virtual ~SceneGraph() = default;

  // ---- Structural operations (each graph supplies its own bookkeeping) -----------------------

  // Takes the node over and puts it at `handle` (generation 1 or more), linked under the root.
  virtual void add_node_at_handle(N node, Handle<N> handle) = 0;
  // Removes the node with its whole subtree.
  virtual void remove_node(Handle<N> handle) = 0;
  // Detaches `child` and appends it to `parent`'s children. Refused when `parent` is `child`
  // or lies below it.
  [[nodiscard]] virtual LinkResult link_nodes(Handle<N> child, Handle<N> parent) = 0;
  // Detaches the node from its parent; it stays in the graph.
  virtual void isolate_node(Handle<N> handle) = 0;

  // ---- Node access the shared searches are written against -----------------------------------

  virtual std::expected<const N*, PoolError> try_get_node(Handle<N> handle) const = 0;
  virtual std::expected<N*, PoolError> try_get_node_mut(Handle<N> handle) = 0;

  bool is_valid_handle(Handle<N> handle) const { return try_get_node(handle).has_value(); }

  // Handles typed to a node subtype are plain node handles here.
  template <class A, class B>
    requires(!std::is_same_v<A, N> || !std::is_same_v<B, N>)
  [[nodiscard]] LinkResult link_nodes(Handle<A> child, Handle<B> parent) {
    return link_nodes(child.template transmute<N>(), parent.template transmute<N>());
  }

  // The first node, depth-first in pre-order from `start` (the start itself first), that the
  // predicate accepts; none for a dead start.
  template <class P>
    requires std::predicate<P&, const N&>
  std::optional<std::pair<Handle<N>, const N*>> find(Handle<N> start, P&& predicate) const {
    std::vector<Handle<N>> stack{start};
    while (!stack.empty()) {
      const Handle<N> handle = stack.back();
      stack.pop_back();
      auto node = try_get_node(handle);
      if (!node) continue;
      if (predicate(**node)) return std::pair<Handle<N>, const N*>(handle, *node);
      const std::span<const Handle<N>> children = (*node)->children();
      for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
    return std::nullopt;
  }

  // From `start` towards the root: the first node that provides a component of type T. A node
  // that provides a component of the asked type which is not really a T ends the search.
  template <class T>
  std::optional<std::pair<Handle<N>, const T*>> find_component_up(Handle<N> start) const {
    Handle<N> handle = start;
    // Bounded so that a damaged parent chain cannot loop.
    for (usize steps = 0; steps <= kMaxAncestorWalk; ++steps) {
      auto node = try_get_node(handle);
      if (!node) return std::nullopt;
      if (const std::optional<AnyRef> component = (*node)->query_component_ref(TypeId::of<T>())) {
        const T* typed = component->template downcast<T>();
        if (typed == nullptr) return std::nullopt;
        return std::pair<Handle<N>, const T*>(handle, typed);
      }
      handle = (*node)->parent();
    }
    return std::nullopt;
  }

  // The node's component of type T, or why there is none.
  template <class T>
  std::expected<const T*, PoolError> try_get_of_type(Handle<N> handle) const {
    auto node = try_get_node(handle);
    if (!node) return std::unexpected(node.error());
    const std::optional<AnyRef> component = (*node)->query_component_ref(TypeId::of<T>());
    if (!component) return std::unexpected(PoolError::no_such_component(handle));
    const T* typed = component->template downcast<T>();
    if (typed == nullptr) return std::unexpected(PoolError::wrong_type(handle));
    return typed;
  }

  // Whether `ancestor` is `handle` itself or lies on the parent chain above it.
  bool is_same_or_ancestor(Handle<N> ancestor, Handle<N> handle) const {
    for (usize steps = 0; steps <= kMaxAncestorWalk; ++steps) {
      if (handle == ancestor) return true;
      auto node = try_get_node(handle);
      if (!node) return false;
      handle = (*node)->parent();
    }
    // Longer than any tree a pool can hold: the chain loops.
    return true;
  }

 protected:
  static constexpr usize kMaxAncestorWalk = 1ull << 32;
};

}  // namespace torvu
