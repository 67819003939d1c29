// The curve editor under the pointer and the keys: picking keys and tangent handles, the
// selection by clicks, dragging keys, tangents, the view and a selection box, the wheel zoom, the
// F and Delete shortcuts, and the context menu and key fields turned into requests.
#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry.hpp"
#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu::curve {

namespace curve_interaction_cpp {

using M = CurveEditorMessage;
using Op = OperationContext;
// Bounds the slope that a tangent drag can store. With the pointer 50 pixels straight below a key
// the divisor shrinks to epsilon, and 50 / 1.19e-7 would be about 4.2e8.
constexpr f32 kTangentLimit = 10'000'000.0f;

// A capture that is already held, by this node or another, is left alone.
void capture(UserInterface& ui, Handle<UiNode> self) {
  if (ui.captured_node.is_none()) ui.captured_node = self;
}

// The key with `id`, looked for outwards from where it was last found, then in curve and key
// order; `place` follows it.
CurveKeyView* find_dragged_key(CurvesContainer& curves, const Uuid& id, Op::KeyPlace& place) {
  // `place` is only a hint: sorting during a drag moves keys, but mostly by a few slots, so the
  // search starts there and widens by one step on both sides.
  if (place.curve < curves.curves.size()) {
    std::vector<CurveKeyView>& keys = curves.curves[place.curve].keys;
    const usize n = keys.size();
    // The list may have become shorter since the hint was stored, so the start is clamped to the
    // last key. With no keys the loop does not run.
    const usize at = std::min<usize>(place.index, n == 0 ? 0 : n - 1);
    for (usize d = 0; d < n; ++d) {
      if (at + d < n && keys[at + d].id == id) {
        place.index = static_cast<u32>(at + d);
        return &keys[at + d];
      }
      // d > 0 avoids testing the start twice, and d <= at keeps the unsigned subtraction from
      // wrapping.
      if (d > 0 && d <= at && keys[at - d].id == id) {
        place.index = static_cast<u32>(at - d);
        return &keys[at - d];
      }
      if (at + d >= n && d > at) break;
    }
  }
  // Reached when the hinted curve does not exist or no longer holds the key. `place` is rewritten
  // on success, so the next lookup is short again.
  for (usize c = 0; c < curves.curves.size(); ++c) {
    std::vector<CurveKeyView>& keys = curves.curves[c].keys;
    for (usize i = 0; i < keys.size(); ++i) {
      if (keys[i].id != id) continue;
      place = Op::KeyPlace{static_cast<u32>(c), static_cast<u32>(i)};
      return &keys[i];
    }
  }
  // The key is gone from all curves; callers skip it, and `place` keeps its old value.
  return nullptr;
}

}  // namespace curve_interaction_cpp

using namespace curve_interaction_cpp;

// The first hit wins, in curve and key order, and a key's own square is tested before its handles.
// The square has side key_size around the key: with size 8 and a key at x = 100 on screen, x from
// 96 to 104 hits, edges included. A handle is hit within half of key_size of its end, whether or
// not its key is selected.
std::optional<PickResult> CurveEditor::pick(glm::vec2 m) const {
  const CurveTransform view = curve_transform.copy();
  const f32 h = key_size / 2.0f;
  for (const CurveKeyViewContainer& container : curves.curves) {
    for (const CurveKeyView& key : container.keys) {
      const glm::vec2 p = CurveTransform::convert(view.curve_to_screen, key.position);
      if (p.x - h <= m.x && m.x <= p.x - h + key_size && p.y - h <= m.y && m.y <= p.y - h + key_size) {
        return PickResult{PickResult::Kind::Key, key.id};
      }
      if (!key.kind.is_cubic()) continue;
      if (glm::distance(geometry::handle_end(p, key.kind.left_tangent(), handle_radius, true), m) <= h) {
        return PickResult{PickResult::Kind::LeftTangent, key.id};
      }
      if (glm::distance(geometry::handle_end(p, key.kind.right_tangent(), handle_radius, false), m) <= h) {
        return PickResult{PickResult::Kind::RightTangent, key.id};
      }
    }
  }
  return std::nullopt;
}

void CurveEditor::handle_pointer(UserInterface& ui, UiMessage& message, const WidgetMessage& input) {
  using W = WidgetMessage;
  if (const auto* down = input.as<W::MouseDown>()) {
    handle_mouse_down(ui, down->pos, down->button);
  } else if (const auto* move = input.as<W::MouseMove>()) {
    handle_mouse_move(ui, move->pos, move->state);
  } else if (input.is<W::MouseUp>()) {
    handle_mouse_up(ui);
  } else if (const auto* wheel = input.as<W::MouseWheel>()) {
    // Only the sign of the wheel counts, and zero zooms in. Shift limits the zoom to x, Control to
    // y, and Shift wins when both are held: a scale of (2, 2) becomes (2.2, 2.2), or (2.2, 2) with
    // Shift.
    const f32 factor = wheel->amount >= 0.0f ? 1.1f : 0.9f;
    const glm::vec2 s = curve_transform.scale();
    const KeyboardModifiers& mods = ui.keyboard_modifiers;
    const glm::vec2 zoom = mods.shift ? glm::vec2(s.x * factor, s.y)
                                      : (mods.control ? glm::vec2(s.x, s.y * factor) : s * factor);
    ui.send(widget.handle, CurveEditorMessage(M::Zoom{zoom}));
    message.set_handled(true);
  } else if (const auto* key = input.as<W::KeyUp>()) {
    if (key->key == KeyCode::KeyF) {
      zoom_to_fit(ui.sender());
    } else if (key->key == KeyCode::Delete) {
      remove_selection(ui);
      widget.invalidate_visual();
    }
  }
}

// A middle press starts moving the view at once. A left press settles only the selection;
// handle_mouse_move turns that into an operation on the first move with the left button down.
void CurveEditor::handle_mouse_down(UserInterface& ui, glm::vec2 pos, const MouseButton& button) {
  if (button == MouseButton::middle()) {
    // Whatever was in progress is dropped without its release step.
    capture(ui, widget.handle);
    // The view position at the press is stored so that each move is computed from the start
    // instead of adding up small steps.
    operation_context = Op{Op::MoveView{pos, curve_transform.position()}};
    return;
  }
  if (button != MouseButton::left()) return;
  const std::optional<PickResult> picked = pick(pos);
  if (!picked) {
    // Clearing the selection on empty ground is also what makes the following drag a selection
    // box, since handle_mouse_move chooses the operation by the selection.
    set_selection(std::nullopt, ui);
  } else if (picked->kind == PickResult::Kind::LeftTangent) {
    set_selection(Selection{Selection::LeftTangent{picked->key_id}}, ui);
  } else if (picked->kind == PickResult::Kind::RightTangent) {
    set_selection(Selection{Selection::RightTangent{picked->key_id}}, ui);
  } else {
    if (curves.key(picked->key_id) == nullptr) return;
    Selection::Keys* keys = selection ? selection->as_mut<Selection::Keys>() : nullptr;
    if (keys != nullptr) {
      // Ctrl adds to the set; a key already in it keeps the whole set, so a group drags from any
      // of its keys.
      if (ui.keyboard_modifiers.control) keys->keys.insert(picked->key_id);
      if (!keys->keys.contains(picked->key_id)) set_selection(Selection::single_key(picked->key_id), ui);
    } else {
      set_selection(Selection::single_key(picked->key_id), ui);
    }
  }
  widget.invalidate_visual();
}

// Updates the cursor, then either starts an operation or continues the one in progress. The move
// that starts one changes no key or view; its effect begins with the next move.
void CurveEditor::handle_mouse_move(UserInterface& ui, glm::vec2 pos, const MouseState& state) {
  const bool dragging = operation_context && (operation_context->as<Op::DragKeys>() != nullptr ||
                                              operation_context->as<Op::DragTangent>() != nullptr);
  using W = WidgetMessage;
  // The cursor is requested only when none is set and cleared only when one is, so moving over one
  // spot does not send a message per move.
  if (dragging || pick(pos)) {
    if (!widget.cursor.get()) {
      ui.send(widget.handle, W(W::Cursor{dragging ? CursorIcon::Grabbing : CursorIcon::Grab}));
    }
  } else if (widget.cursor.get()) {
    ui.send(widget.handle, W(W::Cursor{std::nullopt}));
  }

  const glm::vec2 c = screen_to_curve_space(pos);
  if (!operation_context) {
    if (state.left != ButtonState::Pressed) return;
    if (!selection) {
      operation_context = Op{Op::BoxSelection{c, glm::vec2(0.0f), glm::vec2(0.0f)}};
    } else if (const auto* keys = selection->as<Selection::Keys>()) {
      Op::DragKeys drag{c, {}, {}};
      drag.entries.reserve(keys->keys.size());
      // Sized up front because find_dragged_key writes into a slot. entries.size() is the index of
      // the entry about to be pushed, which pairs entries[i] with places[i].
      drag.places.resize(keys->keys.size());
      for (const Uuid& id : keys->keys) {
        const CurveKeyView* key = find_dragged_key(curves, id, drag.places[drag.entries.size()]);
        // An id whose key is not found still gets an entry, or the two lists would no longer
        // match.
        drag.entries.push_back(DragEntry{id, key ? key->position : glm::vec2(0.0f)});
      }
      operation_context = Op{std::move(drag)};
    } else if (const auto* left = selection->as<Selection::LeftTangent>()) {
      operation_context = Op{Op::DragTangent{left->key_id, true}};
    } else {
      operation_context = Op{Op::DragTangent{selection->as<Selection::RightTangent>()->key_id, false}};
    }
    capture(ui, widget.handle);
    return;
  }

  if (auto* drag = operation_context->as_mut<Op::DragKeys>()) {
    // Offset from the press, applied to each key's starting position, so errors do not build up
    // over moves. Pressing at x = 1 and moving to x = 1.5 takes a key from 2 to 2.5, along with
    // the rest of the group.
    const glm::vec2 d = c - drag->initial_mouse_pos;
    for (usize e = 0; e < drag->entries.size(); ++e) {
      const DragEntry& entry = drag->entries[e];
      if (CurveKeyView* key = find_dragged_key(curves, entry.key_id, drag->places[e])) {
        key->position = entry.initial_position + d;
      }
    }
    // A dragged key may pass its neighbours, so order is restored on every move. This shifts keys
    // between slots, which is why they are looked up by id each time.
    sort_keys();
    widget.invalidate_visual();
  } else if (const auto* move = operation_context->as<Op::MoveView>()) {
    // Pixels become curve units by dividing by the scale, and y has the opposite sign to x. At
    // scale 2, dragging 10 pixels right and 10 down lowers the view's x by 5 and raises its y by
    // 5.
    const glm::vec2 d = pos - move->initial_mouse_pos;
    const glm::vec2 s = curve_transform.scale();
    ui.send(widget.handle, CurveEditorMessage(M::ViewPosition{{move->initial_view_pos.x - d.x / s.x,
                                                                move->initial_view_pos.y + d.y / s.y}}));
  } else if (const auto* tangent = operation_context->as<Op::DragTangent>()) {
    CurveKeyView* key = curves.key_mut(tangent->key_id);
    if (key == nullptr) return;
    auto* cubic = std::get_if<CurveKeyKind::Cubic>(&key->kind.cases_mut());
    if (cubic == nullptr) {
      // A Sync retyped the key meanwhile: there is no tangent left to drag.
      operation_context.reset();
      // Capture is given up only if this editor holds it, so another node's capture survives.
      if (ui.captured_node == widget.handle) ui.captured_node = Handle<UiNode>();
      return;
    }
    const glm::vec2 k = point_to_screen_space(key->position);
    const f32 dx = pos.x - k.x;
    const f32 dy = pos.y - k.y;
    constexpr f32 kEpsilon = std::numeric_limits<f32>::epsilon();
    // Keeps the divisor negative for the left handle and positive for the right, so there is no
    // division by zero and a handle cannot cross to the other side of its key. For the right
    // handle, a pointer 40 right and 20 below gives 0.5; 5 left and 20 below uses epsilon and is
    // clamped to the limit.
    const f32 divisor = tangent->left ? std::min(dx, -kEpsilon) : std::max(dx, kEpsilon);
    const f32 t = std::clamp(dy / divisor, -kTangentLimit, kTangentLimit);
    (tangent->left ? cubic->left_tangent : cubic->right_tangent) = t;
    widget.invalidate_visual();
  } else if (auto* box = operation_context->as_mut<Op::BoxSelection>()) {
    // Taken per axis, so the box is well formed whichever way it is dragged.
    box->min = glm::min(box->initial_mouse_pos, c);
    box->max = glm::max(box->initial_mouse_pos, c);
    widget.invalidate_visual();
  }
}

// Ends the operation and releases capture. Key and tangent drags have changed only the editor's
// own views so far, and send_curves is called once here for the whole drag. Moving the view needs
// no closing step.
void CurveEditor::handle_mouse_up(UserInterface& ui) {
  if (!operation_context) return;
  // Moved out before the reset, because the branches below still read it.
  const Op op = std::move(*operation_context);
  operation_context.reset();
  ui.captured_node = Handle<UiNode>();
  if (op.as<Op::DragKeys>() || op.as<Op::DragTangent>()) {
    sort_keys();
    send_curves(ui);
    widget.invalidate_visual();
  } else if (const auto* box = op.as<Op::BoxSelection>()) {
    // Both the box and the key positions are in curve space, and keys lying exactly on an edge are
    // caught.
    Selection::Keys caught;
    for (const CurveKeyViewContainer& container : curves.curves) {
      for (const CurveKeyView& key : container.keys) {
        const glm::vec2 p = key.position;
        if (box->min.x <= p.x && p.x <= box->max.x && box->min.y <= p.y && p.y <= box->max.y) {
          caught.keys.insert(key.id);
        }
      }
    }
    // A box that caught nothing leaves the selection unchanged.
    if (!caught.keys.empty()) set_selection(Selection{std::move(caught)}, ui);
    widget.invalidate_visual();
  }
}

// Menu items and fields are separate nodes, so their messages carry their own handles as
// destination. They are matched against context_menu and turned into requests addressed to this
// editor, the same messages other code could send it.
void CurveEditor::preview_message(const UserInterface& ui, UiMessage& message) {
  const Handle<UiNode> self = widget.handle;
  const auto request = [&](CurveEditorMessage payload) {
    ui.send_message(UiMessage::to_widget(self, std::move(payload)));
  };
  const Handle<UiNode> dest = message.destination();
  if (const MenuItemMessage* item = message.data<MenuItemMessage>()) {
    if (!item->as<MenuItemMessage::Click>()) return;
    const ContextMenu& menu = context_menu;
    if (dest == menu.remove) {
      request(M::RemoveSelection{});
    } else if (dest == menu.make_constant) {
      request(M::ChangeSelectedKeysKind{CurveKeyKind::constant()});
    } else if (dest == menu.make_linear) {
      request(M::ChangeSelectedKeysKind{CurveKeyKind::linear()});
    } else if (dest == menu.make_cubic) {
      // Keys turned cubic from the menu start with flat tangents on both sides.
      request(M::ChangeSelectedKeysKind{CurveKeyKind::cubic(0.0f, 0.0f)});
    } else if (dest == menu.add_key) {
      request(M::AddKey{menu_position(ui)});
    } else if (dest == menu.zoom_to_fit) {
      request(M::ZoomToFit{false});
    } else if (dest == menu.copy_keys) {
      request(M::CopySelection{});
    } else if (dest == menu.paste_keys) {
      request(M::PasteSelection{});
    }
    return;
  }
  using Field = NumericUpDownMessage<f32>;
  if (const Field* field = message.data<Field>()) {
    const auto* value = field->as<Field::Value>();
    // Only a value reported by the field is an edit. One sent to the field, to make it show
    // something, must not change the selected keys.
    if (value == nullptr || message.direction() != MessageDirection::FromWidget || message.handled()) return;
    if (dest == context_menu.key_value) {
      request(M::ChangeSelectedKeysValue{value->value});
    } else if (dest == context_menu.key_location) {
      request(M::ChangeSelectedKeysLocation{value->value});
    }
  }
}

}  // namespace torvu::curve
