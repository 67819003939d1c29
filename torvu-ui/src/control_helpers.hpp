#pragma once

// Small pieces the panels and controls share: applying a request to an inheritable field, the
// debug texts of their messages, and the float maximum the layouts use.
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-ui/thickness.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu::control_helpers {

// Replaces the field's value when the request changes it (MODIFIED and NEED_SYNC) and answers
// the request; false when nothing changed.
template <class T, class V>
bool apply_and_respond(UserInterface& ui, const UiMessage& message, InheritableVariable<T>& field, const V& value) {
  if (field.get() == value) return false;
  field.replace_and_mark(T(value));
  ui.try_send_response(message);
  return true;
}

// A request of type M addressed to `self`.
template <class M>
const M* request_for(const UiMessage& message, Handle<UiNode> self) {
  if (message.destination() != self || message.direction() != MessageDirection::ToWidget) return nullptr;
  return message.data<M>();
}

inline std::string thickness_text(const Thickness& t) {
  return fmt::format("Thickness {{ left: {}, top: {}, right: {}, bottom: {} }}", ui_text::float_text(t.left),
                     ui_text::float_text(t.top), ui_text::float_text(t.right), ui_text::float_text(t.bottom));
}

// Keeps `a` when `b` is NaN and `b` when `a` is.
inline f32 max_keep(f32 a, f32 b) {
  if (std::isnan(b)) return a;
  if (std::isnan(a)) return b;
  return a > b ? a : b;
}

}  // namespace torvu::control_helpers
