/*
 * Keeps a header visible and shows or hides the content below it according to one flag. The flag
 * is requested through `ExpanderMessage`, which the widget receives in its routed handler, and the
 * check box serves as the arrow. The builder collects header, content, arrow and starting state,
 * then makes the node in `build`.
 */
#pragma once

// A header that is always shown over content that collapses and expands with a small arrow: a
// check box whose marks point down while expanded and right while collapsed.
#include <optional>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/grid.hpp"

namespace torvu {

struct ExpanderMessage {
  // Carries the wanted state and is not a toggle: sending `Expand{true}` twice asks for the same
  // thing, and a default `Expand{}` asks to collapse.
  struct Expand { bool value = false; friend bool operator==(const Expand&, const Expand&) = default; };
  Expand value;
  // A bare bool does not convert to a message, so the case has to be written out, as in
  // `ExpanderMessage::Expand{true}`.
  ExpanderMessage(Expand c) : value(c) {}  // NOLINT: the one case
  friend bool operator==(const ExpanderMessage&, const ExpanderMessage&) = default;
  std::string debug() const;
};

// The header has no field of its own here: it is given to the builder, and the widget keeps
// handles to the content and the arrow.
class Expander final : public ControlOf<Expander> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::expander::Expander");

  Widget widget;
  InheritableVariable<Handle<UiNode>> content;   // may be none
  InheritableVariable<Handle<CheckBox>> expander;  // the arrow
  // Starts true, as `expanded_` in the builder does; keep the two defaults alike.
  InheritableVariable<bool> is_expanded{true};

  Expander() = default;
  explicit Expander(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Expander, "torvu_ui::expander::Expander", "torvu-ui",
                reflect_doc(" Expander shows a header and content that can be collapsed and expanded with an arrow. "
                            "Build it with `ExpanderBuilder::with_header` and `with_content`; give it an arrow of "
                            "your own with `with_checkbox` (a check box built with `with_check_mark` and "
                            "`with_uncheck_mark` images), and switch it by sending `ExpanderMessage::Expand`."),
                TORVU_FIELD(widget),
                TORVU_FIELD(content).display_name("Content").doc(" Current content of the expander."),
                TORVU_FIELD(expander).display_name("Expander").doc(" Current expander check box of the expander."),
                TORVU_FIELD(is_expanded).display_name("Is Expanded").doc(" A flag, that indicates whether the expander is expanded or collapsed."))
};

class ExpanderBuilder {
 public:
  explicit ExpanderBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}

  ExpanderBuilder&& with_header(Handle<UiNode> h) && { header_ = h; return std::move(*this); }
  ExpanderBuilder&& with_content(Handle<UiNode> h) && { content_ = h; return std::move(*this); }
  // Must be a check box.
  ExpanderBuilder&& with_checkbox(Handle<UiNode> h) && { checkbox_ = h; return std::move(*this); }
  ExpanderBuilder&& with_expander_column(GridDimension column) && { expander_column_ = column; return std::move(*this); }
  ExpanderBuilder&& with_expanded(bool expanded) && { expanded_ = expanded; return std::move(*this); }

  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Handle<UiNode> header_;
  Handle<UiNode> content_;
  // A plain node handle, whereas `Expander::expander` is a `Handle<CheckBox>`, so the compiler
  // cannot catch a widget of another type passed here.
  Handle<UiNode> checkbox_;
  // Empty means that no column was given, which stays distinct from any dimension a caller may
  // pass.
  std::optional<GridDimension> expander_column_;
  bool expanded_ = true;
};

TORVU_EXTERN_WIDGET(Expander)

}  // namespace torvu
