#pragma once

// A row's value made by the widget library's own reflection: a default widget made by the library
// (`new_built_widget`) and copied through its virtual `reflect`, so that a row unit instantiates
// neither the widget's constructors nor its reflection itself (a unit of many widget rows otherwise
// compiles every one of their field tables again).
#include <gtest/gtest.h>

#include "torvu-core/reflect/holder.hpp"
#include "torvu-test/field_rows.hpp"
#include "torvu-ui/constructor.hpp"
#include "torvu-ui/inspector/value_table.hpp"

namespace torvu::field_rows {

template <class T>
ReflectBox library_copy() {
  const std::unique_ptr<Control> value = new_built_widget(type_name_v<T>);
  if (value == nullptr) {
    ADD_FAILURE() << type_name_v<T> << " is not a built widget type";
    return make_reflect_box(0);
  }
  return *value->reflect().try_clone_box();
}

// A widget type the built list does not hold (an enumeration editor over any edited type), made
// here and copied through the library's `reflect` likewise.
template <class T>
ReflectBox unlisted_copy() {
  const T value;
  return *static_cast<const ReflectPolymorphic&>(value).reflect().try_clone_box();
}

// A widget the test holds, reflected through the library's virtual `reflect_mut` likewise.
inline ReflectMut library_reflect(ReflectPolymorphic& widget) { return widget.reflect_mut(); }

// A record that is no widget, boxed with the table the library built for it (value_table.hpp).
template <class T>
ReflectBox library_box(T value) {
  return ReflectBox(new T(std::move(value)), inspector::value_table<T>());
}
template <class T>
ReflectBox library_make() {
  return ReflectBox(new T(), inspector::value_table<T>());
}
// A value made by `Make` (a lambda without captures), boxed likewise.
template <auto Make>
ReflectBox library_made() {
  return library_box(Make());
}
template <class T>
ReflectMut library_view(T& value) {
  return ReflectMut(&value, inspector::value_table<T>());
}

}  // namespace torvu::field_rows
