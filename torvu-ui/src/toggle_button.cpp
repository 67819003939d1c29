/*
 * A button that keeps an on/off state and shows it through the selected look of its decorator. A
 * mouse release does not change the state directly: it sends a Toggled request to the button
 * itself, and the request branch stores the value, updates the decorator and answers. Code that
 * sends Toggled from outside therefore takes the same path as a click.
 */
#include "torvu-ui/toggle_button.hpp"

#include "control_helpers.hpp"

namespace torvu {

std::string ToggleButtonMessage::debug() const {
  if (const auto* t = as<Toggled>()) return fmt::format("Toggled({})", t->value);
  return fmt::format("Content({})", std::get<Content>(value).content);
}

void ToggleButton::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const WidgetMessage* msg = message.data<WidgetMessage>()) {
    if (message.direction() != MessageDirection::FromWidget) return;
    // A press usually lands on the decorator or the content, so messages from descendants count as
    // the button's own.
    if (message.destination() != self && !widget.has_descendant(message.destination(), ui)) return;
    if (msg->is<WidgetMessage::MouseDown>()) {
      // The capture marks the press as this button's; if another node already holds it, the
      // release below toggles nothing.
      if (ui.captured_node.is_none()) ui.captured_node = self;
    } else if (msg->is<WidgetMessage::MouseUp>()) {
      // Only a release that ends this button's own press toggles it.
      if (ui.captured_node == self) {
        // is_toggled is still the old value here, so an off button requests Toggled(true), and the
        // field changes when that request is handled.
        ui.send(self, ToggleButtonMessage(ToggleButtonMessage::Toggled{!is_toggled}));
        ui.captured_node = Handle<UiNode>();
      }
    }
    return;
  }
  const ToggleButtonMessage* msg = control_helpers::request_for<ToggleButtonMessage>(message, self);
  if (msg == nullptr) return;
  if (const auto* m = msg->as<ToggleButtonMessage::Toggled>()) {
    // A request for the present state ends here, with no decorator message and no response.
    if (m->value == is_toggled) return;
    is_toggled = m->value;
    ui.send(decorator, DecoratorMessage(DecoratorMessage::Select{m->value}));
    ui.try_send_response(message);
  } else if (const auto* m = msg->as<ToggleButtonMessage::Content>()) {
    // The old content is removed before the new one is linked, so passing the same handle again
    // still ends with it linked.
    ui.send(content, WidgetMessage(WidgetMessage::Remove{}));
    ui.send(m->content, WidgetMessage(WidgetMessage::LinkWith{decorator}));
    content = m->content;
  }
}

VisitResult ToggleButton::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Decorator", decorator, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsToggled", is_toggled, visitor));
  return torvu::visit("Content", content, visitor);
}

WidgetConstructor ToggleButton::constructor() {
  return WidgetConstructor::of<ToggleButton>()
      .with_variant("ToggleButton",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ToggleButtonBuilder(WidgetBuilder().with_name("ToggleButton")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> ToggleButtonBuilder::build(const BuildContext& ctx) && {
  const Handle<UiNode> decorator =
      DecoratorBuilder(BorderBuilder(WidgetBuilder())
                           .with_corner_radius(style_number(ctx.style, "ToggleButton.CornerRadius"))
                           .with_stroke_thickness(style_thickness(ctx.style, "ToggleButton.BorderThickness")))
          .with_selected_brush(style_brush(ctx.style, "Global.Brush.BrightBlue"))
          .with_selected(toggled_)
          .build(ctx);
  // Given content goes inside the decorator, where a Content request would put it.
  if (content_.is_some()) (void)ctx.link(content_, decorator);
  ToggleButton button(std::move(widget_builder_).with_child(decorator).build(ctx));
  button.decorator = decorator;
  button.is_toggled = toggled_;
  // The handle is kept so that a later Content request can remove what was linked here.
  button.content = content_;
  return ctx.add(std::move(button));
}

TORVU_INSTANTIATE_WIDGET(ToggleButton)

}  // namespace torvu
