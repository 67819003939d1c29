#include "torvu-graph/node_handle_map.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "torvu-core/log.hpp"

namespace torvu::node_handle_map_detail {

namespace node_handle_map_cpp {

// Asked of every value the walks reach.
[[gnu::always_inline]] inline bool is_ignored(const ReflectRef& value, std::span<const TypeId> ignored) {
  const TypeId type = value.type_id();
  for (const TypeId& id : ignored)
    if (id == type) return true;
  return false;
}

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

// Most types answer "none" to a view through one shared function per view (reflector.hpp):
// comparing a table's slot with it skips the call, which a walk over every field of a node's
// copy would otherwise make five times for each plain value it reaches. A type whose slot holds
// another function is asked as before (a forwarding type may still answer none).
using HandleMutCallback = FunctionRef<void(std::optional<ReflectHandleMut>)>;
using VariableMutCallback = FunctionRef<void(std::optional<ReflectInheritableVariableMut>)>;
using ArrayMutCallback = FunctionRef<void(std::optional<ReflectArrayMut>)>;
using MapMutCallback = FunctionRef<void(std::optional<ReflectHashMapMut>)>;

bool may_be_handle(const ReflectVTable& table) {
  return table.as_handle_mut != &reflect_detail::answer_none_mut<HandleMutCallback>;
}

// Rewrites `value` when it is a node handle; true when it was a handle of any kind (nothing
// more to walk inside it).
bool try_rewrite_handle(const ReflectMut& value, std::string_view node_name, bool remap, NodeHandleTypes types,
                        Lookup lookup) {
  if (!may_be_handle(*value.vtable())) return false;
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

// Passes the inheritable variable `value` is to `found` and returns true, or returns false.
template <class Found>
bool as_variable(const ReflectMut& value, Found&& found) {
  const ReflectVTable& table = *value.vtable();
  if (table.variable_shape != nullptr) {
    found(ReflectInheritableVariableMut(value, table.variable_shape));
    return true;
  }
  if (table.as_inheritable_variable_mut == &reflect_detail::answer_none_mut<VariableMutCallback>) return false;
  bool inheritable = false;
  value.as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> variable) {
    if (!variable) return;
    inheritable = true;
    found(*variable);
  });
  return inheritable;
}

// The parts of a value that are neither a handle nor an inheritable property: array elements,
// else map values (never keys), else fields. `walk` is called for each.
template <class Walk>
void walk_parts(const ReflectMut& value, Walk&& walk) {
  const ReflectVTable& table = *value.vtable();
  bool descended = false;
  if (table.as_array_mut != &reflect_detail::answer_none_mut<ArrayMutCallback>) {
    value.as_array_mut([&](std::optional<ReflectArrayMut> array) {
      if (!array) return;
      descended = true;
      const usize length = array->reflect_len();
      for (usize i = 0; i < length; ++i) {
        if (auto element = array->reflect_index_mut(i)) walk(*element);
      }
    });
    if (descended) return;
  }
  if (table.as_hash_map_mut != &reflect_detail::answer_none_mut<MapMutCallback>) {
    value.as_hash_map_mut([&](std::optional<ReflectHashMapMut> map) {
      if (!map) return;
      descended = true;
      const usize length = map->reflect_len();
      for (usize i = 0; i < length; ++i) {
        if (auto element = map->reflect_get_nth_value_mut(i)) walk(*element);
      }
    });
    if (descended) return;
  }
  if (table.fields_mut == &reflect_detail::list_nothing_mut) return;
  value.fields_mut([&](std::span<FieldMut> fields) {
    for (const FieldMut& field : fields) walk(field.value.field_value_as_reflect_mut());
  });
}

}  // namespace node_handle_map_cpp

using namespace node_handle_map_cpp;

void remap_handles_any(ReflectMut value, std::string_view node_name, std::span<const TypeId> ignored,
                       NodeHandleTypes types, Lookup lookup) {
  if (is_ignored(value, ignored)) return;
  if (try_rewrite_handle(value, node_name, true, types, lookup)) return;
  // The inner value is reached without marking the property modified.
  if (as_variable(value, [&](const ReflectInheritableVariableMut& variable) {
        remap_handles_any(variable.inner_value_mut(), node_name, ignored, types, lookup);
      }))
    return;
  walk_parts(value, [&](ReflectMut part) { remap_handles_any(part, node_name, ignored, types, lookup); });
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
  walk_parts(value, [&](ReflectMut part) {
    remap_inheritable_handles_internal(part, node_name, remap, ignored, types, lookup);
  });
}

}  // namespace torvu::node_handle_map_detail
