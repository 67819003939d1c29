#pragma once

// The colour field: a flat swatch of one colour. A left click opens a colour picker in a popup
// just below it; when the popup closes the field takes the picker's colour as a request to
// itself, so a user's choice is reported exactly as a parent's request is answered.
#include <string>

#include "torvu-core/color.hpp"
#include "torvu-ui/color/picker.hpp"
#include "torvu-ui/popup.hpp"

namespace torvu {

struct ColorFieldMessage {
  struct Color {
    ::torvu::Color value;
    friend bool operator==(const Color&, const Color&) = default;
  };
  Color value;
  ColorFieldMessage(Color c) : value(c) {}  // NOLINT: the one case
  friend bool operator==(const ColorFieldMessage&, const ColorFieldMessage&) = default;
  // "Color(Color { r: 0, g: 0, b: 255, a: 128 })".
  std::string debug() const;
};

class ColorField final : public ControlOf<ColorField, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::color::ColorField");

  Widget widget;
  // A widget of its own in the interface, not a child; the field has it removed with itself.
  // Clones share it.
  Handle<Popup> popup;
  Handle<ColorPicker> picker;  // the popup's content
  Color color;                 // what the swatch shows; changed only by a request

  ColorField() = default;
  explicit ColorField(Widget base) : widget(std::move(base)) {}

  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  // Takes over the picker's colour when the popup is asked to close.
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  void on_remove(const UiMessageSender& sender) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  TORVU_REFLECT(ColorField, "torvu_ui::color::ColorField", "torvu-ui", reflect_derived<UiNode>(),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(popup).display_name("Popup"),
                TORVU_FIELD(picker).display_name("Picker"), TORVU_FIELD(color).display_name("Color"))
};

class ColorFieldBuilder {
 public:
  explicit ColorFieldBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  ColorFieldBuilder&& with_color(Color color) && {
    color_ = color;
    return std::move(*this);
  }
  // The picker, its closed popup under the root canvas, then the field.
  Handle<ColorField> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  Color color_ = Color::WHITE;
};

TORVU_EXTERN_WIDGET(ColorField, OwnTypeOnly)

}  // namespace torvu
