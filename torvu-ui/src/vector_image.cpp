/*
 * Defines a widget that shows a list of simple shapes, and the saved form of each shape. A
 * Primitive holds one shape out of a fixed set, and drawing, measuring and saving each pick their
 * branch from the shape it holds at that moment. Measuring joins the bounds of the shapes into one
 * size. Drawing pushes the geometry of the whole list into the drawing context and then commits it
 * once with the widget's brush, clip bounds and material. The builder moves its shapes into a new
 * widget node and hands back the node's handle.
 */
#include "torvu-ui/vector_image.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "control_helpers.hpp"
#include "inspector/value_of_impl.hpp"
#include "saved_form.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-ui/draw.hpp"

namespace torvu {

namespace vector_image_cpp {

// Lines no longer than this count as having no direction in bounds(), so nothing is divided by a
// length near zero.
constexpr f32 kEpsilon = 1.1920929e-7f;
constexpr f32 kTau = 6.2831855f;

// Per axis, the smaller value is the negated larger of the negated values: for 2 and 5, the larger
// of -2 and -5 is -2, which gives 2.
glm::vec2 min_keep(glm::vec2 a, glm::vec2 b) {
  return glm::vec2(-control_helpers::max_keep(-a.x, -b.x), -control_helpers::max_keep(-a.y, -b.y));
}
glm::vec2 max_keep(glm::vec2 a, glm::vec2 b) {
  return glm::vec2(control_helpers::max_keep(a.x, b.x), control_helpers::max_keep(a.y, b.y));
}

// Saved counts are outside input: a huge one must not allocate or loop without bound.
usize clamped_segments(usize segments) { return std::clamp(segments, Primitive::kMinSegments, Primitive::kMaxSegments); }

}  // namespace vector_image_cpp

// A new primitive is a Triangle, the kind that visit() makes for the saved number 0.
Primitive::Primitive() : cases_(Triangle{}) {}

std::pair<glm::vec2, glm::vec2> Primitive::bounds() const {
  using namespace vector_image_cpp;
  return std::visit(
      [](const auto& p) -> std::pair<glm::vec2, glm::vec2> {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Triangle>) {
          // Starts from a real point and not from zero, or a triangle away from the origin would
          // get bounds stretched to it.
          glm::vec2 lo = p.points[0], hi = p.points[0];
          for (const glm::vec2& q : p.points) {
            lo = min_keep(lo, q);
            hi = max_keep(hi, q);
          }
          return {lo, hi};
        } else if constexpr (std::is_same_v<P, Line>) {
          const glm::vec2 d = p.end - p.begin;
          const f32 length = std::sqrt(d.x * d.x + d.y * d.y);
          glm::vec2 o(0.0f);
          // Half the thickness, at a right angle to the line. From (0, 0) to (10, 0) with
          // thickness 2 this gives (0, -1), so the bounds run from (0, -1) to (10, 1). A line
          // without length keeps a zero offset and its bounds shrink to its end points.
          if (length > kEpsilon) o = glm::vec2(d.y / length * p.thickness * 0.5f, -d.x / length * p.thickness * 0.5f);
          glm::vec2 lo = p.begin - o, hi = p.begin - o;
          for (const glm::vec2& q : {p.begin + o, p.end - o, p.end + o}) {
            lo = min_keep(lo, q);
            hi = max_keep(hi, q);
          }
          return {lo, hi};
        } else if constexpr (std::is_same_v<P, Circle> || std::is_same_v<P, WireCircle>) {
          return {p.center - glm::vec2(p.radius), p.center + glm::vec2(p.radius)};
        } else {
          // Both rectangle kinds end up here. The outline is drawn inside its rect, so its
          // thickness adds nothing to the bounds.
          return {p.rect.position, p.rect.position + p.rect.size};
        }
      },
      cases_);
}

VisitResult Primitive::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 kind = id();
  TORVU_VISIT_TRY(torvu::visit("Id", kind, visitor));
  // Only reading replaces the shape: the number picks an empty shape of the right kind, which the
  // second half then fills. An unknown number returns before cases_ is touched. The numbers are
  // part of the saved form and have to agree with id(), which supplies them on writing.
  if (visitor.is_reading()) {
    switch (kind) {
      case 0: cases_ = Triangle{}; break;
      case 1: cases_ = Line{}; break;
      case 2: cases_ = Circle{}; break;
      case 3: cases_ = WireCircle{}; break;
      case 4: cases_ = Rectangle{}; break;
      case 5: cases_ = RectangleFilled{}; break;
      default: return std::unexpected(saved_form::unknown_id("Primitive", kind));
    }
  }
  // The same branch serves reading and writing, so the key names here are the format. Segment
  // counts pass through as they are; they are clamped in draw() and not here.
  return std::visit(
      [&](auto& p) -> VisitResult {
        using P = std::decay_t<decltype(p)>;
        if constexpr (std::is_same_v<P, Triangle>) {
          return torvu::visit("Points", p.points, visitor);
        } else if constexpr (std::is_same_v<P, Line>) {
          TORVU_VISIT_TRY(torvu::visit("Begin", p.begin, visitor));
          TORVU_VISIT_TRY(torvu::visit("End", p.end, visitor));
          return torvu::visit("Thickness", p.thickness, visitor);
        } else if constexpr (std::is_same_v<P, Circle>) {
          TORVU_VISIT_TRY(torvu::visit("Center", p.center, visitor));
          TORVU_VISIT_TRY(torvu::visit("Radius", p.radius, visitor));
          return torvu::visit("Segments", p.segments, visitor);
        } else if constexpr (std::is_same_v<P, WireCircle>) {
          TORVU_VISIT_TRY(torvu::visit("Center", p.center, visitor));
          TORVU_VISIT_TRY(torvu::visit("Radius", p.radius, visitor));
          TORVU_VISIT_TRY(torvu::visit("Thickness", p.thickness, visitor));
          return torvu::visit("Segments", p.segments, visitor);
        } else if constexpr (std::is_same_v<P, Rectangle>) {
          TORVU_VISIT_TRY(p.rect.visit("Rect", visitor));
          return torvu::visit("Thickness", p.thickness, visitor);
        } else {
          return p.rect.visit("Rect", visitor);
        }
      },
      cases_);
}

glm::vec2 VectorImage::measure_override(const UserInterface& ui, glm::vec2 available) const {
  (void)ui;
  (void)available;
  const std::vector<Primitive>& list = primitives.get();
  if (list.empty()) return glm::vec2(0.0f);
  // Opposite extremes, so that the first primitive replaces both corners.
  constexpr f32 kMax = std::numeric_limits<f32>::max();
  glm::vec2 lo(kMax), hi(-kMax);
  for (const Primitive& p : list) {
    const auto [a, b] = p.bounds();
    lo = vector_image_cpp::min_keep(lo, a);
    hi = vector_image_cpp::max_keep(hi, b);
  }
  // The extent of all shapes together, not their far corner: shapes between (10, 10) and (30, 20)
  // measure (20, 10).
  return hi - lo;
}

void VectorImage::draw(DrawingContext& ctx) const {
  using namespace vector_image_cpp;
  for (const Primitive& primitive : primitives.get()) {
    std::visit(
        [&](const auto& p) {
          using P = std::decay_t<decltype(p)>;
          if constexpr (std::is_same_v<P, Primitive::Triangle>) {
            ctx.push_triangle_filled(p.points[0], p.points[1], p.points[2]);
          } else if constexpr (std::is_same_v<P, Primitive::Line>) {
            ctx.push_line(p.begin, p.end, p.thickness);
          } else if constexpr (std::is_same_v<P, Primitive::Circle>) {
            ctx.push_circle_filled(p.center, p.radius, clamped_segments(p.segments), Color::WHITE);
          } else if constexpr (std::is_same_v<P, Primitive::WireCircle>) {
            // The ring is centred on the radius: radius 10 with thickness 2 gives an inner edge at
            // 9 and an outer one at 11.
            const f32 inner = p.radius - p.thickness * 0.5f;
            const f32 outer = p.radius + p.thickness * 0.5f;
            const usize n = clamped_segments(p.segments);
            const f32 step = kTau / static_cast<f32>(n);
            // Earlier shapes may already have vertices in the buffer, so the ring has to remember
            // where its own begin. With 12 vertices present and 4 segments it covers 12 up to, but
            // not including, 20.
            const u32 first = static_cast<u32>(ctx.render_data.vertex_buffer.size());
            // One pair per segment: an angle summed up step by step could add a stray pair.
            for (usize k = 0; k < n; ++k) {
              // With 4 segments the angles are 0, a quarter, a half and three quarters of a turn;
              // the full turn gets no pair of its own.
              const f32 angle = static_cast<f32>(k) * step;
              const glm::vec2 dir(std::cos(angle), std::sin(angle));
              ctx.push_vertex(Vertex{p.center + dir * inner, glm::vec2(0.0f), Color::WHITE});
              ctx.push_vertex(Vertex{p.center + dir * outer, glm::vec2(0.0f), Color::WHITE});
            }
            ctx.connect_as_line(first, static_cast<u32>(ctx.render_data.vertex_buffer.size()));
          } else if constexpr (std::is_same_v<P, Primitive::Rectangle>) {
            const Rect<f32>& r = p.rect;
            const f32 x = r.x(), y = r.y(), w = r.w(), h = r.h(), t = p.thickness;
            // Each side is moved inwards by half the thickness, and the upright sides stop short
            // of the flat ones so that no corner is covered twice. For a 100 by 50 rect at the
            // origin with thickness 2, the top runs along y = 1 and the right side along x = 99
            // from y = 2 to 48.
            ctx.push_line(glm::vec2(x, y + t * 0.5f), glm::vec2(x + w, y + t * 0.5f), t);
            ctx.push_line(glm::vec2(x + w, y + h - t * 0.5f), glm::vec2(x, y + h - t * 0.5f), t);
            ctx.push_line(glm::vec2(x + w - t * 0.5f, y + t), glm::vec2(x + w - t * 0.5f, y + h - t), t);
            ctx.push_line(glm::vec2(x + t * 0.5f, y + h - t), glm::vec2(x + t * 0.5f, y + t), t);
          } else {
            ctx.push_rect_filled(p.rect);
          }
        },
        primitive.cases());
  }
  // One commit after the loop covers every shape, so they share brush, clip bounds and material.
  ctx.commit(widget.clip_bounds, widget.foreground_brush(), CommandTexture::none(), widget.material_resource(),
             std::nullopt);
}

VisitResult VectorImage::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return primitives.visit("Primitives", visitor);
}

WidgetConstructor VectorImage::constructor() {
  return WidgetConstructor::of<VectorImage>()
      .with_variant("Vector Image",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(VectorImageBuilder(WidgetBuilder()).build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

Handle<UiNode> VectorImageBuilder::build(const BuildContext& ctx) && {
  // Made where the node keeps it: the widget is moved once.
  std::unique_ptr<VectorImage> made(new VectorImage(std::move(widget_builder_).build(ctx)));
  // The shapes are moved out of the builder, which is why build() needs an rvalue: a builder is
  // used up by one call.
  made->primitives = InheritableVariable<std::vector<Primitive>>(std::move(primitives_));
  return ctx.add_node(UiNode(std::move(made)));
}

TORVU_INSTANTIATE_WIDGET(VectorImage)

// The inspector's value family takes these tables from here (inspector/value_table.hpp): this
// unit builds them anyway, and the family's unit then builds none of their field graphs.
template const ReflectVTable* inspector::value_table<Primitive>();

}  // namespace torvu
