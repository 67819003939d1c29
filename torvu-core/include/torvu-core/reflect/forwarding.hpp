#pragma once

// The reflector of holders that present the value they hold (a borrow cell, a value behind a
// lock, a shared value): each operation takes the holder's borrow or lock, applies the same
// operation to the content and releases it when the operation returns, callback included.
// `Access` reaches the content:
//   using Inner = ...;                                          // the held value's type
//   static bool read(const T&, FunctionRef<void(ReflectRef)>);  // false: not reached, f not run
//   static bool write(T&, FunctionRef<void(ReflectMut)>);
// A holder that is not reached (its own thread holds its lock already) answers as empty: no
// fields, no views, absent names and copies, `set` and `set_field` hand the value back.
//
// The holder keeps its own type identity and its own `into_any`; it speaks of the inner type in
// `type_name` (a static text, no lock) and answers its own empty doc, "torvu-core" and no
// handle view without touching the content.
#include <memory>
#include <type_traits>
#include <variant>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"

namespace torvu {

namespace reflect_detail {
// What a holder that cannot be reached presents: nothing to walk, nothing to set.
inline constexpr std::monostate kUnreached{};
inline std::monostate unreached_mut;
}  // namespace reflect_detail

template <class T, class Access>
struct ForwardingReflector : ReflectorDefaults {
  using Inner = typename Access::Inner;
  using HeldTypes = ReflectHeld<Inner>;

  static void fmt(const T& v, std::string& out, bool alternate) {
    if (!Access::read(v, [&](ReflectRef c) { c.fmt(out, alternate); })) out += "<locked>";
  }
  static std::optional<ReflectBox> try_clone_box(const T& v) {
    std::optional<ReflectBox> copy;
    Access::read(v, [&](ReflectRef c) { copy = c.try_clone_box(); });
    return copy;
  }
  static std::span<const TypeId> query_derived_types(const T&) {
    return reflect_vtable<Inner>.query_derived_types(nullptr);
  }
  static std::string_view type_name(const T&) { return type_name_v<Inner>; }
  static void fields_ref(const T& v, FieldsRefCallback f) {
    if (!Access::read(v, [&](ReflectRef c) { c.fields_ref(f); })) f({});
  }
  static void fields_mut(T& v, FieldsMutCallback f) {
    if (!Access::write(v, [&](ReflectMut c) { c.fields_mut(f); })) f({});
  }
  static void as_any(const T& v, FunctionRef<void(AnyRef)> f) {
    if (!Access::read(v, [&](ReflectRef c) { c.as_any(f); }))
      f(ReflectRef::of(reflect_detail::kUnreached).as_any_raw());
  }
  static void as_any_mut(T& v, FunctionRef<void(AnyMut)> f) {
    if (!Access::write(v, [&](ReflectMut c) { c.as_any_mut(f); }))
      f(ReflectMut::of(reflect_detail::unreached_mut).as_any_raw_mut());
  }
  static void as_reflect(const T& v, FunctionRef<void(ReflectRef)> f) {
    if (!Access::read(v, [&](ReflectRef c) { c.as_reflect(f); }))
      f(ReflectRef::of(reflect_detail::kUnreached));
  }
  static void as_reflect_mut(T& v, FunctionRef<void(ReflectMut)> f) {
    if (!Access::write(v, [&](ReflectMut c) { c.as_reflect_mut(f); }))
      f(ReflectMut::of(reflect_detail::unreached_mut));
  }
  static SetResult set(T& v, ReflectBox value) {
    std::optional<SetResult> result;
    Access::write(v, [&](ReflectMut c) { result.emplace(c.set(std::move(value))); });
    if (!result) return std::unexpected(std::move(value));
    return std::move(*result);
  }
  static void set_field(T& v, std::string_view name, ReflectBox value, FunctionRef<void(SetFieldResult)> f) {
    if (!Access::write(v, [&](ReflectMut c) { c.set_field(name, std::move(value), f); })) {
      f(std::unexpected(FieldSetError{FieldSetError::WrongValueType{type_name_v<Inner>, std::move(value)}}));
    }
  }
  static void field(const T& v, std::string_view name, FunctionRef<void(std::optional<ReflectRef>)> f) {
    if (!Access::read(v, [&](ReflectRef c) { c.field(name, f); })) f(std::nullopt);
  }
  static void field_mut(T& v, std::string_view name, FunctionRef<void(std::optional<ReflectMut>)> f) {
    if (!Access::write(v, [&](ReflectMut c) { c.field_mut(name, f); })) f(std::nullopt);
  }
  static void as_array(const T& v, FunctionRef<void(std::optional<ReflectArrayRef>)> f) {
    if (!Access::read(v, [&](ReflectRef c) { c.as_array(f); })) f(std::nullopt);
  }
  static void as_array_mut(T& v, FunctionRef<void(std::optional<ReflectArrayMut>)> f) {
    if (!Access::write(v, [&](ReflectMut c) { c.as_array_mut(f); })) f(std::nullopt);
  }
  static void as_list(const T& v, FunctionRef<void(std::optional<ReflectListRef>)> f) {
    if (!Access::read(v, [&](ReflectRef c) { c.as_list(f); })) f(std::nullopt);
  }
  static void as_list_mut(T& v, FunctionRef<void(std::optional<ReflectListMut>)> f) {
    if (!Access::write(v, [&](ReflectMut c) { c.as_list_mut(f); })) f(std::nullopt);
  }
  static void as_inheritable_variable(const T& v,
                                      FunctionRef<void(std::optional<ReflectInheritableVariableRef>)> f) {
    if (!Access::read(v, [&](ReflectRef c) { c.as_inheritable_variable(f); })) f(std::nullopt);
  }
  static void as_inheritable_variable_mut(T& v,
                                          FunctionRef<void(std::optional<ReflectInheritableVariableMut>)> f) {
    if (!Access::write(v, [&](ReflectMut c) { c.as_inheritable_variable_mut(f); })) f(std::nullopt);
  }
  static void as_hash_map(const T& v, FunctionRef<void(std::optional<ReflectHashMapRef>)> f) {
    if (!Access::read(v, [&](ReflectRef c) { c.as_hash_map(f); })) f(std::nullopt);
  }
  static void as_hash_map_mut(T& v, FunctionRef<void(std::optional<ReflectHashMapMut>)> f) {
    if (!Access::write(v, [&](ReflectMut c) { c.as_hash_map_mut(f); })) f(std::nullopt);
  }
  // The content's handle view is not offered: the provided answer (absent, no lock) stands.
};

// `into_any` of a shared holder (a std::shared_ptr to a locked value): the last owner moves the
// value out under the lock; while other owners remain they keep it intact and the answer is a
// copy made under the lock, or the holder itself when the value has no copy (nor a move) or
// cannot be reached.
template <class Inner, class Holder>
AnyBox shared_holder_into_any(std::unique_ptr<Holder> owned) {
  if constexpr (std::is_move_constructible_v<Inner>) {
    if (*owned && owned->use_count() == 1) {
      std::unique_ptr<Inner> inner;
      (*owned)->with_lock([&](Inner& value) { inner = std::make_unique<Inner>(std::move(value)); });
      if (inner) return AnyBox(std::move(inner));
    }
  }
  if (*owned) {
    if (std::optional<ReflectBox> copy = ReflectRef::of(*owned).try_clone_box())
      return std::move(*copy).into_any();
  }
  return AnyBox(std::move(owned));
}

}  // namespace torvu
