// The colour picker.
#include "torvu-ui/color/picker.hpp"

#include "color/color_helpers.hpp"
#include "torvu-core/color_channel.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {

namespace color_picker_cpp {

using Field = NumericUpDown<f32>;
using FieldMessage = NumericUpDownMessage<f32>;

using color_helpers::clamp_keep_nan;

// Labels one cell of the number grid; letters go into columns 0 and 2, beside their fields in
// columns 1 and 3.
Handle<UiNode> make_letter(const BuildContext& ctx, std::string_view letter, usize row, usize column) {
  return TextBuilder(WidgetBuilder().with_row(row).with_column(column))
      .with_text(letter)
      .with_vertical_text_alignment(VerticalAlignment::Center)
      .build(ctx);
}

// A whole-number field bounded to 0..max, starting at `value` clamped into them.
Handle<Field> make_field(const BuildContext& ctx, usize row, usize column, f32 value, f32 max) {
  return NumericUpDownBuilder<f32>(
             WidgetBuilder().with_row(row).with_column(column).with_margin(Thickness::uniform(1.0f)))
      .with_min_value(0.0f)
      .with_max_value(max)
      .with_value(value)
      .with_step(1.0f)
      .with_precision(0)
      .with_drag_value_scaling(0.1f)
      .with_editable(true)
      .build(ctx);
}

}  // namespace color_picker_cpp

std::string ColorPickerMessage::debug() const {
  if (const Color* c = as<Color>()) return "Color(" + c->value.debug() + ")";
  // std::get throws if the variant holds something else, so a further kind of message needs its
  // own branch before this line.
  return "Hsv(" + std::get<Hsv>(value).value.debug() + ")";
}

// Pushes the whole state into the numeric fields and the swatch. The messages are sent as handled,
// and handle_routed_message drops handled field reports, so a push does not return as an edit. The
// bars and the saturation-brightness field are not addressed here.
void ColorPicker::sync_fields(UserInterface& ui, Color c, Hsv h) const {
  using M = color_picker_cpp::FieldMessage;
  ui.send_handled(hue, M(M::Value{h.hue}));
  ui.send_handled(saturation, M(M::Value{h.saturation}));
  ui.send_handled(brightness, M(M::Value{h.brightness}));
  // Channels are shown on their 0 to 255 scale, and those whole numbers are exact as floats.
  ui.send_handled(red, M(M::Value{static_cast<f32>(c.r)}));
  ui.send_handled(green, M(M::Value{static_cast<f32>(c.g)}));
  ui.send_handled(blue, M(M::Value{static_cast<f32>(c.b)}));
  ui.send_handled(alpha, M(M::Value{static_cast<f32>(c.a)}));
  // Bound to no style entry, so a style update leaves the swatch's colour alone.
  ui.send_handled(color_mark, WidgetMessage(WidgetMessage::Background{StyledProperty<Brush>(Brush::solid(c))}));
}

// Keeps `color` and `hsv` in step: the part that was requested is stored as given and the other is
// derived from it. An equal request ends here without a push or an answer, which stops an exchange
// from going round again.
void ColorPicker::handle_request(UserInterface& ui, const UiMessage& message, const ColorPickerMessage& request) {
  if (const auto* n = request.as<ColorPickerMessage::Hsv>()) {
    // Equal in all three parts (a NaN never is): nothing to do.
    if (n->value == hsv) return;
    // Stored as requested and not derived back from the colour. At saturation 0 every hue gives
    // the same grey, so a hue of 200 would otherwise be lost.
    hsv = n->value;
    const Color rgb = Color::from_hsv(hsv);
    // HSV has no alpha, so the current one is carried over: hue 0 at full saturation and
    // brightness with an alpha of 128 gives 255, 0, 0, 128.
    color = Color{rgb.r, rgb.g, rgb.b, color.a};
  } else if (const auto* n = request.as<ColorPickerMessage::Color>()) {
    if (n->value == color) return;
    color = n->value;
    // Alpha edits also arrive as colour requests, so the HSV values are derived anew even when
    // red, green and blue stay the same.
    hsv = Hsv::from(color);
  }
  sync_fields(ui, color, hsv);
  // Answered after both forms are stored and the fields are told, and only for a request that
  // changed something.
  ui.try_send_response(message);
}

// Turns what the child controls report into requests to the picker itself. The children's branches
// leave `color` and `hsv` alone; the last branch passes a request to handle_request, which updates
// them. Comparing destinations tells the picker's own controls from others whose messages pass
// through.
void ColorPicker::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using namespace color_picker_cpp;
  using SbMessage = SaturationBrightnessFieldMessage;
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  const Handle<UiNode> destination = message.destination();
  const bool report = message.direction() == MessageDirection::FromWidget;
  // Both helpers address the picker, so a user's edit and a request from outside take the same
  // path.
  const auto request_hsv = [&](f32 h, f32 s, f32 v) { ui.send(self, ColorPickerMessage(ColorPickerMessage::Hsv{Hsv{h, s, v}})); };
  const auto request_color = [&](Color c) { ui.send(self, ColorPickerMessage(ColorPickerMessage::Color{c})); };

  if (const HueBarMessage* m = message.data<HueBarMessage>()) {
    // Requests travelling to the bar also pass through here; acting on them as well as on the
    // report would handle one change twice.
    if (destination != hue_bar || !report) return;
    const auto* h = m->as<HueBarMessage::Hue>();
    if (h == nullptr) return;
    // The field takes the bar's value as it is; the picker's own hue is clamped.
    ui.send(saturation_brightness_field, SbMessage(SbMessage::Hue{h->value}));
    // A reported hue of 365 becomes 360, while saturation and brightness keep the picker's present
    // values.
    request_hsv(clamp_keep_nan(h->value, 0.0f, 360.0f), hsv.saturation, hsv.brightness);
  } else if (const AlphaBarMessage* m = message.data<AlphaBarMessage>()) {
    if (destination != alpha_bar || !report) return;
    if (const auto* a = m->as<AlphaBarMessage::Alpha>()) {
      request_color(Color{color.r, color.g, color.b, channel_from_f32(a->value)});
    }
  } else if (const SbMessage* m = message.data<SbMessage>()) {
    if (destination != saturation_brightness_field || !report) return;
    if (const auto* s = m->as<SbMessage::Saturation>()) {
      // The field reports one component at a time, so the other two come from the stored HSV. A
      // saturation of 104 becomes 100.
      request_hsv(hsv.hue, clamp_keep_nan(s->value, 0.0f, 100.0f), hsv.brightness);
    } else if (const auto* b = m->as<SbMessage::Brightness>()) {
      request_hsv(hsv.hue, hsv.saturation, clamp_keep_nan(b->value, 0.0f, 100.0f));
    }
  } else if (const FieldMessage* m = message.data<FieldMessage>()) {
    // Handled reports answer the picker's own pushes: never edits.
    if (!report || message.handled()) return;
    const auto* value = m->as<FieldMessage::Value>();
    if (value == nullptr) return;
    const f32 v = value->value;
    // A hue, saturation or brightness edit goes through the bar or the field, whose report
    // becomes the picker's request.
    if (destination == hue) {
      // An entry of 120 goes to the bar, returns as the bar's report and then reaches the first
      // branch, which also passes the hue to the saturation-brightness field.
      ui.send(hue_bar, HueBarMessage(HueBarMessage::Hue{v}));
    } else if (destination == saturation) {
      ui.send(saturation_brightness_field, SbMessage(SbMessage::Saturation{v}));
    } else if (destination == brightness) {
      ui.send(saturation_brightness_field, SbMessage(SbMessage::Brightness{v}));
    } else if (destination == red) {
      // No bar stands for a single colour channel, so the edit becomes a colour request directly,
      // with the other channels taken from the current colour. The alpha entry below takes this
      // direct way too.
      request_color(Color{channel_from_f32(v), color.g, color.b, color.a});
    } else if (destination == green) {
      request_color(Color{color.r, channel_from_f32(v), color.b, color.a});
    } else if (destination == blue) {
      request_color(Color{color.r, color.g, channel_from_f32(v), color.a});
    } else if (destination == alpha) {
      request_color(Color{color.r, color.g, color.b, channel_from_f32(v)});
    }
  } else if (const ColorPickerMessage* m = message.data<ColorPickerMessage>()) {
    // The direction test keeps the picker's own answer, which has the same type, from being
    // handled as a new request.
    if (destination == self && message.direction() == MessageDirection::ToWidget) handle_request(ui, message, *m);
  }
}

VisitResult ColorPicker::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  // The handles are visited because message handling matches destinations against them.
  TORVU_VISIT_TRY(hue_bar.visit("HueBar", visitor));
  TORVU_VISIT_TRY(alpha_bar.visit("AlphaBar", visitor));
  TORVU_VISIT_TRY(saturation_brightness_field.visit("SaturationBrightnessField", visitor));
  TORVU_VISIT_TRY(red.visit("Red", visitor));
  TORVU_VISIT_TRY(green.visit("Green", visitor));
  TORVU_VISIT_TRY(blue.visit("Blue", visitor));
  TORVU_VISIT_TRY(alpha.visit("Alpha", visitor));
  TORVU_VISIT_TRY(hue.visit("Hue", visitor));
  TORVU_VISIT_TRY(saturation.visit("Saturation", visitor));
  TORVU_VISIT_TRY(brightness.visit("Brightness", visitor));
  TORVU_VISIT_TRY(color_mark.visit("ColorMark", visitor));
  // Both forms are visited, since the colour alone cannot give back the hue of a grey.
  TORVU_VISIT_TRY(color.visit("Color", visitor));
  return hsv.visit("Hsv", visitor);
}

WidgetConstructor ColorPicker::constructor() {
  return WidgetConstructor::of<ColorPicker>()
      .with_variant("Color Picker",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(ColorPickerBuilder(WidgetBuilder().with_name("Color Picker"))
                                                               .with_color(Color::WHITE)
                                                               .build(BuildContext(ui)));
                    })
      .with_group("Color");
}

// Builds from the inside out, as each container needs the handles of its children. The fields get
// their starting values directly, so no first push is required for them to match the stored
// colour.
Handle<ColorPicker> ColorPickerBuilder::build(const BuildContext& ctx) && {
  using namespace color_picker_cpp;
  const Color c = color_;
  const Hsv h = Hsv::from(c);

  // The arguments are row, column, starting value and maximum. The colour channels and alpha fill
  // column 1; hue, saturation and brightness fill column 3, with the hue bounded at 360 and the
  // other two at 100.
  const Handle<Field> red = make_field(ctx, 0, 1, c.r, 255.0f);
  const Handle<Field> green = make_field(ctx, 1, 1, c.g, 255.0f);
  const Handle<Field> blue = make_field(ctx, 2, 1, c.b, 255.0f);
  const Handle<Field> hue = make_field(ctx, 0, 3, h.hue, 360.0f);
  const Handle<Field> saturation = make_field(ctx, 1, 3, h.saturation, 100.0f);
  const Handle<Field> brightness = make_field(ctx, 2, 3, h.brightness, 100.0f);
  const Handle<Field> alpha = make_field(ctx, 3, 1, c.a, 255.0f);
  // The letter B appears twice: in column 0 it labels blue, in column 2 brightness.
  const std::vector<Handle<UiNode>> cells{
      make_letter(ctx, "R", 0, 0), red,        make_letter(ctx, "G", 1, 0), green,
      make_letter(ctx, "B", 2, 0), blue,       make_letter(ctx, "H", 0, 2), hue,
      make_letter(ctx, "S", 1, 2), saturation, make_letter(ctx, "B", 2, 2), brightness,
      make_letter(ctx, "A", 3, 0), alpha};
  // Inside the 100 wide panel the two letter columns take 20, leaving 40 for each column of
  // fields. The last, stretching row takes up spare height, so the four rows of fields stay 25
  // high.
  const Handle<UiNode> numbers =
      GridBuilder(WidgetBuilder().with_row(1).with_children(cells))
          .add_columns({GridDimension::strict(10.0f), GridDimension::stretch(), GridDimension::strict(10.0f),
                        GridDimension::stretch()})
          .add_rows({GridDimension::strict(25.0f), GridDimension::strict(25.0f), GridDimension::strict(25.0f),
                     GridDimension::strict(25.0f), GridDimension::stretch()})
          .build(ctx);
  // No background of its own until the first push: the base's style brush shows.
  const Handle<UiNode> mark = BorderBuilder(WidgetBuilder().with_row(0).with_margin(Thickness::uniform(1.0f)))
                                  .with_stroke_thickness(StyledProperty<Thickness>(Thickness::uniform(1.0f)))
                                  .with_corner_radius(StyledProperty<f32>(0.0f))
                                  .with_pad_by_corner_radius(true)
                                  .build(ctx);
  // The swatch has the fixed row on top and the numbers get the rest; the whole panel is the
  // fourth column of the outer grid.
  const Handle<UiNode> panel = GridBuilder(WidgetBuilder().with_column(3).with_children({mark, numbers}))
                                   .add_column(GridDimension::stretch())
                                   .add_rows({GridDimension::strict(25.0f), GridDimension::stretch()})
                                   .build(ctx);

  // The field and the hue bar start at fixed values whatever the colour; only the alpha bar and
  // the numeric fields start from it.
  const Handle<SaturationBrightnessField> field =
      SaturationBrightnessFieldBuilder(WidgetBuilder().with_column(0).with_margin(Thickness::uniform(1.0f)))
          .with_hue(0.0f)
          .with_saturation(100.0f)
          .with_brightness(100.0f)
          .build(ctx);
  const Handle<HueBar> hue_bar = HueBarBuilder(WidgetBuilder().with_column(1).with_margin(Thickness::uniform(1.0f)))
                                     .with_hue(0.0f)
                                     .with_orientation(Orientation::Vertical)
                                     .build(ctx);
  const Handle<AlphaBar> alpha_bar =
      AlphaBarBuilder(WidgetBuilder().with_column(2).with_margin(Thickness::uniform(1.0f)))
          .with_alpha(static_cast<f32>(c.a))
          .with_orientation(Orientation::Vertical)
          .build(ctx);
  // The bars and the panel have fixed widths of 20, 20 and 100, and the field takes what remains:
  // 160 in a picker 300 wide.
  const Handle<UiNode> top = GridBuilder(WidgetBuilder().with_children({field, hue_bar, alpha_bar, panel}))
                                 .add_columns({GridDimension::stretch(), GridDimension::strict(20.0f),
                                               GridDimension::strict(20.0f), GridDimension::strict(100.0f)})
                                 .add_row(GridDimension::automatic())
                                 .build(ctx);

  // Moves the widget builder out, so this builder cannot be used for a second picker.
  ColorPicker picker(std::move(widget_builder_).with_child(top).build(ctx));
  picker.hue_bar = hue_bar;
  picker.alpha_bar = alpha_bar;
  picker.saturation_brightness_field = field;
  picker.red = red;
  picker.green = green;
  picker.blue = blue;
  picker.alpha = alpha;
  picker.hue = hue;
  picker.saturation = saturation;
  picker.brightness = brightness;
  // The swatch was built by BorderBuilder, so giving its plain node handle the Border type is
  // correct.
  picker.color_mark = mark.transmute<Border>();
  // Set directly and without a message, from the same two values that filled the numeric fields
  // above.
  picker.color = c;
  picker.hsv = h;
  return ctx.add(std::move(picker)).transmute<ColorPicker>();
}

TORVU_INSTANTIATE_WIDGET(ColorPicker, OwnTypeOnly)

}  // namespace torvu
