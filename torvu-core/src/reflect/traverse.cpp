#include "torvu-core/reflect/traverse.hpp"

#include <algorithm>

namespace torvu {

void apply_recursively_mut(ReflectMut object, FunctionRef<void(ReflectMut)> f,
                           std::span<const TypeId> ignored) {
  if (std::find(ignored.begin(), ignored.end(), object.type_id()) != ignored.end()) return;
  f(object);

  // The first form the object gives is the one walked, in this order.
  bool descended = false;
  object.as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> variable) {
    if (!variable) return;
    descended = true;
    apply_recursively_mut(variable->inner_value_mut(), f, ignored);
  });
  if (descended) return;

  object.as_array_mut([&](std::optional<ReflectArrayMut> array) {
    if (!array) return;
    descended = true;
    const usize length = array->reflect_len();
    for (usize i = 0; i < length; ++i) {
      if (auto element = array->reflect_index_mut(i)) apply_recursively_mut(*element, f, ignored);
    }
  });
  if (descended) return;

  object.as_hash_map_mut([&](std::optional<ReflectHashMapMut> map) {
    if (!map) return;
    descended = true;
    const usize length = map->reflect_len();
    for (usize i = 0; i < length; ++i) {
      if (auto value = map->reflect_get_nth_value_mut(i)) apply_recursively_mut(*value, f, ignored);
    }
  });
  if (descended) return;

  object.fields_mut([&](std::span<FieldMut> fields) {
    for (const FieldMut& field : fields)
      apply_recursively_mut(field.value.field_value_as_reflect_mut(), f, ignored);
  });
}

}  // namespace torvu
