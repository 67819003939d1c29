/*
 * Turns key codes and mouse buttons into text, into saved data and into reflection fields. Both
 * types are saved as a region holding a numeric "Id", so the enumerator order is the saved format
 * and the name tables must follow the same order. When reading, the id is checked before it is
 * cast back, so an id out of range gives an error instead of an invalid enumerator. A mouse button
 * of kind Other also carries a code, which is printed, saved and reflected for that kind alone.
 */
#include "torvu-ui/key_code.hpp"

#include <array>

#include <fmt/format.h>

#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu {

namespace key_code_cpp {

// Indexed by the numeric value of KeyCode, so each name must stand at its enumerator's position.
// The checks below at 64, 115 and 160 stop the build when an entry added or dropped earlier in the
// table shifts the names after it.
constexpr std::array<std::string_view, kKeyCodeCount> kNames{
    "Unknown", "Backquote", "Backslash", "BracketLeft", "BracketRight", "Comma", "Digit0", "Digit1", "Digit2",
    "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9", "Equal", "IntlBackslash", "IntlRo",
    "IntlYen", "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI", "KeyJ", "KeyK", "KeyL",
    "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR", "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ",
    "Minus", "Period", "Quote", "Semicolon", "Slash", "AltLeft", "AltRight", "Backspace", "CapsLock", "ContextMenu",
    "ControlLeft", "ControlRight", "Enter", "SuperLeft", "SuperRight", "ShiftLeft", "ShiftRight", "Space", "Tab",
    "Convert", "KanaMode", "Lang1", "Lang2", "Lang3", "Lang4", "Lang5", "NonConvert", "Delete", "End", "Help",
    "Home", "Insert", "PageDown", "PageUp", "ArrowDown", "ArrowLeft", "ArrowRight", "ArrowUp", "NumLock", "Numpad0",
    "Numpad1", "Numpad2", "Numpad3", "Numpad4", "Numpad5", "Numpad6", "Numpad7", "Numpad8", "Numpad9", "NumpadAdd",
    "NumpadBackspace", "NumpadClear", "NumpadClearEntry", "NumpadComma", "NumpadDecimal", "NumpadDivide",
    "NumpadEnter", "NumpadEqual", "NumpadHash", "NumpadMemoryAdd", "NumpadMemoryClear", "NumpadMemoryRecall",
    "NumpadMemoryStore", "NumpadMemorySubtract", "NumpadMultiply", "NumpadParenLeft", "NumpadParenRight",
    "NumpadStar", "NumpadSubtract", "Escape", "Fn", "FnLock", "PrintScreen", "ScrollLock", "Pause", "BrowserBack",
    "BrowserFavorites", "BrowserForward", "BrowserHome", "BrowserRefresh", "BrowserSearch", "BrowserStop", "Eject",
    "LaunchApp1", "LaunchApp2", "LaunchMail", "MediaPlayPause", "MediaSelect", "MediaStop", "MediaTrackNext",
    "MediaTrackPrevious", "Power", "Sleep", "AudioVolumeDown", "AudioVolumeMute", "AudioVolumeUp", "WakeUp", "Meta",
    "Hyper", "Turbo", "Abort", "Resume", "Suspend", "Again", "Copy", "Cut", "Find", "Open", "Paste", "Props",
    "Select", "Undo", "Hiragana", "Katakana", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11",
    "F12", "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24", "F25", "F26", "F27",
    "F28", "F29", "F30", "F31", "F32", "F33", "F34", "F35",
};
static_assert(kNames[64] == "Tab" && kNames[115] == "Escape" && kNames[160] == "F1");

// Indexed by MouseButton::Kind; "Other" at index 5 matches the highest id that MouseButton::visit
// accepts.
constexpr std::array<std::string_view, 6> kButtonNames{"Left", "Right", "Middle", "Back", "Forward", "Other"};

constexpr FieldDescriptor kOtherField = [] {
  FieldDescriptor d;
  d.name = "Other@0";
  d.display_name = "0";
  return d;
}();

}  // namespace key_code_cpp

// A value outside the table gives "Unknown", the same text as index 0, so no cast integer can read
// past the end. Key 64 gives "Tab". The view points at static text and needs no owner.
std::string_view as_ref(KeyCode key) {
  const auto index = static_cast<u32>(key);
  return index < kKeyCodeCount ? key_code_cpp::kNames[index] : std::string_view("Unknown");
}

// The key goes through a local u32, and `key` is assigned only when reading and only after the
// range check. An unknown id therefore leaves the caller's key as it was.
VisitResult visit_key_code(std::string_view name, KeyCode& key, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(key);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id >= kKeyCodeCount) return std::unexpected(unknown_variant_id("KeyCode", id));
    key = static_cast<KeyCode>(id);
  }
  return {};
}

// The code is appended only for Other: code 7 prints "Other(7)", while a left button prints just
// "Left".
std::string MouseButton::debug(bool) const {
  const std::string_view name = key_code_cpp::kButtonNames[static_cast<usize>(kind_)];
  if (kind_ == Kind::Other) return fmt::format("{}({})", name, code_);
  return std::string(name);
}

VisitResult MouseButton::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(kind_);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id > 5) return std::unexpected(unknown_variant_id("MouseButton", id));
    // The kind must be set before the test for Other below, because the loaded kind decides
    // whether a code follows in the data. Clearing the code keeps a button that was Other from
    // carrying its old code into another kind.
    kind_ = static_cast<Kind>(id);
    code_ = 0;
  }
  if (kind_ == Kind::Other) TORVU_VISIT_TRY(torvu::visit("0", code_, visitor));
  return {};
}

// The callback runs exactly once, with an empty list for the kinds without a code. The field array
// lives on this stack frame, so the callback must not keep the span after it returns.
void Reflector<MouseButton>::fields_ref(const MouseButton& button, FieldsRefCallback f) {
  if (button.kind_ != MouseButton::Kind::Other) return f({});
  const std::array<FieldRef, 1> fields{
      FieldRef{&key_code_cpp::kOtherField, FieldValueRef(&button.code_, &reflect_vtable<u16>)}};
  f(fields);
}

void Reflector<MouseButton>::fields_mut(MouseButton& button, FieldsMutCallback f) {
  if (button.kind_ != MouseButton::Kind::Other) return f({});
  std::array<FieldMut, 1> fields{FieldMut{&key_code_cpp::kOtherField, FieldValueMut(&button.code_, &reflect_vtable<u16>)}};
  f(fields);
}

}  // namespace torvu
