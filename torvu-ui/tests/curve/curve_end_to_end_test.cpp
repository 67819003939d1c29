// The curve editor driven as the window system drives a user interface: cursor moves, presses and
// keys through `process_os_event`, its context menu opened by a right click.
#include <gtest/gtest.h>

#include "curve/curve_editor_fixture.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/text_box.hpp"

namespace torvu::curve_test {
namespace {

// Drives a curve editor with raw window events, so that hit testing, focus, the popup and the
// numeric fields all take part. Each event is processed, its messages are routed, and a frame is
// run before the next, so every click meets an up-to-date layout. Along the way `route` collects
// the editor's Sync reports, which the test counts to see when an edit was committed.
struct Driven {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<CurveEditor> h;
  Lines reports;  // the editor's FromWidget Sync reports

  Driven() {
    h = CurveEditorBuilder(placed({100.0f, 100.0f}, {400.0f, 200.0f}))
            .with_curves({make_curve(1, {})})
            .build(BuildContext(ui));
    ui_test::link(ui, h, ui.root_canvas);
    ui.send(h, M(M::Zoom{{10.0f, 10.0f}}));
    // A frame updates first and routes afterwards, so the Zoom request takes effect only at the
    // end of the first one. The second frame lays out and draws with it.
    frame();
    frame();
  }
  CurveEditor& ed() { return *ui.try_get_of_mut(h); }
  void route() {
    while (auto m = ui.poll_message()) {
      const M* e = m->data<M>();
      if (e != nullptr && e->as<M::Sync>() && m->is_from(h)) reports.push_back(e->debug());
    }
  }
  void frame() {
    ui.update(ui.screen_size, 0.0f);
    route();
  }
  void event(UiInputEvent e) {
    ui.process_os_event(e);
    route();
    frame();
  }
  void move_to(glm::vec2 p) { event(UiInputEvent::CursorMoved{p}); }
  void click(MouseButton b) {
    event(UiInputEvent::MouseInput{b, ButtonState::Pressed});
    event(UiInputEvent::MouseInput{b, ButtonState::Released});
  }
  void key(KeyCode code, std::string text = {}) {
    event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, std::move(text)});
    event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
  }
  glm::vec2 centre_of(Handle<UiNode> n) const {
    const Rect<f32> r = ui.node(n).widget().screen_bounds();
    return r.position + r.size * 0.5f;
  }
  // The global qualification is needed because the curve namespace has a ContextMenu too.
  const Popup& popup() { return ui.try_get_of<::torvu::ContextMenu>(ed().context_menu.widget.handle())->popup; }
};

TEST(CurveEditorEndToEnd, ARightClickOpensTheMenuWhoseItemsAndFieldsEditTheCurve) {
  Driven d;
  // Screen (350, 150) is curve (5, 5): the centre (300, 200) is the origin, 10 pixels a unit.
  d.move_to({350.0f, 150.0f});
  d.click(MouseButton::right());
  ASSERT_TRUE(d.popup().is_open.get());
  EXPECT_EQ(d.popup().widget.screen_position(), glm::vec2(350.0f, 150.0f));

  d.move_to(d.centre_of(d.ed().context_menu.add_key));
  d.click(MouseButton::left());
  ASSERT_EQ(d.reports.size(), 1u);
  ASSERT_EQ(d.ed().curves.curves[0].keys.size(), 1u);
  const CurveKeyView added = d.ed().curves.curves[0].keys[0];
  // The key lands where the menu was opened, not where its item was clicked: (350 - 300) / 10 and
  // (200 - 150) / 10, with y pointing up.
  EXPECT_EQ(added.position, glm::vec2(5.0f, 5.0f));
  EXPECT_EQ(added.kind, CurveKeyKind::linear());
  EXPECT_TRUE(d.ui.node(d.ed().context_menu.key_properties).widget().is_enabled());

  // Reopened, the menu shows the new key in its fields; "3" and Enter in "Value" set it.
  if (!d.popup().is_open.get()) {
    d.move_to({350.0f, 150.0f});
    d.click(MouseButton::right());
  }
  ASSERT_TRUE(d.popup().is_open.get());
  const NumericUpDown<f32>& value = *d.ui.try_get_of<NumericUpDown<f32>>(d.ed().context_menu.key_value);
  EXPECT_EQ(value.value.get(), 5.0f);
  d.move_to(d.centre_of(value.field.get()));
  d.click(MouseButton::left());
  // End puts the caret behind the text, so that the backspaces can clear it.
  d.key(KeyCode::End);
  for (int i = 0; i < 8; ++i) d.key(KeyCode::Backspace);
  d.key(KeyCode::Digit3, "3");
  // Typing alone reports nothing; the count rises only with Enter.
  EXPECT_EQ(d.reports.size(), 1u);
  d.key(KeyCode::Enter);
  ASSERT_EQ(d.reports.size(), 2u);
  EXPECT_EQ(d.ed().curves.curves[0].keys.size(), 1u);
  // Only the value changed; the location is still 5.
  EXPECT_EQ(d.ed().curves.curves[0].keys[0].position, glm::vec2(5.0f, 3.0f));
}

}  // namespace
}  // namespace torvu::curve_test
