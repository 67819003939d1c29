#pragma once

// Keyboard modifiers, mouse-button states, touch force and cursor shapes of the UI.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

struct KeyboardModifiers {
  bool alt = false;
  bool shift = false;
  bool control = false;
  bool system = false;

  friend bool operator==(const KeyboardModifiers&, const KeyboardModifiers&) = default;

  // Region `name` with the bools "Alt", "Shift", "Control", "System".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(KeyboardModifiers, "torvu_ui::message::KeyboardModifiers", "torvu-ui",
                reflect_doc(" A set of possible keyboard modifiers."),
                TORVU_FIELD(alt).doc(" `Alt` key is pressed."), TORVU_FIELD(shift).doc(" `Shift` key is pressed."),
                TORVU_FIELD(control).doc(" `Ctrl` key is pressed."),
                TORVU_FIELD(system).doc(" `System` key is pressed."))
};

enum class ButtonState : u8 { Pressed = 0, Released = 1 };
TORVU_REFLECT_ENUM(ButtonState, "torvu_ui::message::ButtonState", "torvu-ui", "Pressed", "Released")

// Region `name` with the u32 "Id"; other ids fail with "Unknown ID for type `ButtonState`: `{}`".
VisitResult visit_button_state(std::string_view name, ButtonState& state, Visitor& visitor);
template <>
struct VisitTraits<ButtonState> {
  static VisitResult visit(std::string_view name, ButtonState& state, Visitor& visitor) {
    return visit_button_state(name, state, visitor);
  }
};

// The state of the three main mouse buttons.
struct MouseState {
  ButtonState left = ButtonState::Released;
  ButtonState right = ButtonState::Released;
  ButtonState middle = ButtonState::Released;

  friend bool operator==(const MouseState&, const MouseState&) = default;
  // MouseState { left: Released, right: Released, middle: Released }
  std::string debug(bool alternate = false) const;
  // Region `name` with "Left", "Right", "Middle".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(MouseState, "torvu_ui::MouseState", "torvu-ui", TORVU_FIELD(left), TORVU_FIELD(right),
                TORVU_FIELD(middle))
};

enum class CursorIcon : u8 {
  Default, ContextMenu, Help, Pointer, Progress, Wait, Cell, Crosshair, Text, VerticalText,
  Alias, Copy, Move, NoDrop, NotAllowed, Grab, Grabbing, EResize, NResize, NeResize,
  NwResize, SResize, SeResize, SwResize, WResize, EwResize, NsResize, NeswResize, NwseResize, ColResize,
  RowResize, AllScroll, ZoomIn, ZoomOut,
};
inline constexpr u32 kCursorIconCount = 34;

TORVU_REFLECT_ENUM(CursorIcon, "torvu_ui::cursor::CursorIcon", "torvu-ui", "Default", "ContextMenu", "Help",
                   "Pointer", "Progress", "Wait", "Cell", "Crosshair", "Text", "VerticalText", "Alias", "Copy", "Move",
                   "NoDrop", "NotAllowed", "Grab", "Grabbing", "EResize", "NResize", "NeResize", "NwResize",
                   "SResize", "SeResize", "SwResize", "WResize", "EwResize", "NsResize", "NeswResize",
                   "NwseResize", "ColResize", "RowResize", "AllScroll", "ZoomIn", "ZoomOut")

std::string_view cursor_icon_name(CursorIcon icon);

// Region `name` with the u32 "Id"; 34 or more fails with "Unknown ID for type `CursorIcon`: `{}`".
VisitResult visit_cursor_icon(std::string_view name, CursorIcon& icon, Visitor& visitor);
template <>
struct VisitTraits<CursorIcon> {
  static VisitResult visit(std::string_view name, CursorIcon& icon, Visitor& visitor) {
    return visit_cursor_icon(name, icon, visitor);
  }
};

// Touch pressure. Each quantity is kept as its 8 raw bytes: two forces are equal when their
// bytes are, so a NaN force equals itself here.
class Force {
 public:
  using Bytes = std::array<u8, 8>;

  static Force calibrated(f64 force, f64 max_possible_force, std::optional<f64> altitude_angle);
  static Force normalized(f64 value);

  bool is_calibrated() const { return calibrated_; }
  f64 force() const;  // the normalized value for `Normalized`
  f64 max_possible_force() const;
  std::optional<f64> altitude_angle() const;

  friend bool operator==(const Force&, const Force&) = default;
  // Calibrated { force: [0, 0, ...], max_possible_force: [...], altitude_angle: None }
  std::string debug(bool alternate = false) const;

 private:
  bool calibrated_ = false;
  Bytes force_{};
  Bytes max_possible_force_{};
  std::optional<Bytes> altitude_angle_;
};

}  // namespace torvu
