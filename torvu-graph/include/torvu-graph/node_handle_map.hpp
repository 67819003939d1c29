#pragma once

// The record of one subtree copy: which source node became which copy. Remapping walks a copied
// node through reflection and rewrites every node handle stored in it through the record, so
// that the copies refer to each other instead of to the source nodes.
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>

#include "torvu-core/function_ref.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

namespace node_handle_map_detail {

// What the walks need to know of the node type: the handle type that names a node exactly, the
// node type that other handle kinds must list among their derived types, and the record.
struct NodeHandleTypes {
  TypeId handle_type;
  TypeId node_type;
};
using Lookup = FunctionRef<std::optional<ErasedHandle>(ErasedHandle)>;

void remap_handles_any(ReflectMut value, std::string_view node_name, std::span<const TypeId> ignored,
                       NodeHandleTypes types, Lookup lookup);
void remap_inheritable_handles_internal(ReflectMut value, std::string_view node_name, bool remap,
                                        std::span<const TypeId> ignored, NodeHandleTypes types, Lookup lookup);

}  // namespace node_handle_map_detail

// N must offer `name()` (used in warnings) and be reflected.
template <class N>
class NodeHandleMap {
 public:
  using Map = std::unordered_map<Handle<N>, Handle<N>>;

  // A key that is present gets the new value.
  void insert(Handle<N> source, Handle<N> copy) { map_.insert_or_assign(source, copy); }
  std::optional<Handle<N>> get(Handle<N> source) const {
    const auto it = map_.find(source);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  bool contains(Handle<N> source) const { return map_.contains(source); }
  usize size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  const Map& inner() const { return map_; }
  Map& inner_mut() { return map_; }

  // Rewrites every node handle found in `node`. A handle to a node that was not copied no
  // longer names anything meaningful in the destination: it is cleared, with a warning.
  void remap_handles(N& node, std::span<const TypeId> ignored) const {
    const std::string name(node.name());
    remap_handles_any(ReflectMut::of(node), name, ignored);
  }

  // Rewrites only the handles held, at any depth, inside inheritable properties that still
  // follow their prefab (not MODIFIED).
  void remap_inheritable_handles(N& node, std::span<const TypeId> ignored) const {
    const std::string name(node.name());
    remap_inheritable_handles_internal(ReflectMut::of(node), name, false, ignored);
  }

  void remap_handles_any(ReflectMut value, std::string_view node_name, std::span<const TypeId> ignored) const {
    node_handle_map_detail::remap_handles_any(value, node_name, ignored, types(), lookup_fn());
  }
  void remap_inheritable_handles_internal(ReflectMut value, std::string_view node_name, bool remap,
                                          std::span<const TypeId> ignored) const {
    node_handle_map_detail::remap_inheritable_handles_internal(value, node_name, remap, ignored, types(),
                                                               lookup_fn());
  }

 private:
  static node_handle_map_detail::NodeHandleTypes types() {
    return {TypeId::of<Handle<N>>(), TypeId::of<N>()};
  }
  auto lookup_fn() const {
    return [this](ErasedHandle source) -> std::optional<ErasedHandle> {
      const auto it = map_.find(Handle<N>(source));
      if (it == map_.end()) return std::nullopt;
      return it->second.to_erased();
    };
  }

  Map map_;
};

}  // namespace torvu
