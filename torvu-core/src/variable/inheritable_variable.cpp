/*
 * Walks an object graph depth first and applies an operation to the inheritable variables in it,
 * which is how whole objects get their modified flags set or reset. The second half is the
 * reflection behaviour shared by variables of different value types: a VariableLayout gives the
 * value's table and the place of the flags, and calls are forwarded to the value. The two halves
 * meet in inner_value_mut, which lets the walk go into a variable without touching its flags.
 */
#include "torvu-core/variable/inheritable_variable.hpp"

#include "torvu-core/reflect/walk_contents.hpp"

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
    // An ignored variable is left whole: the operation is not applied to it, nor to variables
    // inside its value.
    if (walk_contents::is_ignored(variable, ignored_)) return;
    // The operation runs before the descent, and the value is fetched after it, so the walk
    // continues in whatever the operation left there.
    operation_(variable);
    if (walk_contents::value_holds_no_variables(variable)) return;
    reach_value(variable.inner_value_mut());
  }
  // Kept out of line to break the cycle of reach, reach_variable and reach: functions forced
  // inline cannot be expanded into themselves without end.
  [[gnu::noinline]] void reach_value(const ReflectMut& value) { reach(value); }

  [[gnu::noinline]] void enter(const ReflectMut& object) {
    if (walk_contents::is_ignored(object, ignored_)) return;
    // Catches variables whose table has no variable_shape and which only show themselves when
    // asked. The early return keeps the contents of such a variable from being walked a second
    // time as those of a plain object.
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

// Variables nested in the value of another variable are visited too, the outer one first. The
// operation is called only during this call, so a reference to a local callable is enough.
void do_with_inheritable_variables(ReflectMut object,
                                   FunctionRef<void(ReflectInheritableVariableMut)> operation,
                                   std::span<const TypeId> ignored) {
  walk_variables<walk_contents::Listing::Writable>(object, operation, ignored);
}

// Marks nested variables as well as outer ones. The operation changes flags only, which is what
// permits the VariableFields listing.
void mark_inheritable_properties_modified(ReflectMut object, std::span<const TypeId> ignored) {
  walk_variables<walk_contents::Listing::VariableFields>(
      object, [](const ReflectInheritableVariableMut& variable) { variable.mark_modified(); }, ignored);
}

namespace variable_detail::shared_variable {

namespace {
// The value lies at the very start of the variable, so the variable's address is also the value's;
// only the table differs.
ReflectRef inner(const VariableLayout& l, const void* s) { return ReflectRef(s, l.value); }
ReflectMut inner(const VariableLayout& l, void* s) { return ReflectMut(s, l.value); }
// Way in for calls that may change the value: both flags are set before the value is handed out,
// because a write made later through the returned reference cannot be noticed here.
ReflectMut marked(const VariableLayout& l, void* s) {
  reinterpret_cast<VariableFlags*>(static_cast<char*>(s) + l.flags_at)
      ->insert(VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  return inner(l, s);
}
}  // namespace

// 2.5 (flags:MOD)
void fmt(const VariableLayout& l, const void* s, std::string& out, bool alternate) {
  inner(l, s).fmt(out, alternate);
  out += " (flags:";
  out += reinterpret_cast<const VariableFlags*>(static_cast<const char*>(s) + l.flags_at)->debug();
  out += ')';
}
// Goes through the value's table, so the box holds a copy of the value without the variable's
// flags.
std::optional<ReflectBox> try_clone_box(const VariableLayout& l, const void* s) {
  return inner(l, s).try_clone_box();
}
std::span<const TypeId> query_derived_types(const VariableLayout& l, const void* s) {
  return inner(l, s).query_derived_types();
}
std::string_view type_name(const VariableLayout& l, const void* s) { return inner(l, s).type_name(); }
std::string_view doc(const VariableLayout& l, const void* s) { return inner(l, s).doc(); }
void fields_ref(const VariableLayout& l, const void* s, FieldsRefCallback f) { inner(l, s).fields_ref(f); }
// Unlike field_mut, listing the fields does not mark the variable. A caller that writes through
// the listing has to see to the flags itself.
void fields_mut(const VariableLayout& l, void* s, FieldsMutCallback f) { inner(l, s).fields_mut(f); }
void as_any(const VariableLayout& l, const void* s, FunctionRef<void(AnyRef)> f) { inner(l, s).as_any(f); }
void as_any_mut(const VariableLayout& l, void* s, FunctionRef<void(AnyMut)> f) { inner(l, s).as_any_mut(f); }
void as_reflect(const VariableLayout& l, const void* s, FunctionRef<void(ReflectRef)> f) {
  inner(l, s).as_reflect(f);
}
void as_reflect_mut(const VariableLayout& l, void* s, FunctionRef<void(ReflectMut)> f) {
  inner(l, s).as_reflect_mut(f);
}
// The flags are set before the attempt and stay set when the value is refused.
SetResult set(const VariableLayout& l, void* s, ReflectBox value) { return marked(l, s).set(std::move(value)); }
void set_field(const VariableLayout& l, void* s, std::string_view name, ReflectBox value,
               FunctionRef<void(SetFieldResult)> f) {
  marked(l, s).set_field(name, std::move(value), f);
}
void field(const VariableLayout& l, const void* s, std::string_view name,
           FunctionRef<void(std::optional<ReflectRef>)> f) {
  inner(l, s).field(name, f);
}
// Marks the variable even when the value has no field of that name; use field for a mere lookup.
void field_mut(const VariableLayout& l, void* s, std::string_view name,
               FunctionRef<void(std::optional<ReflectMut>)> f) {
  marked(l, s).field_mut(name, f);
}
void as_array(const VariableLayout& l, const void* s, FunctionRef<void(std::optional<ReflectArrayRef>)> f) {
  inner(l, s).as_array(f);
}
void as_array_mut(const VariableLayout& l, void* s, FunctionRef<void(std::optional<ReflectArrayMut>)> f) {
  // Asking is enough to mark, also when the value turns out to be no array. Code that only
  // inspects should use as_array; as_list_mut behaves the same way.
  marked(l, s).as_array_mut(f);
}
void as_list(const VariableLayout& l, const void* s, FunctionRef<void(std::optional<ReflectListRef>)> f) {
  inner(l, s).as_list(f);
}
void as_list_mut(const VariableLayout& l, void* s, FunctionRef<void(std::optional<ReflectListMut>)> f) {
  marked(l, s).as_list_mut(f);
}
// Must not mark: a walk that resets MODIFIED calls this right after the reset to reach nested
// variables, and marking here would set the flag again.
ReflectMut inner_value_mut(const VariableLayout& l, void* s) { return inner(l, s); }
ReflectRef inner_value_ref(const VariableLayout& l, const void* s) { return inner(l, s); }

}  // namespace variable_detail::shared_variable

// Counterpart of mark_inheritable_properties_modified with the same reach: nested variables are
// included, ignored types are skipped with all they contain.
void mark_inheritable_properties_non_modified(ReflectMut object, std::span<const TypeId> ignored) {
  walk_variables<walk_contents::Listing::VariableFields>(
      object, [](const ReflectInheritableVariableMut& variable) { variable.reset_modified_flag(); }, ignored);
}

}  // namespace torvu
