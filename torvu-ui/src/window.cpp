/*
 * Builds a window widget with a header, title, buttons and content, and runs its moving, resizing,
 * minimizing, maximizing and closing. Header, button and Escape input is first turned into a
 * WindowMessage that the window sends to itself, and handling that request changes the state and
 * sends widget messages such as DesiredPosition. Grip drags skip this step and send the widget
 * messages at once. Header and grip drags share the click point, the start position and the
 * pointer capture, so each ignores input while the other is running. A saved rectangle carries the
 * position and size across changes between the three size states.
 */
#include "torvu-ui/window.hpp"

#include <cmath>

#include "control_helpers.hpp"
#include "layout_math.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/navigation.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {

namespace window_cpp {

using M = WidgetMessage;

// Position and size factors of each grip, in grip order: px, py move the corner, sx, sy change
// the size by the pointer's offset.
struct GripFactors {
  // The offset they multiply is the click point minus the pointer, so it is positive when the
  // pointer has moved left or up.
  f32 px, py, sx, sy;
};
// Indexed by GripKind. For the left top corner, a pointer moved 10 left and 5 up gives the offset
// (10, 5): the position changes by (-10, -5) and the size grows by (10, 5). For the right bottom
// corner the position factors are 0 and the size factors -1, so a move to the right, which is a
// negative offset, widens the window.
constexpr GripFactors kFactors[8] = {
    {-1, -1, 1, 1}, {0, -1, -1, 1}, {0, 0, -1, -1}, {-1, 0, 1, -1},
    {-1, 0, 1, 0},  {0, -1, 0, 1},  {0, 0, -1, 0},  {0, 0, 0, -1},
};

// In grip order, as are kFactors and the bounds in arrange_override: the corners clockwise from
// the left top, then left, top, right and bottom.
constexpr CursorIcon kCursors[8] = {CursorIcon::NwResize, CursorIcon::NeResize, CursorIcon::SeResize,
                                    CursorIcon::SwResize, CursorIcon::WResize,  CursorIcon::NResize,
                                    CursorIcon::EResize,  CursorIcon::SResize};

// Edges count as inside.
bool contains_inclusive(const Rect<f32>& r, glm::vec2 p) {
  // A NaN in the point or the rectangle makes a comparison false, so such a point counts as
  // outside.
  return p.x >= r.x() && p.x <= r.x() + r.w() && p.y >= r.y() && p.y <= r.y() + r.h();
}

bool finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// "NaN", "inf", "-inf" or the number, as the log lines print sizes.
std::string size_text(f32 v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return fmt::format("{}", v);
}

// max(lo, min(v, hi)); an axis whose bounds are not both finite is left as it is.
f32 clamp_finite(f32 v, f32 lo, f32 hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return v;
  // The lower bound wins when the two are crossed: a value of 5 with bounds 10 and 3 gives 10.
  // std::clamp would be undefined for such bounds.
  return std::max(lo, std::min(v, hi));
}

}  // namespace window_cpp

VisitResult VisitTraits<WindowSizeState>::visit(std::string_view name, WindowSizeState& value,
                                                Visitor& visitor) {
  return visit_enum_id(name, value, 3, "WindowSizeState", visitor);
}

VisitResult VisitTraits<GripKind>::visit(std::string_view name, GripKind& value, Visitor& visitor) {
  return visit_enum_id(name, value, 8, "GripKind", visitor);
}

VisitResult Grip::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  // Without a region no field is visited, and the error goes to the caller.
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Kind", kind, visitor));
  TORVU_VISIT_TRY(torvu::visit("Bounds", bounds, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsDragging", is_dragging, visitor));
  return torvu::visit("Cursor", cursor, visitor);
}

// The kind of each grip equals its index. arrange_override assigns bounds by index while resize_by
// looks up factors by kind, so reordering the array alone would make a grip act like another one.
// The bounds are not set here; they come with the first arrangement.
std::array<Grip, 8> default_grips() {
  std::array<Grip, 8> grips;
  for (usize i = 0; i < grips.size(); ++i) {
    grips[i].kind = static_cast<GripKind>(i);
    grips[i].cursor = window_cpp::kCursors[i];
  }
  return grips;
}

// Only the fields that belong to the kind are compared. Two Center alignments are equal even when
// their unused position or margin differ.
bool operator==(const WindowAlignment& a, const WindowAlignment& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case WindowAlignment::Kind::None:
    case WindowAlignment::Kind::Center:
      return true;
    case WindowAlignment::Kind::Position:
      // Compared as floats, so a position holding NaN is not equal even to itself.
      return a.position.x == b.position.x && a.position.y == b.position.y;
    case WindowAlignment::Kind::Relative:
      return a.relative_to == b.relative_to && a.horizontal_alignment == b.horizontal_alignment &&
             a.vertical_alignment == b.vertical_alignment && a.margin == b.margin;
  }
  return false;
}

std::string WindowAlignment::debug() const {
  switch (kind) {
    case Kind::None:
      return "None";
    case Kind::Center:
      return "Center";
    case Kind::Position:
      return "Position(" + ui_text::vec2_text(position) + ")";
    case Kind::Relative:
      // The two alignments print as their numbers, not as names.
      return fmt::format(
          "Relative {{ relative_to: {}, horizontal_alignment: {}, vertical_alignment: {}, margin: {} }}",
          relative_to, static_cast<int>(horizontal_alignment), static_cast<int>(vertical_alignment),
          control_helpers::thickness_text(margin));
  }
  return "";
}

// Font and font size are left out of the text, so titles that differ only in these print alike.
std::string WindowTitle::debug() const {
  if (const auto* t = std::get_if<Text>(&value)) return fmt::format("Text {{ text: \"{}\" }}", t->text);
  return fmt::format("Node({})", std::get<Node>(value).handle);
}

bool operator==(const WindowMessage&, const WindowMessage&) = default;

std::string WindowMessage::debug() const {
  return std::visit(
      [](const auto& c) -> std::string {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Open>) {
          return fmt::format("Open {{ alignment: {}, modal: {}, focus_content: {} }}", c.alignment.debug(),
                             c.modal, c.focus_content);
        }
        if constexpr (std::is_same_v<C, Close>) return "Close";
        if constexpr (std::is_same_v<C, Minimize>) return fmt::format("Minimize({})", c.value);
        if constexpr (std::is_same_v<C, Maximize>) return fmt::format("Maximize({})", c.value);
        if constexpr (std::is_same_v<C, CanMinimize>) return fmt::format("CanMinimize({})", c.value);
        if constexpr (std::is_same_v<C, CanClose>) return fmt::format("CanClose({})", c.value);
        if constexpr (std::is_same_v<C, CanResize>) return fmt::format("CanResize({})", c.value);
        if constexpr (std::is_same_v<C, MoveStart>) return "MoveStart";
        if constexpr (std::is_same_v<C, Move>) return "Move(" + ui_text::vec2_text(c.position) + ")";
        if constexpr (std::is_same_v<C, MoveEnd>) return "MoveEnd";
        if constexpr (std::is_same_v<C, Title>) return "Title(" + c.title.debug() + ")";
        if constexpr (std::is_same_v<C, SafeBorderSize>) {
          return c.size ? "SafeBorderSize(Some(" + ui_text::vec2_text(*c.size) + "))"
                        : std::string("SafeBorderSize(None)");
        }
        // A payload type without a branch above would print as an empty string, so a new message
        // kind needs its own line.
        return "";
      },
      value);
}

// Lays out the children through the base and then places the eight grips in the window's local
// space. The method is const but writes the grip bounds, so grips has to be a mutable member.
glm::vec2 torvu::ui::Window::arrange_override(const UserInterface& ui, glm::vec2 final_size) const {
  // The returned size is not used; the window takes the whole of final_size.
  Control::arrange_override(ui, final_size);
  const f32 w = final_size.x;
  const f32 h = final_size.y;
  constexpr f32 c = 12.0f;  // corners
  constexpr f32 e = 6.0f;   // edge thickness
  // For a window of 200 by 100 the right top corner is {188, 0, 12, 12} and the right edge {194,
  // 6, 6, 88}. The edges begin 6 in, not 12, so each overlaps the corners at its ends, and the
  // order in which the grips are searched matters there.
  const Rect<f32> bounds[8] = {
      {0, 0, c, c},         {w - c, 0, c, c},     {w - c, h - c, c, c},     {0, h - c, c, c},
      {0, e, e, h - 2 * e}, {e, 0, w - 2 * e, e}, {w - e, e, e, h - 2 * e}, {e, h - e, w - 2 * e, e},
  };
  for (usize i = 0; i < grips.size(); ++i) grips[i].bounds = bounds[i];
  return final_size;
}

// Computes the new rectangle from the state saved at the press, not from the previous move, so
// rounding and clamping do not add up during a drag. It relies on handle_grips having stored the
// click point, the position and the size.
void torvu::ui::Window::resize_by(UserInterface& ui, const Grip& grip, glm::vec2 pos) {
  const UiNode* parent = ui.try_get(widget.parent);
  const auto to_parent = [&](glm::vec2 p) {
    // DesiredPosition is relative to the parent, while the saved points and the pointer are in
    // screen space. All of them are converted, so the offset is right under a scaled parent too.
    // Without a parent they are used as they are.
    return parent != nullptr ? parent->widget().screen_to_local(p) : p;
  };
  const glm::vec2 d = to_parent(mouse_click_pos) - to_parent(pos);
  const glm::vec2 i = to_parent(initial_position);
  const glm::vec2 s = initial_size;
  const window_cpp::GripFactors& f = window_cpp::kFactors[static_cast<usize>(grip.kind)];
  const bool minimized = size_state == WindowSizeState::Minimized;
  f32 x = i.x + f.px * d.x;
  f32 y = minimized ? i.y : i.y + f.py * d.y;
  f32 width = s.x;
  // The minimum wins over a maximum below it.
  if (grip.kind != GripKind::Top && grip.kind != GripKind::Bottom) {
    width = layout_math::clamp_safe(s.x + f.sx * d.x, widget.min_size.get().x, widget.max_size.get().x);
    if (grip.kind == GripKind::LeftTopCorner || grip.kind == GripKind::LeftBottomCorner ||
        grip.kind == GripKind::Left) {
      // The left grips keep the right edge still, so x follows from the clamped width. Take x 100,
      // width 200 and a minimum of 150, with the pointer dragged 80 to the right: the width would
      // be 120, is raised to 150, and x becomes 100 + 200 - 150 = 150. The right edge stays at
      // 300, where the unclamped x of 180 would have pushed it to 330.
      x = i.x + s.x - width;
    }
  }
  f32 height = s.y;
  if (grip.kind != GripKind::Left && grip.kind != GripKind::Right) {
    height = layout_math::clamp_safe(s.y + f.sy * d.y, widget.min_size.get().y, widget.max_size.get().y);
    if (grip.kind == GripKind::LeftTopCorner || grip.kind == GripKind::RightTopCorner ||
        grip.kind == GripKind::Top) {
      // The same for the top grips: with y 50, height 100, a minimum of 80 and the pointer 40
      // lower, the height is 80 and y is 70, so the bottom stays at 150.
      y = i.y + s.y - height;
    }
  }
  const Handle<UiNode> self = widget.handle;
  ui.send(self, window_cpp::M(window_cpp::M::DesiredPosition{{x, y}}));
  ui.send(self, window_cpp::M(window_cpp::M::Width{width}));
  // A minimized window has an automatic height, and a number sent here would unfold it.
  if (!minimized) ui.send(self, window_cpp::M(window_cpp::M::Height{height}));
}

void torvu::ui::Window::handle_grips(UserInterface& ui, const UiMessage& message, const WidgetMessage& w) {
  using window_cpp::M;
  (void)message;
  // While the header is being dragged, or when resizing is off, the grips take no input and any
  // resize cursor is cleared.
  if (!can_resize || is_dragging) {
    widget.cursor.replace_and_mark(std::nullopt);
    return;
  }
  // Grip bounds are local to the window, so they go through its visual transform before they are
  // compared with the pointer.
  const auto holds = [&](const Grip& g, glm::vec2 p) {
    return window_cpp::contains_inclusive(
        layout_math::transform_rect_bounds(widget.visual_transform, g.bounds.position, g.bounds.size), p);
  };
  const Handle<UiNode> self = widget.handle;
  if (const auto* down = w.as<M::MouseDown>()) {
    // Sent before the test for the maximized state, so a press brings a maximized window to the
    // front as well, although its grips stay inactive.
    ui.send(self, M(M::Topmost{}));
    if (size_state == WindowSizeState::Maximized) return;
    for (Grip& g : grips) {
      // The first hit wins. The corners come first in the array, so a press where a corner
      // overlaps an edge takes the corner.
      if (!holds(g, down->pos)) continue;
      g.is_dragging = true;
      // These three values are the starting point that resize_by measures from, and they must not
      // change until the button is released.
      initial_position = widget.screen_position();
      initial_size = widget.actual_local_size;
      mouse_click_pos = down->pos;
      // The capture keeps the pointer events coming when the pointer runs ahead of the edge. A
      // capture already held by another node is left alone.
      if (ui.captured_node.is_none()) ui.captured_node = self;
      break;
    }
  } else if (w.is<M::MouseUp>()) {
    for (Grip& g : grips) {
      // The capture is cleared only if a grip was being dragged, so a release after an ordinary
      // click does not touch it.
      if (!g.is_dragging) continue;
      g.is_dragging = false;
      ui.captured_node = Handle<UiNode>();
      break;
    }
  } else if (const auto* move = w.as<M::MouseMove>()) {
    if (size_state == WindowSizeState::Maximized) {
      widget.cursor.replace_and_mark(std::nullopt);
      return;
    }
    for (const Grip& g : grips) {
      if (!g.is_dragging) continue;
      // A copy, so that the resize and the cursor below work with the same grip whatever happens
      // to the array in between.
      const Grip dragged = g;
      resize_by(ui, dragged, move->pos);
      widget.cursor.replace_and_mark(dragged.cursor);
      return;
    }
    std::optional<CursorIcon> shown;
    for (const Grip& g : grips)
      if (holds(g, move->pos)) shown = g.cursor;
    widget.cursor.replace_and_mark(shown);
  }
}

// Turns pointer input on the header into the MoveStart, Move and MoveEnd requests. It changes
// little itself: the drag flag, the start position and the capture are set when the window handles
// those requests.
void torvu::ui::Window::handle_header(UserInterface& ui, const UiMessage& message, const WidgetMessage& w) {
  using window_cpp::M;
  const Handle<UiNode> dest = message.destination();
  // Input on anything inside the header, such as the title text, counts as input on the header. If
  // the header can no longer be found, nothing does.
  if (dest != header) {
    const UiNode* h = ui.try_get(header);
    if (h == nullptr || !h->widget().has_descendant(dest, ui)) return;
  }
  // A press that another widget has already handled must not start a drag, or using a button in
  // the header could move the window.
  if (size_state == WindowSizeState::Maximized || message.handled()) return;
  // The grips lie over the edges of the header and are handled first, so a press that has started
  // a resize must not start a move too.
  for (const Grip& g : grips)
    if (g.is_dragging) return;
  const Handle<UiNode> self = widget.handle;
  if (const auto* down = w.as<M::MouseDown>()) {
    mouse_click_pos = down->pos;
    ui.send(self, WindowMessage(WindowMessage::MoveStart{}));
    message.set_handled(true);
  } else if (const auto* move = w.as<M::MouseMove>()) {
    if (is_dragging) {
      // The offset is counted from the press, not from the last move. With a press at (50, 10), a
      // window at (100, 100) and the pointer at (80, 30) it is (30, 20), and the window is asked
      // to go to (130, 120), converted to the space of the root canvas.
      drag_delta = move->pos - mouse_click_pos;
      ui.send(self, WindowMessage(
                        WindowMessage::Move{ui.screen_to_root_canvas_space(initial_position + drag_delta)}));
    }
    message.set_handled(true);
  } else if (w.is<M::MouseUp>()) {
    // Sent for each release on the header, also when no drag ran; the request handler drops it in
    // that case.
    ui.send(self, WindowMessage(WindowMessage::MoveEnd{}));
    message.set_handled(true);
  }
}

// The base widget sees the message first, then the window looks at it as widget input, a button
// click or a request to itself.
void torvu::ui::Window::handle_routed_message(UserInterface& ui, UiMessage& message) {
  using window_cpp::M;
  widget.handle_routed_message(ui, message);
  const Handle<UiNode> self = widget.handle;
  if (const WidgetMessage* w = message.data<WidgetMessage>()) {
    // The grips must come before the header, because handle_header checks whether one of them has
    // just begun a drag.
    handle_grips(ui, message, *w);
    handle_header(ui, message, *w);
    if (const auto* key = w->as<M::KeyDown>()) {
      // Escape closes only a window that sits directly on the root canvas and may be closed. An
      // unhandled key is required, so a widget that used Escape for itself does not also close the
      // window.
      if (key->key == KeyCode::Escape && close_by_esc && widget.parent == ui.root_canvas && can_close &&
          !message.handled()) {
        ui.send(self, WindowMessage(WindowMessage::Close{}));
        message.set_handled(true);
      }
    } else if (w->is<M::Unlink>() && message.destination() == self) {
      // Keeps the place on the screen at the moment the window itself is unlinked. An Unlink
      // addressed to another widget is ignored.
      initial_position = widget.screen_position();
    }
  } else if (const ButtonMessage* b = message.data<ButtonMessage>()) {
    if (!b->as<ButtonMessage::Click>()) return;
    const Handle<UiNode> dest = message.destination();
    // A window can lack a button, and its handle is then none. Without this test a click with no
    // destination would compare equal to it.
    if (dest.is_none()) return;
    if (dest == minimize_button) {
      // A toggle: on a minimized window the value is false, which asks for the normal state. The
      // same holds for the maximize button.
      ui.send(self, WindowMessage(WindowMessage::Minimize{size_state != WindowSizeState::Minimized}));
    } else if (dest == maximize_button) {
      ui.send(self, WindowMessage(WindowMessage::Maximize{size_state != WindowSizeState::Maximized}));
    } else if (dest == close_button) {
      ui.send(self, WindowMessage(WindowMessage::Close{}));
    }
  } else if (const WindowMessage* msg = control_helpers::request_for<WindowMessage>(message, self)) {
    handle_request(ui, message, *msg);
  }
}

// Carries out the requests addressed to the window. Widget properties are mostly changed by
// sending further messages, so they take effect later than the fields set here. Several branches
// return early when nothing would change, and then no response goes out.
void torvu::ui::Window::handle_request(UserInterface& ui, const UiMessage& message,
                                       const WindowMessage& msg) {
  using window_cpp::M;
  const Handle<UiNode> self = widget.handle;
  const bool top_level = widget.parent == ui.root_canvas;
  if (const auto* open = msg.as<WindowMessage::Open>()) {
    if (!widget.visibility.get() && top_level) {
      ui.send(self, M(M::Visibility{true}));
      // A window on the root canvas needs a real size when it appears. An automatic (NaN) or
      // infinite width is logged and replaced by 200, and the height likewise.
      if (!std::isfinite(widget.width.get())) {
        Log::err(fmt::format("Window width was {}", window_cpp::size_text(widget.width.get())));
        widget.set_width(200.0f);
      }
      if (!std::isfinite(widget.height.get())) {
        Log::err(fmt::format("Window height was {}", window_cpp::size_text(widget.height.get())));
        widget.set_height(200.0f);
      }
    }
    // From here on the steps also apply to a window that is already open: Open raises, focuses and
    // aligns it again.
    ui.send(self, M(M::Topmost{}));
    if (open->focus_content) ui.send(content.is_some() ? content : self, M(M::Focus{}));
    if (open->modal) {
      // A second modal Open must not add a second restriction for the same window, so the stack is
      // searched first.
      bool held = false;
      for (const RestrictionEntry& e : ui.picking_stack) held = held || e.handle == self;
      if (!held) ui.push_picking_restriction(RestrictionEntry{self, true});
    }
    const WindowAlignment& a = open->alignment;
    switch (a.kind) {
      case WindowAlignment::Kind::None:
        break;
      case WindowAlignment::Kind::Center:
        // Centring is done only on the root canvas; for a docked or nested window the request is
        // ignored.
        if (top_level) ui.send(self, M(M::Center{}));
        break;
      case WindowAlignment::Kind::Position:
        ui.send(self, M(M::DesiredPosition{a.position}));
        break;
      case WindowAlignment::Kind::Relative:
        ui.send(self, M(M::Align{a.relative_to, a.horizontal_alignment, a.vertical_alignment, a.margin}));
        break;
    }
  } else if (msg.as<WindowMessage::Close>()) {
    // A hidden window counts as closed, so a repeated Close does not hide or remove it again.
    if (!widget.visibility.get()) return;
    ui.send(self, M(M::Visibility{false}));
    // Called for each closing window, since the window does not keep whether it was opened as
    // modal.
    ui.remove_picking_restriction(self);
    if (remove_on_close) ui.send(self, M(M::Remove{}));
  } else if (const auto* m = msg.as<WindowMessage::Minimize>()) {
    // False means the normal state whatever the present one is, so Minimize(false) also restores a
    // maximized window.
    update_size_state(m->value ? WindowSizeState::Minimized : WindowSizeState::Normal, ui);
  } else if (const auto* m = msg.as<WindowMessage::Maximize>()) {
    update_size_state(m->value ? WindowSizeState::Maximized : WindowSizeState::Normal, ui);
  } else if (const auto* m = msg.as<WindowMessage::CanMinimize>()) {
    if (m->value == can_minimize) return;
    // The button is hidden or shown, not removed, so the ability can be switched back on later.
    can_minimize = m->value;
    if (minimize_button.is_some()) ui.send(minimize_button, M(M::Visibility{m->value}));
  } else if (const auto* m = msg.as<WindowMessage::CanClose>()) {
    if (m->value == can_close) return;
    can_close = m->value;
    if (close_button.is_some()) ui.send(close_button, M(M::Visibility{m->value}));
  } else if (const auto* m = msg.as<WindowMessage::CanResize>()) {
    if (m->value == can_resize) return;
    can_resize = m->value;
    ui.try_send_response(message);
  } else if (msg.as<WindowMessage::MoveStart>()) {
    // A second MoveStart during a drag would replace the start position and make the window jump.
    if (is_dragging) return;
    // The header and not the window is captured, because handle_header accepts input only when it
    // is addressed to the header or something inside it.
    if (ui.captured_node.is_none()) ui.captured_node = header;
    initial_position = widget.screen_position();
    is_dragging = true;
    if (size_state == WindowSizeState::Maximized) {
      size_state = WindowSizeState::Normal;
      // Moving a maximized window returns it to its saved size. Only the width and height are
      // used, as the position comes from the drag. The exchange empties the saved rectangle, so it
      // is not applied twice.
      if (const std::optional<Rect<f32>> prev = std::exchange(prev_bounds, std::nullopt)) {
        ui.send(self, M(M::Width{prev->w()}));
        ui.send(self, M(M::Height{prev->h()}));
      }
    }
    ui.try_send_response(message);
  } else if (const auto* m = msg.as<WindowMessage::Move>()) {
    glm::vec2 p = m->position;
    // A point that is not finite would leave the layout NaN for good.
    if (!window_cpp::finite(p)) return;
    if (safe_border_size) {
      const glm::vec2 b = *safe_border_size;
      const glm::vec2 screen = ui.screen_size;
      // Keeps a strip of the window on the screen. With a window 400 wide, a border of 20 and a
      // screen of 1920 by 1080, x is limited to the range from -380 to 1900 and y to the range
      // from 0 to 1060. The top never goes above the screen, which keeps the header within reach.
      p.x = window_cpp::clamp_finite(p.x, -std::abs(widget.actual_local_size.x - b.x),
                                     std::abs(screen.x - b.x));
      p.y = window_cpp::clamp_finite(p.y, 0.0f, std::abs(screen.y - b.y));
    }
    // Move counts only between MoveStart and MoveEnd. To place a window without a drag,
    // DesiredPosition is the message to send.
    if (!is_dragging) return;
    const glm::vec2 current = widget.desired_local_position.get();
    // The comparison comes after the clamping, so pushing on against the limit sends no more
    // messages.
    if (p.x == current.x && p.y == current.y) return;
    ui.send(self, M(M::DesiredPosition{p}));
    ui.try_send_response(message);
  } else if (msg.as<WindowMessage::MoveEnd>()) {
    if (!is_dragging) return;
    ui.captured_node = Handle<UiNode>();
    is_dragging = false;
    ui.try_send_response(message);
  } else if (const auto* m = msg.as<WindowMessage::Title>()) {
    if (const auto* node = std::get_if<WindowTitle::Node>(&m->title.value)) {
      if (title.is_some()) ui.send(title, M(M::Remove{}));
      if (node->handle.is_some()) {
        title = node->handle;
        // A title given as a node goes into the same grid that holds the header buttons.
        ui.send(title, M(M::LinkWith{title_grid}));
      }
    } else {
      const auto& text = std::get<WindowTitle::Text>(m->title.value);
      // If the title is already a text widget it is updated in place, and a font or size that is
      // not given keeps its present value.
      if (ui.try_get_of<Text>(title) != nullptr) {
        ui.send(title, TextMessage(TextMessage::Text{text.text}));
        if (text.font) ui.send(title, TextMessage(TextMessage::Font{*text.font}));
        if (text.font_size) ui.send(title, TextMessage(TextMessage::FontSize{*text.font_size}));
      } else {
        ui.send(title, M(M::Remove{}));
        const BuildContext ctx(ui);
        // A new text widget replaces a title of another kind. It has no earlier values to keep, so
        // a missing font or size comes from the defaults.
        title =
            make_text_title(ctx, text.text, text.font ? *text.font : ctx.default_font(),
                            text.font_size ? *text.font_size : style_number(ctx.style, "Global.Font.Size"));
        ui.send(title, M(M::LinkWith{title_grid}));
      }
    }
  } else if (const auto* m = msg.as<WindowMessage::SafeBorderSize>()) {
    // The first comparison makes the second one valid: the stored size is dereferenced only when
    // both sides hold a value.
    const bool same = m->size.has_value() == safe_border_size.has_value() &&
                      (!m->size || (m->size->x == safe_border_size->x && m->size->y == safe_border_size->y));
    if (same) return;
    safe_border_size = m->size;
    ui.try_send_response(message);
  }
}

// Moves between the normal, minimized and maximized states in three steps: save the rectangle
// being left, choose the one to go to, then apply it. The present state decides what is saved and
// the new one what is applied.
void torvu::ui::Window::update_size_state(WindowSizeState new_state, UserInterface& ui) {
  using window_cpp::M;
  if (new_state == size_state) return;
  // A window that cannot be resized can still be minimized, but not maximized.
  if (new_state == WindowSizeState::Maximized && !can_resize) return;
  const Rect<f32> current(
      widget.screen_position(),
      layout_math::transform_rect_bounds(widget.visual_transform, glm::vec2(0.0f), widget.actual_local_size)
          .size);
  switch (size_state) {
    case WindowSizeState::Normal:
      prev_bounds = current;
      break;
    case WindowSizeState::Minimized:
      // The present height is that of the folded window, so the height saved earlier is kept,
      // while position and width are taken as they are now. A 300 by 200 window that is minimized
      // and then widened to 350 is saved as 350 by 200.
      prev_bounds = Rect<f32>(current.position, {current.w(), prev_bounds ? prev_bounds->h() : current.h()});
      break;
    // The present rectangle fills the screen, so the one saved before must stay or there would be
    // nothing to go back to.
    case WindowSizeState::Maximized:
      break;
  }
  // Without a saved rectangle the window stays where it is, at its present size.
  const Rect<f32> target = new_state == WindowSizeState::Maximized
                               ? Rect<f32>(glm::vec2(0.0f), ui.screen_size)
                               : prev_bounds.value_or(current);
  const Handle<UiNode> self = widget.handle;
  // The content is hidden only in the minimized state and shown on the way to both others.
  if (content.is_some()) ui.send(content, M(M::Visibility{new_state != WindowSizeState::Minimized}));
  if (new_state == WindowSizeState::Minimized) {
    widget.desired_local_position.replace_and_mark(target.position);
    if (can_resize) widget.set_width(target.w());
    // NaN means an automatic height, so with the content hidden the window can shrink to its
    // header.
    widget.height.replace_and_mark(std::numeric_limits<f32>::quiet_NaN());
    // The position and height above were stored directly, not through messages, so the layout has
    // to be invalidated by hand.
    widget.invalidate_layout();
  } else {
    ui.send(self, M(M::DesiredPosition{target.position}));
    if (can_resize) {
      ui.send(self, M(M::Width{target.w()}));
      ui.send(self, M(M::Height{target.h()}));
    }
  }
  // Set last, because the switch above still needs the state that is being left.
  size_state = new_state;
}

// The strings are the names under which the fields are stored, and they are independent of the
// member names. The state of a running drag, such as the click point and the drag flag, is
// included along with the settings.
VisitResult torvu::ui::Window::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(widget.visit("Widget", visitor));
  TORVU_VISIT_TRY(torvu::visit("TabLabel", tab_label, visitor));
  TORVU_VISIT_TRY(torvu::visit("MouseClickPos", mouse_click_pos, visitor));
  TORVU_VISIT_TRY(torvu::visit("InitialPosition", initial_position, visitor));
  TORVU_VISIT_TRY(torvu::visit("InitialSize", initial_size, visitor));
  TORVU_VISIT_TRY(torvu::visit("IsDragging", is_dragging, visitor));
  TORVU_VISIT_TRY(torvu::visit("SizeState", size_state, visitor));
  TORVU_VISIT_TRY(torvu::visit("CanMinimize", can_minimize, visitor));
  TORVU_VISIT_TRY(torvu::visit("CanMaximize", can_maximize, visitor));
  TORVU_VISIT_TRY(torvu::visit("CanClose", can_close, visitor));
  TORVU_VISIT_TRY(torvu::visit("CanResize", can_resize, visitor));
  TORVU_VISIT_TRY(torvu::visit("Header", header, visitor));
  TORVU_VISIT_TRY(torvu::visit("MinimizeButton", minimize_button, visitor));
  TORVU_VISIT_TRY(torvu::visit("MaximizeButton", maximize_button, visitor));
  TORVU_VISIT_TRY(torvu::visit("CloseButton", close_button, visitor));
  TORVU_VISIT_TRY(torvu::visit("DragDelta", drag_delta, visitor));
  TORVU_VISIT_TRY(torvu::visit("Content", content, visitor));
  TORVU_VISIT_TRY(torvu::visit("Grips", grips, visitor));
  TORVU_VISIT_TRY(torvu::visit("Title", title, visitor));
  TORVU_VISIT_TRY(torvu::visit("TitleGrid", title_grid, visitor));
  TORVU_VISIT_TRY(torvu::visit("SafeBorderSize", safe_border_size, visitor));
  TORVU_VISIT_TRY(torvu::visit("PrevBounds", prev_bounds, visitor));
  TORVU_VISIT_TRY(torvu::visit("CloseByEsc", close_by_esc, visitor));
  return torvu::visit("RemoveOnClose", remove_on_close, visitor);
}

WidgetConstructor torvu::ui::Window::constructor() {
  return WidgetConstructor::of<torvu::ui::Window>()
      .with_variant("Window",
                    [](UserInterface& ui) {
                      return VariantResult<UiNode>::handle(
                          WindowBuilder(WidgetBuilder().with_name("Window")).build(BuildContext(ui)));
                    })
      .with_group("Layout");
}

// Column 0 is the stretching column of the title grid; the header buttons take columns 1 to 3.
Handle<UiNode> make_text_title(const BuildContext& ctx, std::string_view text, FontResource font,
                               StyledProperty<f32> font_size) {
  return TextBuilder(
             WidgetBuilder().with_margin(Thickness{5.0f, 0.0f, 0.0f, 0.0f}).with_row(0).with_column(0))
      .with_text(text)
      .with_font(std::move(font))
      .with_font_size(std::move(font_size))
      .with_vertical_text_alignment(VerticalAlignment::Center)
      .build(ctx);
}

// Kind 0 draws the cross for closing, 1 the bar for minimizing, and any other number the square
// for maximizing.
Handle<UiNode> make_header_button(const BuildContext& ctx, usize kind) {
  using L = Primitive::Line;
  std::vector<Primitive> lines;
  if (kind == 0) {
    lines = {Primitive(L{{0.0f, 0.0f}, {12.0f, 12.0f}, 1.0f}),
             Primitive(L{{12.0f, 0.0f}, {0.0f, 12.0f}, 1.0f})};
  } else if (kind == 1) {
    lines = {Primitive(L{{0.0f, 9.0f}, {12.0f, 9.0f}, 1.0f})};
  } else {
    // The lines are 1.25 thick and run half of that, 0.625, inside the box. The outer edge thus
    // lies at 0 on one side and at 11.375 + 0.625 = 12 on the other, and the square fills the
    // image without being cut.
    lines = {Primitive(L{{0.0f, 0.625f}, {12.0f, 0.625f}, 1.25f}),
             Primitive(L{{11.375f, 0.0f}, {11.375f, 12.0f}, 1.25f}),
             Primitive(L{{12.0f, 11.375f}, {0.0f, 11.375f}, 1.25f}),
             Primitive(L{{0.625f, 12.0f}, {0.625f, 0.0f}, 1.25f})};
  }
  const Handle<UiNode> image =
      VectorImageBuilder(
          WidgetBuilder()
              .with_width(12.0f)
              .with_height(12.0f)
              .with_horizontal_alignment(HorizontalAlignment::Center)
              .with_vertical_alignment(kind == 1 ? VerticalAlignment::Bottom : VerticalAlignment::Center)
              .with_foreground(style_brush(ctx.style, "Global.Brush.Bright")))
          .with_primitives(std::move(lines))
          .build(ctx);
  // The normal brush is fully transparent, so the header shows through until the pointer hovers
  // over the button or presses it.
  const Handle<UiNode> back = DecoratorBuilder(BorderBuilder(WidgetBuilder())
                                                   .with_stroke_thickness(Thickness::uniform(0.0f))
                                                   .with_corner_radius(4.0f)
                                                   .with_pad_by_corner_radius(false))
                                  .with_normal_brush(StyledProperty<Brush>(Brush::solid(Color{0, 0, 0, 0})))
                                  .with_hover_brush(style_brush(ctx.style, "Global.Brush.Light"))
                                  .with_pressed_brush(style_brush(ctx.style, "Global.Brush.Lightest"))
                                  .build(ctx);
  return ButtonBuilder(WidgetBuilder().with_margin(Thickness::uniform(2.0f)))
      .with_back(back)
      .with_content(image)
      .with_repeat_interval(0.1f)
      .with_repeat_clicks_on_hold(false)
      .build(ctx);
}

// Builds from the inside out, since each container needs the handles of its children: title and
// buttons, title grid, header, content host, main grid, frame, then the window. The method
// consumes the builder, so it can be called only once on a given builder.
torvu::ui::Window WindowBuilder::build_window(const BuildContext& ctx) && {
  UserInterface& ui = ctx.ui();
  WidgetBuilder header_base = WidgetBuilder()
                                  .with_height(22.0f)
                                  .with_background(style_brush(ctx.style, "Global.Brush.Darker"))
                                  .with_horizontal_alignment(HorizontalAlignment::Stretch);
  // Stays none when no title was given; such a handle is left out of the grid below.
  Handle<UiNode> title_handle;
  if (title) {
    if (const auto* t = std::get_if<WindowTitle::Text>(&title->value)) {
      title_handle =
          make_text_title(ctx, t->text, t->font ? *t->font : ctx.default_font(),
                          t->font_size ? *t->font_size : style_number(ctx.style, "Global.Font.Size"));
    } else {
      title_handle = std::get<WindowTitle::Node>(title->value).handle;
    }
  }
  // Uses the button supplied by the caller or makes a default one. Visibility, width and cell are
  // set here in both cases, so a supplied button loses its own values for these.
  const auto header_button = [&](const std::optional<Handle<UiNode>>& given, usize kind, bool shown,
                                 usize column) {
    const Handle<UiNode> h = given ? *given : make_header_button(ctx, kind);
    if (UiNode* n = ui.try_get_mut(h)) {
      Widget& w = n->widget_mut();
      // A button for a disabled ability is built but hidden, so a later CanMinimize or CanClose
      // request has something to show.
      w.visibility.replace_and_mark(shown);
      w.set_width(20.0f);
      w.row.replace_and_mark(0);
      w.column.replace_and_mark(column);
    }
    return h;
  };
  const Handle<UiNode> minimize = header_button(minimize_button, 1, can_minimize_, 1);
  const Handle<UiNode> maximize = header_button(maximize_button, 2, can_maximize_, 2);
  const Handle<UiNode> close = header_button(close_button, 0, can_close_, 3);
  WidgetBuilder title_grid_base;
  // The loop skips handles that are none, so a missing title leaves its column empty and does not
  // shift the buttons.
  for (const Handle<UiNode> h : {title_handle, minimize, maximize, close})
    if (h.is_some()) std::move(title_grid_base).with_child(h);
  // The stretching first column takes the spare width and pushes the three automatic button
  // columns to the right end.
  const Handle<UiNode> title_grid = GridBuilder(std::move(title_grid_base))
                                        .add_row(GridDimension::stretch())
                                        .add_column(GridDimension::stretch())
                                        .add_column(GridDimension::automatic())
                                        .add_column(GridDimension::automatic())
                                        .add_column(GridDimension::automatic())
                                        .build(ctx);
  const Handle<UiNode> header = BorderBuilder(std::move(header_base).with_row(0).with_child(title_grid))
                                    .with_stroke_thickness(Thickness::uniform(0.0f))
                                    .with_corner_radius(4.0f)
                                    .with_pad_by_corner_radius(false)
                                    .build(ctx);
  WidgetBuilder host_base = WidgetBuilder().with_row(1);
  if (content.is_some()) std::move(host_base).with_child(content);
  const Handle<UiNode> host = NavigationLayerBuilder(std::move(host_base)).build(ctx);
  // The first row is as high as the header needs, and the second gives the rest to the content
  // host.
  const Handle<UiNode> main_grid = GridBuilder(WidgetBuilder().with_child(host).with_child(header))
                                       .add_row(GridDimension::automatic())
                                       .add_row(GridDimension::stretch())
                                       .add_column(GridDimension::stretch())
                                       .build(ctx);
  const Handle<UiNode> frame =
      BorderBuilder(WidgetBuilder()
                        .with_foreground(style_brush(ctx.style, "Global.Brush.Darker"))
                        .with_child(main_grid))
          .with_stroke_thickness(Thickness::uniform(1.0f))
          .with_corner_radius(4.0f)
          .with_pad_by_corner_radius(false)
          .build(ctx);
  // A window built with open_ false starts hidden, which is the state that Open looks for when it
  // shows a window on the root canvas.
  torvu::ui::Window window(std::move(widget_builder).with_visibility(open_).with_child(frame).build(ctx));
  window.tab_label = std::move(tab_label);
  window.safe_border_size = safe_border_size;
  window.grips = default_grips();
  // The handlers recognise clicks and header input by comparing destinations with these handles,
  // so they must be the nodes that were put in the tree above.
  window.header = header;
  window.minimize_button = minimize;
  window.maximize_button = maximize;
  window.close_button = close;
  window.title = title_handle;
  window.title_grid = title_grid;
  window.content = content;
  window.can_close = can_close_;
  window.can_minimize = can_minimize_;
  window.can_maximize = can_maximize_;
  window.can_resize = can_resize_;
  window.close_by_esc = close_by_esc;
  window.remove_on_close = remove_on_close;
  return window;
}

// Adds the finished window to the user interface and returns its handle. build_window is kept
// apart for callers that need the window object itself before it is added.
Handle<UiNode> WindowBuilder::build(const BuildContext& ctx) && {
  return ctx.add(std::move(*this).build_window(ctx));
}

TORVU_INSTANTIATE_WIDGET(ui::Window)

}  // namespace torvu
