// The colour widgets driven the way the window system drives them, through process_os_event:
// a colour field's popup picker and a gradient editor's context menu and point drag.
#include <gtest/gtest.h>

#include "color/color_test_support.hpp"
#include "torvu-ui/color/field.hpp"
#include "torvu-ui/color/gradient.hpp"
#include "torvu-ui/menu.hpp"

namespace torvu::color_input_test {
namespace {

using color_test::color_text;
using color_test::ColorUi;

TEST(ColorInput, AFieldsPickerDraggedToBlueIsReportedWhenAnOutsidePressClosesIt) {
  ColorUi f;
  const Handle<ColorField> field = ColorFieldBuilder(WidgetBuilder()
                                                         .with_width(150.0f)
                                                         .with_height(20.0f)
                                                         .with_desired_local_position(glm::vec2(40.0f, 30.0f)))
                                       .with_color(Color{255, 0, 0, 200})
                                       .build(f.ctx());
  f.place(field);
  f.settle();
  // Clicking the field is what opens its popup, and the picker inside has to be laid out before
  // its hue bar has usable bounds.
  f.os_click(f.centre(field));
  const ColorField& shown = *f.ui.try_get_of(field);
  ASSERT_TRUE(f.ui.try_get_of(shown.popup)->is_open.get());
  (void)f.take_messages();

  const Handle<UiNode> bar = f.ui.try_get_of(shown.picker)->hue_bar;
  const Rect<f32> b = f.ui.node(bar).widget().screen_bounds();
  // Makes sure the bar is tall enough for the press, 2 below its top, to be well apart from the
  // drag's later stops.
  ASSERT_GT(b.h(), 30.0f);
  // A button event carries no position, so the pointer has to be moved over the bar before the
  // press.
  f.os_move(glm::vec2(b.x() + b.w() * 0.5f, b.y() + 2.0f));
  f.os_button(MouseButton::left(), ButtonState::Pressed);
  f.os_move(glm::vec2(b.x() + b.w() * 0.5f, b.y() + b.h() * 0.5f));
  // Two thirds of the way down is hue 240, which is blue. The middle stop at hue 180 only makes
  // this a drag of several moves.
  f.os_move(glm::vec2(b.x() + b.w() * 0.5f, b.y() + b.h() * (240.0f / 360.0f)));
  f.os_button(MouseButton::left(), ButtonState::Released);
  EXPECT_EQ(color_text(f.ui.try_get_of(shown.picker)->color), "(0, 0, 255, 200)");
  // While the popup is open only the picker's colour changes; the field keeps its red and reports
  // nothing. The alpha of 200 is carried through the picker unchanged.
  EXPECT_EQ(shown.color, (Color{255, 0, 0, 200}));
  EXPECT_TRUE(f.reports_from<ColorFieldMessage>(field).empty());

  // This point lies outside the popup, and the press there both closes it and triggers the single
  // report.
  f.os_click(glm::vec2(780.0f, 580.0f));
  EXPECT_FALSE(f.ui.try_get_of(shown.popup)->is_open.get());
  const std::vector<ColorFieldMessage> reports = f.reports_from<ColorFieldMessage>(field);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(color_text(reports[0].value.value), "(0, 0, 255, 200)");
}

TEST(ColorInput, AGradientEditorsMenuAddsAPointThatThenDragsAndReportsOnce) {
  ColorUi f;
  const Handle<ColorGradientEditor> editor =
      ColorGradientEditorBuilder(WidgetBuilder().with_width(200.0f).with_height(30.0f).with_desired_local_position(
                                     glm::vec2(100.0f, 100.0f)))
          .build(f.ctx());
  f.place(editor);
  f.settle();
  const ColorGradientEditor& e = *f.ui.try_get_of(editor);

  // A right click over the strip opens the editor's menu at the cursor.
  f.os_click(glm::vec2(150.0f, 120.0f), MouseButton::right());
  const Handle<UiNode> menu = e.context_menu.handle();
  ASSERT_TRUE(f.ui.try_get_of<ContextMenu>(menu)->popup.is_open.get());
  EXPECT_EQ(e.context_menu_target.get(), editor);
  (void)f.take_messages();
  f.os_click(f.centre(e.add_point));
  std::vector<ColorGradientEditorMessage> reports = f.reports_from<ColorGradientEditorMessage>(editor);
  ASSERT_EQ(reports.size(), 1u);
  // Taken as a copy because reports is assigned again later in the test.
  const ColorGradient added = reports[0].value.value;
  ASSERT_EQ(added.points().size(), 1u);
  // The new point lands where the menu was opened and not where its item was clicked: (150 - 100)
  // / 200 = 0.25.
  EXPECT_EQ(added.points()[0].location, 0.25f);
  EXPECT_EQ(added.points()[0].color, Color::WHITE);
  // An open menu is closed first so that it cannot get in the way of the drag.
  if (f.ui.try_get_of<ContextMenu>(menu)->popup.is_open.get()) f.os_click(glm::vec2(780.0f, 580.0f));

  // Sent back, the point shows; dragging it reports once, at the release.
  f.ui.send(editor, ColorGradientEditorMessage({added}));
  f.settle();
  const std::span<const Handle<UiNode>> points = f.ui.node(e.points_canvas).widget().children;
  ASSERT_EQ(points.size(), 1u);
  const Handle<UiNode> point = points[0];
  // The point's left edge is 3 units before its location, which is 100 + 0.25 * 200 = 150.
  EXPECT_EQ(f.ui.node(point).widget().screen_bounds().position, glm::vec2(147.0f, 100.0f));
  (void)f.take_messages();
  f.os_move(f.centre(point));
  f.os_button(MouseButton::left(), ButtonState::Pressed);
  f.os_move(glm::vec2(200.0f, 104.0f));
  f.os_move(glm::vec2(210.0f, 104.0f));
  // Moves during the drag must stay silent; the report waits for the release.
  EXPECT_TRUE(f.reports_from<ColorGradientEditorMessage>(editor).empty());
  f.os_button(MouseButton::left(), ButtonState::Released);
  reports = f.reports_from<ColorGradientEditorMessage>(editor);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].value.value.points().size(), 1u);
  // Only the last stop counts: (210 - 100) / 200 = 0.55. The earlier one at 200 would have been
  // 0.5.
  EXPECT_FLOAT_EQ(reports[0].value.value.points()[0].location, 0.55f);
}

}  // namespace
}  // namespace torvu::color_input_test
