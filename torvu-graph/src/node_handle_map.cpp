#include "torvu-graph/node_handle_map.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/walk_contents.hpp"

namespace torvu::node_handle_map_detail {

namespace node_handle_map_cpp {

bool names_node_kind(const ReflectRef& handle, TypeId node_type) {
  const std::span<const TypeId> derived = handle.query_derived_types();
  return std::find(derived.begin(), derived.end(), node_type) != derived.end();
}

// Rewrites one handle through the record. A handle that the record does not know named a node
// outside the copied subtree: left alone it would name whatever sits at that slot of the
// destination graph, so it is cleared.
void rewrite(const ReflectHandleMut& handle, std::string_view node_name, Lookup lookup) {
  if (!handle.reflect_is_some()) return;
  const ErasedHandle old = handle.reflect_as_erased();
  if (const std::optional<ErasedHandle> copy = lookup(old)) {
    handle.reflect_set_index(copy->index());
    handle.reflect_set_generation(copy->generation());
    return;
  }
  Log::warn(fmt::format("Failed to remap handle {}:{} of node {}! The handle is set to none.", old.index(),
                        old.generation(), node_name));
  handle.reflect_set_index(0);
  handle.reflect_set_generation(0);
}

// Rewrites `value` when it is a node handle; true when it was a handle of any kind (nothing
// more to walk inside it).
bool try_rewrite_handle(const ReflectMut& value, std::string_view node_name, bool remap, NodeHandleTypes types,
                        Lookup lookup) {
  if (!walk_contents::may_be_handle(*value.vtable())) return false;
  bool was_handle = false;
  value.as_handle_mut([&](std::optional<ReflectHandleMut> handle) {
    if (!handle) return;
    was_handle = true;
    if (!remap) return;
    if (value.type_id() == types.handle_type || names_node_kind(value, types.node_type)) {
      rewrite(*handle, node_name, lookup);
    }
  });
  return was_handle;
}

}  // namespace node_handle_map_cpp

using namespace node_handle_map_cpp;
using walk_contents::as_variable;
using walk_contents::is_ignored;

void remap_handles_any(ReflectMut value, std::string_view node_name, std::span<const TypeId> ignored,
                       NodeHandleTypes types, Lookup lookup) {
  if (is_ignored(value, ignored)) return;
  if (try_rewrite_handle(value, node_name, true, types, lookup)) return;
  // The inner value is reached without marking the property modified.
  if (as_variable(value, [&](const ReflectInheritableVariableMut& variable) {
        remap_handles_any(variable.inner_value_mut(), node_name, ignored, types, lookup);
      }))
    return;
  walk_contents::for_each_content(value,
                                  [&](ReflectMut part) { remap_handles_any(part, node_name, ignored, types, lookup); });
}

void remap_inheritable_handles_internal(ReflectMut value, std::string_view node_name, bool remap,
                                        std::span<const TypeId> ignored, NodeHandleTypes types, Lookup lookup) {
  if (is_ignored(value, ignored)) return;
  if (as_variable(value, [&](const ReflectInheritableVariableMut& variable) {
        if (variable.is_modified()) return;
        remap_inheritable_handles_internal(variable.inner_value_mut(), node_name, true, ignored, types, lookup);
      }))
    return;
  if (try_rewrite_handle(value, node_name, remap, types, lookup)) return;
  walk_contents::for_each_content(value, [&](ReflectMut part) {
    remap_inheritable_handles_internal(part, node_name, remap, ignored, types, lookup);
  });
}

}  // namespace torvu::node_handle_map_detail
