// The colour gradient strip, the points canvas, the colour point and the gradient editor.
#include "torvu-ui/color/gradient.hpp"

#include <fmt/format.h>

#include "color/color_helpers.hpp"
#include "torvu-core/log.hpp"
#include "torvu-ui/color/field.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/image.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"
#include "ui_text.hpp"

namespace torvu {

namespace color_gradient_cpp {

using color_helpers::clamp_keep_nan;

// The colour a point's foreground carries; opaque white (logged once) when it is not solid.
Color point_color(const ColorPoint& point, u8* warned) {
  // A solid brush holds the one colour a gradient point can carry, so this is the case that gives
  // the point's real colour.
  if (const Brush::Solid* solid = point.widget.foreground_brush().as_solid()) return solid->color;
  // The enum value serves as a bit in the caller's mask, so each kind of problem is logged once
  // per mask and one kind does not silence another.
  const u8 kind = static_cast<u8>(ColorGradientEditor::Unfit::NotSolid);
  // A null mask asks for silence: the fallback colour is still returned, without a log entry or a
  // mark.
  if (warned != nullptr && (*warned & kind) == 0) {
    *warned |= kind;
    Log::warn(fmt::format("Colour gradient editor: point {} has no solid foreground; taken as opaque white",
                          point.widget.handle));
  }
  return Color::WHITE;
}

// Shares the mask with point_color. The text is already formatted when the call is made, so a
// repeat costs the formatting even though nothing is logged.
void warn_once(u8* warned, ColorGradientEditor::Unfit unfit, std::string_view text) {
  const u8 kind = static_cast<u8>(unfit);
  if (warned == nullptr || (*warned & kind) != 0) return;
  *warned |= kind;
  Log::warn(std::string(text));
}

// The items are stacked in a panel that becomes the popup's content; `popup` carries the settings
// of the popup's own widget, such as the fixed width of the point menu. The plain handle returned
// is wrapped in an RcUiNodeHandle by the builder.
Handle<UiNode> make_menu(const BuildContext& ctx, WidgetBuilder popup, std::vector<Handle<UiNode>> items) {
  const Handle<UiNode> panel = StackPanelBuilder(WidgetBuilder().with_children(items)).build(ctx);
  return ContextMenuBuilder(PopupBuilder(std::move(popup)).with_content(panel)).build(ctx);
}

// The caller has to keep the returned handle, because a click is later recognised by comparing the
// message's destination with it.
Handle<UiNode> make_item(const BuildContext& ctx, std::string_view text) {
  return MenuItemBuilder(WidgetBuilder())
      .with_content(MenuItemContent(MenuItemContent::Text{std::string(text), std::string(), Handle<UiNode>::NONE, true}))
      .build(ctx);
}

}  // namespace color_gradient_cpp

// ---- Messages ----------------------------------------------------------------------------------

std::string ColorGradientEditorMessage::debug() const { return "Value(" + value.value.debug() + ")"; }

std::string ColorPointMessage::debug() const { return "Location(" + ui_text::float_text(value.value) + ")"; }

// ---- Gradient strip ----------------------------------------------------------------------------

void ColorGradientField::draw(DrawingContext& ctx) const {
  // The drawing works in local coordinates, where a location of 0 is the left edge and 1 is the
  // right edge at x = w.
  const glm::vec2 size = widget.actual_local_size;
  const f32 w = size.x, h = size.y;
  // Drawn first so that it lies beneath the gradient and can show through translucent colours.
  draw_checker_board(Rect<f32>(glm::vec2(0.0f), size), widget.clip_bounds, 6.0f, widget.material_resource(), ctx);
  // Locations as stored, in list order: unclamped, so a stray one reaches past an edge.
  const std::span<const color_gradient::GradientPoint> points = color_gradient.points();
  // An empty list has no front or back to read, so it gets its own case: one rectangle over the
  // whole strip, painted by the white brush committed below.
  if (points.empty()) {
    ctx.push_rect_filled(Rect<f32>(0.0f, 0.0f, w, h));
  } else {
    // The part left of the first point is flat in that point's colour. On a strip 200 wide with
    // the first point at 0.25 it covers x from 0 to 50.
    const auto& first = points.front();
    ctx.push_rect_multicolor(Rect<f32>(0.0f, 0.0f, first.location * w, h),
                             {first.color, first.color, first.color, first.color});
    // Testing `i + 1 < size` keeps both indices in range; a single point gives no pass at all, and
    // the two flat ends then fill the strip between them.
    for (usize i = 0; i + 1 < points.size(); ++i) {
      const auto& a = points[i];
      const auto& b = points[i + 1];
      // The corner colours run a, b, b, a, which blends from one point to the next. With points at
      // 0.25 and 0.75 on a width of 200, the rectangle starts at x = 50 and is 100 wide. The width
      // is positive when b lies to the right of a.
      ctx.push_rect_multicolor(Rect<f32>(a.location * w, 0.0f, b.location * w - a.location * w, h),
                               {a.color, b.color, b.color, a.color});
    }
    // The part right of the last point is flat again: at 0.75 on a width of 200 it starts at x =
    // 150 and is 50 wide.
    const auto& last = points.back();
    ctx.push_rect_multicolor(Rect<f32>(last.location * w, 0.0f, w - last.location * w, h),
                             {last.color, last.color, last.color, last.color});
  }
  // One commit covers the rectangles of whichever branch ran, so both branches leave their
  // geometry pending until here.
  ctx.commit(widget.clip_bounds, Brush::solid(Color::WHITE), CommandTexture::none(), widget.material_resource(),
             std::nullopt);
}

void ColorGradientField::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  if (!message.is_for(widget.handle)) return;
  const ColorGradientEditorMessage* m = message.data<ColorGradientEditorMessage>();
  // Other kinds of message have already had their base handling above and need nothing from the
  // strip.
  if (m == nullptr) return;
  // Repainted even when equal; nothing is answered.
  color_gradient = m->value.value;
  widget.invalidate_visual();
}

VisitResult ColorGradientField::visit(std::string_view name, Visitor& visitor) {
  // The region object stays alive to the end of the function, so the widget and the gradient are
  // both visited while it is held.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  return color_gradient.visit("ColorGradient", visitor);
}

WidgetConstructor ColorGradientField::constructor() {
  return WidgetConstructor::of<ColorGradientField>()
      .with_variant("Color Gradient Field",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ColorGradientFieldBuilder(WidgetBuilder().with_name("Color Gradient Field"))
                              .build(BuildContext(ui)));
                    })
      .with_group("Color");
}

// Callable on an rvalue because it moves the widget builder and the gradient out; the builder is
// spent afterwards.
Handle<ColorGradientField> ColorGradientFieldBuilder::build(const BuildContext& ctx) && {
  ColorGradientField field(std::move(widget_builder_).build(ctx));
  field.color_gradient = std::move(gradient_);
  // The node added is exactly a ColorGradientField, which is what makes retyping the plain node
  // handle correct.
  return ctx.add(std::move(field)).transmute<ColorGradientField>();
}

// ---- Colour point ------------------------------------------------------------------------------

void ColorPoint::draw(DrawingContext& ctx) const {
  const glm::vec2 size = widget.actual_local_size;
  // A triangle pointing down, its flat side along the top edge. At 6 by 10 the corners are (0, 0),
  // (6, 0) and (3, 10); the tip marks the location, since the canvas centres the point on it.
  ctx.push_triangle_filled(glm::vec2(0.0f), glm::vec2(size.x, 0.0f), glm::vec2(0.5f * size.x, size.y));
  // The foreground brush is also where the point keeps its colour: point_color reads it back when
  // the editor rebuilds the gradient.
  ctx.commit(widget.clip_bounds, widget.foreground_brush(), CommandTexture::none(), widget.material_resource(),
             std::nullopt);
}

// Serves both the mouse and location requests. A drag changes `location` silently and is reported
// once on release, so the editor posts a new gradient at the end of a drag and not on every move.
void ColorPoint::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (message.destination() != self) return;
  if (const WidgetMessage* input = message.data<WidgetMessage>()) {
    if (message.direction() != MessageDirection::FromWidget) return;
    if (const auto* down = input->as<WidgetMessage::MouseDown>()) {
      if (down->button != MouseButton::left()) return;
      // Capture keeps the moves coming when the cursor leaves the narrow triangle. A capture
      // already held by another node is left alone.
      if (ui.captured_node.is_none()) ui.captured_node = self;
      dragging = true;
    } else if (const auto* up = input->as<WidgetMessage::MouseUp>()) {
      if (up->button != MouseButton::left()) return;
      ui.captured_node = Handle<UiNode>::NONE;
      dragging = false;
      // Every release reports, a click without a move included.
      ui.post(self, ColorPointMessage(ColorPointMessage::Location{location}));
    } else if (const auto* move = input->as<WidgetMessage::MouseMove>()) {
      // Moves also arrive when the cursor merely passes over the point, so without a press they
      // change nothing.
      if (!dragging) return;
      // A location is a fraction of the canvas's width, so the drag needs the parent to convert
      // the cursor position.
      const UiNode* parent = ui.try_get(widget.parent);
      if (parent == nullptr) {
        // A saved or relinked point may have no live parent: the move is ignored.
        if (!warned_detached_) {
          warned_detached_ = true;
          Log::warn(fmt::format("Colour point {} is dragged without a live parent; the move is ignored", self));
        }
        return;
      }
      const Widget& canvas = parent->widget();
      // The cursor is converted into the canvas's space, not the point's own, which shifts during
      // the drag. On a canvas 200 wide, a local x of 50 gives 0.25, and 230 gives 1.15, which is
      // clamped to 1.
      const f32 x = canvas.screen_to_local(move->pos).x;
      location = color_gradient_cpp::clamp_keep_nan(x / canvas.actual_local_size.x, 0.0f, 1.0f);
      // The location becomes a screen position in ColorPointsCanvas::arrange_override, so a new
      // layout pass is needed for the point to move.
      widget.invalidate_layout();
    }
  } else if (const ColorPointMessage* request = message.data<ColorPointMessage>()) {
    // The point's own reports carry the same message type in the other direction; they must not be
    // taken for requests.
    if (message.direction() != MessageDirection::ToWidget) return;
    const f32 v = request->value.value;
    // IEEE inequality: a NaN is always applied and answered.
    if (v == location) return;
    // Stored as requested, without the clamp a drag applies. It is set before the answer goes out
    // because the editor reads the location from the point, not from the message.
    location = v;
    widget.invalidate_layout();
    ui.try_send_response(message);
    widget.invalidate_visual();
  }
}

VisitResult ColorPoint::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("Location", location, visitor));
  // An unfinished drag is part of the visited state, while the flag for the detached warning is
  // not.
  return torvu::visit("Dragging", dragging, visitor);
}

WidgetConstructor ColorPoint::constructor() {
  return WidgetConstructor::of<ColorPoint>()
      .with_variant("Color Point",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(ColorPointBuilder(WidgetBuilder().with_name("Color Point"))
                                                               .with_location(0.0f)
                                                               .build(BuildContext(ui)));
                    })
      .with_group("Color");
}

Handle<ColorPoint> ColorPointBuilder::build(const BuildContext& ctx) && {
  ColorPoint point(std::move(widget_builder_).build(ctx));
  // Taken over as given, so a location outside 0 to 1 stays outside and the point is arranged
  // beyond the canvas's edge.
  point.location = location_;
  return ctx.add(std::move(point)).transmute<ColorPoint>();
}

// ---- Points canvas -----------------------------------------------------------------------------

glm::vec2 ColorPointsCanvas::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  // Turns each point's location into a horizontal position. Child order has no influence on where
  // a point lands.
  for (const Handle<UiNode> child : widget.children) {
    const UiNode* node = ui.try_get(child);
    if (node == nullptr) {
      // A saved scene may list a dead child: skipped.
      if (!warned_dead_child_) {
        // One flag serves the whole canvas, so after the first dead child the others are skipped
        // without a log entry. It is written from a const method and therefore has to be mutable.
        warned_dead_child_ = true;
        Log::warn(fmt::format("Colour points canvas {} lists the dead child {}; it is not arranged", widget.handle,
                              child));
      }
      continue;
    }
    const ColorPoint* point = node->cast<ColorPoint>();
    // Children of other types are left unarranged, since they have no location to place them by.
    if (point == nullptr) continue;
    const f32 d = point->widget.desired_size.x;
    // Half the width is subtracted to centre the point on its location: with a canvas 200 wide, a
    // location of 0.25 and a point 6 wide, it starts at 47 and its tip is at 50. At location 0 it
    // starts at -3, half outside the canvas.
    ui.arrange_node(child, Rect<f32>(point->location * final_size.x - d * 0.5f, 0.0f, d, final_size.y));
  }
  return final_size;
}

VisitResult ColorPointsCanvas::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return widget.visit("Widget", visitor);
}

// ---- Gradient editor ---------------------------------------------------------------------------

ColorGradientEditor::ColorGradientEditor()
    : context_menu(RcUiNodeHandle::unattached()), point_context_menu(RcUiNodeHandle::unattached()) {}


// Reads the gradient back from the live points, so the widgets are the source of every report.
// `excluded` and `recolor` let a caller describe a removal or a new colour without altering a
// widget. An empty result means the canvas was not found; a canvas without points gives an empty
// gradient, which is still reported.
std::optional<ColorGradient> ColorGradientEditor::fetch_gradient(Handle<UiNode> canvas, Handle<UiNode> excluded,
                                                                 const UserInterface& ui, u8* warned,
                                                                 Handle<UiNode> recolor, Color color) {
  using namespace color_gradient_cpp;
  const ColorPointsCanvas* points = ui.try_get_of<ColorPointsCanvas>(canvas);
  if (points == nullptr) {
    warn_once(warned, Unfit::NoCanvas,
              fmt::format("Colour gradient editor: {} names no points canvas; nothing is reported", canvas));
    return std::nullopt;
  }
  ColorGradient gradient;
  for (const Handle<UiNode> child : points->widget.children) {
    // Leaves out the point being removed. Callers that want the full list pass NONE.
    if (child == excluded) continue;
    const ColorPoint* point = ui.try_get_of<ColorPoint>(child);
    if (point == nullptr) {
      warn_once(warned, Unfit::NotAPoint,
                fmt::format("Colour gradient editor: the points canvas {} holds {}, which is not a colour point; "
                            "skipped",
                            canvas, child));
      continue;
    }
    // The recoloured point takes the given colour and its foreground is not read, so it cannot
    // raise the warning about a brush that is not solid.
    const Color c = child == recolor ? color : point_color(*point, warned);
    gradient.add_point(color_gradient::GradientPoint{point->location, c});
  }
  return gradient;
}

// Reports a proposed gradient to the outside. The strip and the points are not changed here;
// handle_routed_message does that when a gradient is sent to the editor.
void ColorGradientEditor::post_gradient(const UserInterface& ui, const std::optional<ColorGradient>& gradient) const {
  if (!gradient) return;
  ui.send_message(UiMessage::from_widget(widget.handle, ColorGradientEditorMessage({*gradient})));
}

void ColorGradientEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  if (const ColorGradientEditorMessage* m = message.data<ColorGradientEditorMessage>()) {
    if (!message.is_for(widget.handle)) return;
    // Shown anew: the strip takes a copy, the points are rebuilt (the old ones go with the
    // replacement); no answer.
    ui.send(gradient_field, ColorGradientEditorMessage({m->value.value}));
    // The new points are built before the message that attaches them, because it carries their
    // handles. They share the existing point menu, so a rebuild does not create another menu.
    std::vector<Handle<UiNode>> points =
        create_color_points(m->value.value.points(), point_context_menu, BuildContext(ui));
    ui.send(points_canvas, WidgetMessage(WidgetMessage::ReplaceChildren{std::move(points)}));
  } else if (message.data<ColorPointMessage>() != nullptr) {
    // A point's report (a release, or the answer to a location request) bubbling up.
    if (message.direction() != MessageDirection::FromWidget) return;
    // The payload is not used: every point's location is read afresh, so one path serves a release
    // and an answered request alike.
    post_gradient(ui, fetch_gradient(points_canvas, Handle<UiNode>::NONE, ui, &warned_));
  }
}

// Watches the two menus, which are built outside the editor's child grid, so their messages are
// caught here and not in handle_routed_message. It relies on the preview flag set by the builder.
// The order is fixed by use: opening a menu records position and target, and a later click or
// colour choice reads them.
void ColorGradientEditor::preview_message(const UserInterface& ui, UiMessage& message) {
  using namespace color_gradient_cpp;
  if (const PopupMessage* m = message.data<PopupMessage>()) {
    const auto* placement = m->as<PopupMessage::Placement>();
    // Any other popup message or placement leaves the remembered position and target as they were.
    if (placement == nullptr || placement->placement.kind() != Placement::Kind::Cursor) return;
    const Handle<UiNode> menu = message.destination();
    const bool editor_menu = menu == context_menu.handle();
    const bool point_menu = !editor_menu && menu == point_context_menu.handle();
    if (!editor_menu && !point_menu) return;
    // Remembered now because by the time an item is clicked the cursor has moved onto that item,
    // and Add Point needs the spot where the menu was opened.
    context_menu_open_position.set(ui.cursor_position);
    context_menu_target.set(placement->placement.target());
    // The colour field sits in the point menu alone, so opening the editor's menu has no colour to
    // load.
    if (!point_menu) return;
    if (const ColorPoint* point = ui.try_get_of<ColorPoint>(context_menu_target.get())) {
      // Flags 1: the field's answer is told apart from a user's choice.
      const Color c = point_color(*point, &warned_);
      ui.send_message(
          UiMessage::to_widget(selector_field, ColorFieldMessage(ColorFieldMessage::Color{c})).with_flags(1));
    }
  } else if (const MenuItemMessage* m = message.data<MenuItemMessage>()) {
    if (m->as<MenuItemMessage::Click>() == nullptr) return;
    if (message.destination() == add_point) {
      std::optional<ColorGradient> gradient = fetch_gradient(points_canvas, Handle<UiNode>::NONE, ui, &warned_);
      if (!gradient) return;
      // The remembered screen position becomes a fraction of the editor's width: a menu opened at
      // local x = 150 in an editor 200 wide gives 0.75.
      const f32 x = widget.screen_to_local(context_menu_open_position.get()).x / widget.actual_local_size.x;
      // Both comparisons are false for a NaN, which therefore passes through unchanged, as with
      // clamp_keep_nan.
      const f32 location = x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x;
      // The point is added to the fetched copy, not to the canvas. It starts white and can be
      // recoloured through its own menu.
      gradient->add_point(color_gradient::GradientPoint{location, Color::WHITE});
      post_gradient(ui, gradient);
    } else if (message.destination() == remove_point) {
      // The points are replaced whenever a gradient is sent to the editor, so the remembered
      // target may be gone by the time of the click; nothing is reported then.
      if (ui.try_get(context_menu_target.get()) == nullptr) return;
      post_gradient(ui, fetch_gradient(points_canvas, context_menu_target.get(), ui, &warned_));
    }
  } else if (const ColorFieldMessage* m = message.data<ColorFieldMessage>()) {
    // Without the flag test, loading the point's colour on opening the menu would come back as an
    // edit and post a gradient nobody changed.
    if (message.destination() != selector_field || message.direction() != MessageDirection::FromWidget ||
        message.flags() == 1) {
      return;
    }
    // The chosen colour stands in for the target's in the report alone; its foreground stays as it
    // is. If the target is no longer on the canvas, no child matches and the gradient is reported
    // with its present colours.
    post_gradient(ui, fetch_gradient(points_canvas, Handle<UiNode>::NONE, ui, &warned_, context_menu_target.get(),
                                     m->value.value));
  }
}

VisitResult ColorGradientEditor::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  // The handles are visited because the handlers identify the parts by comparing against them. The
  // mask of warnings already given is left out.
  TORVU_VISIT_TRY(gradient_field.visit("GradientField", visitor));
  TORVU_VISIT_TRY(selector_field.visit("SelectorField", visitor));
  TORVU_VISIT_TRY(points_canvas.visit("PointsCanvas", visitor));
  TORVU_VISIT_TRY(context_menu.visit("ContextMenu", visitor));
  TORVU_VISIT_TRY(point_context_menu.visit("PointContextMenu", visitor));
  TORVU_VISIT_TRY(add_point.visit("AddPoint", visitor));
  TORVU_VISIT_TRY(remove_point.visit("RemovePoint", visitor));
  TORVU_VISIT_TRY(context_menu_target.visit("ContextMenuTarget", visitor));
  return context_menu_open_position.visit("ContextMenuOpenPosition", visitor);
}

WidgetConstructor ColorGradientEditor::constructor() {
  return WidgetConstructor::of<ColorGradientEditor>()
      .with_variant("Color Gradient Editor",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          ColorGradientEditorBuilder(WidgetBuilder().with_name("Color Gradient Editor"))
                              .build(BuildContext(ui)));
                    })
      .with_group("Color");
}

// Returns nodes that have no parent yet, in the order of the gradient; the caller has to attach
// them, either at build time or through ReplaceChildren.
std::vector<Handle<UiNode>> create_color_points(std::span<const color_gradient::GradientPoint> points,
                                                const RcUiNodeHandle& point_menu, const BuildContext& ctx) {
  std::vector<Handle<UiNode>> out;
  out.reserve(points.size());
  for (const color_gradient::GradientPoint& p : points) {
    // Bound to no style entry, so a style update keeps the point's colour.
    out.push_back(ColorPointBuilder(WidgetBuilder()
                                        .with_context_menu(point_menu)
                                        .with_width(6.0f)
                                        .with_cursor(CursorIcon::EwResize)
                                        .with_foreground(StyledProperty<Brush>(Brush::solid(p.color))))
                      .with_location(p.location)
                      .build(ctx));
  }
  return out;
}

Handle<ColorGradientEditor> ColorGradientEditorBuilder::build(const BuildContext& ctx) && {
  using namespace color_gradient_cpp;
  // The menus come first because each point is given the point menu when it is created, and the
  // editor's base widget needs the other one.
  const Handle<UiNode> add_point = make_item(ctx, "Add Point");
  const Handle<UiNode> editor_menu = make_menu(ctx, WidgetBuilder(), {add_point});
  RcUiNodeHandle context_menu(editor_menu, ctx.ui().sender());

  const Handle<UiNode> remove_point = make_item(ctx, "Remove Point");
  // White is a placeholder: preview_message loads the target's colour each time the point menu
  // opens on a point.
  const Handle<ColorField> selector =
      ColorFieldBuilder(WidgetBuilder().with_height(18.0f)).with_color(Color::WHITE).build(ctx);
  const Handle<UiNode> point_menu = make_menu(ctx, WidgetBuilder().with_width(200.0f), {remove_point, selector});
  RcUiNodeHandle point_context_menu(point_menu, ctx.ui().sender());

  // The gradient is read here and copied into the strip below, so both start from the same points.
  const std::vector<Handle<UiNode>> points = create_color_points(gradient_.points(), point_context_menu, ctx);
  // The canvas occupies the row above the strip, so the triangles point down at the colours they
  // stand for.
  const Handle<UiNode> canvas = ctx.add(
      ColorPointsCanvas(WidgetBuilder().with_height(10.0f).with_row(0).with_column(0).with_children(points).build(ctx)));
  const Handle<ColorGradientField> strip =
      ColorGradientFieldBuilder(WidgetBuilder().with_height(20.0f).with_row(1).with_column(0))
          .with_color_gradient(gradient_)
          .build(ctx);
  // A single shared column gives the canvas and the strip the same width, so a point at 0.25
  // stands right above the strip's own 0.25.
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_children({canvas, strip}))
                                  .add_rows({GridDimension::automatic(), GridDimension::stretch()})
                                  .add_column(GridDimension::stretch())
                                  .build(ctx);

  // The menu handle is used here before it is moved into the editor on the next step, so the two
  // must stay in this order. The preview flag is what lets preview_message see the menus'
  // messages.
  Widget base =
      std::move(widget_builder_).with_context_menu(context_menu).with_preview_messages(true).with_child(grid).build(ctx);
  ColorGradientEditor editor(std::move(base), std::move(context_menu), std::move(point_context_menu));
  // The handlers depend on these handles: they send to the strip, the canvas and the selector, and
  // match clicks against the two items.
  editor.gradient_field = strip;
  editor.selector_field = selector;
  editor.points_canvas = canvas;
  editor.add_point = add_point;
  editor.remove_point = remove_point;
  return ctx.add(std::move(editor)).transmute<ColorGradientEditor>();
}

TORVU_INSTANTIATE_WIDGET(ColorGradientField, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(ColorPoint, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(ColorPointsCanvas, OwnTypeOnly)
TORVU_INSTANTIATE_WIDGET(ColorGradientEditor, OwnTypeOnly)

}  // namespace torvu
