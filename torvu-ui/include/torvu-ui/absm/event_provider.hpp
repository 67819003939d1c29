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
#include "torvu-ui/absm/event_kind.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/key_code.hpp"

namespace torvu {

namespace ui {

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
