/*
 * Puts a value editor and a bind button side by side and makes the pair act as one editor. Reports
 * from the inner editor are sent again as the wrapper's own, so the styled definition sees one
 * source. A click on the button opens a StyledPropertySelector over the target style, and the
 * wrapper remembers that window's handle. The name chosen there arrives through preview_message
 * and leaves as a BindProperty report. The builder must therefore run with message previewing
 * switched on.
 */
#include "torvu-ui/inspector/editors/style/editor.hpp"

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/image_button.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

std::string StyledPropertyEditorMessage::debug() const { return "BindProperty(" + value.name.debug() + ")"; }

void StyledPropertyEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;

  // Without a target style there are no names to offer, so the click has no effect.
  if (target_style && message.destination() == bind.transmute<UiNode>()) {
    if (const ButtonMessage* b = message.data<ButtonMessage>(); b != nullptr && b->as<ButtonMessage::Click>()) {
      // The selector opens itself. Keeping only the newest handle means that reports from a
      // selector opened earlier are no longer listened to.
      const Handle<UiNode> opened =
          StyledPropertySelector::build(BuildContext(ui), *target_style, target_type_id, style_property_name);
      // A style that cannot be read opens nothing and leaves the last selector as it was.
      if (opened.is_some()) selector = opened.transmute<StyledPropertySelector>();
    }
  }

  // Only reports are passed on; a request sent down to the inner editor must not come back up as
  // one. The copy has this widget as its destination, so it does not match this test again.
  if (message.destination() == inner_editor && inner_editor.is_some() &&
      message.direction() == MessageDirection::FromWidget) {
    // The delivery stays: an editor's answer to a sync-only request must not read as an edit.
    ui.send_message(UiMessage(message.payload().clone_box(), self, MessageDirection::FromWidget)
                        .with_flags(message.flags())
                        .with_handled(message.handled())
                        .with_routing(message.routing())
                        .with_delivery(message.delivery()));
  }
}

// The selector is added as a window of its own, not as a child of this widget, so its report is
// caught while previewing messages. Messages from other nodes and requests sent to the selector
// are ignored.
void StyledPropertyEditor::preview_message(const UserInterface& ui, UiMessage& message) {
  if (selector.is_none() || message.destination() != selector.transmute<UiNode>() ||
      message.direction() != MessageDirection::FromWidget) {
    return;
  }
  if (const auto* chosen = message.data<StyledPropertySelectorMessage>()) {
    ui.send_message(UiMessage::from_widget(widget.handle, StyledPropertyEditorMessage(
                                                              StyledPropertyEditorMessage::BindProperty{chosen->value.name})));
  }
}

// The names are the keys of the stored fields, so renaming one changes the stored form.
VisitResult StyledPropertyEditor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Bind", bind, visitor));
  TORVU_VISIT_TRY(torvu::visit("InnerEditor", inner_editor, visitor));
  TORVU_VISIT_TRY(torvu::visit("Selector", selector, visitor));
  TORVU_VISIT_TRY(torvu::visit("TargetStyle", target_style, visitor));
  return torvu::visit("StylePropertyName", style_property_name, visitor);
}

Handle<UiNode> StyledPropertyEditorBuilder::build(const BuildContext& ctx) && {
  // An empty name means unbound. It is tested before the name is moved into the editor below, and
  // it decides both tooltip and icon colour: a name X gives "Bound To `X` Property" on a blue
  // icon.
  const bool bound = !style_property_name_.as_str().empty();
  const std::string tooltip = bound ? "Bound To `" + std::string(style_property_name_.as_str()) + "` Property"
                                    : std::string("Bind To Style Property");
  const Handle<UiNode> icon =
      ImageBuilder(WidgetBuilder()
                       .with_width(16.0f)
                       .with_height(16.0f)
                       .with_margin(Thickness::uniform(2.0f))
                       .with_background(style_brush(ctx.style, bound ? "Global.Brush.BrightBlue"
                                                                     : "Global.Brush.Brightest")))
          .with_opt_texture(*BIND_ICON)
          .build(ctx);
  const Handle<UiNode> bind = ButtonBuilder(WidgetBuilder()
                                                .with_column(1)
                                                .with_vertical_alignment(VerticalAlignment::Top)
                                                .with_margin(Thickness::uniform(1.0f))
                                                .with_width(18.0f)
                                                .with_height(18.0f)
                                                .with_tooltip(make_simple_tooltip(ctx, tooltip)))
                                  .with_content(icon)
                                  .build(ctx);
  WidgetBuilder grid_widget;
  // The returned builder is dropped, so this relies on with_child changing grid_widget in place.
  // Without an inner root the grid holds the button alone.
  if (inner_root_.is_some()) std::move(grid_widget).with_child(inner_root_);
  const Handle<UiNode> grid = GridBuilder(std::move(grid_widget).with_child(bind))
                                  .add_row(GridDimension::automatic())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);

  // preview_message depends on with_preview_messages(true); without it the chosen name would never
  // reach this widget.
  StyledPropertyEditor editor(std::move(widget_builder_).with_preview_messages(true).with_child(grid).build(ctx));
  editor.bind = bind.transmute<Button>();
  editor.inner_editor = inner_editor_;
  editor.target_style = std::move(target_style_);
  editor.style_property_name = std::move(style_property_name_);
  editor.target_type_id = target_type_id_;
  return ctx.add(std::move(editor));
}

TORVU_INSTANTIATE_WIDGET(StyledPropertyEditor, OwnTypeOnly)

}  // namespace torvu
