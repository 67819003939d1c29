#pragma once

// A window input event as the user interfaces receive it.
#include <optional>
#include <string>
#include <variant>

#include <glm/vec2.hpp>

#include "torvu-ui/input.hpp"
#include "torvu-ui/key_code.hpp"

namespace torvu {

// Distinct from the window layer's enumeration of the same name (see key_code.hpp).
inline namespace ui_input {
enum class TouchPhase : u8 { Started, Moved, Ended, Cancelled };
}  // namespace ui_input

struct UiInputEvent {
  struct MouseInput {
    MouseButton button;
    ButtonState state = ButtonState::Pressed;
  };
  struct CursorMoved {
    glm::vec2 position{0.0f};
  };
  struct KeyboardInput {
    KeyCode key = KeyCode::Unknown;
    ButtonState state = ButtonState::Pressed;
    std::string text;
  };
  struct KeyboardModifiersChanged {
    KeyboardModifiers modifiers;
  };
  struct MouseWheel {
    f32 x = 0.0f;
    f32 y = 0.0f;
  };
  struct Touch {
    TouchPhase phase = TouchPhase::Started;
    glm::vec2 location{0.0f};
    std::optional<Force> force;
    u64 id = 0;
  };

  std::variant<MouseInput, CursorMoved, KeyboardInput, KeyboardModifiersChanged, MouseWheel, Touch> value;

  template <class C>
  UiInputEvent(C c) : value(std::move(c)) {}  // NOLINT: each case is an event
};

}  // namespace torvu
