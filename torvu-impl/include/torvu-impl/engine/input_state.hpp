#pragma once

// The engine's own record of keyboard and mouse buttons, read by plugins and scripts. Keys come
// from window keyboard events, buttons and motion from raw device events.
#include <unordered_map>
#include <unordered_set>

#include <glm/vec2.hpp>

#include "torvu-impl/window/event.hpp"

namespace torvu {

class InputState {
 public:
  std::unordered_map<u32, ElementState> mouse_button_states;
  std::unordered_set<u32> mouse_buttons_pressed;
  std::unordered_set<u32> mouse_buttons_released;
  glm::vec2 mouse_position{0.0f};
  // The last raw motion, not a sum.
  glm::vec2 mouse_delta{0.0f};
  std::unordered_map<PhysicalKey, ElementState> key_states;
  std::unordered_set<PhysicalKey> keys_pressed;
  std::unordered_set<PhysicalKey> keys_released;

  // Applies what one event of the shell says about keys, buttons, the cursor and raw motion.
  void handle_event(const Event& event);

  // After a step: the delta and the per-step key sets start afresh (buttons are kept).
  void reset_per_step();

  bool is_key_down(KeyCode key) const;
  bool is_key_pressed(KeyCode key) const { return keys_pressed.contains(PhysicalKey::named(key)); }
  bool is_key_released(KeyCode key) const { return keys_released.contains(PhysicalKey::named(key)); }
};

}  // namespace torvu
