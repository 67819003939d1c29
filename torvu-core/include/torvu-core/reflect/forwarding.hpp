#pragma once

// The reflector of wrappers that present another value: every operation goes to the content,
// reached through `Access`, which holds whatever guards the content (a borrow, a lock) for the
// duration of the call and its callback:
//   static void read(const T&, FunctionRef<void(ReflectRef)>);
//   static void write(T&, FunctionRef<void(ReflectMut)>);
// The wrapper keeps its own type identity, its own copy (`try_clone_box`) and `into_any`.
#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

template <class T, class Access>
struct ForwardingReflector : ReflectorDefaults {
  template <class Answer, class F>
  static Answer read_answer(const T& v, F&& ask) {
    Answer answer{};
    Access::read(v, [&](ReflectRef content) { answer = ask(content); });
    return answer;
  }

  static void fmt(const T& v, std::string& out, bool alternate) {
    Access::read(v, [&](ReflectRef c) { c.fmt(out, alternate); });
  }
  static std::span<const TypeId> query_derived_types(const T& v) {
    return read_answer<std::span<const TypeId>>(v, [](ReflectRef c) { return c.query_derived_types(); });
  }
  static std::string_view type_name(const T& v) {
    return read_answer<std::string_view>(v, [](ReflectRef c) { return c.type_name(); });
  }
  static std::string_view doc(const T& v) {
    return read_answer<std::string_view>(v, [](ReflectRef c) { return c.doc(); });
  }
  static std::string_view assembly_name(const T& v) {
    return read_answer<std::string_view>(v, [](ReflectRef c) { return c.assembly_name(); });
  }
  static void fields_ref(const T& v, FieldsRefCallback f) {
    Access::read(v, [&](ReflectRef c) { c.fields_ref(f); });
  }
  static void fields_mut(T& v, FieldsMutCallback f) {
    Access::write(v, [&](ReflectMut c) { c.fields_mut(f); });
  }
  static void as_any(const T& v, FunctionRef<void(AnyRef)> f) {
    Access::read(v, [&](ReflectRef c) { c.as_any(f); });
  }
  static void as_any_mut(T& v, FunctionRef<void(AnyMut)> f) {
    Access::write(v, [&](ReflectMut c) { c.as_any_mut(f); });
  }
  static void as_reflect(const T& v, FunctionRef<void(ReflectRef)> f) {
    Access::read(v, [&](ReflectRef c) { c.as_reflect(f); });
  }
  static void as_reflect_mut(T& v, FunctionRef<void(ReflectMut)> f) {
    Access::write(v, [&](ReflectMut c) { c.as_reflect_mut(f); });
  }
  static SetResult set(T& v, ReflectBox value) {
    std::optional<SetResult> result;
    Access::write(v, [&](ReflectMut c) { result.emplace(c.set(std::move(value))); });
    return std::move(*result);
  }
  static void set_field(T& v, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f) {
    Access::write(v, [&](ReflectMut c) { c.set_field(name, std::move(value), f); });
  }
  static void field(const T& v, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
    Access::read(v, [&](ReflectRef c) { c.field(name, f); });
  }
  static void field_mut(T& v, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
    Access::write(v, [&](ReflectMut c) { c.field_mut(name, f); });
  }
  static void as_array(const T& v, FunctionRef<void(std::optional<ReflectArrayRef>)> f) {
    Access::read(v, [&](ReflectRef c) { c.as_array(f); });
  }
  static void as_array_mut(T& v, FunctionRef<void(std::optional<ReflectArrayMut>)> f) {
    Access::write(v, [&](ReflectMut c) { c.as_array_mut(f); });
  }
  static void as_list(const T& v, FunctionRef<void(std::optional<ReflectListRef>)> f) {
    Access::read(v, [&](ReflectRef c) { c.as_list(f); });
  }
  static void as_list_mut(T& v, FunctionRef<void(std::optional<ReflectListMut>)> f) {
    Access::write(v, [&](ReflectMut c) { c.as_list_mut(f); });
  }
  static void as_inheritable_variable(const T& v,
                                      FunctionRef<void(std::optional<ReflectInheritableVariableRef>)> f) {
    Access::read(v, [&](ReflectRef c) { c.as_inheritable_variable(f); });
  }
  static void as_inheritable_variable_mut(T& v,
                                          FunctionRef<void(std::optional<ReflectInheritableVariableMut>)> f) {
    Access::write(v, [&](ReflectMut c) { c.as_inheritable_variable_mut(f); });
  }
  static void as_hash_map(const T& v, FunctionRef<void(std::optional<ReflectHashMapRef>)> f) {
    Access::read(v, [&](ReflectRef c) { c.as_hash_map(f); });
  }
  static void as_hash_map_mut(T& v, FunctionRef<void(std::optional<ReflectHashMapMut>)> f) {
    Access::write(v, [&](ReflectMut c) { c.as_hash_map_mut(f); });
  }
  static void as_handle(const T& v, FunctionRef<void(std::optional<ReflectHandleRef>)> f) {
    Access::read(v, [&](ReflectRef c) { c.as_handle(f); });
  }
  static void as_handle_mut(T& v, FunctionRef<void(std::optional<ReflectHandleMut>)> f) {
    Access::write(v, [&](ReflectMut c) { c.as_handle_mut(f); });
  }
};

}  // namespace torvu
