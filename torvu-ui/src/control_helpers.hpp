#pragma once

// Small pieces the panels and controls share: applying a request to an inheritable field, the
// debug texts of their messages, and the float maximum the layouts use.
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "apply_request.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-ui/thickness.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu::control_helpers {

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
