#pragma once

// Reflection of `Range<T>`: the fields "start" and "end" over the range's own storage.
#include <array>
#include <string>
#include <string_view>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/visitor/range.hpp"

namespace torvu {

namespace range_reflect_detail {

constexpr FieldDescriptor describe(std::string_view name, std::string_view display_name) {
  FieldDescriptor d;
  d.name = name;
  d.display_name = display_name;
  return d;
}

inline constexpr FieldDescriptor kStart = describe("start", "Start");
inline constexpr FieldDescriptor kEnd = describe("end", "End");

}  // namespace range_reflect_detail

template <class T>
struct Reflector<Range<T>> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = generic_type_name_v<"core::ops::range::Range", T>;
  using HeldTypes = ReflectHeldInPlace<T>;

  static void fields_ref(const Range<T>& range, FieldsRefCallback f) {
    const std::array<FieldRef, 2> fields{
        FieldRef{&range_reflect_detail::kStart, FieldValueRef(&range.start, &reflect_vtable<T>)},
        FieldRef{&range_reflect_detail::kEnd, FieldValueRef(&range.end, &reflect_vtable<T>)},
    };
    f(fields);
  }
  static void fields_mut(Range<T>& range, FieldsMutCallback f) {
    std::array<FieldMut, 2> fields{
        FieldMut{&range_reflect_detail::kStart, FieldValueMut(&range.start, &reflect_vtable<T>)},
        FieldMut{&range_reflect_detail::kEnd, FieldValueMut(&range.end, &reflect_vtable<T>)},
    };
    f(fields);
  }
  // -3.1415927..3.1415927
  static void fmt(const Range<T>& range, std::string& out, bool alternate) {
    ReflectRef::of(range.start).fmt(out, alternate);
    out += "..";
    ReflectRef::of(range.end).fmt(out, alternate);
  }
};

template <class T>
class InheritableVariable;

// The ranges of the numeric scalars, and their variables, are fields of the range editors and of
// many components: their tables are built once, in src/reflect/range.cpp.
#define TORVU_RANGE_REFLECT_SCALARS(X) \
  X(i8) X(u8) X(i16) X(u16) X(i32) X(u32) X(i64) X(u64) X(isize) X(usize) X(f32) X(f64)
#define TORVU_RANGE_TABLE_ELSEWHERE(T)       \
  TORVU_REFLECT_TABLE_ELSEWHERE(Range<T>) \
  TORVU_REFLECT_TABLE_ELSEWHERE(InheritableVariable<Range<T>>)
TORVU_RANGE_REFLECT_SCALARS(TORVU_RANGE_TABLE_ELSEWHERE)
#undef TORVU_RANGE_TABLE_ELSEWHERE

}  // namespace torvu
