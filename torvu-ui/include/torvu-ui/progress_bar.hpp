/*
 * Declares a progress widget, the message that changes its value and the builder that creates it.
 * The builder gathers the parts and the starting value, and its build call hands back a node
 * handle. From then on the value is changed by sending a Progress message, which reaches the
 * widget through handle_routed_message, and layout turns the stored number into the width of the
 * indicator.
 */
#pragma once

// A bar that fills from left to right as its progress goes from 0 to 1: a body holding a canvas
// holding the indicator, which the bar resizes on every arrange.
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct ProgressBarMessage {
  struct Progress { f32 value = 0.0f; friend bool operator==(const Progress&, const Progress&) = default; };
  Progress value;
  // Deliberately implicit, so a bare Progress can be passed wherever a ProgressBarMessage is
  // expected.
  ProgressBarMessage(Progress c) : value(c) {}  // NOLINT: the one case
  // Compares the floats exactly, so a message holding NaN is not equal even to itself.
  friend bool operator==(const ProgressBarMessage&, const ProgressBarMessage&) = default;
  std::string debug() const;
};

class ProgressBar final : public ControlOf<ProgressBar> {
 public:
  // Computed at compile time from this text, which TORVU_REFLECT below repeats; change both
  // together.
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::progress_bar::ProgressBar");

  Widget widget;
  InheritableVariable<f32> progress{0.0f};
  InheritableVariable<Handle<UiNode>> indicator;
  InheritableVariable<Handle<UiNode>> body;

  ProgressBar() = default;
  explicit ProgressBar(Widget base) : widget(std::move(base)) {}

  // Const, so a layout pass can read progress and the part handles but cannot assign them.
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(ProgressBar, "torvu_ui::progress_bar::ProgressBar", "torvu-ui",
                reflect_doc(" Progress bar is used to show a bar that fills in from left to right according to the "
                            "progress value. It is used to show progress for long actions. Build it with "
                            "`with_progress` (a value in 0..1), give it custom parts with "
                            "`ProgressBarBuilder::with_indicator` and `ProgressBarBuilder::with_body` (any widget, "
                            "usually a border, image or nine-patch), and change the progress by sending "
                            "`ProgressBarMessage::Progress`."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the progress bar."),
                TORVU_FIELD(progress).display_name("Progress").doc(" Current progress of the progress bar."),
                TORVU_FIELD(indicator).display_name("Indicator").doc(" Handle of a widget that is used to show the progress."),
                TORVU_FIELD(body).display_name("Body").doc(" Container widget of the bar of the progress bar."))
};

class ProgressBarBuilder {
 public:
  explicit ProgressBarBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  // The setters need an rvalue builder and return a reference to that same object, so finish the
  // chain with build in one expression; a reference kept from a temporary builder would dangle.
  ProgressBarBuilder&& with_body(Handle<UiNode> h) && { body_ = h; return std::move(*this); }
  ProgressBarBuilder&& with_indicator(Handle<UiNode> h) && { indicator_ = h; return std::move(*this); }
  // Kept in 0..1, as the request does.
  ProgressBarBuilder&& with_progress(f32 value) && { progress_ = value; return std::move(*this); }
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Handle<UiNode> body_;
  Handle<UiNode> indicator_;
  // Holds the number as with_progress received it: 1.5 is still 1.5 here.
  f32 progress_ = 0.0f;
};

TORVU_EXTERN_WIDGET(ProgressBar)

}  // namespace torvu
