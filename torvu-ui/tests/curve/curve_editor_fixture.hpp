#pragma once

// A curve editor in a real user interface: 200 x 100 pixels at screen (10, 20) unless the test
// builds its own, laid out and drawn once so that its view transform is current, with a
// transcript of the editor's messages and of what it sends its menu items and key fields.
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "torvu-ui/curve/mod.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget_message.hpp"
#include "ui_test_support.hpp"

namespace torvu::curve_test {

using namespace curve;
using Lines = std::vector<std::string>;
using M = CurveEditorMessage;

// A fixed id per number, so that transcripts are the same on every run.
inline Uuid id(u32 n) { return *Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012x}", n)); }

inline Curve make_curve(u32 curve_id, std::vector<CurveKey> keys, std::string name = "") {
  Curve c;
  c.set_id(id(curve_id));
  c.set_name(std::move(name));
  c.keys_mut() = std::move(keys);
  return c;
}
inline CurveKey key(u32 key_id, f32 location, f32 value, CurveKeyKind kind = CurveKeyKind::linear()) {
  return CurveKey(id(key_id), location, value, kind);
}

inline WidgetBuilder placed(glm::vec2 position = {10.0f, 20.0f}, glm::vec2 size = {200.0f, 100.0f}) {
  return WidgetBuilder().with_desired_local_position(position).with_width(size.x).with_height(size.y);
}

struct EditorUi {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<CurveEditor> h;

  explicit EditorUi(CurveEditorBuilder builder) {
    h = std::move(builder).build(BuildContext(ui));
    ui_test::link(ui, h, ui.root_canvas);
    frame();
    drain();
  }
  explicit EditorUi(std::vector<Curve> curves = {})
      : EditorUi(CurveEditorBuilder(placed()).with_curves(std::move(curves))) {}

  CurveEditor& ed() { return *ui.try_get_of_mut(h); }
  const curve::ContextMenu& menu() { return ed().context_menu; }
  Handle<UiNode> self() const { return h; }

  // Layout, updates and drawing: the view transform follows the last requests.
  void frame() { ui.update(ui.screen_size, 0.0f); }

  std::string name_of(Handle<UiNode> d) {
    if (d == Handle<UiNode>(h)) return "editor";
    const curve::ContextMenu& m = menu();
    const std::pair<Handle<UiNode>, const char*> names[] = {
        {m.remove, "remove"},         {m.key, "key"},
        {m.key_properties, "fields"}, {m.key_value, "value"},
        {m.key_location, "location"}, {m.add_key, "add_key"},
        {m.widget.handle(), "menu"},
    };
    for (const auto& [handle, name] : names)
      if (handle == d) return name;
    return fmt::format("{}", d);
  }

  // Routes everything queued; keeps the editor's own messages, the Enabled requests and the
  // numeric fields' values, as "To editor Zoom([20.0, 20.0])" lines (" handled" when marked).
  Lines drain() {
    Lines out;
    for (usize routed = 0; auto m = ui.poll_message(); ++routed) {
      if (routed == 10'000) {
        ADD_FAILURE() << "the messages never settle";
        break;
      }
      std::string payload;
      if (const auto* e = m->data<CurveEditorMessage>()) {
        payload = e->debug();
      } else if (const auto* w = m->data<WidgetMessage>(); w && w->as<WidgetMessage::Enabled>()) {
        payload = w->debug();
      } else if (const auto* f = m->data<NumericUpDownMessage<f32>>(); f && f->as<NumericUpDownMessage<f32>::Value>()) {
        payload = f->debug();
      } else {
        continue;
      }
      out.push_back(fmt::format("{} {} {}{}", m->direction() == MessageDirection::ToWidget ? "To" : "From",
                                name_of(m->destination()), payload, m->handled() ? " handled" : ""));
    }
    return out;
  }

  Lines request(CurveEditorMessage message) {
    ui.send(h, std::move(message));
    return drain();
  }
  // A pointer or key event as the UI delivers it: FromWidget, to the editor.
  Lines input(WidgetMessage message) {
    ui.post(h, std::move(message));
    return drain();
  }
  Lines down(glm::vec2 p, MouseButton b = MouseButton::left()) {
    return input(WidgetMessage(WidgetMessage::MouseDown{p, b}));
  }
  Lines up(glm::vec2 p, MouseButton b = MouseButton::left()) { return input(WidgetMessage(WidgetMessage::MouseUp{p, b})); }
  Lines move(glm::vec2 p, bool left_held = true) {
    MouseState state;
    state.left = left_held ? ButtonState::Pressed : ButtonState::Released;
    return input(WidgetMessage(WidgetMessage::MouseMove{p, state}));
  }

  // The selected ids as key numbers, sorted.
  std::vector<u32> selected() {
    std::vector<u32> out;
    if (!ed().selection) return out;
    const auto* keys = ed().selection->as<Selection::Keys>();
    if (keys == nullptr) return out;
    for (u32 n = 0; n < 1000; ++n)
      if (keys->keys.contains(id(n))) out.push_back(n);
    return out;
  }
  const std::vector<CurveKeyView>& keys(usize curve = 0) { return ed().curves.curves.at(curve).keys; }
};

// The lines of `lines` starting with `prefix`.
inline usize count_starting(const Lines& lines, std::string_view prefix) {
  usize n = 0;
  for (const std::string& line : lines) n += line.starts_with(prefix) ? 1 : 0;
  return n;
}

}  // namespace torvu::curve_test
