#pragma once

// What the typed editors (numeric field, range, rectangle) hand to untyped code for their debug
// text and their visit: a list of named views of their fields. The typed part then only builds
// the list; the strings, the region and the error paths are compiled once, in editor_fields.cpp.
#include <span>
#include <string>
#include <string_view>

#include "torvu-core/reflect/reflect.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu::editor_fields {

struct Shown {
  std::string_view name;
  ReflectRef value;
};
// "Name { a: …, b: … }" of the fields' own debug texts.
std::string struct_debug(std::string_view type_name, std::span<const Shown> fields, bool alternate);

struct Visited {
  std::string_view name;
  void* variable;
  VisitResult (*visit)(void* variable, std::string_view name, Visitor& visitor);
};
template <class V>
VisitResult visit_variable(void* variable, std::string_view name, Visitor& visitor) {
  return static_cast<V*>(variable)->visit(name, visitor);
}
// A field visited through its own `visit`, called rather than inlined at each use.
template <class V>
Visited visited(std::string_view name, V& variable) {
  return Visited{name, &variable, &visit_variable<V>};
}
// The region `name` holding the fields in order; the first failure ends it.
VisitResult visit_region(Visitor& visitor, std::string_view name, std::span<const Visited> fields);

}  // namespace torvu::editor_fields
