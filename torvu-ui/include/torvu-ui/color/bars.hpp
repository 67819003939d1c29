#pragma once

// The colour selection bars the colour picker is made of: a hue bar, an alpha bar and a
// saturation-brightness field, each picked by dragging, and the two drawing routines they share
// (`push_gradient_rect`; `draw_checker_board` lives beside the image, which also uses it).
//
// A drag never writes a value: the widget sends the value under the pointer to itself and the
// handling of that request stores it and reports it outward, as a parent's request would be.
#include <string>
#include <variant>

#include "torvu-core/color.hpp"
#include "torvu-ui/alignment.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

// One slice of `bounds`, from fraction `start` (colour `start_color`) to fraction `end` along the
// axis, shading between the two colours: two triangles pushed, nothing committed.
void push_gradient_rect(DrawingContext& ctx, const Rect<f32>& bounds, Orientation orientation, f32 start,
                        Color start_color, f32 end, Color end_color);

// The colour of HSV(hue, saturation, brightness) with each part clamped to its range, opaque.
Color hsv_color(f32 hue, f32 saturation, f32 brightness);

// ---- Messages --------------------------------------------------------------------------------

struct HueBarMessage {
  struct Hue {
    f32 value = 0.0f;
    friend bool operator==(const Hue&, const Hue&) = default;
  };
  struct Orientation {
    ::torvu::Orientation value = ::torvu::Orientation::Vertical;
    friend bool operator==(const Orientation&, const Orientation&) = default;
  };
  using Cases = std::variant<Hue, Orientation>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, HueBarMessage>) HueBarMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const HueBarMessage&, const HueBarMessage&) = default;
  // "Hue(120.0)", "Orientation(Vertical)".
  std::string debug() const;
};

struct AlphaBarMessage {
  struct Alpha {
    f32 value = 0.0f;
    friend bool operator==(const Alpha&, const Alpha&) = default;
  };
  struct Orientation {
    ::torvu::Orientation value = ::torvu::Orientation::Vertical;
    friend bool operator==(const Orientation&, const Orientation&) = default;
  };
  using Cases = std::variant<Alpha, Orientation>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, AlphaBarMessage>) AlphaBarMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const AlphaBarMessage&, const AlphaBarMessage&) = default;
  std::string debug() const;
};

struct SaturationBrightnessFieldMessage {
  struct Hue {
    f32 value = 0.0f;
    friend bool operator==(const Hue&, const Hue&) = default;
  };
  struct Saturation {
    f32 value = 0.0f;
    friend bool operator==(const Saturation&, const Saturation&) = default;
  };
  struct Brightness {
    f32 value = 0.0f;
    friend bool operator==(const Brightness&, const Brightness&) = default;
  };
  using Cases = std::variant<Hue, Saturation, Brightness>;
  Cases value;

  template <class C>
  requires(!std::is_same_v<std::remove_cvref_t<C>, SaturationBrightnessFieldMessage>)
      SaturationBrightnessFieldMessage(C c)
      : value(std::move(c)) {}  // NOLINT: each case is a message
  template <class C>
  const C* as() const {
    return std::get_if<C>(&value);
  }
  friend bool operator==(const SaturationBrightnessFieldMessage&, const SaturationBrightnessFieldMessage&) = default;
  std::string debug() const;
};

// ---- Widgets ---------------------------------------------------------------------------------

// The whole hue circle along its axis: 0 degrees at the start, 360 at the end. Values set by
// message are stored as given, unclamped.
class HueBar final : public ControlOf<HueBar, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::color::HueBar");

  Widget widget;
  Orientation orientation = Orientation::Vertical;
  bool is_picking = false;  // a left-button drag that began on the bar lasts
  f32 hue = 0.0f;           // degrees

  HueBar() = default;
  explicit HueBar(Widget base) : widget(std::move(base)) {}

  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  TORVU_REFLECT(HueBar, "torvu_ui::color::HueBar", "torvu-ui", reflect_derived<UiNode>(),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(orientation).display_name("Orientation"),
                TORVU_FIELD(is_picking).display_name("Is Picking"), TORVU_FIELD(hue).display_name("Hue"))
};

// Black from transparent at the start to opaque at the end, over a checkerboard.
class AlphaBar final : public ControlOf<AlphaBar, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::color::AlphaBar");

  Widget widget;
  Orientation orientation = Orientation::Vertical;
  f32 alpha = 0.0f;  // on the scale of an 8-bit channel: 0 transparent, 255 opaque
  bool is_picking = false;

  AlphaBar() = default;
  explicit AlphaBar(Widget base) : widget(std::move(base)) {}

  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  TORVU_REFLECT(AlphaBar, "torvu_ui::color::AlphaBar", "torvu-ui", reflect_derived<UiNode>(),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(orientation).display_name("Orientation"),
                TORVU_FIELD(alpha).display_name("Alpha"), TORVU_FIELD(is_picking).display_name("Is Picking"))
};

// A square of one hue: saturation grows from left to right, brightness from bottom to top. It
// clamps what it is sent and keeps its width equal to its arranged height.
class SaturationBrightnessField final
    : public ControlOf<SaturationBrightnessField, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::color::SaturationBrightnessField");

  Widget widget;
  bool is_picking = false;
  f32 hue = 0.0f;         // degrees, 0..360
  f32 saturation = 0.0f;  // percent, 0..100
  f32 brightness = 0.0f;  // percent, 0..100

  SaturationBrightnessField() = default;
  explicit SaturationBrightnessField(Widget base) : widget(std::move(base)) {}

  // The saturation (percent) under a screen point: 0 at the left edge, 100 at the right.
  f32 saturation_at(glm::vec2 screen_position) const;
  // The brightness (percent) under a screen point: 100 at the top edge, 0 at the bottom.
  f32 brightness_at(glm::vec2 screen_position) const;

  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  TORVU_REFLECT(SaturationBrightnessField, "torvu_ui::color::SaturationBrightnessField", "torvu-ui",
                reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(is_picking).display_name("Is Picking"), TORVU_FIELD(hue).display_name("Hue"),
                TORVU_FIELD(saturation).display_name("Saturation"),
                TORVU_FIELD(brightness).display_name("Brightness"))
};

// ---- Builders --------------------------------------------------------------------------------
// Each stores its values as given and builds a widget that is not picking.

class HueBarBuilder {
 public:
  explicit HueBarBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  HueBarBuilder&& with_hue(f32 hue) && {
    hue_ = hue;
    return std::move(*this);
  }
  HueBarBuilder&& with_orientation(Orientation orientation) && {
    orientation_ = orientation;
    return std::move(*this);
  }
  Handle<HueBar> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  f32 hue_ = 0.0f;
  Orientation orientation_ = Orientation::Vertical;
};

class AlphaBarBuilder {
 public:
  explicit AlphaBarBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  AlphaBarBuilder&& with_alpha(f32 alpha) && {
    alpha_ = alpha;
    return std::move(*this);
  }
  AlphaBarBuilder&& with_orientation(Orientation orientation) && {
    orientation_ = orientation;
    return std::move(*this);
  }
  Handle<AlphaBar> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  f32 alpha_ = 255.0f;
  Orientation orientation_ = Orientation::Vertical;
};

class SaturationBrightnessFieldBuilder {
 public:
  explicit SaturationBrightnessFieldBuilder(WidgetBuilder widget_builder)
      : widget_builder_(std::move(widget_builder)) {}
  SaturationBrightnessFieldBuilder&& with_hue(f32 hue) && {
    hue_ = hue;
    return std::move(*this);
  }
  SaturationBrightnessFieldBuilder&& with_saturation(f32 saturation) && {
    saturation_ = saturation;
    return std::move(*this);
  }
  SaturationBrightnessFieldBuilder&& with_brightness(f32 brightness) && {
    brightness_ = brightness;
    return std::move(*this);
  }
  Handle<SaturationBrightnessField> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  f32 hue_ = 0.0f;
  f32 saturation_ = 100.0f;
  f32 brightness_ = 100.0f;
};

TORVU_EXTERN_WIDGET(HueBar, OwnTypeOnly)
TORVU_EXTERN_WIDGET(AlphaBar, OwnTypeOnly)
TORVU_EXTERN_WIDGET(SaturationBrightnessField, OwnTypeOnly)

}  // namespace torvu
