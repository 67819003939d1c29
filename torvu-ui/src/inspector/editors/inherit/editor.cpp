#include "torvu-ui/inspector/editors/inherit/editor.hpp"

#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/image_button.hpp"
#include "torvu-ui/style.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

std::string InheritablePropertyEditorMessage::debug() const {
  if (const Modified* m = as<Modified>()) return m->value ? "Modified(true)" : "Modified(false)";
  return "Revert";
}

void InheritablePropertyEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  const Handle<UiNode> button = revert;
  if (message.destination() == button && message.direction() == MessageDirection::FromWidget) {
    const ButtonMessage* click = message.data<ButtonMessage>();
    if (click != nullptr && click->as<ButtonMessage::Click>() != nullptr)
      ui.post(self, InheritablePropertyEditorMessage::revert());
  } else if (const auto* m = message.data<InheritablePropertyEditorMessage>(); m != nullptr && message.destination() == self) {
    if (const auto* modified = m->as<InheritablePropertyEditorMessage::Modified>())
      ui.send(button, WidgetMessage(WidgetMessage::Visibility{modified->value}));
  }
  if (message.destination() == inner_editor && inner_editor.is_some() &&
      message.direction() == MessageDirection::FromWidget) {
    // The copy keeps the report's delivery: a value shown by a refresh (sync-only) must not come
    // back to the inspector as an edit, which would cut the value from its parent.
    ui.send_message(UiMessage(message.payload().clone_box(), self, MessageDirection::FromWidget)
                        .with_flags(message.flags())
                        .with_handled(message.handled())
                        .with_routing(message.routing())
                        .with_delivery(message.delivery()));
  }
}

VisitResult InheritablePropertyEditor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(revert.visit("Revert", visitor));
  return inner_editor.visit("InnerEditor", visitor);
}

Handle<UiNode> InheritablePropertyEditorBuilder::build(const BuildContext& ctx) && {
  WidgetBuilder grid = WidgetBuilder().with_child(container_);
  WidgetBuilder button = WidgetBuilder()
                             .with_visibility(modified_)
                             .with_width(22.0f)
                             .with_height(22.0f)
                             .with_vertical_alignment(VerticalAlignment::Top)
                             .with_tooltip(make_simple_tooltip(ctx, "Revert To Parent"))
                             .with_margin(Thickness::uniform(1.0f))
                             .with_column(1);
  const Handle<UiNode> icon = ImageBuilder(WidgetBuilder()
                                               .with_background(style_brush(ctx.style, "Global.Brush.Brightest"))
                                               .with_margin(Thickness::uniform(3.0f))
                                               .with_width(16.0f)
                                               .with_height(16.0f))
                                  .with_opt_texture(*REVERT_ICON)
                                  .build(ctx);
  const Handle<UiNode> revert = ButtonBuilder(std::move(button)).with_content(icon).build(ctx);
  const Handle<UiNode> cells = GridBuilder(std::move(grid).with_child(revert))
                                   .add_row(GridDimension::automatic())
                                   .add_column(GridDimension::stretch())
                                   .add_column(GridDimension::automatic())
                                   .build(ctx);
  InheritablePropertyEditor editor(std::move(widget_builder_).with_child(cells).build(ctx));
  editor.revert = revert.transmute<Button>();
  editor.inner_editor = inner_editor_;
  return ctx.add(std::move(editor));
}

TORVU_INSTANTIATE_WIDGET(InheritablePropertyEditor, OwnTypeOnly)

}  // namespace torvu
