// The curve editor's requests and the edits behind them: new curves, colours and zones, the view
// centre and zoom within their limits, zoom to fit, the selection with the menu and key fields it
// drives, and removing, changing, adding, copying and pasting keys, each reported as all curves.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry.hpp"
#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::curve {

namespace curve_requests_cpp {

using namespace geometry;
using R = CurveEditorMessage;
// Starting corner for an empty Box: the first finite value taken is no larger than it and no
// smaller than its negative, so both ends of the box move to that value.
constexpr f32 kLargest = std::numeric_limits<f32>::max();
// Floor for the fitted width and height in curve units. Without it, a single key or a flat curve
// has extent 0 and zoom_to_fit would divide by zero.
constexpr f32 kSmallestExtent = 0.001f;

bool is_finite(glm::vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Bounds whose limits would be crossed or undefined limit nothing.
bool is_usable(const Rect<f32>& r) {
  // Infinite or NaN parts fail here, and a negative size would put the upper limit below the lower
  // one. Zero sizes pass and pin the view to one position.
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.w()) && std::isfinite(r.h()) &&
         r.w() >= 0.0f && r.h() >= 0.0f;
}

// max then min: defined for any operands, unlike std::clamp with crossed limits.
f32 clamp_between(f32 v, f32 low, f32 high) { return std::min(std::max(v, low), high); }

// A box grown by points: empty while min > max along an axis. NaN never enters.
struct Box {
  glm::vec2 min{kLargest};
  glm::vec2 max{-kLargest};
  void take_x(f32 x) {
    // Two separate tests, not if and else: the first value taken has to set both min and max. NaN
    // fails both comparisons, which is what keeps it out of the box.
    if (x < min.x) min.x = x;
    if (x > max.x) max.x = x;
  }
  void take_y(f32 y) {
    if (y < min.y) min.y = y;
    if (y > max.y) max.y = y;
  }
  void take(glm::vec2 p) {
    take_x(p.x);
    take_y(p.y);
  }
};

// The extremes of each span of one curve (its keys sorted): for a cubic span, the values at the
// two roots of the derivative, at the span's two ends; otherwise the keys themselves.
void take_curve_bounds(const Curve& curve, Box& box) {
  const std::span<const CurveKey> keys = curve.keys();
  // A lone key forms no span, so the loop below would skip it. Without keys nothing is taken, and
  // i + 1 < size avoids the unsigned wrap of size - 1.
  if (keys.size() == 1) box.take({keys[0].location, keys[0].value});
  for (usize i = 0; i + 1 < keys.size(); ++i) {
    const CurveKey& l = keys[i];
    const CurveKey& r = keys[i + 1];
    // The left key's kind decides the whole span, as in the drawing. The right key adds only its
    // left tangent, and only to a cubic span.
    if (!l.kind.is_cubic()) {
      box.take({l.location, l.value});
      box.take({r.location, r.value});
      continue;
    }
    const f32 u = l.value;
    const f32 v = r.value;
    const f32 a = l.kind.right_tangent();
    const f32 b = r.kind.left_tangent();
    // With d, den and e the roots are t = (d + e) / den and (d - e) / den. For u = 0, v = 1 and
    // zero tangents, d = -3, den = -6 and e = 3, which gives t = 0 and t = 1, the two ends of the
    // span.
    const f32 d = 3.0f * u - 3.0f * v + 2.0f * a + b;
    const f32 den = 3.0f * (2.0f * u - 2.0f * v + a + b);
    // The operand can be negative when the derivative has no real root, and den can be 0. The
    // resulting NaN values are dropped by the box, so a span may add nothing along y.
    const f32 e = std::sqrt(9.0f * u * u + 9.0f * v * v + a * a + b * b + a * b + 6.0f * u * a + 6.0f * u * b -
                            18.0f * u * v - 6.0f * v * a - 6.0f * v * b);
    const f32 span = std::abs(v - u);
    const auto value_at = [&](f32 t) { return h00(t) * u + h10(t) * a * span + h01(t) * v + h11(t) * b * span; };
    // Locations are taken from the keys whatever the roots are, so a cubic span still sets the x
    // range when its y values are NaN.
    box.take_x(l.location);
    box.take_y(value_at((d + e) / den));
    box.take_x(r.location);
    box.take_y(value_at((d - e) / den));
  }
}

}  // namespace curve_requests_cpp

using namespace curve_requests_cpp;

// ---- Routing ---------------------------------------------------------------------------------

void CurveEditor::handle_routed_message(UserInterface& ui, UiMessage& message) {
  widget.handle_routed_message(ui, message);
  // The base widget has seen the message by now, whoever it is for. The editor's own handling
  // stops here unless this widget is the destination.
  if (message.destination() != widget.handle) return;
  if (const WidgetMessage* input = message.data<WidgetMessage>()) {
    handle_pointer(ui, message, *input);
  } else if (const CurveEditorMessage* request = message.data<CurveEditorMessage>()) {
    // Messages in any other direction are not acted on, even when they name this widget as
    // destination.
    if (message.direction() == MessageDirection::ToWidget) handle_request(ui, message, *request);
  }
}

// Branches that fall through end in one shared redraw request. Those that return early either
// change nothing drawn, as copying does, or ask for their own redraw or layout.
void CurveEditor::handle_request(UserInterface& ui, const UiMessage& message, const CurveEditorMessage& request) {
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, R::SyncBackground>) {
          background_curves = CurvesContainer::from_native(key_brush, c.curves);
          for (CurveKeyViewContainer& container : background_curves.curves) container.brush = background_curve_brush;
        } else if constexpr (std::is_same_v<C, R::Sync>) {
          // The containers are about to be rebuilt with key_brush, so the colours are saved by
          // curve id and put back after. The selection is left alone and may then name keys that
          // are gone, which is why the edits below check each lookup for null.
          std::vector<std::pair<Uuid, Brush>> colors;
          colors.reserve(curves.curves.size());
          for (const CurveKeyViewContainer& container : curves.curves) colors.emplace_back(container.id, container.brush);
          curves = CurvesContainer::from_native(key_brush, c.curves);
          colorize(curves.curves, colors);
        } else if constexpr (std::is_same_v<C, R::Colorize>) {
          // Ids that match no curve are ignored, and if an id occurs twice the later colour wins.
          colorize(curves.curves, c.colors);
        } else if constexpr (std::is_same_v<C, R::ViewPosition>) {
          // A view that is not finite would never come back: every conversion would be NaN.
          if (!is_finite(c.position)) return;
          set_view_position(c.position);
          ui.try_send_response(message);
        } else if constexpr (std::is_same_v<C, R::Zoom>) {
          if (!is_finite(c.zoom)) return;
          glm::vec2 zoom = c.zoom;
          // Limited only when both components leave the limits on the same side.
          if (zoom.x < min_zoom.x && zoom.y < min_zoom.y) {
            // With min_zoom (1, 1), a zoom of (0.5, 0.5) becomes (1, 1), while (0.5, 3) is kept as
            // it is.
            zoom = min_zoom;
          } else if (zoom.x > max_zoom.x && zoom.y > max_zoom.y) {
            zoom = max_zoom;
          }
          curve_transform.set_scale(zoom);
          ui.try_send_response(message);
        } else if constexpr (std::is_same_v<C, R::ZoomToFit>) {
          if (c.after_layout) {
            // The fit is left to update, which counts this down. Another such request before it
            // runs out starts the count again.
            zoom_to_fit_timer = kZoomToFitDelay;
          } else {
            zoom_to_fit(ui.sender());
          }
        } else if constexpr (std::is_same_v<C, R::HighlightZones>) {
          highlight_zones = c.zones;
        } else if constexpr (std::is_same_v<C, R::ChangeSelectedKeysKind>) {
          change_selected_keys_kind(c.kind, ui);
        } else if constexpr (std::is_same_v<C, R::ChangeSelectedKeysValue>) {
          change_selected_keys_value(c.value, ui);
        } else if constexpr (std::is_same_v<C, R::ChangeSelectedKeysLocation>) {
          change_selected_keys_location(c.location, ui);
        } else if constexpr (std::is_same_v<C, R::RemoveSelection>) {
          remove_selection(ui);
        } else if constexpr (std::is_same_v<C, R::CopySelection>) {
          copy_selection(ui);
          return;
        } else if constexpr (std::is_same_v<C, R::PasteSelection>) {
          paste_selection(ui);
          return;
        } else if constexpr (std::is_same_v<C, R::AddKey>) {
          add_key(c.position, ui);
          return;
        } else if constexpr (std::is_same_v<C, R::ShowBackgroundCurves>) {
          if (c.show != show_background_curves) {
            show_background_curves = c.show;
            widget.invalidate_layout();
          }
          return;
        }
        widget.invalidate_visual();
      },
      request.value);
}

void CurveEditor::update(f32, UserInterface& ui) {
  if (!zoom_to_fit_timer) return;
  const usize n = *zoom_to_fit_timer;
  zoom_to_fit_timer = n > 0 ? n - 1 : 0;
  // A count of 2 is stored as 1 on the first update and fits on the second; 0 and 1 both fit on
  // the next update. The reset ends the countdown, so the fit happens once.
  if (n <= 1) {
    zoom_to_fit(ui.sender());
    zoom_to_fit_timer.reset();
  }
}

// ---- Selection and reports -------------------------------------------------------------------

void CurveEditor::set_selection(std::optional<Selection> new_selection, UserInterface& ui) {
  selection = std::move(new_selection);
  const bool enabled = selection.has_value();
  // Any selection enables these items, a tangent or an empty key set included, because the test is
  // only whether a selection exists.
  for (const Handle<UiNode> item : {context_menu.remove, context_menu.key, context_menu.key_properties}) {
    ui.send(item, WidgetMessage(WidgetMessage::Enabled{enabled}));
  }
  const Selection::Keys* keys = selection ? selection->as<Selection::Keys>() : nullptr;
  if (keys == nullptr || keys->keys.empty()) return;
  // With several keys selected, the two fields show the position of whichever key the set yields
  // first. The lookup goes by id, so keys have to be in their curves before they are selected.
  const CurveKeyView* first = curves.key(*keys->keys.begin());
  if (first == nullptr) return;
  using Field = NumericUpDownMessage<f32>;
  ui.send_handled(context_menu.key_location, Field(Field::Value{first->position.x}));
  ui.send_handled(context_menu.key_value, Field(Field::Value{first->position.y}));
}

// Drawing and bounds treat neighbouring keys as spans, so this has to run after any edit that
// moves a key along x or appends one, and before the curves are reported.
void CurveEditor::sort_keys() {
  for (CurveKeyViewContainer& container : curves.curves) sort_key_views(container.keys);
}

void CurveEditor::send_curves(UserInterface& ui) const {
  std::vector<Curve> out;
  out.reserve(curves.curves.size());
  for (const CurveKeyViewContainer& container : curves.curves) out.push_back(container.curve());
  ui.post(widget.handle, CurveEditorMessage(R::Sync{std::move(out)}));
}

// ---- View ------------------------------------------------------------------------------------

void CurveEditor::set_view_position(glm::vec2 position) {
  if (view_bounds && is_usable(*view_bounds)) {
    const Rect<f32>& r = *view_bounds;
    // The limits apply to the negated position. With x = 0 and w = 10, -position.x is held within
    // 0..20, so position.x stays within -20..0.
    position.x = -clamp_between(-position.x, r.x(), r.x() + 2.0f * r.w());
    position.y = -clamp_between(-position.y, r.y(), r.y() + 2.0f * r.h());
  }
  curve_transform.set_position(position);
}

// Nothing is set directly: the result goes out as Zoom and ViewPosition requests to this same
// widget, so it passes the same checks and limits as any other request. Background curves are not
// counted.
void CurveEditor::zoom_to_fit(const UiMessageSender& sender) const {
  Box box;
  for (const CurveKeyViewContainer& container : curves.curves) take_curve_bounds(container.curve(), box);
  // An axis no value entered (no keys, or only cubic spans without extremes along it) fits the
  // keys' own values along it, or 0..1 without keys.
  for (int axis = 0; axis < 2; ++axis) {
    // Two cubic keys of value 2 with zero tangents give 0 / 0 for both roots, so y is still empty
    // here and falls back to the keys' range 2..2. The floor below then makes the height 0.001.
    if (box.min[axis] <= box.max[axis]) continue;
    Box keys;
    for (const CurveKeyViewContainer& container : curves.curves)
      for (const CurveKeyView& key : container.keys) axis == 0 ? keys.take_x(key.position.x) : keys.take_y(key.position.y);
    const bool found = keys.min[axis] <= keys.max[axis];
    box.min[axis] = found ? keys.min[axis] : 0.0f;
    box.max[axis] = found ? keys.max[axis] : 1.0f;
  }
  const glm::vec2 size(std::max(box.max.x - box.min.x, kSmallestExtent),
                       std::max(box.max.y - box.min.y, kSmallestExtent));
  // Zoom is widget size over curve size: a widget 200 wide showing keys from 0 to 10 gets an x
  // zoom of 20.
  const glm::vec2 area = widget.actual_local_size;
  (void)sender.send(UiMessage::to_widget(widget.handle, CurveEditorMessage(R::Zoom{area / size})));
  (void)sender.send(UiMessage::to_widget(widget.handle, CurveEditorMessage(R::ViewPosition{box.min + size / 2.0f})));
}

// Shared anchor of copy and paste: the context menu's position, or the cursor when the menu's node
// cannot be found.
glm::vec2 CurveEditor::menu_position(const UserInterface& ui) const {
  if (const UiNode* popup = ui.try_get(context_menu.widget.handle())) return popup->widget().screen_position();
  return ui.cursor_position;
}

// ---- Edits -----------------------------------------------------------------------------------

void CurveEditor::remove_selection(UserInterface& ui) {
  // Null both without a selection and with a tangent selected; the edits below use the same test
  // to do nothing in either case.
  const Selection::Keys* keys = selection ? selection->as<Selection::Keys>() : nullptr;
  if (keys == nullptr) return;
  for (const Uuid& id : keys->keys) {
    for (CurveKeyViewContainer& container : curves.curves) {
      const auto found = std::find_if(container.keys.begin(), container.keys.end(),
                                      [&](const CurveKeyView& k) { return k.id == id; });
      if (found != container.keys.end()) container.keys.erase(found);
    }
  }
  // This comes after the loop because keys points into the selection being replaced. No sort is
  // needed, as erasing keeps the remaining keys in order.
  set_selection(std::nullopt, ui);
  send_curves(ui);
}

void CurveEditor::change_selected_keys_value(f32 value, UserInterface& ui) {
  const Selection::Keys* keys = selection ? selection->as<Selection::Keys>() : nullptr;
  if (keys == nullptr) return;
  bool changed = false;
  for (const Uuid& id : keys->keys) {
    CurveKeyView* key = curves.key_mut(id);
    // Keys that already hold the value do not count as changed, so repeating a value sends no
    // report. Setting 3 on keys at 1 and 3 changes one key and reports once.
    if (key == nullptr || key->position.y == value) continue;
    key->position.y = value;
    changed = true;
  }
  if (changed) send_curves(ui);
}

void CurveEditor::change_selected_keys_location(f32 location, UserInterface& ui) {
  const Selection::Keys* keys = selection ? selection->as<Selection::Keys>() : nullptr;
  if (keys == nullptr) return;
  bool changed = false;
  for (const Uuid& id : keys->keys) {
    CurveKeyView* key = curves.key_mut(id);
    if (key == nullptr || key->position.x == location) continue;
    key->position.x = location;
    changed = true;
  }
  if (!changed) return;
  // Sorting waits until the loop is done, since it may move the keys that key_mut points to, and
  // precedes the report so that the curves go out in order.
  sort_keys();
  send_curves(ui);
}

void CurveEditor::change_selected_keys_kind(CurveKeyKind kind, UserInterface& ui) {
  const Selection::Keys* keys = selection ? selection->as<Selection::Keys>() : nullptr;
  if (keys == nullptr) return;
  for (const Uuid& id : keys->keys) {
    if (CurveKeyView* key = curves.key_mut(id)) key->kind = kind;
  }
  // Unlike the value and location edits, this reports even when the keys already had this kind.
  send_curves(ui);
}

void CurveEditor::copy_selection(const UserInterface& ui) {
  const Selection::Keys* keys = selection ? selection->as<Selection::Keys>() : nullptr;
  if (keys == nullptr) return;
  const glm::vec2 origin = screen_to_curve_space(menu_position(ui));
  // Cleared only once keys are known to be selected, so a copy without them keeps the earlier
  // clipboard.
  clipboard.clear();
  for (const Uuid& id : keys->keys) {
    for (const CurveKeyViewContainer& container : curves.curves) {
      const auto found = std::find_if(container.keys.begin(), container.keys.end(),
                                      [&](const CurveKeyView& k) { return k.id == id; });
      // Stored as an offset from the anchor in curve units: a key at (3, 5) with the anchor at (1,
      // 1) is kept as (2, 4). A zoom change before pasting does not alter it.
      if (found != container.keys.end()) clipboard.emplace_back(found->position - origin, found->kind);
    }
  }
}

void CurveEditor::paste_selection(UserInterface& ui) {
  if (clipboard.empty()) return;
  const glm::vec2 origin = screen_to_curve_space(menu_position(ui));
  Selection::Keys pasted;
  for (const auto& [offset, kind] : clipboard) {
    // Each copied key goes into each curve, not just the one it came from: 2 copied keys and 3
    // curves make 6 new keys, each with its own id.
    for (CurveKeyViewContainer& container : curves.curves) {
      const Uuid id = Uuid::new_v4();
      container.keys.emplace_back(origin + offset, kind, id);
      pasted.keys.insert(id);
    }
  }
  // The pasted keys replace the old selection, so they can be edited at once. The ids stay valid
  // through the sort that follows.
  set_selection(Selection{std::move(pasted)}, ui);
  sort_keys();
  send_curves(ui);
  widget.invalidate_visual();
}

void CurveEditor::add_key(glm::vec2 screen_point, UserInterface& ui) {
  const glm::vec2 at = screen_to_curve_space(screen_point);
  Selection::Keys added;
  const Selection::Keys* selected = selection ? selection->as<Selection::Keys>() : nullptr;
  // Three cases: without a selection each curve gets a key, with keys selected only the curves
  // holding one of them do, and with a tangent selected none does.
  const bool tangent_selected = selection && selected == nullptr;
  for (CurveKeyViewContainer& container : curves.curves) {
    if (tangent_selected) break;
    if (selected != nullptr && std::none_of(container.keys.begin(), container.keys.end(), [&](const CurveKeyView& k) {
          return selected->keys.contains(k.id);
        })) {
      continue;
    }
    const Uuid id = Uuid::new_v4();
    // Appended at the end whatever its location, so the curve is out of order until sort_keys runs
    // below.
    container.keys.emplace_back(at, CurveKeyKind::linear(), id);
    added.keys.insert(id);
  }
  // Has to follow the loop: selected points into the selection that is replaced here.
  set_selection(Selection{std::move(added)}, ui);
  sort_keys();
  send_curves(ui);
  widget.invalidate_visual();
}

}  // namespace torvu::curve
