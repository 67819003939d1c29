#pragma once

// One body for the tables of records that many types instantiate from one template (a widget
// over each scalar type, say). Such a record's table differs from its siblings' only in its
// field entries and a few typed entries (identity, debug text, copy, swap, release); the rest
// is plain code over the entries (reflect.cpp). A record opts in from its reflector:
//
//   template <NumericScalar T>
//   struct Reflector<RangeEditor<T>> : RecordReflector<RangeEditor<T>> {
//     using SharedTable = reflect_detail::SharedRecordTable<RangeEditor<T>>;
//   };
//
// The table answers exactly as the one the general builder makes from the same declaration.
#include <span>

#include "torvu-core/reflect/record.hpp"

namespace torvu {
namespace reflect_detail {

// What the shared body reads: the field entries, the positions of the fields a variable walk
// enters, and the holder types that may stand for the record.
struct SharedRecordLayout {
  std::span<const FieldEntry> entries;
  std::span<const usize> variable_fields;
  std::span<const TypeId> derived;
};

// Listings are built on the stack: a record of the family has at most this many fields.
inline constexpr usize kSharedRecordMaxFields = 8;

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
}  // namespace shared_record

template <class T>
struct SharedRecordTable {
  using R = RecordReflector<T>;
  static_assert(R::entries.size() <= kSharedRecordMaxFields);
  static constexpr auto positions = variable_field_positions(typename R::FieldTypes{});
  static constexpr SharedRecordLayout layout{R::entries, positions, R::derived_types};
  template <auto F>
  static constexpr auto bound = &WithContext<layout, F>::call;

  static void fmt(const void* s, std::string& out, bool alternate) { R::fmt(as<T>(s), out, alternate); }
  static std::optional<ReflectBox> clone(const void* s) { return ReflectBox::make<T>(as<T>(s)); }
  // The previous value goes back in the box that brought the new one.
  static SetResult set(void* s, ReflectBox v) {
    if (v.type_id() != TypeId::of<T>()) return std::unexpected(std::move(v));
    using std::swap;
    swap(as<T>(s), as<T>(v.get_mut().data()));
    return v;
  }
  static AnyBox into_any(void* owned) { return AnyBox(owned, TypeId::of<T>(), &destroy<T>); }

  static constexpr ReflectVTable make() {
    static_assert(std::is_swappable_v<T> && ReflectCopyable<T>::value);
    namespace sr = shared_record;
    ReflectVTable t = identified_table<T, R>();
    answer_held<T>(t);
    t.fmt = &fmt;
    t.try_clone_box = &clone;
    t.query_derived_types = bound<&sr::derived_types>;
    t.fields_ref = bound<&sr::fields_ref>;
    t.fields_mut = bound<&sr::fields_mut>;
    t.variable_fields_mut = bound<&sr::variable_fields_mut>;
    t.into_any = &into_any;
    t.set = &set;
    t.set_field = bound<&sr::set_field>;
    t.field = bound<&sr::field>;
    t.field_mut = bound<&sr::field_mut>;
    answer_no_views(t);
    return t;
  }
};

}  // namespace reflect_detail
}  // namespace torvu
