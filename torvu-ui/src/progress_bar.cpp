/*
 * Shows progress as a child node that covers a fraction of the bar's width. A progress message
 * stores the clamped fraction and invalidates the layout; arranging then turns the fraction into
 * width and height messages for the indicator. The builder nests the indicator in a canvas, the
 * canvas in the body and the body in the bar.
 */
#include "torvu-ui/progress_bar.hpp"

#include <algorithm>

#include "control_helpers.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/canvas.hpp"

namespace torvu {

namespace progress_bar_cpp {

// NaN passes through.
f32 clamp_progress(f32 v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; }

}  // namespace progress_bar_cpp

std::string ProgressBarMessage::debug() const { return "Progress(" + ui_text::float_text(value.value) + ")"; }

// Children get the whole area at the origin, while the indicator is sized by messages: at progress
// 0.25, a 200 by 20 area gives it width 50 and height 20.
glm::vec2 ProgressBar::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, Rect<f32>(glm::vec2(0.0f), final_size));
  ui.send_message(UiMessage::to_widget(indicator.get(), WidgetMessage(WidgetMessage::Width{final_size.x * progress.get()})));
  ui.send_message(UiMessage::to_widget(indicator.get(), WidgetMessage(WidgetMessage::Height{final_size.y})));
  return final_size;
}

void ProgressBar::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  if (message.destination() != widget.handle) return;
  const ProgressBarMessage* msg = message.data<ProgressBarMessage>();
  if (msg == nullptr) return;
  const f32 v = msg->value.value;
  if (v == progress.get()) return;
  // A request for 1.4 is stored as 1.0, which keeps the indicator within the bar's width.
  progress.replace_and_mark(progress_bar_cpp::clamp_progress(v));
  widget.invalidate_layout();
}

// These names are keys of the saved form, so a renamed one no longer matches existing data.
VisitResult ProgressBar::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(progress.visit("Progress", visitor));
  TORVU_VISIT_TRY(indicator.visit("Indicator", visitor));
  return body.visit("Body", visitor);
}

WidgetConstructor ProgressBar::constructor() {
  return WidgetConstructor::of<ProgressBar>()
      .with_variant("Progress Bar",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ProgressBarBuilder(WidgetBuilder().with_name("Progress Bar")).build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

Handle<UiNode> ProgressBarBuilder::build(const BuildContext& ctx) && {
  const Handle<UiNode> body = body_.is_some() ? body_ : BorderBuilder(WidgetBuilder()).build(ctx);
  const Handle<UiNode> indicator =
      indicator_.is_some()
          ? indicator_
          : BorderBuilder(WidgetBuilder().with_background(style_brush(ctx.style, "Global.Brush.Brightest"))).build(ctx);
  // The body may come from the caller already built, so the canvas is linked to it afterwards
  // instead of being passed to its builder.
  const Handle<UiNode> canvas = CanvasBuilder(WidgetBuilder().with_child(indicator)).build(ctx);
  (void)ctx.link(canvas, body);
  ProgressBar bar(std::move(widget_builder_).with_child(body).build(ctx));
  bar.progress = InheritableVariable<f32>(progress_bar_cpp::clamp_progress(progress_));
  bar.indicator = InheritableVariable<Handle<UiNode>>(indicator);
  bar.body = InheritableVariable<Handle<UiNode>>(body);
  return ctx.add(std::move(bar));
}

TORVU_INSTANTIATE_WIDGET(ProgressBar)

}  // namespace torvu
