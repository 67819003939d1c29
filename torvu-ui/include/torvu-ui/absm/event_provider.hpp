#pragma once

// The event provider widget: turns the pointer, key, focus and touch events routed through it
// (its own and those bubbling up from below) into parameter changes of a state machine widget,
// so that a saved UI scene's animations follow hovering, pressing and typing. It draws nothing.
//
//   std::vector<ui::EventAction> actions{
//       {ui::EventKind::MouseEnter{}, "Hover", machine::Parameter::rule(true)},
//       {ui::EventKind::MouseLeave{}, "Hover", machine::Parameter::rule(false)}};
//   ui::AbsmEventProviderBuilder(WidgetBuilder().with_child(button))
//       .with_actions(std::move(actions)).with_absm(absm).build(ctx);
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "torvu-animation/machine/parameter.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-ui/control.hpp"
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

// When an event of `kind` reaches the provider, `parameter_name` gets `parameter_value`.
struct EventAction {
  EventKind kind;
  std::string parameter_name;
  machine::Parameter parameter_value;

  friend bool operator==(const EventAction&, const EventAction&) = default;
  // Region `name` with "Kind", "ParameterName" and "ParameterValue".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(EventAction, "torvu_ui::absm::EventAction", "torvu-ui",
                TORVU_FIELD(kind).display_name("Kind"),
                TORVU_FIELD(parameter_name).display_name("Parameter Name"),
                TORVU_FIELD(parameter_value).display_name("Parameter Value"))
};

class AbsmEventProvider final : public ControlOf<AbsmEventProvider> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::absm::AbsmEventProvider");

  Widget widget;
  // Tried in order; the first of an event's kind is the one carried out.
  InheritableVariable<std::vector<EventAction>> actions;
  // The node that offers the state machine; empty when none is set.
  InheritableVariable<Handle<UiNode>> absm{Handle<UiNode>()};

  AbsmEventProvider() = default;
  explicit AbsmEventProvider(Widget base) : widget(std::move(base)) {}

  // Every widget event routed through it, whatever its destination and direction; a miss
  // (another message, no action, no machine) changes nothing and logs nothing.
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Itself only.
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  std::optional<AnyMut> query_component_mut(TypeId type) override;
  // "Widget", "Actions" and "Absm" (both inheritable).
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  // Group "Animation", variant "Absm Event Provider".
  static WidgetConstructor constructor();

  TORVU_REFLECT(
      AbsmEventProvider, "torvu_ui::absm::AbsmEventProvider", "torvu-ui",
      reflect_doc(" A widget that listens for particular events and sets parameters in an ABSM accordingly."),
      TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(actions).display_name("Actions"),
      TORVU_FIELD(absm).display_name("Absm"))
};

// Builds a provider (not updated per frame): no actions, no machine.
class AbsmEventProviderBuilder {
 public:
  explicit AbsmEventProviderBuilder(WidgetBuilder widget_builder)
      : widget_builder_(std::move(widget_builder)) {}
  AbsmEventProviderBuilder&& with_actions(std::vector<EventAction> actions) && {
    actions_ = std::move(actions);
    return std::move(*this);
  }
  AbsmEventProviderBuilder&& with_absm(Handle<UiNode> absm) && {
    absm_ = absm;
    return std::move(*this);
  }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  std::vector<EventAction> actions_;
  Handle<UiNode> absm_;
};

}  // namespace ui

TORVU_EXTERN_WIDGET(ui::AbsmEventProvider)

}  // namespace torvu
