/*
 * Feeds a table of shell window events to UiHostInputEvent::translate and checks which ones reach
 * the user interfaces and in what form. Both the result and the expected value go through text_of,
 * so the comparison is between two strings and a failing row prints the two events in words. A
 * second test pins the names that to_string gives to key codes, which text_of also prints for
 * keyboard rows. The tests share no state and need no window or engine.
 */
#include "torvu-impl/engine/ui_host.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace torvu::ui_host_test {
namespace {

using E = UiHostInputEvent;

// A readable form of an event, so that a table row that differs says how.
std::string text_of(const std::optional<UiHostInputEvent>& event) {
  // An event that was left out gets a word of its own that no other branch produces, so a missing
  // translation can never compare equal to a real one.
  if (!event) return "none";
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, E::MouseInput>) {
          return fmt::format("mouse {} {} {}", static_cast<int>(e.button.kind), e.button.other,
                             static_cast<int>(e.state));
        } else if constexpr (std::is_same_v<T, E::CursorMoved>) {
          return fmt::format("cursor {} {}", e.position.x, e.position.y);
        } else if constexpr (std::is_same_v<T, E::KeyboardInput>) {
          // The quotes keep an empty text visible in a failure message, since the Escape row
          // expects an empty string where the shell gave no text at all.
          return fmt::format("key {} {} '{}'", to_string(e.button), static_cast<int>(e.state), e.text);
        } else if constexpr (std::is_same_v<T, E::KeyboardModifiers>) {
          return fmt::format("modifiers alt={} shift={} control={} system={}", e.alt, e.shift, e.control,
                             e.system);
        } else if constexpr (std::is_same_v<T, E::MouseWheel>) {
          return fmt::format("wheel {} {}", e.x, e.y);
        } else {
          // Touch is the last case and has no type check of its own. An event type added to the
          // variant lands here and fails to compile unless it has these same fields, so give it a
          // branch above. A missing force prints as "-", which keeps it apart from a force of
          // zero.
          return fmt::format("touch {} {} {} {} {}", static_cast<int>(e.phase), e.location.x, e.location.y,
                             e.force ? fmt::format("{}", *e.force) : "-", e.id);
        }
      },
      event->value);
}

TEST(UiInputTranslation, WindowInputBecomesUiInputAndTheRestIsLeftOut) {
  struct Case {
    const char* name;
    WindowEvent event;
    // Empty means that translate must return nothing for the event.
    std::optional<UiHostInputEvent> expected;
  };
  // Fractions such as 12.75, 6.25 and 0.5 are exact in both double and float, so narrowing the
  // shell's doubles cannot change the printed text. In the first modifiers row the shell's leading
  // true is shift, which comes second in the expected event, so copying the flags by position
  // would give alt instead and fail.
  const Case cases[] = {
      {"named key with text",
       {window_event::KeyboardInput{PhysicalKey::named(KeyCode::KeyW), ElementState::Pressed, "w", false}},
       E{E::KeyboardInput{KeyCode::KeyW, ElementState::Pressed, "w"}}},
      {"released key without text",
       {window_event::KeyboardInput{PhysicalKey::named(KeyCode::Escape), ElementState::Released, std::nullopt,
                                    true}},
       E{E::KeyboardInput{KeyCode::Escape, ElementState::Released, ""}}},
      {"unidentified key",
       {window_event::KeyboardInput{PhysicalKey::native(PhysicalKey::Kind::Unidentified, 0x1234),
                                    ElementState::Pressed, "x", false}},
       std::nullopt},
      {"native key",
       {window_event::KeyboardInput{PhysicalKey::native(PhysicalKey::Kind::Xkb, 66), ElementState::Pressed,
                                    std::nullopt}},
       std::nullopt},
      // The shell's super key is the interfaces' system key; the order of the flags differs.
      {"modifiers",
       {window_event::ModifiersChanged{true, false, false, true}},
       E{E::KeyboardModifiers{false, true, false, true}}},
      {"modifiers alt control",
       {window_event::ModifiersChanged{false, true, true, false}},
       E{E::KeyboardModifiers{true, false, true, false}}},
      {"cursor",
       {window_event::CursorMoved{glm::dvec2(12.75, -3.5)}},
       E{E::CursorMoved{glm::vec2(12.75f, -3.5f)}}},
      {"wheel lines", {window_event::MouseWheel{glm::vec2(0.0f, -2.0f)}}, E{E::MouseWheel{0.0f, -2.0f}}},
      // Pixels are handed on unscaled.
      {"wheel pixels", {window_event::MouseWheel{glm::dvec2(36.0, 120.0)}}, E{E::MouseWheel{36.0f, 120.0f}}},
      {"left press",
       {window_event::MouseInput{MouseButton{MouseButton::Kind::Left, 0}, ElementState::Pressed}},
       E{E::MouseInput{MouseButton{MouseButton::Kind::Left, 0}, ElementState::Pressed}}},
      {"other release",
       {window_event::MouseInput{MouseButton{MouseButton::Kind::Other, 9}, ElementState::Released}},
       E{E::MouseInput{MouseButton{MouseButton::Kind::Other, 9}, ElementState::Released}}},
      {"touch with force",
       {window_event::Touch{TouchPhase::Moved, glm::dvec2(5.5, 6.25), 0.5, 3}},
       E{E::Touch{TouchPhase::Moved, glm::vec2(5.5f, 6.25f), 0.5, 3}}},
      {"touch without force",
       {window_event::Touch{TouchPhase::Cancelled, glm::dvec2(0.0), std::nullopt, 7}},
       E{E::Touch{TouchPhase::Cancelled, glm::vec2(0.0f), std::nullopt, 7}}},
      {"resize", {window_event::Resized{640, 360}}, std::nullopt},
      {"close", {window_event::CloseRequested{}}, std::nullopt},
      {"redraw", {window_event::RedrawRequested{}}, std::nullopt},
      {"focus", {window_event::Focused{true}}, std::nullopt},
      // Composed text is not key input.
      {"input method", {window_event::Ime{"é"}}, std::nullopt},
      {"cursor left", {window_event::CursorLeft{}}, std::nullopt},
  };
  // The row's name is added to the failure message because the loop runs all rows through one
  // expectation.
  for (const Case& c : cases) {
    EXPECT_EQ(text_of(UiHostInputEvent::translate(c.event)), text_of(c.expected)) << c.name;
  }
}

// The user interfaces find their own key codes by these names.
TEST(UiInputTranslation, KeyCodesAreNamedAsTheyAreWritten) {
  // The names are spelled out as literals, so renaming an enumerator together with its string
  // still fails here.
  struct Case {
    KeyCode code;
    std::string_view name;
  };
  for (const Case& c : {Case{KeyCode::Backquote, "Backquote"}, Case{KeyCode::KeyA, "KeyA"},
                        Case{KeyCode::ArrowLeft, "ArrowLeft"}, Case{KeyCode::F35, "F35"}}) {
    EXPECT_EQ(to_string(c.code), c.name);
  }
  // The count itself, cast to a key code, lies outside the named codes and must give the fallback
  // name.
  EXPECT_EQ(to_string(static_cast<KeyCode>(kKeyCodeCount)), "Unidentified");
}

}  // namespace
}  // namespace torvu::ui_host_test
