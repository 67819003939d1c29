#pragma once

// Applying a request to an inheritable field, apart from the other control helpers so that the
// units that need only this stay light.
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::control_helpers {

// Replaces the field's value when the request changes it (MODIFIED and NEED_SYNC) and answers
// the request; false when nothing changed.
template <class T, class V>
bool apply_and_respond(UserInterface& ui, const UiMessage& message, InheritableVariable<T>& field,
                       const V& value) {
  if (field.get() == value) return false;
  field.replace_and_mark(T(value));
  ui.try_send_response(message);
  return true;
}

}  // namespace torvu::control_helpers
