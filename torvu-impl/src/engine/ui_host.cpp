/*
 * Translates window events into input events for user interfaces, returning nothing for kinds that
 * have no counterpart there.
 */
#include "torvu-impl/engine/ui_host.hpp"

namespace torvu {

namespace {
// Joins several lambdas into one callable, from which std::visit picks by overload resolution. The
// generic lambda in translate takes only what no exact overload matches, so a new kind of window
// event is silently ignored until it gets its own lambda.
template <class... F>
struct ui_translate_overloads : F... {
  using F::operator()...;
};
// Spelled out for clang 16, which deduces no aggregate's arguments.
template <class... F>
ui_translate_overloads(F...) -> ui_translate_overloads<F...>;
}  // namespace

std::optional<UiHostInputEvent> UiHostInputEvent::translate(const WindowEvent& event) {
  using Result = std::optional<UiHostInputEvent>;
  return std::visit(
      ui_translate_overloads{
          [](const window_event::KeyboardInput& e) -> Result {
            const std::optional<KeyCode> code = e.physical_key.key_code();
            // Without a key code the whole event is dropped, text included; with one, missing text
            // becomes an empty string.
            if (!code) return std::nullopt;
            return UiHostInputEvent{KeyboardInput{*code, e.state, e.text.value_or(std::string())}};
          },
          [](const window_event::ModifiersChanged& e) -> Result {
            return UiHostInputEvent{KeyboardModifiers{e.alt, e.shift, e.control, e.super}};
          },
          [](const window_event::CursorMoved& e) -> Result {
            return UiHostInputEvent{CursorMoved{glm::vec2(e.position)}};
          },
          [](const window_event::MouseWheel& e) -> Result {
            // Whichever type the delta holds is converted to a vector, so the receiving interface
            // cannot tell the types apart.
            const glm::vec2 delta = std::visit([](auto d) { return glm::vec2(d); }, e.delta);
            return UiHostInputEvent{MouseWheel{delta.x, delta.y}};
          },
          [](const window_event::MouseInput& e) -> Result { return UiHostInputEvent{MouseInput{e.button, e.state}}; },
          [](const window_event::Touch& e) -> Result {
            return UiHostInputEvent{Touch{e.phase, glm::vec2(e.location), e.force, e.id}};
          },
          [](const auto&) -> Result { return std::nullopt; },
      },
      event.value);
}

}  // namespace torvu
