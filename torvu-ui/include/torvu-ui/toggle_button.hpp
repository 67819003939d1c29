/*
 * Declares the widget, the messages it exchanges and the builder that creates it. The builder
 * gathers content and a starting state, then `build` hands back the handle of the new node. From
 * then on the state is spoken of through `ToggleButtonMessage`, whose `Toggled` case carries the
 * state itself, not a request to flip it.
 */
#pragma once

// A button that stays down: each completed click flips its state, shown by selecting its
// decorator.
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/decorator.hpp"

namespace torvu {

struct ToggleButtonMessage {
  struct Toggled { bool value = false; friend bool operator==(const Toggled&, const Toggled&) = default; };
  struct Content { Handle<UiNode> content; friend bool operator==(const Content&, const Content&) = default; };

  using Cases = std::variant<Toggled, Content>;
  Cases value;

  // Implicit, so a bare case turns into a message: from `Toggled{true}` the variant holds
  // `Toggled`, and `as<Content>()` then gives null. The constraint leaves copying and moving a
  // whole message to the implicit constructors.
  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, ToggleButtonMessage>)
  ToggleButtonMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const ToggleButtonMessage&, const ToggleButtonMessage&) = default;
  std::string debug() const;
};

class ToggleButton final : public ControlOf<ToggleButton> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::toggle::ToggleButton");

  Widget widget;
  Handle<UiNode> decorator;
  bool is_toggled = false;
  Handle<UiNode> content;

  ToggleButton() = default;
  explicit ToggleButton(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(ToggleButton, "torvu_ui::toggle::ToggleButton", "torvu-ui",
                reflect_doc(" A button that keeps its state: each click toggles it on or off."),
                TORVU_FIELD(widget), TORVU_FIELD(decorator).display_name("Decorator"),
                TORVU_FIELD(is_toggled).display_name("Is Toggled"), TORVU_FIELD(content).display_name("Content"))
};

class ToggleButtonBuilder {
 public:
  explicit ToggleButtonBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  // The setters return a reference to the builder itself, so a chain on a temporary must reach
  // `build` within one expression, or be stored by value.
  ToggleButtonBuilder&& with_content(Handle<UiNode> content) && { content_ = content; return std::move(*this); }
  ToggleButtonBuilder&& with_toggled(bool toggled) && { toggled_ = toggled; return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Handle<UiNode> content_;
  bool toggled_ = false;
};

TORVU_EXTERN_WIDGET(ToggleButton)

}  // namespace torvu
