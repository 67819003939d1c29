/*
 * Calls f on a value before walking what lies inside it, to any depth.
 */
#include "torvu-core/reflect/traverse.hpp"

#include "torvu-core/reflect/walk_contents.hpp"

namespace torvu {

void apply_recursively_mut(ReflectMut object, FunctionRef<void(ReflectMut)> f,
                           std::span<const TypeId> ignored) {
  // Checked before f runs, so an ignored object is skipped together with everything inside it.
  if (walk_contents::is_ignored(object, ignored)) return;
  f(object);
  // The first form the object gives is the one walked.
  const auto recurse = [&](ReflectMut inner) { apply_recursively_mut(inner, f, ignored); };
  if (walk_contents::as_variable(object, [&](const ReflectInheritableVariableMut& variable) {
        recurse(variable.inner_value_mut());
      }))
    return;
  walk_contents::for_each_content(object, recurse);
}

}  // namespace torvu
