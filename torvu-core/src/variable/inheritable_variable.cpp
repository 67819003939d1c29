#include "torvu-core/variable/inheritable_variable.hpp"

namespace torvu {

void do_with_inheritable_variables(ReflectMut object,
                                   FunctionRef<void(ReflectInheritableVariableMut)> operation,
                                   std::span<const TypeId> ignored) {
  apply_recursively_mut(
      object,
      [&](ReflectMut visited) {
        visited.as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> variable) {
          if (variable) operation(*variable);
        });
      },
      ignored);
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
