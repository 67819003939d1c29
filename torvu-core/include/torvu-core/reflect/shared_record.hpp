#pragma once

// One body for the tables of records: a record's table differs from another's only in its field
// entries and a few typed entries (identity, copy, swap; the debug text where the type writes its
// own); the rest is plain code over the entries (reflect.cpp). The widget types take it by default
// (control.hpp marks them, `RecordTableShared`); a family of other records over many types opts in
// from its reflector:
//
//   template <class T>
//   struct Reflector<Sample<T>> : RecordReflector<Sample<T>> {
//     using SharedTable = reflect_detail::SharedRecordTable<Sample<T>>;
//   };
//
// The table answers exactly as the one the general builder makes from the same declaration.
#include <atomic>
#include <concepts>
#include <span>
#include <string>

#include "torvu-core/reflect/record.hpp"

namespace torvu {
namespace reflect_detail {

// Where each field of a record lies and its table, worked out from the entries on the first
// listing: a listing then reads them instead of calling two functions a field.
struct SharedRecordField {
  usize offset;
  const ReflectVTable* vtable;
};
struct SharedRecordFields {
  std::atomic<const SharedRecordField*> resolved{nullptr};
};

// What the shared body reads: the field entries, the positions of the fields a variable walk
// enters, the holder types that may stand for the record, what its debug text and release need
// of the type, and the type's resolved fields.
struct SharedRecordLayout {
  std::span<const FieldEntry> entries;
  std::span<const usize> variable_fields;
  std::span<const TypeId> derived;
  std::string_view type_name;
  TypeId type;
  void (*destroy)(void* owned);
  SharedRecordFields* fields;
};

namespace shared_record {
void fields_ref(const SharedRecordLayout& layout, const void* self, FieldsRefCallback f);
void fields_mut(const SharedRecordLayout& layout, void* self, FieldsMutCallback f);
void variable_fields_mut(const SharedRecordLayout& layout, void* self, FieldsMutCallback f);
std::span<const TypeId> derived_types(const SharedRecordLayout& layout, const void* self);
void field(const SharedRecordLayout& layout, const void* self, std::string_view name,
           FunctionRef<void(std::optional<ReflectRef>)> f);
void field_mut(const SharedRecordLayout& layout, void* self, std::string_view name,
               FunctionRef<void(std::optional<ReflectMut>)> f);
void set_field(const SharedRecordLayout& layout, void* self, std::string_view name, ReflectBox value,
               FunctionRef<void(SetFieldResult)> f);
void fmt(const SharedRecordLayout& layout, const void* self, std::string& out, bool alternate);
AnyBox into_any(const SharedRecordLayout& layout, void* owned);
}  // namespace shared_record

// Whether a record type's value writes its own debug text.
template <class T>
concept WritesOwnDebug = requires(const T& self, bool alternate) {
  { self.debug(alternate) } -> std::convertible_to<std::string>;
};

template <class T>
struct SharedRecordTable {
  using R = RecordReflector<T>;
  static constexpr auto positions = variable_field_positions(typename R::FieldTypes{});
  static inline SharedRecordFields fields;
  static constexpr SharedRecordLayout layout{
      R::entries, positions, R::derived_types, R::type_name_text, TypeId::of<T>(), &destroy<T>, &fields};
  template <auto F>
  static constexpr auto bound = &WithContext<layout, F>::call;

  static void fmt(const void* s, std::string& out, bool alternate) { out += as<T>(s).debug(alternate); }
  static std::optional<ReflectBox> clone(const void* s) { return ReflectBox::make<T>(as<T>(s)); }
  // The previous value goes back in the box that brought the new one.
  static SetResult set(void* s, ReflectBox v) {
    if (v.type_id() != TypeId::of<T>()) return std::unexpected(std::move(v));
    using std::swap;
    swap(as<T>(s), as<T>(v.get_mut().data()));
    return v;
  }

  static constexpr ReflectVTable make() {
    namespace sr = shared_record;
    ReflectVTable t = identified_table<T, R>();
    answer_held<T>(t);
    if constexpr (WritesOwnDebug<T>) {
      t.fmt = &fmt;
    } else {
      t.fmt = bound<&sr::fmt>;
    }
    if constexpr (copyable<R>() && ReflectCopyable<T>::value) {
      t.try_clone_box = &clone;
    } else {
      t.try_clone_box = &no_clone;
    }
    if constexpr (std::is_swappable_v<T>) {
      t.set = &set;
    } else {
      t.set = &refuse_set;
    }
    t.query_derived_types = bound<&sr::derived_types>;
    t.fields_ref = bound<&sr::fields_ref>;
    t.fields_mut = bound<&sr::fields_mut>;
    t.variable_fields_mut = bound<&sr::variable_fields_mut>;
    t.into_any = bound<&sr::into_any>;
    t.set_field = bound<&sr::set_field>;
    t.field = bound<&sr::field>;
    t.field_mut = bound<&sr::field_mut>;
    answer_no_views(t);
    return t;
  }
};

}  // namespace reflect_detail
}  // namespace torvu
