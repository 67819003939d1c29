#pragma once

// The colour gradient widgets: the gradient strip (`ColorGradientField`), and the editor
// (`ColorGradientEditor`) of a strip of draggable points (`ColorPointsCanvas` of `ColorPoint`s)
// above a strip, with a menu to add a point and one per point to remove or recolour it.
//
// The editor never edits its gradient in place: every user action reports a whole new gradient
// (`Value`, FromWidget) and what it shows changes only when its owner sends a gradient back;
// only a dragged point moves at once.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/color_gradient.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/cells.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

struct ColorGradientEditorMessage {
  struct Value {
    ColorGradient value;
    // Same length and pairwise equal points: locations by IEEE (a NaN never equals), colours by
    // channel.
    friend bool operator==(const Value&, const Value&) = default;
  };
  Value value;
  ColorGradientEditorMessage(Value c) : value(std::move(c)) {}  // NOLINT: the one case
  friend bool operator==(const ColorGradientEditorMessage&, const ColorGradientEditorMessage&) = default;
  // "Value(ColorGradient { points: [...] })".
  std::string debug() const;
};

struct ColorPointMessage {
  struct Location {
    f32 value = 0.0f;
    friend bool operator==(const Location&, const Location&) = default;
  };
  Location value;
  ColorPointMessage(Location c) : value(c) {}  // NOLINT: the one case
  friend bool operator==(const ColorPointMessage&, const ColorPointMessage&) = default;
  std::string debug() const;
};

// Paints a gradient across its width over a checkerboard; takes no input, answers nothing.
class ColorGradientField final : public ControlOf<ColorGradientField, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::color::gradient::ColorGradientField");

  Widget widget;
  ColorGradient color_gradient;

  ColorGradientField() = default;
  explicit ColorGradientField(Widget base) : widget(std::move(base)) {}

  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  TORVU_REFLECT(ColorGradientField, "torvu_ui::color::gradient::ColorGradientField", "torvu-ui",
                reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(color_gradient).display_name("Color Gradient"))
};

class ColorGradientFieldBuilder {
 public:
  explicit ColorGradientFieldBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  ColorGradientFieldBuilder&& with_color_gradient(ColorGradient gradient) && {
    gradient_ = std::move(gradient);
    return std::move(*this);
  }
  Handle<ColorGradientField> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  ColorGradient gradient_;
};

// One gradient point: a small downward triangle in the point's colour (its foreground, a solid
// brush), dragged sideways with the left button; the drag is reported on release.
class ColorPoint final : public ControlOf<ColorPoint, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::color::gradient::ColorPoint");

  Widget widget;
  f32 location = 0.0f;  // 0 at the canvas's left edge, 1 at its right edge
  bool dragging = false;

  ColorPoint() = default;
  explicit ColorPoint(Widget base) : widget(std::move(base)) {}

  void draw(DrawingContext& ctx) const override;
  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  TORVU_REFLECT(ColorPoint, "torvu_ui::color::gradient::ColorPoint", "torvu-ui", reflect_derived<UiNode>(),
                TORVU_FIELD(widget).display_name("Widget"), TORVU_FIELD(location).display_name("Location"),
                TORVU_FIELD(dragging).display_name("Dragging"))

 private:
  bool warned_detached_ = false;  // a drag without a live parent was logged
};

class ColorPointBuilder {
 public:
  explicit ColorPointBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  ColorPointBuilder&& with_location(f32 location) && {
    location_ = location;
    return std::move(*this);
  }
  Handle<ColorPoint> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  f32 location_ = 0.0f;
};

// Places each `ColorPoint` child centred on its location over the full height.
class ColorPointsCanvas final : public ControlOf<ColorPointsCanvas, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::color::gradient::ColorPointsCanvas");

  Widget widget;

  ColorPointsCanvas() = default;
  explicit ColorPointsCanvas(Widget base) : widget(std::move(base)) {}

  glm::vec2 arrange_override(const UserInterface& ui, glm::vec2 final_size) const override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(ColorPointsCanvas, "torvu_ui::color::gradient::ColorPointsCanvas", "torvu-ui",
                reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"))

 private:
  mutable bool warned_dead_child_ = false;  // a dead child handle was logged
};

class ColorGradientEditor final : public ControlOf<ColorGradientEditor, ComponentQueries::OwnTypeOnly> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::color::gradient::ColorGradientEditor");

  Widget widget;
  Handle<UiNode> gradient_field;  // the strip
  Handle<UiNode> selector_field;  // the colour field in the point menu
  Handle<UiNode> points_canvas;
  // Separate nodes of the interface, shared: the editor's widget base holds the first, every
  // point the second; a menu goes when its last holder does. Clones share both.
  RcUiNodeHandle context_menu;
  RcUiNodeHandle point_context_menu;
  Handle<UiNode> add_point;
  Handle<UiNode> remove_point;
  // Of the menu placed at the cursor last: the widget it opened for, and the cursor's screen
  // position then.
  Cell<Handle<UiNode>> context_menu_target;
  Cell<glm::vec2> context_menu_open_position;

  // Two records of its own that name no menu and hold no sender.
  ColorGradientEditor();
  ColorGradientEditor(Widget base, RcUiNodeHandle menu, RcUiNodeHandle point_menu)
      : widget(std::move(base)), context_menu(std::move(menu)), point_context_menu(std::move(point_menu)) {}

  void handle_routed_message(UserInterface& ui, UiMessage& message) override;
  void preview_message(const UserInterface& ui, UiMessage& message) override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  static WidgetConstructor constructor();

  // Unfit data a saved scene or another sender can leave behind, each kind logged once per editor.
  enum class Unfit : u8 { NoCanvas = 1, NotAPoint = 2, NotSolid = 4 };
  // The gradient the points on `canvas` describe, less the point `excluded` (none excludes
  // nothing), sorted stably by location; `recolor` gives `color` to the point it names. Nothing
  // when `canvas` names no points canvas; children that are not points are skipped, and a point
  // whose foreground is not a solid brush counts as opaque white.
  static std::optional<ColorGradient> fetch_gradient(Handle<UiNode> canvas, Handle<UiNode> excluded,
                                                     const UserInterface& ui, u8* warned = nullptr,
                                                     Handle<UiNode> recolor = Handle<UiNode>::NONE,
                                                     Color color = Color::WHITE);

  TORVU_REFLECT(ColorGradientEditor, "torvu_ui::color::gradient::ColorGradientEditor", "torvu-ui",
                reflect_derived<UiNode>(), TORVU_FIELD(widget).display_name("Widget"),
                TORVU_FIELD(gradient_field).display_name("Gradient Field"),
                TORVU_FIELD(selector_field).display_name("Selector Field"),
                TORVU_FIELD(points_canvas).display_name("Points Canvas"),
                TORVU_FIELD(context_menu).display_name("Context Menu"),
                TORVU_FIELD(point_context_menu).display_name("Point Context Menu"),
                TORVU_FIELD(add_point).display_name("Add Point"),
                TORVU_FIELD(remove_point).display_name("Remove Point"),
                TORVU_FIELD(context_menu_target).display_name("Context Menu Target"),
                TORVU_FIELD(context_menu_open_position).display_name("Context Menu Open Position"))

 private:
  void post_gradient(const UserInterface& ui, const std::optional<ColorGradient>& gradient) const;

  u8 warned_ = 0;  // the Unfit kinds logged so far
};

// One new point per gradient point, in order, each carrying `point_menu`; not yet linked.
std::vector<Handle<UiNode>> create_color_points(std::span<const color_gradient::GradientPoint> points,
                                                const RcUiNodeHandle& point_menu, const BuildContext& ctx);

class ColorGradientEditorBuilder {
 public:
  explicit ColorGradientEditorBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  ColorGradientEditorBuilder&& with_color_gradient(ColorGradient gradient) && {
    gradient_ = std::move(gradient);
    return std::move(*this);
  }
  // The two menus, the points, the canvas, the strip and the grid, then the editor.
  Handle<ColorGradientEditor> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  ColorGradient gradient_;
};

TORVU_EXTERN_WIDGET(ColorGradientField, OwnTypeOnly)
TORVU_EXTERN_WIDGET(ColorPoint, OwnTypeOnly)
TORVU_EXTERN_WIDGET(ColorPointsCanvas, OwnTypeOnly)
TORVU_EXTERN_WIDGET(ColorGradientEditor, OwnTypeOnly)

}  // namespace torvu
