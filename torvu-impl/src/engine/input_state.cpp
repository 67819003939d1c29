/*
 * Folds window and device events into key, mouse button and cursor state that can be polled
 * between events. The maps remember the last state of each key or button, while the pressed and
 * released sets and the mouse delta last until reset_per_step clears them. That reset therefore
 * belongs after a step has read them and before the next step's events arrive.
 */
#include "torvu-impl/engine/input_state.hpp"

namespace torvu {

namespace {
// Pressed enters the pressed set only from released or unseen; released enters the released
// set only from pressed; the map always takes the new state.
template <class K, class Map, class Set>
void apply_input_transition(const K& key, ElementState state, Map& states, Set& pressed, Set& released) {
  auto it = states.find(key);
  if (state == ElementState::Pressed) {
    // A repeated Pressed for a held key finds Pressed in the map and inserts nothing, so one hold
    // counts as one press.
    if (it == states.end() || it->second == ElementState::Released) pressed.insert(key);
  } else if (it != states.end() && it->second == ElementState::Pressed) {
    released.insert(key);
  }
  // Written last, because the branches above compare against the old state.
  states[key] = state;
}
}  // namespace

void InputState::handle_event(const Event& event) {
  if (const auto* window = event.get_if<WindowEvent>()) {
    if (const auto* key = std::get_if<window_event::KeyboardInput>(&window->value)) {
      apply_input_transition(key->physical_key, key->state, key_states, keys_pressed, keys_released);
    } else if (const auto* moved = std::get_if<window_event::CursorMoved>(&window->value)) {
      mouse_position = glm::vec2(moved->position);
    }
  } else if (const auto* device = event.get_if<DeviceEvent>()) {
    if (const auto* button = std::get_if<device_event::Button>(&device->value)) {
      apply_input_transition(button->button, button->state, mouse_button_states, mouse_buttons_pressed,
                             mouse_buttons_released);
    } else if (const auto* motion = std::get_if<device_event::MouseMotion>(&device->value)) {
      mouse_delta = glm::vec2(motion->delta);
    }
  }
}

void InputState::reset_per_step() {
  mouse_delta = glm::vec2(0.0f);
  keys_released.clear();
  keys_pressed.clear();
}

bool InputState::is_key_down(KeyCode key) const {
  auto it = key_states.find(PhysicalKey::named(key));
  // A key without any event yet has no entry and reads as up.
  return it != key_states.end() && it->second == ElementState::Pressed;
}

}  // namespace torvu
