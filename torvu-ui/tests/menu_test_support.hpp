/*
 * Drives a UserInterface from tests by feeding it OS-level input events and draining its message
 * queue after each one. Every input method ends in settle(), which alternates layout updates with
 * pump(). pump() passes each polled message through the filter set by record() and appends the
 * matches to a log that take() and count() read. A test therefore calls record() before the input
 * it wants to see, since nothing is logged while no filter is set.
 */
#pragma once

// A user interface driven like the window system drives it (cursor moves, presses, keys with
// real modifier state), with a transcript of the messages of chosen types as
// "To File Open" lines, widgets named by the test.
#include <algorithm>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "ui_test_support.hpp"

namespace torvu::menu_test {

class Driven {
 public:
  UserInterface ui{glm::vec2(800.0f, 600.0f)};

  BuildContext ctx() { return BuildContext(ui); }
  // Naming the same handle again replaces its text. Lines already logged keep the old one, because
  // names are resolved when a message is pumped.
  void name(Handle<UiNode> h, std::string text) { names_[h] = std::move(text); }
  std::string name_of(Handle<UiNode> h) const {
    const auto found = names_.find(h);
    return found != names_.end() ? found->second : fmt::format("{}", h);
  }

  // Which payload types the transcript keeps; `filter` also sees the payload text.
  template <class... Ms>
  void record() {
    // The fold is true when the payload is any one of Ms. A later call replaces the filter instead
    // of widening it.
    keep_ = [](const UiMessage& m) { return ((m.data<Ms>() != nullptr) || ...); };
  }

  // Drains the queue to the end even when no message is kept.
  void pump() {
    while (auto m = ui.poll_message()) {
      if (keep_ && keep_(*m)) {
        log_.push_back(fmt::format("{} {} {}", m->direction() == MessageDirection::ToWidget ? "To" : "From",
                                   name_of(m->destination()), m->payload().fmt()));
      }
    }
  }
  void settle() {
    // Handling messages can call for another layout, which can queue further messages, so update
    // and drain are repeated.
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      pump();
    }
  }
  std::vector<std::string> take() {
    std::vector<std::string> out = std::move(log_);
    // A moved-from vector has unspecified contents, so clear() makes the next transcript start
    // empty.
    log_.clear();
    return out;
  }
  // Matches whole lines and leaves the log in place, unlike take().
  usize count(std::string_view line) const {
    return static_cast<usize>(std::count(log_.begin(), log_.end(), std::string(line)));
  }

  glm::vec2 center(Handle<UiNode> h) const {
    const Rect<f32> r = ui.node(h).widget().screen_bounds();
    // Position (10, 20) with size (100, 40) gives (60, 40).
    return r.position + r.size * 0.5f;
  }
  void move_to(glm::vec2 p) {
    ui.process_os_event(UiInputEvent::CursorMoved{p});
    settle();
  }
  void hover(Handle<UiNode> h) { move_to(center(h)); }
  void button(MouseButton b, ButtonState state) {
    ui.process_os_event(UiInputEvent::MouseInput{b, state});
    settle();
  }
  void press(Handle<UiNode> h, MouseButton b = MouseButton::left()) {
    hover(h);
    button(b, ButtonState::Pressed);
  }
  // Releases wherever the cursor is now, so press, move_to and release together make a drag.
  void release(MouseButton b = MouseButton::left()) { button(b, ButtonState::Released); }
  void click(Handle<UiNode> h, MouseButton b = MouseButton::left()) {
    press(h, b);
    release(b);
  }
  void key(KeyCode code) {
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, ""});
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
    settle();
  }
  void modifiers(KeyboardModifiers m) {
    ui.process_os_event(UiInputEvent::KeyboardModifiersChanged{m});
    settle();
  }

 private:
  std::unordered_map<Handle<UiNode>, std::string> names_;
  std::function<bool(const UiMessage&)> keep_;
  std::vector<std::string> log_;
};

}  // namespace torvu::menu_test
