/*
 * Finds the resource handles reachable from a value through reflection, and picks from such a set
 * those registered at a given path. The walk offers each value to one view after another, and the
 * first that fits decides how to go on. Resources and number lists end a branch; arrays, wrapped
 * variables, maps and plain fields are entered one level deeper.
 */
#include "torvu-resource/used_resources.hpp"

#include <array>

#include "torvu-core/log.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-resource/resource_path.hpp"

namespace torvu {
namespace used_resources_detail {

// A list of numbers cannot hold a resource, so the walk can skip it whole instead of making a
// reflected call for each element of, say, a large buffer.
bool is_number_list(TypeId type) {
  static const std::array<TypeId, 10> kNumberLists{
      TypeId::of<std::vector<u8>>(),  TypeId::of<std::vector<u16>>(), TypeId::of<std::vector<u32>>(),
      TypeId::of<std::vector<u64>>(), TypeId::of<std::vector<i8>>(),  TypeId::of<std::vector<i16>>(),
      TypeId::of<std::vector<i32>>(), TypeId::of<std::vector<i64>>(), TypeId::of<std::vector<f32>>(),
      TypeId::of<std::vector<f64>>(),
  };
  for (const TypeId list : kNumberLists) {
    if (list == type) return true;
  }
  return false;
}

// The top value has depth 0, and one at exactly the limit is still visited. The bound also ends
// the walk on values that lead back to themselves.
void walk(ReflectRef value, UsedResources& set, usize depth) {
  if (depth > kMaxUsedResourcesDepth) {
    Log::writeln_once(reinterpret_cast<usize>(&kMaxUsedResourcesDepth), LogLevel::Warning,
                      "Resources nested deeper than the walk's limit were not collected.");
    return;
  }
  // What the value presents: an inheritable variable presents the value it wraps.
  bool handled = false;
  value.as_any([&](AnyRef any) {
    if (is_number_list(any.type_id())) {
      handled = true;
    } else if (const UntypedResource* resource = any.downcast<UntypedResource>()) {
      // The resource's own data is not entered, so resources used only by that data are not
      // collected through it.
      set.insert(*resource);
      handled = true;
    }
  });
  if (handled) return;
  value.as_array([&](std::optional<ReflectArrayRef> array) {
    if (!array) return;
    // Set before the loop, so an empty array counts as handled too and does not fall through to
    // the views below.
    handled = true;
    const usize len = array->reflect_len();
    for (usize i = 0; i < len; ++i) {
      if (auto element = array->reflect_index(i)) walk(*element, set, depth + 1);
    }
  });
  if (handled) return;
  value.as_inheritable_variable([&](std::optional<ReflectInheritableVariableRef> variable) {
    if (!variable) return;
    handled = true;
    walk(variable->inner_value_ref(), set, depth + 1);
  });
  if (handled) return;
  value.as_hash_map([&](std::optional<ReflectHashMapRef> map) {
    if (!map) return;
    handled = true;
    const usize len = map->reflect_len();
    for (usize i = 0; i < len; ++i) {
      if (auto entry = map->reflect_get_at(i)) {
        walk(entry->first, set, depth + 1);
        walk(entry->second, set, depth + 1);
      }
    }
  });
  if (handled) return;
  // Last resort for plain structures. A value that reports no fields ends its branch here.
  value.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) walk(field.value.field_value_as_reflect(), set, depth + 1);
  });
}

}  // namespace used_resources_detail

void collect_used_resources(ReflectRef value, UsedResources& set) { used_resources_detail::walk(value, set, 0); }

std::vector<UntypedResource> resources_registered_at(const UsedResources& set, const ResourceManager& manager,
                                                     const std::filesystem::path& path) {
  std::vector<UntypedResource> selected;
  for (const UntypedResource& resource : set) {
    // Read before the manager state is taken, so the lock on the resource's header is already
    // released by then.
    const Uuid uuid = resource.resource_uuid();
    bool matches = false;
    {
      auto state = manager.state();
      const auto registered = state->resource_registry->lock()->uuid_to_path(uuid);
      // A resource whose uuid has no path in the registry does not match and is left out.
      matches = registered && resource_path::equal(*registered, path);
    }
    if (matches) selected.push_back(resource);
  }
  return selected;
}

}  // namespace torvu
