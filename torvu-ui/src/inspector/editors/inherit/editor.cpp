/*
 * Handles the row that wraps the editor of an inheritable value and adds a revert button. Messages
 * drive it in both directions. A request to the row sets the button's visibility, a click on the
 * button becomes a revert report, and reports of the inner editor are sent again in the row's
 * name. Listeners can therefore deal with the row alone and need not know the inner editor's
 * handle.
 */
#include "torvu-ui/inspector/editors/inherit/editor.hpp"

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
    // A Revert addressed to the row changes nothing here; the definition's translate_message turns
    // it into a field action.
    if (const auto* modified = m->as<InheritablePropertyEditorMessage::Modified>())
      ui.send(button, WidgetMessage(WidgetMessage::Visibility{modified->value}));
  }
  // The is_some test keeps an unset inner_editor from matching a message whose destination is
  // unset too.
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
  // The region is held until the function returns, so all three fields are visited inside it.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(revert.visit("Revert", visitor));
  return inner_editor.visit("InnerEditor", visitor);
}

TORVU_INSTANTIATE_WIDGET(InheritablePropertyEditor, OwnTypeOnly)

}  // namespace torvu
