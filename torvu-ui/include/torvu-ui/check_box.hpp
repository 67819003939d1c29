/*
 * Carries one nullable boolean from builder to message to widget, where an empty optional is
 * itself a state (undefined) and not a missing value. The builder gathers the starting state and
 * the node handles through chained calls, and its build yields a node handle. Later state requests
 * are expressed as a message holding the same kind of optional, and the widget keeps its state
 * beside the handles of its three marks.
 */
#pragma once

// The three-state toggle: checked, unchecked or undefined, shown by one of three marks inside a
// small box, with optional content beside it. A click toggles it.
#include <optional>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct CheckBoxMessage {
  // Optional equality compares presence first, so two undefined values are equal while undefined
  // and unchecked differ.
  struct Check { std::optional<bool> value; friend bool operator==(const Check&, const Check&) = default; };
  Check value;
  // Not explicit, so a Check converts where a message is expected; a bare bool does not, as Check
  // is an aggregate and has to be spelled Check{true}.
  CheckBoxMessage(Check c) : value(c) {}  // NOLINT: the one case
  friend bool operator==(const CheckBoxMessage&, const CheckBoxMessage&) = default;
  std::string debug() const;
};

class CheckBox final : public ControlOf<CheckBox> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::check_box::CheckBox");

  Widget widget;
  // Compare the held optional with a value rather than testing it as a condition: an optional
  // holding false still converts to true, since that conversion reports presence.
  InheritableVariable<std::optional<bool>> checked{std::optional<bool>(false)};
  InheritableVariable<Handle<UiNode>> check_mark;
  InheritableVariable<Handle<UiNode>> uncheck_mark;
  InheritableVariable<Handle<UiNode>> undefined_mark;

  CheckBox() = default;
  explicit CheckBox(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(CheckBox, "torvu_ui::check_box::CheckBox", "torvu-ui",
                reflect_doc(" Check box is a UI widget that gives a user the ability to select one of three "
                            "states: checked, unchecked or undefined. A click toggles it between checked and "
                            "unchecked; an undefined box becomes checked."),
                TORVU_FIELD(widget), TORVU_FIELD(checked).display_name("Checked").doc(" Current state of the checkbox."),
                TORVU_FIELD(check_mark).display_name("Check Mark").doc(" Check mark widget that is used when the state is `Some(true)`."),
                TORVU_FIELD(uncheck_mark).display_name("Uncheck Mark").doc(" Check mark widget that is used when the state is `Some(false)`."),
                TORVU_FIELD(undefined_mark).display_name("Undefined Mark").doc(" Check mark widget that is used when the state is `None`."))
};

class CheckBoxBuilder {
 public:
  explicit CheckBoxBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  // The setters need an rvalue and return a reference to the same builder, so a named builder has
  // to go through std::move, and a reference taken from a chain on a temporary dangles after the
  // full expression.
  CheckBoxBuilder&& with_content(Handle<UiNode> h) && { content_ = h; return std::move(*this); }
  CheckBoxBuilder&& checked(std::optional<bool> state) && { checked_ = state; return std::move(*this); }
  CheckBoxBuilder&& with_check_mark(Handle<UiNode> h) && { check_mark_ = h; return std::move(*this); }
  CheckBoxBuilder&& with_uncheck_mark(Handle<UiNode> h) && { uncheck_mark_ = h; return std::move(*this); }
  CheckBoxBuilder&& with_undefined_mark(Handle<UiNode> h) && { undefined_mark_ = h; return std::move(*this); }
  CheckBoxBuilder&& with_background(Handle<UiNode> h) && { background_ = h; return std::move(*this); }

  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Handle<UiNode> content_;
  // The braces hold an engaged false, matching the widget's own default; an empty pair would make
  // a builder start undefined when checked() is not called.
  std::optional<bool> checked_{false};
  Handle<UiNode> check_mark_;
  Handle<UiNode> uncheck_mark_;
  Handle<UiNode> undefined_mark_;
  Handle<UiNode> background_;
};

TORVU_EXTERN_WIDGET(CheckBox)

}  // namespace torvu
