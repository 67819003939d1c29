#pragma once

// The shared steps of the reflection walks (the library's own, and the node handle remap's). Most types answer "none" to a view through
// one shared function per view, so comparing a table's pointer with it skips the call; a type
// whose table holds another function is asked as before (a forwarding type may still answer
// none).
#include <algorithm>
#include <optional>
#include <span>

#include "torvu-core/reflect/reflector.hpp"

namespace torvu::walk_contents {

using HandleMutCallback = FunctionRef<void(std::optional<ReflectHandleMut>)>;
using VariableMutCallback = FunctionRef<void(std::optional<ReflectInheritableVariableMut>)>;
using ArrayMutCallback = FunctionRef<void(std::optional<ReflectArrayMut>)>;
using MapMutCallback = FunctionRef<void(std::optional<ReflectHashMapMut>)>;

inline bool is_ignored(const ReflectMut& object, std::span<const TypeId> ignored) {
  return std::find(ignored.begin(), ignored.end(), object.type_id()) != ignored.end();
}

// The table's answer, without a call for the types sharing the plain "none".
inline bool holds_no_variables(const ReflectVTable& table) {
  return table.no_variables_inside == &reflect_detail::holds_none || table.holds_no_variables();
}

// The wrapped value's answer, without reaching the value.
inline bool value_holds_no_variables(const ReflectInheritableVariableMut& variable) {
  const auto answer = variable.variable_vtable()->value_no_variables_inside;
  return answer != nullptr && answer();
}

inline bool may_be_handle(const ReflectVTable& table) {
  return table.as_handle_mut != &reflect_detail::answer_none_mut<HandleMutCallback>;
}

inline bool may_be_variable(const ReflectVTable& table) {
  return table.as_inheritable_variable_mut != &reflect_detail::answer_none_mut<VariableMutCallback>;
}

// Passes the variable `object` is to `found` and returns true, or returns false.
template <class Found>
bool as_variable(const ReflectMut& object, Found&& found) {
  const ReflectVTable& table = *object.vtable();
  if (table.variable_shape != nullptr) {
    found(ReflectInheritableVariableMut(object, table.variable_shape));
    return true;
  }
  if (!may_be_variable(table)) return false;
  bool is_variable = false;
  object.as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> variable) {
    if (!variable) return;
    is_variable = true;
    found(*variable);
  });
  return is_variable;
}

// Which field listing a walk enters: the writable one, or the one for a walk that changes only
// variables' flags (ReflectVTable::variable_fields_mut), which leaves out fields that hold none.
enum class Listing : u8 { Writable, VariableFields };

// What an object that is no inheritable variable holds, in the walks' order: the elements of an
// array, else the values of a map (never its keys), else the fields.
template <Listing L = Listing::Writable, class Visit>
void for_each_content(const ReflectMut& object, Visit&& visit) {
  const ReflectVTable& table = *object.vtable();
  bool descended = false;
  if (table.as_array_mut != &reflect_detail::answer_none_mut<ArrayMutCallback>) {
    object.as_array_mut([&](std::optional<ReflectArrayMut> array) {
      if (!array) return;
      descended = true;
      const usize length = array->reflect_len();
      for (usize i = 0; i < length; ++i) {
        if (auto element = array->reflect_index_mut(i)) visit(*element);
      }
    });
    if (descended) return;
  }
  if (table.as_hash_map_mut != &reflect_detail::answer_none_mut<MapMutCallback>) {
    object.as_hash_map_mut([&](std::optional<ReflectHashMapMut> map) {
      if (!map) return;
      descended = true;
      const usize length = map->reflect_len();
      for (usize i = 0; i < length; ++i) {
        if (auto value = map->reflect_get_nth_value_mut(i)) visit(*value);
      }
    });
    if (descended) return;
  }
  if (table.fields_mut == &reflect_detail::list_nothing_mut) return;
  const auto each = [&](std::span<FieldMut> fields) {
    for (const FieldMut& field : fields) visit(field.value.field_value_as_reflect_mut());
  };
  if constexpr (L == Listing::VariableFields) {
    object.variable_fields_mut(each);
  } else {
    object.fields_mut(each);
  }
}

}  // namespace torvu::walk_contents
