/*
 * Every shell event is carried as a plain value in nested variants: Event holds either a
 * loop-state marker, a WindowEvent or a DeviceEvent, and the latter two hold a variant of their
 * own. The shell side wraps a payload with make_window_event or make_device_event, and a handler
 * takes it out again with get_if for the outer level or window_event for the inner one. Keys
 * travel as PhysicalKey, which pairs a number with the kind that says how to read it. One macro
 * list of key names feeds both the KeyCode enumerators and their count, so the two cannot drift
 * apart.
 */
#pragma once

// The events of the engine's window shell, in the shell's own types: nothing outside the window
// layer sees the library underneath.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <glm/vec2.hpp>

#include "torvu-core/types.hpp"

namespace torvu {

// Named physical keys, by position on a US keyboard layout.
#define TORVU_KEY_CODES(X)                                                                                    \
  X(Backquote) X(Backslash) X(BracketLeft) X(BracketRight) X(Comma) X(Digit0) X(Digit1) X(Digit2) X(Digit3)   \
  X(Digit4) X(Digit5) X(Digit6) X(Digit7) X(Digit8) X(Digit9) X(Equal) X(IntlBackslash) X(IntlRo) X(IntlYen)  \
  X(KeyA) X(KeyB) X(KeyC) X(KeyD) X(KeyE) X(KeyF) X(KeyG) X(KeyH) X(KeyI) X(KeyJ) X(KeyK) X(KeyL) X(KeyM)     \
  X(KeyN) X(KeyO) X(KeyP) X(KeyQ) X(KeyR) X(KeyS) X(KeyT) X(KeyU) X(KeyV) X(KeyW) X(KeyX) X(KeyY) X(KeyZ)     \
  X(Minus) X(Period) X(Quote) X(Semicolon) X(Slash) X(AltLeft) X(AltRight) X(Backspace) X(CapsLock)          \
  X(ContextMenu) X(ControlLeft) X(ControlRight) X(Enter) X(SuperLeft) X(SuperRight) X(ShiftLeft)             \
  X(ShiftRight) X(Space) X(Tab) X(Convert) X(KanaMode) X(Lang1) X(Lang2) X(Lang3) X(Lang4) X(Lang5)           \
  X(NonConvert) X(Delete) X(End) X(Help) X(Home) X(Insert) X(PageDown) X(PageUp) X(ArrowDown) X(ArrowLeft)   \
  X(ArrowRight) X(ArrowUp) X(NumLock) X(Numpad0) X(Numpad1) X(Numpad2) X(Numpad3) X(Numpad4) X(Numpad5)      \
  X(Numpad6) X(Numpad7) X(Numpad8) X(Numpad9) X(NumpadAdd) X(NumpadBackspace) X(NumpadClear)                 \
  X(NumpadClearEntry) X(NumpadComma) X(NumpadDecimal) X(NumpadDivide) X(NumpadEnter) X(NumpadEqual)          \
  X(NumpadHash) X(NumpadMemoryAdd) X(NumpadMemoryClear) X(NumpadMemoryRecall) X(NumpadMemoryStore)           \
  X(NumpadMemorySubtract) X(NumpadMultiply) X(NumpadParenLeft) X(NumpadParenRight) X(NumpadStar)             \
  X(NumpadSubtract) X(Escape) X(Fn) X(FnLock) X(PrintScreen) X(ScrollLock) X(Pause) X(BrowserBack)           \
  X(BrowserFavorites) X(BrowserForward) X(BrowserHome) X(BrowserRefresh) X(BrowserSearch) X(BrowserStop)     \
  X(Eject) X(LaunchApp1) X(LaunchApp2) X(LaunchMail) X(MediaPlayPause) X(MediaSelect) X(MediaStop)           \
  X(MediaTrackNext) X(MediaTrackPrevious) X(Power) X(Sleep) X(AudioVolumeDown) X(AudioVolumeMute)            \
  X(AudioVolumeUp) X(WakeUp) X(Meta) X(Hyper) X(Turbo) X(Abort) X(Resume) X(Suspend) X(Again) X(Copy) X(Cut) \
  X(Find) X(Open) X(Paste) X(Props) X(Select) X(Undo) X(Hiragana) X(Katakana) X(F1) X(F2) X(F3) X(F4) X(F5)  \
  X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12) X(F13) X(F14) X(F15) X(F16) X(F17) X(F18) X(F19) X(F20)       \
  X(F21) X(F22) X(F23) X(F24) X(F25) X(F26) X(F27) X(F28) X(F29) X(F30) X(F31) X(F32) X(F33) X(F34) X(F35)

// Values follow the list order from 0 (Backquote is 0, Backslash 1), so inserting a name in the
// middle renumbers every key after it.
enum class KeyCode : u16 {
#define TORVU_KEY_CODE_ENUMERATOR(name) name,
  TORVU_KEY_CODES(TORVU_KEY_CODE_ENUMERATOR)
#undef TORVU_KEY_CODE_ENUMERATOR
};

// Each name expands to +1: a list of three names would give 0 +1 +1 +1 = 3. As the enumerators
// have no gaps, every KeyCode value is below this count.
inline constexpr usize kKeyCodeCount = 0
#define TORVU_KEY_CODE_COUNT(name) +1
    TORVU_KEY_CODES(TORVU_KEY_CODE_COUNT)
#undef TORVU_KEY_CODE_COUNT
    ;

std::string_view to_string(KeyCode code);

// A key the shell names, or a native scan code it could not identify.
struct PhysicalKey {
  enum class Kind : u8 { Named, Unidentified, Xkb };
  Kind kind = Kind::Named;
  u32 code = 0;  // a KeyCode for Named, the native code otherwise

  static constexpr PhysicalKey named(KeyCode key) { return {Kind::Named, static_cast<u32>(key)}; }
  // `kind` must not be Named here, or key_code() would read the native number as a KeyCode.
  static constexpr PhysicalKey native(Kind kind, u32 code) { return {kind, code}; }
  std::optional<KeyCode> key_code() const {
    if (kind != Kind::Named) return std::nullopt;
    // The cast has no range check; it relies on a Named key having been built from a KeyCode, as
    // named() does.
    return static_cast<KeyCode>(code);
  }
  friend bool operator==(const PhysicalKey&, const PhysicalKey&) = default;
};

enum class ElementState : u8 { Pressed, Released };

struct MouseButton {
  enum class Kind : u8 { Left, Right, Middle, Back, Forward, Other };
  Kind kind = Kind::Left;
  // Equality compares this for every kind, so it has to stay 0 for the named buttons: two Left
  // values with different numbers would be unequal.
  u16 other = 0;  // the button's number for Other
  friend bool operator==(const MouseButton&, const MouseButton&) = default;
};

enum class TouchPhase : u8 { Started, Moved, Ended, Cancelled };

namespace window_event {
struct Resized {
  u32 width = 0;
  u32 height = 0;
};
struct CloseRequested {};
struct RedrawRequested {};
struct KeyboardInput {
  PhysicalKey physical_key;
  ElementState state = ElementState::Pressed;
  std::optional<std::string> text;  // what the key typed, if anything
  bool repeat = false;
};
// Holds the state of all four modifiers, not just the one that changed. KeyboardInput carries no
// modifiers, so a handler that needs both has to remember the latest of these.
struct ModifiersChanged {
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
};
struct CursorMoved {
  glm::dvec2 position{0.0};  // physical pixels
};
struct MouseWheel {
  // Lines (as most wheels report), or pixels (touch pads).
  std::variant<glm::vec2, glm::dvec2> delta;
};
struct MouseInput {
  MouseButton button;
  ElementState state = ElementState::Pressed;
};
struct Touch {
  TouchPhase phase = TouchPhase::Started;
  glm::dvec2 location{0.0};
  std::optional<f64> force;
  u64 id = 0;
};
struct Moved {
  // Signed, unlike the size in Resized, because a window can lie left of or above the origin.
  glm::ivec2 position{0};
};
struct Focused {
  bool focused = false;
};
// Text composed by an input method; never reaches the user interfaces as key input.
struct Ime {
  std::string text;
};
struct CursorEntered {};
struct CursorLeft {};
}  // namespace window_event

struct WindowEvent {
  std::variant<window_event::Resized, window_event::CloseRequested, window_event::RedrawRequested,
               window_event::KeyboardInput, window_event::ModifiersChanged, window_event::CursorMoved,
               window_event::MouseWheel, window_event::MouseInput, window_event::Touch, window_event::Moved,
               window_event::Focused, window_event::Ime, window_event::CursorEntered, window_event::CursorLeft>
      value;
};

// Raw input not tied to a window.
namespace device_event {
struct Button {
  // A raw number, not mapped to MouseButton as in window_event::MouseInput.
  u32 button = 0;
  ElementState state = ElementState::Pressed;
};
struct MouseMotion {
  glm::dvec2 delta{0.0};
};
}  // namespace device_event

struct DeviceEvent {
  std::variant<device_event::Button, device_event::MouseMotion> value;
};

namespace shell_event {
struct NewEvents {};
struct UserEvent {};
struct Suspended {};
struct Resumed {};
struct AboutToWait {};  // the shell's queue is drained
struct LoopExiting {};
struct MemoryWarning {};
}  // namespace shell_event

// Everything the shell hands the engine's event handler.
struct Event {
  // A default-constructed Event holds NewEvents, the first alternative. Each alternative has to
  // remain a distinct type, since lookup by type does not compile when a type occurs twice.
  std::variant<shell_event::NewEvents, WindowEvent, DeviceEvent, shell_event::UserEvent, shell_event::Suspended,
               shell_event::Resumed, shell_event::AboutToWait, shell_event::LoopExiting, shell_event::MemoryWarning>
      value;

  // Looks at the outer variant only, so asking for a type such as Resized does not compile;
  // window_event() is for those. The pointer refers into this event and must not outlive it.
  template <class T>
  const T* get_if() const {
    return std::get_if<T>(&value);
  }
  // The window event of that kind, if this is one.
  template <class T>
  const T* window_event() const {
    // Two lookups, either of which can give null: for Resized, a DeviceEvent fails here, while a
    // CloseRequested passes here and fails in the inner variant.
    const WindowEvent* event = std::get_if<WindowEvent>(&value);
    return event ? std::get_if<T>(&event->value) : nullptr;
  }
};

// The payload's type selects the alternative, so a type that WindowEvent does not list fails to
// compile.
inline Event make_window_event(auto event) { return Event{WindowEvent{std::move(event)}}; }
inline Event make_device_event(auto event) { return Event{DeviceEvent{std::move(event)}}; }

}  // namespace torvu

// Lets PhysicalKey be a key in unordered containers; it covers both fields that equality compares.
template <>
struct std::hash<torvu::PhysicalKey> {
  std::size_t operator()(const torvu::PhysicalKey& key) const noexcept {
    // The kind goes above the 32 bits of the code, which needs a 64-bit size_t. Code 1 gives 1 for
    // Named, 4294967297 for Unidentified and 8589934593 for Xkb, so equal numbers of different
    // kinds do not collide.
    return (static_cast<std::size_t>(key.kind) << 32) ^ key.code;
  }
};
