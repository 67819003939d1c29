#include "torvu-core/variable/inheritable_variable.hpp"

#include "reflect/walk_contents.hpp"

namespace torvu {

namespace inheritable_variable_cpp {

// The walk of `apply_recursively_mut`, asking each object once whether it is a variable; a type
// that holds none is left before it is entered. Tested where a value is reached (each field,
// element, map value and variable's content) so a value skipped costs no call of the walk. A
// variable whose type is always one is handled where it is reached, and its value is reached only
// when its type may hold a variable. A walk that changes only flags enters records through their
// variable field listing.
template <walk_contents::Listing L, class Operation>
class VariableWalk {
 public:
  VariableWalk(Operation operation, std::span<const TypeId> ignored) : operation_(operation), ignored_(ignored) {}

  // Inlined where a value is reached; only values that may hold a variable make a call.
  [[gnu::always_inline]] void reach(const ReflectMut& object) {
    const ReflectVTable& table = *object.vtable();
    if (table.variable_shape != nullptr) return reach_variable(ReflectInheritableVariableMut(object, table.variable_shape));
    if (walk_contents::holds_no_variables(table)) return;
    enter(object);
  }

 private:
  [[gnu::always_inline]] void reach_variable(const ReflectInheritableVariableMut& variable) {
    if (walk_contents::is_ignored(variable, ignored_)) return;
    operation_(variable);
    if (walk_contents::value_holds_no_variables(variable)) return;
    reach_value(variable.inner_value_mut());
  }
  [[gnu::noinline]] void reach_value(const ReflectMut& value) { reach(value); }

  [[gnu::noinline]] void enter(const ReflectMut& object) {
    if (walk_contents::is_ignored(object, ignored_)) return;
    if (walk_contents::as_variable(object, [this](const ReflectInheritableVariableMut& variable) {
          operation_(variable);
          reach(variable.inner_value_mut());
        }))
      return;
    walk_contents::for_each_content<L>(object, [this](const ReflectMut& inner) { reach(inner); });
  }

  Operation operation_;
  std::span<const TypeId> ignored_;
};

template <walk_contents::Listing L, class Operation>
void walk_variables(ReflectMut object, Operation operation, std::span<const TypeId> ignored) {
  VariableWalk<L, Operation>(operation, ignored).reach(object);
}

}  // namespace inheritable_variable_cpp

using namespace inheritable_variable_cpp;

void do_with_inheritable_variables(ReflectMut object,
                                   FunctionRef<void(ReflectInheritableVariableMut)> operation,
                                   std::span<const TypeId> ignored) {
  walk_variables<walk_contents::Listing::Writable>(object, operation, ignored);
}

void mark_inheritable_properties_modified(ReflectMut object, std::span<const TypeId> ignored) {
  walk_variables<walk_contents::Listing::VariableFields>(
      object, [](const ReflectInheritableVariableMut& variable) { variable.mark_modified(); }, ignored);
}

void mark_inheritable_properties_non_modified(ReflectMut object, std::span<const TypeId> ignored) {
  walk_variables<walk_contents::Listing::VariableFields>(
      object, [](const ReflectInheritableVariableMut& variable) { variable.reset_modified_flag(); }, ignored);
}

}  // namespace torvu
