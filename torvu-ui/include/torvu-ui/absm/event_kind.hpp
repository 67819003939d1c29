#pragma once

// The widget events a state machine's event provider reacts to. A header of its own: editors of
// the kind need not read the provider widget's header.
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-ui/key_code.hpp"

namespace torvu {

struct WidgetMessage;

namespace ui {

// The widget event that triggers an action; the case position is its saved "Id" (0 to 14).
class EventKind {
 public:
// A case without payload.
#define TORVU_UI_EVENT_KIND_CASE(Name)                          \
  struct Name {                                                 \
    friend bool operator==(const Name&, const Name&) = default; \
    TORVU_REFLECT_CASE(Name, #Name)                             \
  };
  TORVU_UI_EVENT_KIND_CASE(MouseEnter)
  TORVU_UI_EVENT_KIND_CASE(MouseLeave)
  TORVU_UI_EVENT_KIND_CASE(MouseMove)
  TORVU_UI_EVENT_KIND_CASE(MouseWheel)
  TORVU_UI_EVENT_KIND_CASE(Focus)
  TORVU_UI_EVENT_KIND_CASE(Unfocus)
  TORVU_UI_EVENT_KIND_CASE(TouchStarted)
  TORVU_UI_EVENT_KIND_CASE(TouchEnded)
  TORVU_UI_EVENT_KIND_CASE(TouchMoved)
  TORVU_UI_EVENT_KIND_CASE(TouchCancelled)
  TORVU_UI_EVENT_KIND_CASE(DoubleTap)
#undef TORVU_UI_EVENT_KIND_CASE
  struct MouseDown {
    MouseButton button;
    friend bool operator==(const MouseDown&, const MouseDown&) = default;
    TORVU_REFLECT_CASE(MouseDown, "MouseDown", TORVU_FIELD_NAMED("0", button))
  };
  struct MouseUp {
    MouseButton button;
    friend bool operator==(const MouseUp&, const MouseUp&) = default;
    TORVU_REFLECT_CASE(MouseUp, "MouseUp", TORVU_FIELD_NAMED("0", button))
  };
  struct KeyDown {
    KeyCode key = KeyCode::Unknown;
    friend bool operator==(const KeyDown&, const KeyDown&) = default;
    TORVU_REFLECT_CASE(KeyDown, "KeyDown", TORVU_FIELD_NAMED("0", key))
  };
  struct KeyUp {
    KeyCode key = KeyCode::Unknown;
    friend bool operator==(const KeyUp&, const KeyUp&) = default;
    TORVU_REFLECT_CASE(KeyUp, "KeyUp", TORVU_FIELD_NAMED("0", key))
  };
  using Cases =
      std::variant<MouseEnter, MouseLeave, MouseMove, MouseDown, MouseUp, MouseWheel, KeyDown, KeyUp, Focus,
                   Unfocus, TouchStarted, TouchEnded, TouchMoved, TouchCancelled, DoubleTap>;
  static constexpr u32 kCount = 15;

  EventKind() = default;
  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, EventKind> && std::is_constructible_v<Cases, C>)
      EventKind(C c)
      : cases_(std::move(c)) {}  // NOLINT(google-explicit-constructor): each case is a kind
  // The case `id` with a default payload (the left button, key code 0); none past the last.
  static std::optional<EventKind> from_id(u32 id);
  // The event a widget message is; none for the messages that are not events here.
  static std::optional<EventKind> of_message(const WidgetMessage& message);

  u32 id() const { return static_cast<u32>(cases_.index()); }
  const Cases& cases() const { return cases_; }

  // Equal cases with equal payloads.
  friend bool operator==(const EventKind&, const EventKind&) = default;
  // "MouseEnter", "MouseDown(Left)", "KeyDown(KeyA)".
  std::string debug() const;
  // Region `name` with "Id" and, for the four cases with a payload, the payload under "0"; an
  // "Id" above 14 fails with "Unknown ID for type `EventKind`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(EventKind, "torvu_ui::absm::EventKind", "torvu-ui", cases_)

 private:
  Cases cases_;
};

}  // namespace ui

}  // namespace torvu
