#include "torvu-core/variable/inheritable_variable.hpp"

#include "reflect/walk_contents.hpp"

namespace torvu {

// The walk of `apply_recursively_mut`, asking each object once whether it is a variable; a type
// that holds none is left without a look inside.
void do_with_inheritable_variables(ReflectMut object,
                                   FunctionRef<void(ReflectInheritableVariableMut)> operation,
                                   std::span<const TypeId> ignored) {
  if (object.vtable()->holds_no_variables() || walk_contents::is_ignored(object, ignored)) return;
  const auto recurse = [&](ReflectMut inner) { do_with_inheritable_variables(inner, operation, ignored); };
  if (walk_contents::as_variable(object, [&](const ReflectInheritableVariableMut& variable) {
        operation(variable);
        recurse(variable.inner_value_mut());
      }))
    return;
  walk_contents::for_each_content(object, recurse);
}

void mark_inheritable_properties_modified(ReflectMut object, std::span<const TypeId> ignored) {
  do_with_inheritable_variables(
      object, [](ReflectInheritableVariableMut variable) { variable.mark_modified(); }, ignored);
}

void mark_inheritable_properties_non_modified(ReflectMut object, std::span<const TypeId> ignored) {
  do_with_inheritable_variables(
      object, [](ReflectInheritableVariableMut variable) { variable.reset_modified_flag(); }, ignored);
}

}  // namespace torvu
