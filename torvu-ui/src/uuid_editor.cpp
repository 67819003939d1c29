/*
 * Shows a UUID as text beside a button that makes a random one. A new value arrives as a request
 * message, is stored, answered with a response and passed on to the text child. A click takes the
 * same path, since the editor then sends itself a request instead of changing the value directly.
 * The builder puts both children in a grid and gives the editor their handles, which it needs to
 * recognise the click and refresh the text.
 */
#include "torvu-ui/uuid_editor.hpp"

#include "control_helpers.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/image_button.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {

std::string UuidEditorMessage::debug() const { return "Value(" + value.value.to_string() + ")"; }

void UuidEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const UuidEditorMessage* request = control_helpers::request_for<UuidEditorMessage>(message, self)) {
    const Uuid requested = request->value.value;
    // A request for the current value ends here without a response, so an observer that answers a
    // change by setting the same value back does not start an endless exchange.
    if (requested == value) return;
    value = requested;
    ui.try_send_response(message);
    ui.send(text, TextMessage(TextMessage::Text{requested.to_string()}));
    return;
  }
  if (message.destination() == generate && message.direction() == MessageDirection::FromWidget) {
    const ButtonMessage* click = message.data<ButtonMessage>();
    // The new value goes through a request, so observers hear of it like any other change.
    if (click != nullptr && click->as<ButtonMessage::Click>()) {
      ui.send(self, UuidEditorMessage(UuidEditorMessage::Value{Uuid::new_v4()}));
    }
  }
}

// The children are saved here as handles only; the nodes they name belong to the interface's pool.
VisitResult UuidEditor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Value", value, visitor));
  TORVU_VISIT_TRY(torvu::visit("Text", text, visitor));
  return torvu::visit("Generate", generate, visitor);
}

WidgetConstructor UuidEditor::constructor() {
  return WidgetConstructor::of<UuidEditor>()
      .with_variant("Uuid Editor",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          UuidEditorBuilder(WidgetBuilder().with_name("Uuid Editor")).build(BuildContext(ui)));
                    })
      .with_group("Input");
}

Handle<UiNode> UuidEditorBuilder::build(const BuildContext& ctx) && {
  const Handle<UiNode> text = TextBuilder(WidgetBuilder()
                                              .with_row(0)
                                              .with_column(0)
                                              .with_margin(Thickness::uniform(1.0f))
                                              .with_vertical_alignment(VerticalAlignment::Center))
                                  .with_text(value_.to_string())
                                  .build(ctx);
  ImageButtonBuilder button;
  button.texture = *SHUFFLE;
  button.tooltip = "New Random UUID";
  button.column = 1;
  button.row = 0;
  button.size = glm::vec2(20.0f, 20.0f);
  button.image_size = glm::vec2(14.0f, 14.0f);
  const Handle<UiNode> generate = button.build_button(ctx);
  // The stretched first column gives the text the spare width, while the automatic second one
  // takes only what the button needs.
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_child(text).with_child(generate))
                                  .add_row(GridDimension::stretch())
                                  .add_column(GridDimension::stretch())
                                  .add_column(GridDimension::automatic())
                                  .build(ctx);
  UuidEditor editor(std::move(widget_builder_).with_child(grid).build(ctx));
  // Must match the string given to the text child above: a request for an equal value returns
  // early and would not correct the display.
  editor.value = value_;
  editor.text = text.transmute<Text>();
  editor.generate = generate.transmute<Button>();
  return ctx.add(std::move(editor));
}

TORVU_INSTANTIATE_WIDGET(UuidEditor)

}  // namespace torvu
