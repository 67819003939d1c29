#pragma once

// The prefab algorithms shared by the scene graph and the user-interface tree: matching the
// nodes of prefab instances with their prefab counterparts and inheriting the values they have
// not changed, then bringing every instance in step with its prefab (deleting nodes the prefab
// lost, instantiating nodes it gained).
//
// A graph type G describes itself to them with a specialisation of PrefabTraits<G>:
//   using Node;                 // the node holder
//   using Resource;             // the shared prefab handle a node may carry
//   using Prefab;               // the prefab's data
//   static u32 record_count(const G&);  static Handle<Node> handle_at(const G&, u32 index);
//   static const std::optional<Resource>& resource(const Node&);
//   static Handle<Node> original_handle(const Node&);
//   static void set_original_handle(Node&, Handle<Node>);
//   static bool is_instance_root(const Node&);
//   static Handle<Node> self_handle(const Node&);
//   static std::string_view name(const Node&);
//   static TypeId object_type(const Node&);      // the concrete type of the node object
//   // `f` gets the prefab data while the resource is locked, or null when it is not loaded or
//   // holds other data.
//   static void with_prefab(const Resource&, FunctionRef<void(const Prefab*)> f);
//   static const G& prefab_graph(const Prefab&);
//   static NodeMapping mapping(const Prefab&);
//   static std::string_view kind_text(const Resource&);  // "Embedded" or "External", unlocked
//   static bool same_resource(const Resource&, const Resource&);  // one shared object
//   // Replaces the node at `handle` by a copy of `prefab_node` that keeps the instance's base.
//   static void replace_with_type_of(G&, Handle<Node> handle, const Node& prefab_node, std::span<const TypeId>);
#include <fmt/format.h>

#include <optional>
#include <span>
#include <type_traits>
#include <string_view>
#include <utility>
#include <vector>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/variable/inherit_properties.hpp"
#include "torvu-graph/node_handle_map.hpp"
#include "torvu-graph/node_mapping.hpp"
#include "torvu-graph/scene_graph.hpp"

namespace torvu {

template <class G>
struct PrefabTraits;

namespace prefab_detail {

template <class G, class N>
const N& live_node(const G& graph, Handle<N> handle) {
  auto node = graph.try_get_node(handle);
  if (!node) panic("The handle must be valid!");
  return **node;
}

// The prefab node an instance node matches.
template <class G, class N>
std::optional<Handle<N>> find_counterpart(const G& prefab_graph, NodeMapping mapping, const N& instance_node) {
  using Traits = PrefabTraits<G>;
  if (mapping == NodeMapping::UseHandles) {
    const Handle<N> original = Traits::original_handle(instance_node);
    if (prefab_graph.is_valid_handle(original)) return original;
    return std::nullopt;
  }
  const std::string_view name = Traits::name(instance_node);
  const u32 count = Traits::record_count(prefab_graph);
  for (u32 index = 0; index < count; ++index) {
    const Handle<N> handle = Traits::handle_at(prefab_graph, index);
    auto candidate = prefab_graph.try_get_node(handle);
    if (candidate && Traits::name(**candidate) == name) return handle;
  }
  return std::nullopt;
}

// The node of `root`'s subtree whose original handle is `original`.
template <class G, class N>
std::optional<Handle<N>> find_by_original(const G& graph, Handle<N> root, Handle<N> original) {
  const auto found =
      graph.find(root, [&](const N& node) { return PrefabTraits<G>::original_handle(node) == original; });
  if (!found) return std::nullopt;
  return found->first;
}

}  // namespace prefab_detail

// For every node of a prefab instance (pool order): find its prefab counterpart, let
// `before_inherit(prefab node, instance node)` copy what must come first, fix the node's type
// when the prefab's differs, and inherit every inheritable property it has not changed.
template <class G, class N = typename PrefabTraits<G>::Node>
void restore_original_handles_and_inherit_properties(G& graph, std::span<const TypeId> ignored,
                                                     std::type_identity_t<FunctionRef<void(const N&, N&)>> before_inherit) {
  using Traits = PrefabTraits<G>;
  using Prefab = typename Traits::Prefab;
  const u32 count = Traits::record_count(graph);
  for (u32 index = 0; index < count; ++index) {
    const Handle<N> handle = Traits::handle_at(graph, index);
    auto found = graph.try_get_node_mut(handle);
    if (!found) continue;
    const auto resource = Traits::resource(**found);  // a shared copy: the node may be replaced
    if (!resource) continue;
    // Asked before the resource is locked for the work below.
    const std::string_view kind = Traits::kind_text(*resource);
    Traits::with_prefab(*resource, [&](const Prefab* prefab) {
      if (prefab == nullptr) return;
      const G& prefab_graph = Traits::prefab_graph(*prefab);
      N* node = *graph.try_get_node_mut(handle);
      const std::optional<Handle<N>> counterpart =
          prefab_detail::find_counterpart(prefab_graph, Traits::mapping(*prefab), *node);
      if (!counterpart) {
        Log::warn(fmt::format("Unable to find original handle for node {}. The node will be removed!",
                              Traits::name(*node)));
        return;
      }
      Traits::set_original_handle(*node, *counterpart);
      const N& prefab_node = prefab_detail::live_node(prefab_graph, *counterpart);
      before_inherit(prefab_node, *node);
      if (Traits::object_type(*node) != Traits::object_type(prefab_node)) {
        const Handle<N> self = Traits::self_handle(*node);
        Log::warn(fmt::format(
            "Node {}({}:{}) instance have different type than in the respective parent asset {}. The type will "
            "be fixed.",
            Traits::name(*node), self.index(), self.generation(), kind));
        Traits::replace_with_type_of(graph, handle, prefab_node, ignored);
        node = *graph.try_get_node_mut(handle);
      }
      // The walk logs every mismatched property itself and goes on with the next one.
      (void)try_inherit_properties(ReflectMut::of(*node), ReflectRef::of(prefab_node), ignored);
    });
  }
  Log::info("Original handles resolved!");
}

template <class G>
using InstanceList =
    std::vector<std::pair<Handle<typename PrefabTraits<G>::Node>, typename PrefabTraits<G>::Resource>>;

// `instantiate(resource, prefab, prefab node, graph)` copies the prefab node with its subtree
// into the graph and answers the copy's root with the map of the copy.
template <class G, class N = typename PrefabTraits<G>::Node>
using Instantiate = FunctionRef<std::pair<Handle<N>, NodeHandleMap<N>>(
    const typename PrefabTraits<G>::Resource&, const typename PrefabTraits<G>::Prefab&, Handle<N>, G&)>;

// Brings every prefab instance in step with its prefab: instance nodes whose counterpart is gone
// (or whose prefab failed to load) are deleted with their subtrees, prefab nodes the instance
// lacks are instantiated and attached. Answers the instance roots with their prefabs.
template <class G, class N = typename PrefabTraits<G>::Node>
InstanceList<G> restore_integrity(G& graph, std::type_identity_t<Instantiate<G>> instantiate) {
  using Traits = PrefabTraits<G>;
  using Prefab = typename Traits::Prefab;
  Log::info("Checking integrity...");

  InstanceList<G> instances;
  const u32 count = Traits::record_count(graph);
  for (u32 index = 0; index < count; ++index) {
    const Handle<N> handle = Traits::handle_at(graph, index);
    auto node = graph.try_get_node(handle);
    if (!node || !Traits::is_instance_root(**node)) continue;
    if (const auto& resource = Traits::resource(**node)) {
      instances.emplace_back(handle, *resource);
    } else {
      Log::warn(fmt::format("Node {} is marked as an instance root, but has no prefab! It is left as it is.",
                            Traits::name(**node)));
    }
  }

  usize restored = 0;
  for (const auto& [root, root_resource] : instances) {
    // An instance attached below a node that an earlier instance deleted is gone with it.
    if (!graph.is_valid_handle(root)) continue;

    std::vector<Handle<N>> doomed;
    std::vector<Handle<N>> stack{root};
    while (!stack.empty()) {
      const Handle<N> handle = stack.back();
      stack.pop_back();
      const N& node = prefab_detail::live_node(graph, handle);
      for (const Handle<N> child : node.children()) stack.push_back(child);
      const auto& resource = Traits::resource(node);
      if (!resource) continue;
      Traits::with_prefab(*resource, [&](const Prefab* prefab) {
        const Handle<N> self = Traits::self_handle(node);
        if (prefab != nullptr) {
          if (Traits::prefab_graph(*prefab).is_valid_handle(Traits::original_handle(node))) return;
          Log::warn(fmt::format(
              "Node {} ({}:{}) and its children will be deleted, because it does not exist in the parent asset!",
              Traits::name(node), self.index(), self.generation()));
        } else {
          Log::warn(fmt::format(
              "Node {} ({}:{}) and its children will be deleted, because its parent asset failed to load!",
              Traits::name(node), self.index(), self.generation()));
        }
        doomed.push_back(self);
      });
    }
    for (const Handle<N> handle : doomed) {
      if (graph.is_valid_handle(handle)) graph.remove_node(handle);
    }

    const std::string_view kind = Traits::kind_text(root_resource);
    Traits::with_prefab(root_resource, [&](const Prefab* prefab) {
      if (prefab == nullptr || !graph.is_valid_handle(root)) return;
      const N& root_node = prefab_detail::live_node(graph, root);
      const Handle<N> root_original = Traits::original_handle(root_node);
      if (root_original.is_none()) {
        Log::warn(fmt::format("There is an instance of resource {} but original node {} cannot be found!",
                              kind, Traits::name(root_node)));
        return;
      }
      const G& prefab_graph = Traits::prefab_graph(*prefab);
      std::vector<Handle<N>> prefab_stack{root_original};
      while (!prefab_stack.empty()) {
        const Handle<N> prefab_handle = prefab_stack.back();
        prefab_stack.pop_back();
        const N& prefab_node = prefab_detail::live_node(prefab_graph, prefab_handle);
        if (prefab_handle != prefab_graph.root() &&
            !prefab_detail::find_by_original(graph, root, prefab_handle)) {
          Log::warn(fmt::format("Instance of node {} is missing. Restoring integrity...", Traits::name(prefab_node)));
          auto [copy, map] = instantiate(root_resource, *prefab, prefab_handle, graph);
          restored += map.size();
          Handle<N> attach_to = root;
          if (prefab_node.parent().is_some()) {
            if (const auto parent_copy = prefab_detail::find_by_original(graph, root, prefab_node.parent())) {
              attach_to = *parent_copy;
            }
          }
          if (auto linked = graph.link_nodes(copy, attach_to); !linked) Log::err(linked.error().to_string());
        }
        for (const Handle<N> child : prefab_node.children()) prefab_stack.push_back(child);
      }
    });
  }
  Log::info(fmt::format("Integrity restored for {} instances! {} new nodes were added!", instances.size(), restored));
  return instances;
}

// After inheritance the handles copied from the prefab name prefab nodes: rewrite them, inside
// the properties that still follow the prefab, to the instance's own nodes.
template <class G, class N = typename PrefabTraits<G>::Node>
void remap_instance_handles(G& graph, const InstanceList<G>& instances, std::span<const TypeId> ignored) {
  using Traits = PrefabTraits<G>;
  for (const auto& [root, resource] : instances) {
    NodeHandleMap<N> map;
    std::vector<Handle<N>> stack{root};
    while (!stack.empty()) {
      const Handle<N> handle = stack.back();
      stack.pop_back();
      auto node = graph.try_get_node(handle);
      if (!node) continue;
      for (const Handle<N> child : (*node)->children()) stack.push_back(child);
      const auto& own = Traits::resource(**node);
      if (!own || !Traits::same_resource(*own, resource)) continue;
      const Handle<N> original = Traits::original_handle(**node);
      if (map.contains(original)) {
        Log::warn(fmt::format(
            "There are multiple original nodes for {}! Previous was {}. This can happen if a respective node was "
            "deleted.",
            handle.debug(), original.debug()));
      }
      map.insert(original, handle);
    }
    for (const auto& [original, copy] : map.inner()) {
      auto node = graph.try_get_node_mut(copy);
      if (node) map.remap_inheritable_handles(**node, ignored);
    }
  }
}

}  // namespace torvu
