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

template <class T>
struct Reflector<std::optional<T>> : ReflectorDefaults {
  using V = std::optional<T>;
  using HeldTypes = ReflectHeldInPlace<T>;
  static constexpr std::string_view type_name_text =
      joined_text_v<reflect_detail::kOptionalOpen, type_name_v<T>, reflect_detail::kCloseAngle>;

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
};

}  // namespace torvu
