// The hue bar, the alpha bar and the saturation-brightness field.
#include "torvu-ui/color/bars.hpp"

#include <array>
#include <cmath>

#include "color/color_helpers.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace color_bars_cpp {

// Fraction along an extent, clamped to 0..1; a zero extent (0 / 0) gives 0.
f32 unit_fraction(f32 offset, f32 extent) {
  // An offset of 30 along 120 gives 0.25. A non-zero offset over a zero extent divides to an
  // infinity, which the clamp turns into 1 or 0 by its sign.
  const f32 k = offset / extent;
  if (std::isnan(k)) return 0.0f;
  return k < 0.0f ? 0.0f : k > 1.0f ? 1.0f : k;
}

using color_helpers::clamp_keep_nan;

f32 along(glm::vec2 v, Orientation orientation) { return orientation == Orientation::Horizontal ? v.x : v.y; }

// The offset of `pointer` from the widget's screen origin along its axis, as a fraction.
f32 fraction_under(const Widget& widget, Orientation orientation, glm::vec2 pointer) {
  // For a horizontal bar 200 wide whose origin is at screen x 100, a pointer at x 150 gives 50 /
  // 200 = 0.25. Pointers beyond either end, as can happen while the capture is held, stay at 0 or
  // 1.
  return unit_fraction(along(pointer - widget.screen_position(), orientation),
                       along(widget.actual_local_size, orientation));
}

// The hue circle at whole degrees, computed once: every hue bar draws these 361 colours.
const std::array<Color, 361>& hue_circle() {
  // Initialising a function-local static runs once, even if several threads make the first call
  // together; later calls just return the reference.
  static const std::array<Color, 361> colors = [] {
    std::array<Color, 361> out{};
    // The last entry, at index 360, closes the circle: the slice that starts at 359 degrees needs
    // it as its end colour.
    for (usize k = 0; k < out.size(); ++k) out[k] = hsv_color(static_cast<f32>(k), 100.0f, 100.0f);
    return out;
  }();
  return colors;
}

// A one-unit line across the bar at fraction `at` of its axis.
void push_marker(DrawingContext& ctx, glm::vec2 size, Orientation orientation, f32 at, Color color) {
  // Fraction 0.5 on a horizontal bar of 200 by 20 gives a rectangle at x 100, one unit wide and 20
  // high.
  const Rect<f32> line = orientation == Orientation::Horizontal ? Rect<f32>(at * size.x, 0.0f, 1.0f, size.y)
                                                                : Rect<f32>(0.0f, at * size.y, size.x, 1.0f);
  ctx.push_rect_multicolor(line, {color, color, color, color});
}

// Commits with a white brush and no texture, so that the colours stored in the vertices are what
// shows. Shapes must be pushed before this call to be part of the commit.
void commit_white(DrawingContext& ctx, const Widget& widget) {
  ctx.commit(widget.clip_bounds, Brush::solid(Color::WHITE), CommandTexture::none(), widget.material_resource(),
             std::nullopt);
}

// The pointer part every bar shares. A left press starts picking (taking the capture when no one
// holds it), a left release ends it and frees the capture, and each move while picking calls
// `on_move` with the pointer's position.
template <class F>
void handle_pointer(bool& is_picking, Handle<UiNode> self, UserInterface& ui, const UiMessage& message, F&& on_move) {
  // Pointer input is taken only in the direction coming from the widget, so requests sent to the
  // widget pass through untouched and are left to the caller.
  if (message.direction() != MessageDirection::FromWidget) return;
  const WidgetMessage* input = message.data<WidgetMessage>();
  if (input == nullptr) return;
  if (const auto* down = input->as<WidgetMessage::MouseDown>()) {
    if (down->button != MouseButton::left()) return;
    is_picking = true;
    // Picking starts even when another node holds the capture; only the capture itself depends on
    // its being free.
    if (ui.captured_node.is_none()) ui.captured_node = self;
  } else if (const auto* up = input->as<WidgetMessage::MouseUp>()) {
    // A release with no picking under way returns before the capture is touched.
    if (up->button != MouseButton::left() || !is_picking) return;
    is_picking = false;
    ui.captured_node = Handle<UiNode>::NONE;
  } else if (const auto* move = input->as<WidgetMessage::MouseMove>()) {
    // Values are picked on moves only: a press with no move after it starts picking but does not
    // call on_move.
    if (is_picking) on_move(move->pos);
  }
}

std::string orientation_text(Orientation o) { return o == Orientation::Horizontal ? "Horizontal" : "Vertical"; }

// One gradient slice written at `v` (six vertices) and `t` (two triangles from vertex `first`):
// written in place, since a vertex built on the stack and copied in stalls on store forwarding,
// which was most of the cost of a bar's 722 triangles.
void write_slice(Vertex* v, TriangleDefinition* t, u32 first, const Rect<f32>& bounds, Orientation orientation,
                 f32 start, Color c0, f32 end, Color c1) {
  // The fractions start and end are relative to the bounds along the chosen axis; across the other
  // axis the slice covers the full extent. The two triangles do not share vertices, hence six of
  // them rather than four.
  const f32 x = bounds.x(), y = bounds.y(), w = bounds.w(), h = bounds.h();
  const glm::vec2 uv(0.0f);
  if (orientation == Orientation::Horizontal) {
    // With x 0, a width of 200 and fractions 0.25 to 0.5, the slice runs from 50 to 100. Every
    // vertex at x0 carries c0 and every one at x1 carries c1, which makes the gradient run along
    // the bar.
    const f32 x0 = x + start * w;
    const f32 x1 = x + end * w;
    v[0] = {{x0, y}, uv, c0}, v[1] = {{x1, y}, uv, c1}, v[2] = {{x0, y + h}, uv, c0};
    v[3] = {{x1, y}, uv, c1}, v[4] = {{x1, y + h}, uv, c1}, v[5] = {{x0, y + h}, uv, c0};
  } else {
    const f32 y0 = y + start * h;
    const f32 y1 = y + end * h;
    v[0] = {{x, y0}, uv, c0}, v[1] = {{x + w, y0}, uv, c0}, v[2] = {{x, y1}, uv, c1};
    v[3] = {{x + w, y0}, uv, c0}, v[4] = {{x + w, y1}, uv, c1}, v[5] = {{x, y1}, uv, c1};
  }
  // Indices count from the start of the whole vertex buffer, not from the slice. With first = 12
  // the triangles are 12, 13, 14 and 15, 16, 17.
  t[0] = TriangleDefinition{{first, first + 1, first + 2}};
  t[1] = TriangleDefinition{{first + 3, first + 4, first + 5}};
}

// Room for `slices` more slices at the end of the context's buffers, counted as pending; the
// index of the first new vertex and triangle.
std::pair<usize, usize> grow_slices(DrawingContext& ctx, usize slices) {
  RenderData& d = ctx.render_data;
  const usize v = d.vertex_buffer.size();
  const usize t = d.triangle_buffer.size();
  // Resizing may move the buffers, so pointers into them taken earlier become invalid. Callers
  // therefore get indices back and take addresses only after this call.
  d.vertex_buffer.resize(v + slices * 6);
  d.triangle_buffer.resize(t + slices * 2);
  // The vertices and triangles are still unwritten at this point but already counted, so the
  // caller must fill every slice it asked for before it commits.
  ctx.triangles_to_commit += slices * 2;
  return {v, t};
}

}  // namespace color_bars_cpp

// ---- Shared drawing ----------------------------------------------------------------------------

void push_gradient_rect(DrawingContext& ctx, const Rect<f32>& bounds, Orientation orientation, f32 start,
                        Color start_color, f32 end, Color end_color) {
  const auto [v, t] = color_bars_cpp::grow_slices(ctx, 1);
  RenderData& d = ctx.render_data;
  color_bars_cpp::write_slice(&d.vertex_buffer[v], &d.triangle_buffer[t], static_cast<u32>(v), bounds, orientation,
                              start, start_color, end, end_color);
}

Color hsv_color(f32 hue, f32 saturation, f32 brightness) {
  // Each component is limited to its own range before conversion, so a hue of 400 is converted as
  // 360. A NaN is passed on as it is.
  return Color::from_hsv(Hsv{color_bars_cpp::clamp_keep_nan(hue, 0.0f, 360.0f), color_bars_cpp::clamp_keep_nan(saturation, 0.0f, 100.0f),
                             color_bars_cpp::clamp_keep_nan(brightness, 0.0f, 100.0f)});
}

// ---- Messages ----------------------------------------------------------------------------------

std::string HueBarMessage::debug() const {
  if (const Hue* c = as<Hue>()) return "Hue(" + ui_text::float_text(c->value) + ")";
  return "Orientation(" + color_bars_cpp::orientation_text(std::get<Orientation>(value).value) + ")";
}

std::string AlphaBarMessage::debug() const {
  if (const Alpha* c = as<Alpha>()) return "Alpha(" + ui_text::float_text(c->value) + ")";
  return "Orientation(" + color_bars_cpp::orientation_text(std::get<Orientation>(value).value) + ")";
}

std::string SaturationBrightnessFieldMessage::debug() const {
  if (const Hue* c = as<Hue>()) return "Hue(" + ui_text::float_text(c->value) + ")";
  if (const Saturation* c = as<Saturation>()) return "Saturation(" + ui_text::float_text(c->value) + ")";
  // Brightness is whatever remains after the two tests. A further kind of message would need its
  // own test above, because std::get throws when the variant holds another type.
  return "Brightness(" + ui_text::float_text(std::get<Brightness>(value).value) + ")";
}

// ---- Hue bar -----------------------------------------------------------------------------------

void HueBar::draw(DrawingContext& ctx) const {
  // Drawing uses the widget's local coordinates, so the rectangle starts at zero whatever the
  // screen position.
  const Rect<f32> bounds(glm::vec2(0.0f), widget.actual_local_size);
  const std::array<Color, 361>& circle = color_bars_cpp::hue_circle();
  // The 360 slices of push_gradient_rect, written in one go.
  const auto [v, t] = color_bars_cpp::grow_slices(ctx, 360);
  // These pointers last only until the buffers grow again. The loop must finish with them before
  // push_marker adds its own geometry.
  Vertex* vertices = &ctx.render_data.vertex_buffer[v];
  TriangleDefinition* triangles = &ctx.render_data.triangle_buffer[t];
  for (usize k = 0; k < 360; ++k) {
    // Slice 90 runs from 90/360 to 91/360 and blends circle[90] into circle[91]. The next slice
    // starts at the same fraction with the same colour, so no step shows between them.
    color_bars_cpp::write_slice(vertices + 6 * k, triangles + 2 * k, static_cast<u32>(v + 6 * k), bounds,
                                orientation, static_cast<f32>(k) / 360.0f, circle[k],
                                static_cast<f32>(k + 1) / 360.0f, circle[k + 1]);
  }
  // Pushed after the slices so that it lies on top of them, and covered by the same commit.
  color_bars_cpp::push_marker(ctx, widget.actual_local_size, orientation, hue / 360.0f, Color::BLACK);
  color_bars_cpp::commit_white(ctx, widget);
}

void HueBar::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  // Messages for other widgets stop here, after the base widget has had its turn with them.
  if (message.destination() != self) return;
  color_bars_cpp::handle_pointer(is_picking, self, ui, message, [&](glm::vec2 pointer) {
    // The hue is not stored here. The request comes back through this handler, so picking and
    // outside requests share the change test, the response and the redraw. A fraction of 0.25 asks
    // for hue 90.
    ui.send(self, HueBarMessage(HueBarMessage::Hue{color_bars_cpp::fraction_under(widget, orientation, pointer) * 360.0f}));
  });
  if (message.direction() != MessageDirection::ToWidget) return;
  const HueBarMessage* request = message.data<HueBarMessage>();
  if (request == nullptr) return;
  bool changed = false;
  if (const auto* h = request->as<HueBarMessage::Hue>()) {
    // IEEE inequality: a NaN always differs.
    if (h->value != hue) hue = h->value, changed = true;
  } else if (const auto* o = request->as<HueBarMessage::Orientation>()) {
    if (o->value != orientation) orientation = o->value, changed = true;
  }
  // A request that changes nothing gets neither a response nor a redraw, so two widgets that pass
  // their values to each other come to rest.
  if (!changed) return;
  ui.try_send_response(message);
  widget.invalidate_visual();
}

VisitResult HueBar::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Orientation", orientation, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsPicking", is_picking, visitor));
  return torvu::visit("Hue", hue, visitor);
}

WidgetConstructor HueBar::constructor() {
  return WidgetConstructor::of<HueBar>()
      .with_variant("Hue Bar",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          HueBarBuilder(WidgetBuilder().with_name("Hue Bar")).build(BuildContext(ui)));
                    })
      .with_group("Color");
}

Handle<HueBar> HueBarBuilder::build(const BuildContext& ctx) && {
  HueBar bar(std::move(widget_builder_).build(ctx));
  // Written straight into the new object before it is added, so the starting values cause no
  // messages.
  bar.hue = hue_;
  bar.orientation = orientation_;
  // Adding gives a handle to a general node; the cast turns it into one typed for the bar that was
  // just added.
  return ctx.add(std::move(bar)).transmute<HueBar>();
}

// ---- Alpha bar ---------------------------------------------------------------------------------

void AlphaBar::draw(DrawingContext& ctx) const {
  const Rect<f32> bounds(glm::vec2(0.0f), widget.actual_local_size);
  // The checkerboard goes first, so that the translucent slices drawn over it let it show through.
  draw_checker_board(bounds, widget.clip_bounds, 6.0f, widget.material_resource(), ctx);
  // There are 256 alpha levels and so 255 gaps between neighbours, each of which becomes one
  // slice.
  const auto [v, t] = color_bars_cpp::grow_slices(ctx, 255);
  Vertex* vertices = &ctx.render_data.vertex_buffer[v];
  TriangleDefinition* triangles = &ctx.render_data.triangle_buffer[t];
  for (u32 a = 0; a < 255; ++a) {
    // Only alpha changes along the bar; the colour stays black. The last slice has a = 254 and
    // ends at 255, so the cast to u8 never wraps.
    color_bars_cpp::write_slice(vertices + 6 * a, triangles + 2 * a, static_cast<u32>(v + 6 * a), bounds,
                                orientation, static_cast<f32>(a) / 255.0f, Color{0, 0, 0, static_cast<u8>(a)},
                                static_cast<f32>(a + 1) / 255.0f, Color{0, 0, 0, static_cast<u8>(a + 1)});
  }
  color_bars_cpp::push_marker(ctx, widget.actual_local_size, orientation, alpha / 255.0f, Color::WHITE);
  color_bars_cpp::commit_white(ctx, widget);
}

void AlphaBar::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (message.destination() != self) return;
  color_bars_cpp::handle_pointer(is_picking, self, ui, message, [&](glm::vec2 pointer) {
    // Sends a request, as the hue bar does. The value stays fractional: the middle of the bar asks
    // for 127.5, not a whole alpha level.
    ui.send(self, AlphaBarMessage(AlphaBarMessage::Alpha{color_bars_cpp::fraction_under(widget, orientation, pointer) * 255.0f}));
  });
  if (message.direction() != MessageDirection::ToWidget) return;
  const AlphaBarMessage* request = message.data<AlphaBarMessage>();
  if (request == nullptr) return;
  bool changed = false;
  if (const auto* a = request->as<AlphaBarMessage::Alpha>()) {
    if (a->value != alpha) alpha = a->value, changed = true;
  } else if (const auto* o = request->as<AlphaBarMessage::Orientation>()) {
    if (o->value != orientation) orientation = o->value, changed = true;
  }
  // A repeated orientation or alpha stops here, before the response and the redraw.
  if (!changed) return;
  ui.try_send_response(message);
  widget.invalidate_visual();
}

VisitResult AlphaBar::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Orientation", orientation, visitor));
  TORVU_VISIT_TRY(torvu::visit("Alpha", alpha, visitor));
  return torvu::visit("IsPicking", is_picking, visitor);
}

WidgetConstructor AlphaBar::constructor() {
  return WidgetConstructor::of<AlphaBar>()
      .with_variant("Alpha Bar",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(AlphaBarBuilder(WidgetBuilder().with_name("Alpha Bar"))
                                                               .with_alpha(255.0f)
                                                               .build(BuildContext(ui)));
                    })
      .with_group("Color");
}

Handle<AlphaBar> AlphaBarBuilder::build(const BuildContext& ctx) && {
  AlphaBar bar(std::move(widget_builder_).build(ctx));
  bar.alpha = alpha_;
  bar.orientation = orientation_;
  return ctx.add(std::move(bar)).transmute<AlphaBar>();
}

// ---- Saturation-brightness field ---------------------------------------------------------------

f32 SaturationBrightnessField::saturation_at(glm::vec2 screen_position) const {
  const Rect<f32> bounds = widget.screen_bounds();
  // Saturation grows from left to right. In a field 200 wide, a pointer 50 from the left edge
  // gives 25, and one beyond the right edge gives 100.
  return color_bars_cpp::unit_fraction(screen_position.x - widget.screen_position().x, bounds.w()) * 100.0f;
}

f32 SaturationBrightnessField::brightness_at(glm::vec2 screen_position) const {
  const Rect<f32> bounds = widget.screen_bounds();
  // Brightness is flipped because it is highest at the top while the offset grows downwards. A
  // quarter of the way down gives 100 - 25 = 75.
  return 100.0f - color_bars_cpp::unit_fraction(screen_position.y - widget.screen_position().y, bounds.h()) * 100.0f;
}

glm::vec2 SaturationBrightnessField::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  // Each child gets the whole field, so several children overlap.
  for (const Handle<UiNode> child : widget.children) ui.arrange_node(child, Rect<f32>(glm::vec2(0.0f), final_size));
  // The width follows the arranged height; the base applies a width only when it differs.
  ui.send_message(UiMessage::to_widget(widget.handle, WidgetMessage(WidgetMessage::Width{final_size.y})));
  return final_size;
}

void SaturationBrightnessField::draw(DrawingContext& ctx) const {
  const glm::vec2 size = widget.actual_local_size;
  // The builder stores its hue as given, so the value is limited here as well before it is used
  // for the corners.
  const f32 h = color_bars_cpp::clamp_keep_nan(hue, 0.0f, 360.0f);
  // The corners run clockwise from the top left: white, the full hue, then black twice. This
  // matches saturation_at and brightness_at, so the colour under the pointer corresponds to the
  // values picked there.
  ctx.push_rect_multicolor(Rect<f32>(glm::vec2(0.0f), size),
                           {hsv_color(h, 0.0f, 100.0f), hsv_color(h, 100.0f, 100.0f), hsv_color(h, 100.0f, 0.0f),
                            hsv_color(h, 0.0f, 0.0f)});
  // Commits the field before the marker is pushed, which keeps the marker on top in a commit of
  // its own.
  color_bars_cpp::commit_white(ctx, widget);
  // The hue mirrored (not the complementary hue), so the marker stands out from the field.
  const glm::vec2 centre(saturation / 100.0f * size.x, (100.0f - brightness) / 100.0f * size.y);
  // In a field of 200 by 200, saturation 25 and brightness 75 put the centre at (50, 50). A hue of
  // 120 gives a marker of hue 240.
  ctx.push_circle_filled(centre, 3.0f, 10, hsv_color(360.0f - hue, 100.0f, 100.0f));
  color_bars_cpp::commit_white(ctx, widget);
}

void SaturationBrightnessField::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using M = SaturationBrightnessFieldMessage;
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (message.destination() != self) return;
  color_bars_cpp::handle_pointer(is_picking, self, ui, message, [&](glm::vec2 pointer) {
    // One move makes two separate requests, each with its own change test. A purely horizontal
    // drag therefore changes and announces the saturation only.
    ui.send(self, M(M::Brightness{brightness_at(pointer)}));
    ui.send(self, M(M::Saturation{saturation_at(pointer)}));
  });
  if (message.direction() != MessageDirection::ToWidget) return;
  const M* request = message.data<M>();
  if (request == nullptr) return;
  // Clamped first; an unchanged clamped value stops here (a NaN never equals).
  const auto apply = [&](f32& stored, f32 requested, f32 high, auto make) {
    // With 100 stored, a request for 130 is limited to 100, found equal and dropped.
    const f32 v = color_bars_cpp::clamp_keep_nan(requested, 0.0f, high);
    if (v == stored) return;
    stored = v;
    // Posts a new message with the stored value, where the bars answer the request itself. If 80
    // is stored and 130 is requested, listeners hear 100.
    ui.post(self, M(make(v)));
    widget.invalidate_visual();
  };
  if (const auto* c = request->as<M::Hue>()) {
    // The callable wraps the limited value in the same kind of message as the request, which lets
    // one lambda serve all three fields.
    apply(hue, c->value, 360.0f, [](f32 v) { return M::Hue{v}; });
  } else if (const auto* c = request->as<M::Saturation>()) {
    apply(saturation, c->value, 100.0f, [](f32 v) { return M::Saturation{v}; });
  } else if (const auto* c = request->as<M::Brightness>()) {
    apply(brightness, c->value, 100.0f, [](f32 v) { return M::Brightness{v}; });
  }
}

VisitResult SaturationBrightnessField::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("IsPicking", is_picking, visitor));
  TORVU_VISIT_TRY(torvu::visit("Hue", hue, visitor));
  TORVU_VISIT_TRY(torvu::visit("Saturation", saturation, visitor));
  return torvu::visit("Brightness", brightness, visitor);
}

WidgetConstructor SaturationBrightnessField::constructor() {
  return WidgetConstructor::of<SaturationBrightnessField>()
      .with_variant("Saturation Brightness Field",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          SaturationBrightnessFieldBuilder(WidgetBuilder().with_name("Saturation Brightness Field"))
                              .with_hue(0.0f)
                              .with_saturation(100.0f)
                              .with_brightness(100.0f)
                              .build(BuildContext(ui)));
                    })
      .with_group("Color");
}

Handle<SaturationBrightnessField> SaturationBrightnessFieldBuilder::build(const BuildContext& ctx) && {
  SaturationBrightnessField field(std::move(widget_builder_).build(ctx));
  // The three starting values are stored without clamping or notification; later changes go
  // through the request handler, which limits them.
  field.hue = hue_;
  field.saturation = saturation_;
  field.brightness = brightness_;
  return ctx.add(std::move(field)).transmute<SaturationBrightnessField>();
}

TORVU_INSTANTIATE_WIDGET(HueBar, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(AlphaBar, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(SaturationBrightnessField, OwnTypeOnly)

}  // namespace torvu
