#pragma once

// The physical key of a keyboard event and the button of a mouse event, as the UI's input
// messages, key bindings and double-click records carry them. The numbers are the saved form.
#include <functional>
#include <string>
#include <string_view>

#include "torvu-core/reflect/reflector.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// The window layer has its own `KeyCode` and `MouseButton`, of other layouts: these live in an
// inline namespace of their own, so that the two are distinct types to the linker too (code made
// for one, such as `std::optional<KeyCode>`, is never taken for the other's).
inline namespace ui_input {

// 195 keys, numbered in this order; the names follow the window system's physical key codes.
enum class KeyCode : u32 {
  Unknown, Backquote, Backslash, BracketLeft, BracketRight, Comma, Digit0, Digit1, Digit2, Digit3,
  Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Equal, IntlBackslash, IntlRo, IntlYen,
  KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG, KeyH, KeyI, KeyJ,
  KeyK, KeyL, KeyM, KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT,
  KeyU, KeyV, KeyW, KeyX, KeyY, KeyZ, Minus, Period, Quote, Semicolon,
  Slash, AltLeft, AltRight, Backspace, CapsLock, ContextMenu, ControlLeft, ControlRight, Enter, SuperLeft,
  SuperRight, ShiftLeft, ShiftRight, Space, Tab, Convert, KanaMode, Lang1, Lang2, Lang3,
  Lang4, Lang5, NonConvert, Delete, End, Help, Home, Insert, PageDown, PageUp,
  ArrowDown, ArrowLeft, ArrowRight, ArrowUp, NumLock, Numpad0, Numpad1, Numpad2, Numpad3, Numpad4,
  Numpad5, Numpad6, Numpad7, Numpad8, Numpad9, NumpadAdd, NumpadBackspace, NumpadClear, NumpadClearEntry,
  NumpadComma,
  NumpadDecimal, NumpadDivide, NumpadEnter, NumpadEqual, NumpadHash, NumpadMemoryAdd, NumpadMemoryClear,
  NumpadMemoryRecall, NumpadMemoryStore, NumpadMemorySubtract,
  NumpadMultiply, NumpadParenLeft, NumpadParenRight, NumpadStar, NumpadSubtract, Escape, Fn, FnLock,
  PrintScreen, ScrollLock,
  Pause, BrowserBack, BrowserFavorites, BrowserForward, BrowserHome, BrowserRefresh, BrowserSearch,
  BrowserStop, Eject, LaunchApp1,
  LaunchApp2, LaunchMail, MediaPlayPause, MediaSelect, MediaStop, MediaTrackNext, MediaTrackPrevious, Power,
  Sleep, AudioVolumeDown,
  AudioVolumeMute, AudioVolumeUp, WakeUp, Meta, Hyper, Turbo, Abort, Resume, Suspend, Again,
  Copy, Cut, Find, Open, Paste, Props, Select, Undo, Hiragana, Katakana,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  F11, F12, F13, F14, F15, F16, F17, F18, F19, F20,
  F21, F22, F23, F24, F25, F26, F27, F28, F29, F30,
  F31, F32, F33, F34, F35,
};

}  // namespace ui_input

inline constexpr u32 kKeyCodeCount = 195;

// The key's name exactly as listed ("KeyA", "Escape").
std::string_view as_ref(KeyCode key);

// Region `name` holding the u32 "Id"; reading 195 or more fails with
// "Unknown ID for type `KeyCode`: `{}`" and leaves the key as it was.
VisitResult visit_key_code(std::string_view name, KeyCode& key, Visitor& visitor);

template <>
struct VisitTraits<KeyCode> {
  static VisitResult visit(std::string_view name, KeyCode& key, Visitor& visitor) {
    return visit_key_code(name, key, visitor);
  }
};

template <>
struct Reflector<KeyCode> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_ui::message::KeyCode";
  static constexpr std::string_view assembly_name_text = "torvu-ui";
  static constexpr std::string_view doc_text =
      " Code of a key on the keyboard. The codes are those of the window system layer.";
  static void fmt(const KeyCode& key, std::string& out, bool) { out += as_ref(key); }
};

inline namespace ui_input {

// A mouse button: five named ones, or another one by its 16-bit code.
class MouseButton {
 public:
  enum class Kind : u8 { Left, Right, Middle, Back, Forward, Other };

  constexpr MouseButton() = default;
  constexpr MouseButton(Kind kind) : kind_(kind) {}  // NOLINT: a kind is a button
  static constexpr MouseButton left() { return MouseButton(Kind::Left); }
  static constexpr MouseButton right() { return MouseButton(Kind::Right); }
  static constexpr MouseButton middle() { return MouseButton(Kind::Middle); }
  static constexpr MouseButton back() { return MouseButton(Kind::Back); }
  static constexpr MouseButton forward() { return MouseButton(Kind::Forward); }
  static constexpr MouseButton other(u16 code) {
    MouseButton button(Kind::Other);
    button.code_ = code;
    return button;
  }

  constexpr Kind kind() const { return kind_; }
  // The code of an `Other` button; 0 for the named ones.
  constexpr u16 code() const { return code_; }

  friend constexpr bool operator==(MouseButton a, MouseButton b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::Other || a.code_ == b.code_);
  }

  // "Middle"; "Other(7)".
  std::string debug(bool alternate = false) const;

  // Region `name` with the u32 "Id" and, for `Other`, the u16 "0"; an id above 5 fails with
  // "Unknown ID for type `MouseButton`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

 private:
  template <class>
  friend struct torvu::Reflector;

  Kind kind_ = Kind::Left;
  u16 code_ = 0;
};

}  // namespace ui_input

// Reflected as a variant: `Other` shows its code as the field "Other@0".
template <>
struct Reflector<MouseButton> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = "torvu_ui::message::MouseButton";
  static constexpr std::string_view assembly_name_text = "torvu-ui";
  static constexpr std::string_view doc_text = " A set of possible mouse buttons.";
  static void fmt(const MouseButton& button, std::string& out, bool alternate) { out += button.debug(alternate); }
  static void fields_ref(const MouseButton& button, FieldsRefCallback f);
  static void fields_mut(MouseButton& button, FieldsMutCallback f);
};

}  // namespace torvu

template <>
struct std::hash<torvu::MouseButton> {
  size_t operator()(const torvu::MouseButton& b) const noexcept {
    return (static_cast<size_t>(b.kind()) << 16) | (b.kind() == torvu::MouseButton::Kind::Other ? b.code() : 0);
  }
};
