#pragma once

// A row's value made by the widget library's own reflection: a default widget copied through its
// virtual `reflect`, so that a row unit instantiates none of the widget's reflection itself (a
// unit of many widget rows otherwise compiles every one of their field tables again).
#include "torvu-core/reflect/holder.hpp"
#include "torvu-test/field_rows.hpp"

namespace torvu::field_rows {

template <class T>
ReflectBox library_copy() {
  const T value;
  return *static_cast<const ReflectPolymorphic&>(value).reflect().try_clone_box();
}

// A widget the test holds, reflected through the library's virtual `reflect_mut` likewise.
inline ReflectMut library_reflect(ReflectPolymorphic& widget) { return widget.reflect_mut(); }

}  // namespace torvu::field_rows
