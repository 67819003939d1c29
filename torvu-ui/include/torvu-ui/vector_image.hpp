/*
 * Describes a picture as a list of simple shapes and declares the widget that measures and draws
 * it. Each Primitive holds exactly one of six shape structs in a variant, and the variant's index
 * doubles as the number written when the shape is saved. VectorImageBuilder collects the widget
 * base and the list, and build uses the builder up to make the node. From then on VectorImage
 * reads its list in measure_override for the size and in draw for the output.
 */
#pragma once

// A small picture of triangles, lines, circles and rectangles in the widget's local space,
// coloured by its foreground brush: the arrows and glyphs of the other controls.
#include <array>
#include <variant>
#include <vector>

#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-ui/control.hpp"

namespace torvu {

class Primitive {
 public:
  struct Triangle {
    std::array<glm::vec2, 3> points{};
    friend bool operator==(const Triangle&, const Triangle&) = default;
    TORVU_REFLECT_CASE(Triangle, "Triangle",
                       TORVU_FIELD(points).display_name("Points").doc(" Points of the triangle in local coordinates."))
  };
  struct Line {
    glm::vec2 begin{0.0f};
    glm::vec2 end{0.0f};
    f32 thickness = 0.0f;
    friend bool operator==(const Line&, const Line&) = default;
    TORVU_REFLECT_CASE(Line, "Line",
                       TORVU_FIELD(begin).display_name("Begin").doc(" Beginning of the line in local coordinates."),
                       TORVU_FIELD(end).display_name("End").doc(" End of the line in local coordinates."),
                       TORVU_FIELD(thickness).display_name("Thickness").doc(" Thickness of the line in absolute units."))
  };
  struct Circle {
    glm::vec2 center{0.0f};
    f32 radius = 0.0f;
    // Stored as given: the struct does not limit it, and a default circle holds 0, which is below
    // kMinSegments.
    usize segments = 0;
    friend bool operator==(const Circle&, const Circle&) = default;
    TORVU_REFLECT_CASE(Circle, "Circle",
                       TORVU_FIELD(center).display_name("Center").doc(" Center of the circle in local coordinates."),
                       TORVU_FIELD(radius).display_name("Radius").doc(" Radius of the circle in absolute units."),
                       TORVU_FIELD(segments).display_name("Segments").doc(" Amount of segments that is used to approximate the circle using triangles. The higher the value, the smoother the circle and vice versa."))
  };
  struct WireCircle {
    glm::vec2 center{0.0f};
    f32 radius = 0.0f;
    f32 thickness = 0.0f;
    usize segments = 0;
    friend bool operator==(const WireCircle&, const WireCircle&) = default;
    TORVU_REFLECT_CASE(WireCircle, "WireCircle",
                       TORVU_FIELD(center).display_name("Center").doc(" Center of the circle in local coordinates."),
                       TORVU_FIELD(radius).display_name("Radius").doc(" Radius of the circle in absolute units."),
                       TORVU_FIELD(thickness).display_name("Thickness").doc(" Thickness of the circle."),
                       TORVU_FIELD(segments).display_name("Segments").doc(" Amount of segments that is used to approximate the circle using triangles. The higher the value, the smoother the circle and vice versa."))
  };
  struct Rectangle {
    Rect<f32> rect;
    f32 thickness = 0.0f;
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
    TORVU_REFLECT_CASE(Rectangle, "Rectangle",
                       TORVU_FIELD(rect).display_name("Rect").doc(" Rectangle bounds in local coordinates."),
                       TORVU_FIELD(thickness).display_name("Thickness").doc(" Thickness of the lines on the rectangle in absolute units."))
  };
  struct RectangleFilled {
    Rect<f32> rect;
    friend bool operator==(const RectangleFilled&, const RectangleFilled&) = default;
    TORVU_REFLECT_CASE(RectangleFilled, "RectangleFilled",
                       TORVU_FIELD(rect).display_name("Rect").doc(" Rectangle bounds in local coordinates."))
  };
  using Cases = std::variant<Triangle, Line, Circle, WireCircle, Rectangle, RectangleFilled>;

  // Circles are drawn with at least this many and at most this many segments.
  static constexpr usize kMinSegments = 3;
  // Caps the triangles a single circle can cost, since segments is a plain usize that can hold far
  // larger numbers.
  static constexpr usize kMaxSegments = 1024;

  Primitive();  // a triangle at the origin
  // Accepts whatever Cases can be constructed from, so a Line can be passed directly where a
  // Primitive is expected. Primitive itself is ruled out first, which leaves copying and moving to
  // the implicit constructors.
  template <class C>
    requires(!std::is_same_v<std::remove_cvref_t<C>, Primitive> && std::is_constructible_v<Cases, C>)
  Primitive(C c) : cases_(std::move(c)) {}  // NOLINT: each case is a primitive

  // Read-only view of the active case. To turn one shape into another, assign a whole new
  // Primitive.
  const Cases& cases() const { return cases_; }
  // The discriminant, saved as "Id".
  u32 id() const { return static_cast<u32>(cases_.index()); }
  // The corners of the box the primitive covers (line thickness of rectangles and wire circles
  // not counted).
  std::pair<glm::vec2, glm::vec2> bounds() const;

  // Compares the active case first and then its fields, so a Circle never equals a WireCircle even
  // with the same centre and radius. Floats are compared exactly, without a tolerance: thickness
  // 1.0 and 1.0001 differ, and a shape with a NaN coordinate is unequal even to its own copy.
  friend bool operator==(const Primitive&, const Primitive&) = default;
  // A region with "Id" then the case's fields; an id above 5 fails with
  // "Unknown ID for type `Primitive`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(Primitive, "torvu_ui::vector_image::Primitive", "torvu-ui", cases_,
                        reflect_doc(" Primitive is a simplest shape that consists of one or multiple lines of the same thickness."))

 private:
  Cases cases_;
};

class VectorImage final : public ControlOf<VectorImage> {
 public:
  static constexpr Uuid kTypeUuid = widget_type_uuid("torvu_ui::vector_image::VectorImage");

  Widget widget;
  // Assigning here does not pass through the notifying setters of Widget, so code that changes the
  // picture of a live image has to invalidate the widget itself. The extent comes from this list,
  // which makes a new list a matter of layout as well as of drawing.
  InheritableVariable<std::vector<Primitive>> primitives;

  VectorImage() = default;
  explicit VectorImage(Widget base) : widget(std::move(base)) {}

  // The extent of the primitives; children are not measured.
  glm::vec2 measure_override(const UserInterface& ui, glm::vec2 available) const override;
  void draw(DrawingContext& ctx) const override;
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  static WidgetConstructor constructor();

  TORVU_REFLECT(VectorImage, "torvu_ui::vector_image::VectorImage", "torvu-ui",
                reflect_doc(" Vector image is a set of basic primitives (lines, triangles, circles, rectangles) that "
                            "scales without aliasing and takes its colour from the foreground brush, for example "
                            "a cross of two lines."),
                TORVU_FIELD(widget).display_name("Widget").doc(" Base widget of the image."),
                TORVU_FIELD(primitives).display_name("Primitives").doc(" The current set of primitives that will be drawn."))
};

class VectorImageBuilder {
 public:
  explicit VectorImageBuilder(WidgetBuilder widget_builder) : widget_builder_(std::move(widget_builder)) {}
  // Replaces the list rather than adding to it: after two calls only the second list remains. The
  // argument is taken by value and moved on, so a caller that passes its vector with std::move
  // avoids copying the shapes.
  VectorImageBuilder&& with_primitives(std::vector<Primitive> primitives) && {
    primitives_ = std::move(primitives);
    return std::move(*this);
  }
  // Uses the builder up, as the trailing && shows; make a new builder for each image.
  Handle<UiNode> build(const BuildContext& ctx) &&;

 private:
  WidgetBuilder widget_builder_;
  // Stays empty unless with_primitives is called, which describes an image with no shapes.
  std::vector<Primitive> primitives_;
};

TORVU_EXTERN_WIDGET(VectorImage)

}  // namespace torvu
