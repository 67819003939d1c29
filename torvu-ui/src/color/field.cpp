// The colour field.
#include "torvu-ui/color/field.hpp"

#include "torvu-ui/user_interface.hpp"

namespace torvu {

std::string ColorFieldMessage::debug() const { return "Color(" + value.value.debug() + ")"; }

void ColorField::draw(DrawingContext& ctx) const {
  // The colour itself, alpha included, over whatever lies behind: no checkerboard, no frame.
  ctx.push_rect_filled(Rect<f32>(glm::vec2(0.0f), widget.actual_local_size));
  ctx.commit(widget.clip_bounds, Brush::solid(color), CommandTexture::none(), widget.material_resource(),
             std::nullopt);
}

void ColorField::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (message.destination() != self) return;
  if (const WidgetMessage* input = message.data<WidgetMessage>()) {
    const auto* down = input->as<WidgetMessage::MouseDown>();
    // Only a left press coming from the widget opens the popup; other widget messages end here and
    // stay unhandled by this code.
    if (down == nullptr || down->button != MouseButton::left() || message.direction() != MessageDirection::FromWidget) {
      return;
    }
    // As wide as the field, its top-left corner at the field's bottom-left; the picker starts
    // from the field's colour.
    const Handle<UiNode> popup_node = popup;
    // Width and placement are sent ahead of the open request, so that the popup has both when it
    // opens. They are renewed at each press because the field may have been resized since the last
    // one.
    ui.send(popup_node, WidgetMessage(WidgetMessage::Width{widget.actual_local_size.x}));
    ui.send(popup_node, PopupMessage(PopupMessage::Placement{Placement::left_bottom(self)}));
    ui.send(popup_node, PopupMessage(PopupMessage::Open{}));
    ui.send(picker, ColorPickerMessage(ColorPickerMessage::Color{color}));
    message.set_handled(true);
  } else if (const ColorFieldMessage* request = message.data<ColorFieldMessage>()) {
    // Asking for the current colour does nothing, so closing the popup without a new choice causes
    // no response.
    if (message.direction() != MessageDirection::ToWidget || request->value.value == color) return;
    color = request->value.value;
    // Keeps the picker in step when the colour is set from outside while the popup is closed or
    // open.
    ui.send(picker, ColorPickerMessage(ColorPickerMessage::Color{color}));
    ui.try_send_response(message);
    widget.invalidate_visual();
  }
}

void ColorField::preview_message(const UserInterface& ui, UiMessage& message) {
  // Every message the interface routes passes here: the type first, then the rest.
  const PopupMessage* m = message.data<PopupMessage>();
  // Closing the popup is the moment the choice is taken over. Until then the picker may change
  // freely while the field keeps its own colour.
  if (m == nullptr || m->as<PopupMessage::Close>() == nullptr) return;
  if (message.destination() != popup || message.direction() != MessageDirection::ToWidget) return;
  // A saved handle may name another widget, and a clone's removal takes the picker: then the
  // field keeps its colour.
  const ColorPicker* chosen = ui.try_get_of(picker);
  if (chosen == nullptr) return;
  // This method cannot modify the field, so it sends the field a colour request. The handler above
  // then stores the colour, answers and redraws, as it would for a request from anywhere else.
  ui.send_message(UiMessage::to_widget(widget.handle, ColorFieldMessage(ColorFieldMessage::Color{chosen->color})));
}

// The popup is never made a child of the field, so removing the field has to ask for the popup's
// removal explicitly.
void ColorField::on_remove(const UiMessageSender& sender) {
  (void)sender.send(UiMessage::to_widget(popup, WidgetMessage(WidgetMessage::Remove{})));
}

VisitResult ColorField::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(popup.visit("Popup", visitor));
  TORVU_VISIT_TRY(picker.visit("Picker", visitor));
  return color.visit("Color", visitor);
}

WidgetConstructor ColorField::constructor() {
  return WidgetConstructor::of<ColorField>()
      .with_variant("Color Field",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(ColorFieldBuilder(WidgetBuilder().with_name("Color Field"))
                                                               .with_color(Color::WHITE)
                                                               .build(BuildContext(ui)));
                    })
      .with_group("Color");
}

Handle<ColorField> ColorFieldBuilder::build(const BuildContext& ctx) && {
  // Built first because the popup takes its handle as content. It starts with the same colour that
  // the field stores below.
  const Handle<ColorPicker> picker = ColorPickerBuilder(WidgetBuilder()).with_color(color_).build(ctx);
  // The cursor placement is only a starting value: each press replaces it with one below the field
  // before opening.
  const Handle<UiNode> popup = PopupBuilder(WidgetBuilder())
                                   .with_content(picker)
                                   .with_placement(Placement::cursor())
                                   .stays_open(false)
                                   .with_smart_placement(true)
                                   .with_restrict_picking(true)
                                   .build(ctx);
  // Preview messages must be on: the popup's close message is addressed to the popup, and the
  // field learns of it only through preview_message.
  ColorField field(std::move(widget_builder_).with_preview_messages(true).build(ctx));
  // The popup builder returns a general handle, so it is cast to the type the field stores.
  field.popup = popup.transmute<Popup>();
  field.picker = picker;
  field.color = color_;
  return ctx.add(std::move(field)).transmute<ColorField>();
}

TORVU_INSTANTIATE_WIDGET(ColorField, OwnTypeOnly)

}  // namespace torvu
