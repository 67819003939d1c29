#pragma once

// A user interface driven through its input path: pointer moves, presses and releases as the
// operating system would give them, with the layout and message queue settled after each step.
#include <string>
#include <vector>

#include "controls_test_support.hpp"

namespace torvu::pointer_test {

struct PointerUi {
  UserInterface ui;
  explicit PointerUi(glm::vec2 screen) : ui(screen) {}

  // Layout and messages until nothing is left; what passed, as ui_test::drain gives it.
  std::vector<std::string> settle() {
    std::vector<std::string> out;
    for (int i = 0; i < 4; ++i) {
      ui.update(ui.screen_size, 0.0f);
      for (std::string& line : ui_test::drain(ui)) out.push_back(std::move(line));
    }
    return out;
  }
  std::vector<std::string> move_to(glm::vec2 p) {
    ui.process_os_event(UiInputEvent::CursorMoved{p});
    return settle();
  }
  std::vector<std::string> press(MouseButton b = MouseButton::left()) {
    ui.process_os_event(UiInputEvent::MouseInput{b, ButtonState::Pressed});
    return settle();
  }
  std::vector<std::string> release(MouseButton b = MouseButton::left()) {
    ui.process_os_event(UiInputEvent::MouseInput{b, ButtonState::Released});
    return settle();
  }
  std::vector<std::string> click_at(glm::vec2 p) {
    std::vector<std::string> out = move_to(p);
    for (std::string& line : press()) out.push_back(std::move(line));
    for (std::string& line : release()) out.push_back(std::move(line));
    return out;
  }
  glm::vec2 centre_of(Handle<UiNode> h) const {
    const Rect<f32> r = ui.node(h).widget().screen_bounds();
    return r.position + r.size * 0.5f;
  }
  std::string bounds_text(Handle<UiNode> h) const {
    return controls_test::rect_text(ui.node(h).widget().screen_bounds());
  }
};

// The lines of `lines` that start with `prefix`, with the prefix taken off.
inline std::vector<std::string> starting_with(const std::vector<std::string>& lines,
                                              const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : lines)
    if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
  return out;
}

}  // namespace torvu::pointer_test
