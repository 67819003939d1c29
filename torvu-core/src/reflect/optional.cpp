// The body every optional type's reflection table shares (reflect/optional.hpp).
#include "torvu-core/reflect/optional.hpp"

namespace torvu::optional_reflect_detail {

// A null from c.value stands for the empty optional here and in the two listings below, so the
// held value's table is not used then.
void fmt(const OptionalFamily& c, const void* s, std::string& out, bool alternate) {
  const void* value = c.value(s);
  if (value == nullptr) {
    out += "None";
    return;
  }
  // The held value is written by its own table first, with the same `alternate`, then wrapped as
  // the one item of Some.
  const std::array<std::string, 1> items{ReflectRef(value, c.inner).debug(alternate)};
  out += debug_text::tuple_text("Some", items, alternate);
}

void fields_ref(const OptionalFamily& c, const void* s, FieldsRefCallback f) {
  const void* value = c.value(s);
  if (value == nullptr) return f({});
  // The list is a local, so what `f` receives must not be kept after it returns.
  const std::array<FieldRef, 1> list{FieldRef{&reflect_detail::kSomeField, FieldValueRef(value, c.inner)}};
  f(list);
}

void fields_mut(const OptionalFamily& c, void* s, FieldsMutCallback f) {
  // The value lives inside the optional that `s` reaches writably.
  void* value = const_cast<void*>(c.value(s));
  if (value == nullptr) return f({});
  std::array<FieldMut, 1> list{FieldMut{&reflect_detail::kSomeField, FieldValueMut(value, c.inner)}};
  f(list);
}

// The lookup gets c.self and not c.inner, because `name` is a field of the optional, not of the
// value it holds.
void field(const OptionalFamily& c, const void* s, std::string_view name,
           FunctionRef<void(std::optional<ReflectRef>)> f) {
  reflect_detail::field_from_listing(c.self, s, name, f);
}

void field_mut(const OptionalFamily& c, void* s, std::string_view name,
               FunctionRef<void(std::optional<ReflectMut>)> f) {
  reflect_detail::field_mut_from_listing(c.self, s, name, f);
}

void set_field(const OptionalFamily& c, void* s, std::string_view name, ReflectBox value,
               FunctionRef<void(SetFieldResult)> f) {
  reflect_detail::set_field_from_listing(c.self, s, name, std::move(value), f);
}

bool holds_maybe() { return false; }

}  // namespace torvu::optional_reflect_detail
