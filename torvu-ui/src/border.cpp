/*
 * Draws a background and an outline around child nodes and reserves the space the outline takes.
 * Measuring and arranging both inset by the stroke thickness plus corner_pad, so the size asked
 * for matches the rectangle the children get. Drawing reads the same thickness and radius and
 * takes a square or a rounded path. Changes arrive as BorderMessage requests, and an applied
 * change invalidates the layout.
 */
#include "torvu-ui/border.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "control_helpers.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"

namespace torvu {

std::string BorderMessage::debug() const {
  using ui_text::float_text;
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, StrokeThickness>) {
          return "StrokeThickness(" + control_helpers::thickness_text(c.value.get()) + ")";
        } else if constexpr (std::is_same_v<C, CornerRadius>) {
          return "CornerRadius(" + float_text(c.value.get()) + ")";
        } else {
          // Takes whatever alternative is not named above, so a new message case needs its own
          // branch before this one.
          return fmt::format("PadByCornerRadius({})", c.value);
        }
      },
      value);
}

// Extra inset for each side, on top of the stroke; zero while padding is off. A radius of 8 gives
// 8 * 0.5 * 0.41421354, about 1.66, so a width loses about 3.31 in all.
f32 Border::corner_pad() const {
  return pad_by_corner_radius.get() ? corner_radius.get().get() * 0.5f * 0.41421354f : 0.0f;
}

// Half the floored length of a quarter circle, at most 4. Radius 4 has an arc of 6.28, cut to 6,
// which gives 3 segments; radius 1 gives 0, and from about 5.1 upward the cap holds.
usize border_corner_segments(f32 corner_radius) {
  const f32 arc = std::floor(2.0f * std::numbers::pi_v<f32> * corner_radius * 0.25f);
  // Saturating conversion: a negative or NaN arc gives no segments.
  const usize whole = !(arc > 0.0f) ? 0 : arc >= 1.8e19f ? static_cast<usize>(-1) : static_cast<usize>(arc);
  return std::min<usize>(whole / 2, 4);
}

glm::vec2 Border::measure_override(const UserInterface& ui, glm::vec2 available) const {
  const Thickness& t = stroke_thickness.get().get();
  const f32 pad = corner_pad();
  const glm::vec2 inset(t.left + t.right + 2.0f * pad, t.top + t.bottom + 2.0f * pad);
  const glm::vec2 offered = available - inset;
  glm::vec2 largest(0.0f);
  for (const Handle<UiNode> child : widget.children) {
    ui.measure_node(child, offered);
    const glm::vec2 desired = ui.node(child).widget().desired_size;
    largest = glm::vec2(control_helpers::max_keep(largest.x, desired.x), control_helpers::max_keep(largest.y, desired.y));
  }
  // Children share one area, so the largest width and the largest height count, not the sums;
  // without children the border asks for its insets alone.
  return inset + largest;
}

glm::vec2 Border::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  const Thickness& t = stroke_thickness.get().get();
  const f32 pad = corner_pad();
  // Must subtract the same amounts as measure_override, or children are placed in a size they were
  // not measured for. With strokes of 1 and a pad of 2, a border 100 wide gives a rectangle at x =
  // 3 that is 94 wide.
  const Rect<f32> rect(t.left + pad, t.top + pad, final_size.x - (t.left + t.right + 2.0f * pad),
                       final_size.y - (t.top + t.bottom + 2.0f * pad));
  for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, rect);
  return final_size;
}

void Border::draw(DrawingContext& ctx) const {
  const glm::vec2 size = widget.actual_local_size;
  const Rect<f32> bounds(glm::vec2(0.0f), size);
  const MaterialResource& material = widget.material_resource();
  const Thickness& s = stroke_thickness.get().get();
  const f32 radius = corner_radius.get().get();
  if (radius == 0.0f) {
    ctx.push_rect_filled(bounds);
    // The fill is committed before the strokes are pushed: the two use different brushes, and the
    // strokes belong on top.
    ctx.commit(widget.clip_bounds, widget.background_brush(), CommandTexture::none(), material, std::nullopt);
    const f32 w = size.x;
    const f32 h = size.y;
    ctx.push_line(glm::vec2(0.0f, s.top * 0.5f), glm::vec2(w, s.top * 0.5f), s.top);
    ctx.push_line(glm::vec2(w, h - s.bottom * 0.5f), glm::vec2(0.0f, h - s.bottom * 0.5f), s.bottom);
    // The side strokes run only between the top and bottom ones, so the corners are not covered
    // twice, which a translucent brush would show.
    ctx.push_line(glm::vec2(w - s.right * 0.5f, s.top), glm::vec2(w - s.right * 0.5f, h - s.bottom), s.right);
    ctx.push_line(glm::vec2(s.left * 0.5f, h - s.bottom), glm::vec2(s.left * 0.5f, s.top), s.left);
    ctx.commit(widget.clip_bounds, widget.foreground_brush(), CommandTexture::none(), material, std::nullopt);
    return;
  }
  const usize segments = border_corner_segments(radius);
  const f32 l = s.left;
  // A rounded outline has one thickness, taken from the left side. The fill is inset by half of
  // it: with l = 2, a 100 by 50 border is filled from (1, 1) with 98 by 48.
  ctx.push_rounded_rect_filled(Rect<f32>(l * 0.5f, l * 0.5f, size.x - l, size.y - l), radius, segments);
  ctx.commit(widget.clip_bounds, widget.background_brush(), CommandTexture::none(), material, std::nullopt);
  ctx.push_rounded_rect(bounds, l, radius, segments);
  ctx.commit(widget.clip_bounds, widget.foreground_brush(), CommandTexture::none(), material, std::nullopt);
}

void Border::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const BorderMessage* msg = control_helpers::request_for<BorderMessage>(message, widget.handle);
  if (msg == nullptr) return;
  bool changed = false;
  if (const auto* m = msg->as<BorderMessage::StrokeThickness>()) {
    changed = control_helpers::apply_and_respond(ui, message, stroke_thickness, m->value);
  } else if (const auto* m = msg->as<BorderMessage::CornerRadius>()) {
    changed = control_helpers::apply_and_respond(ui, message, corner_radius, m->value);
  } else if (const auto* m = msg->as<BorderMessage::PadByCornerRadius>()) {
    changed = control_helpers::apply_and_respond(ui, message, pad_by_corner_radius, m->value);
  }
  if (changed) widget.invalidate_layout();
}

VisitResult Border::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(stroke_thickness.visit("StrokeThickness", visitor));
  // Older data may lack these two; they keep their values then.
  (void)corner_radius.visit("CornerRadius", visitor);
  (void)pad_by_corner_radius.visit("PadByCornerRadius", visitor);
  return {};
}

WidgetConstructor Border::constructor() {
  return WidgetConstructor::of<Border>()
      .with_variant("Border",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          BorderBuilder(WidgetBuilder().with_name("Border")).build(BuildContext(ui)));
                    })
      .with_group("Visual");
}

Border BorderBuilder::build_border(const BuildContext& ctx) && {
  // Has to come before widget_builder is moved from on the next line; a foreground the caller set
  // is kept.
  if (!widget_builder.foreground) widget_builder.foreground = style_brush(ctx.style, "Global.Brush.Primary");
  Border border(std::move(widget_builder).build(ctx));
  border.stroke_thickness = InheritableVariable<StyledProperty<Thickness>>(std::move(stroke_thickness));
  border.corner_radius = InheritableVariable<StyledProperty<f32>>(std::move(corner_radius));
  border.pad_by_corner_radius = InheritableVariable<bool>(pad_by_corner_radius);
  return border;
}

Handle<UiNode> BorderBuilder::build(const BuildContext& ctx) && {
  return ctx.add_node(UiNode(std::make_unique<Border>(std::move(*this).build_border(ctx))));
}

TORVU_INSTANTIATE_WIDGET(Border)

}  // namespace torvu
