#pragma once

// The colour picker: a saturation-brightness field, a hue bar and an alpha bar beside a swatch
// and seven numeric fields (red, green, blue, alpha; hue, saturation, brightness). No part
// writes the colour: every move becomes a `ColorPickerMessage` the picker sends itself, and the
// handling of that request alone stores the colour, pushes it into the fields (marked handled,
// so their answers never come back as edits) and answers it, which is the picker's report.
#include <string>
#include <variant>

#include "torvu-core/color.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/color/bars.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"

namespace torvu {

struct ColorPickerMessage {
  // The whole colour, alpha included.
  struct Color {
    ::torvu::Color value;
    friend bool operator==(const Color&, const Color&) = default;
  };
  // Hue, saturation and brightness, stored as given; alpha stays.
  struct Hsv {
    ::torvu::Hsv value;
    friend bool operator==(const Hsv&, const Hsv&) = default;
  };
  using Cases = std::variant<Color, Hsv>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, ColorPickerMessage>) ColorPickerMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const ColorPickerMessage&, const ColorPickerMessage&) = default;
  // "Color(Color { r: 0, g: 255, b: 0, a: 255 })", "Hsv(Hsv { hue: 30.0, ... })".
  std::string debug() const;
};

class ColorPicker final : public ControlOf<ColorPicker, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::color::ColorPicker");

  Widget widget;
  Handle<HueBar> hue_bar;
  Handle<AlphaBar> alpha_bar;
  Handle<SaturationBrightnessField> saturation_brightness_field;
  Handle<NumericUpDown<f32>> red;         // 0..255
  Handle<NumericUpDown<f32>> green;       // 0..255
  Handle<NumericUpDown<f32>> blue;        // 0..255
  Handle<NumericUpDown<f32>> alpha;       // 0..255
  Handle<NumericUpDown<f32>> hue;         // degrees, 0..360
  Handle<NumericUpDown<f32>> saturation;  // percent, 0..100
  Handle<NumericUpDown<f32>> brightness;  // percent, 0..100
  Handle<Border> color_mark;              // the swatch
  // The same colour twice, apart from alpha, which only `color` holds: an `Hsv` request keeps
  // its hue where the colour is a grey, every `Color` request recomputes it.
  Color color;
  Hsv hsv;

  ColorPicker() = default;
  explicit ColorPicker(Widget base) : widget(std::move(base)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  // Pushes the colour and its HSV form into the seven numeric fields, marked handled, and paints
  // the swatch; the bars and the field keep what they show.
  void sync_fields(UserInterface& ui, Color c, Hsv h) const;

  TORVU_REFLECT(ColorPicker, "torvu_ui::color::ColorPicker", "torvu-ui", reflect_derived<UiNode>(),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(hue_bar).display_name("Hue Bar"),
                TORVU_FIELD(alpha_bar).display_name("Alpha Bar"),
                TORVU_FIELD(saturation_brightness_field).display_name("Saturation Brightness Field"),
                TORVU_FIELD(red).display_name("Red"), TORVU_FIELD(green).display_name("Green"),
                TORVU_FIELD(blue).display_name("Blue"), TORVU_FIELD(alpha).display_name("Alpha"),
                TORVU_FIELD(hue).display_name("Hue"), TORVU_FIELD(saturation).display_name("Saturation"),
                TORVU_FIELD(brightness).display_name("Brightness"),
                TORVU_FIELD(color_mark).display_name("Color Mark"), TORVU_FIELD(color).display_name("Color"),
                TORVU_FIELD(hsv).display_name("Hsv"))

 private:
  void handle_request(UserInterface& ui, const UiMessage& message, const ColorPickerMessage& request);
};

class ColorPickerBuilder {
 public:
  explicit ColorPickerBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  ColorPickerBuilder&& with_color(Color color) && {
    color_ = color;
    return std::move(*this);
  }
  // The bars, the field, the swatch and the numeric grid, then the picker over them.
  Handle<ColorPicker> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Color color_ = Color::WHITE;
};

TORVU_EXTERN_WIDGET(ColorPicker, OwnTypeOnly)

}  // namespace torvu
