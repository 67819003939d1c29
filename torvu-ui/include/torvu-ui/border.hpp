#pragma once

// The framed box: filled with the background brush, stroked with the foreground brush, children
// laid out inside the stroke. Decorators, tooltips, check boxes and most frames are made of it.
#include <variant>

#include "torvu-ui/control.hpp"

namespace torvu {

struct BorderMessage {
  struct StrokeThickness { StyledProperty<Thickness> value; friend bool operator==(const StrokeThickness&, const StrokeThickness&) = default; };
  struct CornerRadius { StyledProperty<f32> value; friend bool operator==(const CornerRadius&, const CornerRadius&) = default; };
  struct PadByCornerRadius { bool value = false; friend bool operator==(const PadByCornerRadius&, const PadByCornerRadius&) = default; };

  using Cases = std::variant<StrokeThickness, CornerRadius, PadByCornerRadius>;
  Cases value;

  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, BorderMessage>)
  BorderMessage(C c) : value(std::move(c)) {}  // NOLINT: each case is a message

  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const BorderMessage&, const BorderMessage&) = default;
  std::string debug() const;
};

class Border final : public ControlOf<Border> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::border::Border");

  Widget widget;
  InheritableVariable<StyledProperty<Thickness>> stroke_thickness{StyledProperty<Thickness>(Thickness::uniform(1.0f))};
  InheritableVariable<StyledProperty<f32>> corner_radius{StyledProperty<f32>(0.0f)};
  InheritableVariable<bool> pad_by_corner_radius{true};

  Border() = default;
  explicit Border(Widget base) : widget(std::move(base)) {}

  // The children's extra inset on each side for rounded corners.
  f32 corner_pad() const;

  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(Border, "torvu_ui::border::Border", "torvu-ui",
                reflect_doc(" The Border widget provides a stylized, static border around its child widget. Its "
                            "foreground brush styles the frame and its background brush colours the inside."),
                TORVU_FIELD(widget),
                TORVU_FIELD(stroke_thickness).display_name("Stroke Thickness").doc(" Stroke thickness for each side of the border."),
                TORVU_FIELD(corner_radius).display_name("Corner Radius"),
                TORVU_FIELD(pad_by_corner_radius)
                    .display_name("Pad By Corner Radius")
                    .doc(" Enables or disables padding the children by the corner radius. When disabled, the "
                         "children's layout is not affected by the corner radius."))
};

// Segments per rounded corner for a radius: at most 4, none for a negative or NaN radius.
usize border_corner_segments(f32 corner_radius);

class BorderBuilder {
 public:
  explicit BorderBuilder(WidgetBuilder widget_builder) : widget_builder(std::move(widget_builder)) {}

  BorderBuilder&& with_stroke_thickness(StyledProperty<Thickness> value) && { stroke_thickness = std::move(value); return std::move(*this); }
  BorderBuilder&& with_corner_radius(StyledProperty<f32> value) && { corner_radius = std::move(value); return std::move(*this); }
  BorderBuilder&& with_pad_by_corner_radius(bool value) && { pad_by_corner_radius = value; return std::move(*this); }

  // The record, not yet in any user interface (the decorator wraps it).
  Border build_border(const BuildContext& ctx) &&;
  Handle<UiNode> build(const BuildContext& ctx) &&;

  WidgetBuilder widget_builder;
  StyledProperty<Thickness> stroke_thickness{Thickness::uniform(1.0f)};
  StyledProperty<f32> corner_radius{0.0f};
  bool pad_by_corner_radius = true;
};

TORVU_EXTERN_WIDGET(Border)

}  // namespace torvu
