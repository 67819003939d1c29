#pragma once

// What a reflection table of T answers beside its fields and by-name access, as texts, for tests
// that hold a table made from a shared body to the one the general builder makes: two tables
// answer alike exactly when the lists are equal.
#include <string>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/reflect/reflect.hpp"

namespace torvu::table_answers {

// Identity and texts, which optional slots are filled, the held-types answers.
template <class T>
void describe_slots(const ReflectVTable& table, std::vector<std::string>& out) {
  const auto slot = [&](const char* name, const void* p) { out.push_back(fmt::format("{} {}", name, p != nullptr)); };
  out.push_back(fmt::format("type {} {} '{}' {}", table.type_id == TypeId::of<T>(), table.own_type_name,
                            table.doc_text, table.assembly_name_text));
  slot("type_name", reinterpret_cast<const void*>(table.type_name));
  slot("doc", reinterpret_cast<const void*>(table.doc));
  slot("assembly_name", reinterpret_cast<const void*>(table.assembly_name));
  slot("as_any", reinterpret_cast<const void*>(table.as_any));
  slot("as_any_mut", reinterpret_cast<const void*>(table.as_any_mut));
  slot("as_reflect", reinterpret_cast<const void*>(table.as_reflect));
  slot("as_reflect_mut", reinterpret_cast<const void*>(table.as_reflect_mut));
  slot("variable_fields_mut", reinterpret_cast<const void*>(table.variable_fields_mut));
  slot("variable_shape", table.variable_shape);
  out.push_back(fmt::format("holds {} {}", table.holds_no_variables(), table.holds_same_types()));
}

// How many of the ten views answer none.
inline void describe_views(const ReflectMut& view, std::vector<std::string>& out) {
  int none = 0;
  view.as_array([&](auto v) { none += !v; });
  view.as_list([&](auto v) { none += !v; });
  view.as_inheritable_variable([&](auto v) { none += !v; });
  view.as_hash_map([&](auto v) { none += !v; });
  view.as_handle([&](auto v) { none += !v; });
  view.as_array_mut([&](auto v) { none += !v; });
  view.as_list_mut([&](auto v) { none += !v; });
  view.as_inheritable_variable_mut([&](auto v) { none += !v; });
  view.as_hash_map_mut([&](auto v) { none += !v; });
  view.as_handle_mut([&](auto v) { none += !v; });
  out.push_back(fmt::format("views none {}", none));
}

// The release of an owned value into an `AnyBox` keeps its type and address.
template <class T>
void describe_release(const ReflectVTable& table, T* owned, std::vector<std::string>& out) {
  AnyBox any = table.into_any(owned);
  out.push_back(fmt::format("into_any {} {}", any.type_id() == TypeId::of<T>(), any.get().ptr == owned));
}

}  // namespace torvu::table_answers
