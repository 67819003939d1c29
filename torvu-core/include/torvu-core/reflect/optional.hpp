#pragma once

// Reflection of optional values: one field "Some@0" (displayed "0") while a value is present,
// no field otherwise; `set` replaces the whole optional value.
#include <optional>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/reflector.hpp"

namespace torvu {

namespace reflect_detail {
inline constexpr std::string_view kOptionalOpen = "std::optional<";
inline constexpr FieldDescriptor kSomeField = [] {
  FieldDescriptor d;
  d.name = "Some@0";
  d.display_name = "0";
  return d;
}();
}  // namespace reflect_detail

// What tells one optional type from another in the shared body (src/reflect/optional.cpp): every
// optional type in the tree takes its listing, by-name access and debug text from there.
namespace optional_reflect_detail {
struct OptionalFamily {
  const ReflectVTable* self;   // the optional's own table, for the by-name lookups
  const ReflectVTable* inner;  // the held value's table
  const void* (*value)(const void* self);  // the held value, or null while absent
};
void fmt(const OptionalFamily& c, const void* s, std::string& out, bool alternate);
void fields_ref(const OptionalFamily& c, const void* s, FieldsRefCallback f);
void fields_mut(const OptionalFamily& c, void* s, FieldsMutCallback f);
void field(const OptionalFamily& c, const void* s, std::string_view name,
           FunctionRef<void(std::optional<ReflectRef>)> f);
void field_mut(const OptionalFamily& c, void* s, std::string_view name,
               FunctionRef<void(std::optional<ReflectMut>)> f);
void set_field(const OptionalFamily& c, void* s, std::string_view name, ReflectBox value,
               FunctionRef<void(SetFieldResult)> f);
// The held-types answer "may hold", shared like `holds_none`.
bool holds_maybe();
}  // namespace optional_reflect_detail

template <class T>
struct Reflector<std::optional<T>> : ReflectorDefaults {
  using V = std::optional<T>;
  using HeldTypes = ReflectHeldInPlace<T>;
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kOptionalOpen, type_name_v<T>, reflect_detail::kCloseAngle>;

  // The typed forms of the shared body's answers, for a table the general builder makes (a table
  // with a home).
  static void fmt(const V& v, std::string& out, bool alternate) {
    if (!v) {
      out += "None";
      return;
    }
    const std::string inner = ReflectRef::of(*v).debug(alternate);
    const std::array<std::string, 1> items{inner};
    out += debug_text::tuple_text("Some", items, alternate);
  }
  static void fields_ref(const V& v, FieldsRefCallback f) {
    if (!v) return f({});
    const std::array<FieldRef, 1> list{
        FieldRef{&reflect_detail::kSomeField, FieldValueRef(&*v, &reflect_vtable<T>)}};
    f(list);
  }
  static void fields_mut(V& v, FieldsMutCallback f) {
    if (!v) return f({});
    std::array<FieldMut, 1> list{
        FieldMut{&reflect_detail::kSomeField, FieldValueMut(&*v, &reflect_vtable<T>)}};
    f(list);
  }

  // The table: the shared body plus what needs the type (identity, copy, swap, release).
  struct SharedTable {
    static const void* value(const void* s) {
      const V& v = *static_cast<const V*>(s);
      return v ? &*v : nullptr;
    }
    static std::optional<ReflectBox> clone(const void* s) {
      return ReflectBox::make<V>(*static_cast<const V*>(s));
    }
    static SetResult set(void* s, ReflectBox v) {
      if constexpr (std::is_swappable_v<V>) {
        // The previous value goes back in the box that brought the new one: no allocation.
        if (v.type_id() != TypeId::of<V>()) return std::unexpected(std::move(v));
        using std::swap;
        swap(*static_cast<V*>(s), *static_cast<V*>(v.get_mut().data()));
        return v;
      } else {
        return std::unexpected(std::move(v));
      }
    }
    static AnyBox into_any(void* owned) { return AnyBox(owned, TypeId::of<V>(), &reflect_detail::destroy<V>); }

    static constexpr optional_reflect_detail::OptionalFamily family{&ReflectTable<V>::value,
                                                                    &reflect_vtable<T>, &value};
    template <auto F>
    static constexpr auto bound = &reflect_detail::WithContext<family, F>::call;

    template <reflect_detail::HeldQuestion Q>
    static constexpr bool (*held())() {
      if constexpr (reflect_detail::held_fold<Q, V, reflect_detail::kHeldDepth>()) {
        return &reflect_detail::holds_none;
      } else {
        return &optional_reflect_detail::holds_maybe;
      }
    }

    static constexpr ReflectVTable make() {
      namespace sh = optional_reflect_detail;
      ReflectVTable t = reflect_detail::identified_table<V, Reflector>();
      t.no_variables_inside = held<reflect_detail::HeldQuestion::NoVariables>();
      t.same_types_inside = held<reflect_detail::HeldQuestion::SameTypes>();
      t.fmt = bound<&sh::fmt>;
      if constexpr (ReflectCopyable<V>::value) {
        t.try_clone_box = &clone;
      } else {
        t.try_clone_box = &reflect_detail::no_clone;
      }
      t.query_derived_types = &reflect_detail::no_derived_types;
      t.fields_ref = bound<&sh::fields_ref>;
      t.fields_mut = bound<&sh::fields_mut>;
      t.into_any = &into_any;
      t.set = &set;
      t.set_field = bound<&sh::set_field>;
      t.field = bound<&sh::field>;
      t.field_mut = bound<&sh::field_mut>;
      reflect_detail::answer_no_views(t);
      return t;
    }
  };
};

}  // namespace torvu
