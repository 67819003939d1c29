/*
 * Feeds mouse messages to a thumb and checks the drag reports it sends back. The fixture lays out
 * one thumb with a child and empties the queue, so the reports a test drains come from its own
 * input. A press starts the drag and captures the mouse, moves with the left button held report
 * offsets from the press point, and the release ends the drag and the capture. The last test saves
 * and restores that press point.
 */
#include "torvu-ui/thumb.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"

namespace torvu {
namespace {

struct ThumbFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> thumb;
  Handle<UiNode> child;

  ThumbFixture() {
    child = ui_test::add_probe(ui, WidgetBuilder(), glm::vec2(10.0f));
    thumb = ThumbBuilder(WidgetBuilder().with_desired_local_position({40.0f, 30.0f}).with_child(child)).build(BuildContext(ui));
    ui_test::link(ui, thumb, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  void input(Handle<UiNode> at, WidgetMessage payload, bool handled = false) {
    ui.send_message(UiMessage::from_widget(at, std::move(payload)).with_handled(handled));
  }
};

MouseState thumb_left_held(bool pressed) {
  MouseState s;
  s.left = pressed ? ButtonState::Pressed : ButtonState::Released;
  return s;
}

TEST(Thumb, DragsReportStartMovesFromThePressAndEnd) {
  using M = WidgetMessage;
  enum Step { Press, HandledPress, RightPress, RightRelease, MoveHeld, MoveReleased, Release, OtherCaptures };
  struct Case {
    const char* name;
    std::vector<std::pair<Step, glm::vec2>> steps;
    std::vector<std::string> reports;
    bool still_captured = false;
  };
  // After the press at (5, 5), the move to (8, 9) reports (3, 4) and the move to (15, 5) reports
  // (10, 0), not the (7, -4) since the move before. The start and end positions are the thumb's
  // own place, (40, 30), not the cursor's. With the mouse captured elsewhere, the press still
  // reports a start but does not take the capture, so no offset or end follows.
  const Case cases[] = {
      {"drag",
       {{Press, {5, 5}}, {MoveHeld, {8, 9}}, {MoveHeld, {15, 5}}, {Release, {15, 5}}},
       {"From DragStarted { position: [40.0, 30.0] }", "From DragDelta { offset: [3.0, 4.0] }",
        "From DragDelta { offset: [10.0, 0.0] }", "From DragCompleted { position: [40.0, 30.0] }"}},
      {"already handled press", {{HandledPress, {5, 5}}, {MoveHeld, {8, 9}}, {Release, {8, 9}}}, {}},
      {"other buttons", {{RightPress, {5, 5}}, {RightRelease, {5, 5}}, {MoveHeld, {6, 6}}}, {}},
      {"move without the button", {{Press, {5, 5}}, {MoveReleased, {8, 9}}},
       {"From DragStarted { position: [40.0, 30.0] }"}, true},
      {"captured elsewhere", {{OtherCaptures, {}}, {Press, {5, 5}}, {MoveHeld, {8, 9}}, {Release, {8, 9}}},
       {"From DragStarted { position: [40.0, 30.0] }"}},
  };
  for (const Case& c : cases) {
    ThumbFixture f;
    for (const auto& [step, pos] : c.steps) {
      switch (step) {
        // The press lands on the child, so the thumb gets it only as it bubbles up.
        case Press: f.input(f.child, M(M::MouseDown{pos, MouseButton::left()})); break;
        case HandledPress: f.input(f.child, M(M::MouseDown{pos, MouseButton::left()}), true); break;
        case RightPress: f.input(f.thumb, M(M::MouseDown{pos, MouseButton::right()})); break;
        case RightRelease: f.input(f.thumb, M(M::MouseUp{pos, MouseButton::right()})); break;
        case MoveHeld: f.input(f.thumb, M(M::MouseMove{pos, thumb_left_held(true)})); break;
        case MoveReleased: f.input(f.thumb, M(M::MouseMove{pos, thumb_left_held(false)})); break;
        case Release: f.input(f.thumb, M(M::MouseUp{pos, MouseButton::left()})); break;
        case OtherCaptures: f.ui.captured_node = f.ui.root_canvas; break;
      }
    }
    EXPECT_EQ(controls_test::drain_of<ThumbMessage>(f.ui), c.reports) << c.name;
    EXPECT_EQ(f.ui.captured_node == f.thumb, c.still_captured) << c.name;
  }
}

TEST(Thumb, OffsetsAreInTheThumbsOwnSpace) {
  struct Case {
    glm::mat3 transform;
    const char* report;
  };
  // Scaled by `s`, then moved to (100, 50).
  const auto placed_at = [](f32 s) {
    glm::mat3 m(s);
    // The whole last column is replaced, so the bottom right entry is 1 again and `s` scales only
    // the axes.
    m[2] = glm::vec3(100.0f, 50.0f, 1.0f);
    return m;
  };
  // The cursor moves by (6, -4) each time. At scale 2 that is (3, -2) in the thumb's space, and
  // the translation cancels out between the two points. A scale of 0 has no inverse, and the
  // offset is then zero.
  const Case cases[] = {
      {placed_at(1.0f), "From DragDelta { offset: [6.0, -4.0] }"},
      {placed_at(2.0f), "From DragDelta { offset: [3.0, -2.0] }"},
      {placed_at(0.0f), "From DragDelta { offset: [0.0, 0.0] }"},
  };
  for (const Case& c : cases) {
    ThumbFixture f;
    f.ui.node_mut(f.thumb).widget_mut().visual_transform = c.transform;
    f.input(f.thumb, WidgetMessage(WidgetMessage::MouseDown{{10, 10}, MouseButton::left()}));
    f.input(f.thumb, WidgetMessage(WidgetMessage::MouseMove{{16, 6}, thumb_left_held(true)}));
    const std::vector<std::string> reports = controls_test::drain_of<ThumbMessage>(f.ui);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], c.report);
  }
}

TEST(Thumb, SavesItsPressPosition) {
  ThumbFixture f;
  Thumb source = *f.ui.try_get_of<Thumb>(f.thumb);
  source.click_pos = glm::vec2(7.5f, -2.0f);
  Visitor writer;
  ASSERT_TRUE(source.visit("Thumb", writer).has_value());
  Visitor reader = ui_test::reader_of(writer);
  Thumb read;
  ASSERT_TRUE(read.visit("Thumb", reader).has_value());
  EXPECT_EQ(read.click_pos, source.click_pos);
  EXPECT_EQ(read.widget.children, source.widget.children);
}

}  // namespace
}  // namespace torvu
