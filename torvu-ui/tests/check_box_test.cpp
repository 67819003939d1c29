/*
 * Drives a three-state check box with posted input and sent requests, then compares its stored
 * state with the visibility of its three mark nodes. The fixture builds the box, links it under
 * the root canvas, updates the interface once and drains the queue, so that what a test drains
 * later stems from its own input. Other cases look at the default mark's nodes and drawing, at how
 * a supplied background and content are adopted, and at saving and loading the undefined state.
 */
#include "torvu-ui/check_box.hpp"

#include <gtest/gtest.h>

#include "controls_test_support.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/image.hpp"

namespace torvu {
namespace {

struct CheckFixture {
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  Handle<UiNode> box;

  // Leaving the argument out gives false, while std::nullopt gives the undefined state. The box is
  // linked before the update so that it is laid out with the tree, and the drain comes last to
  // remove what building and linking queued.
  explicit CheckFixture(std::optional<bool> state = false) {
    box = CheckBoxBuilder(WidgetBuilder()).checked(state).build(BuildContext(ui));
    ui_test::link(ui, box, ui.root_canvas);
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  // The lookup is dereferenced unchecked, so box must name a live CheckBox.
  const CheckBox& get() const { return *ui.try_get_of<CheckBox>(box); }
  // "c", "u", "-" for each visible mark.
  std::string marks() const {
    // Two visible marks would give "cu" and none an empty string, so a match with one letter also
    // proves the other two marks hidden.
    std::string out;
    if (ui.node(get().check_mark.get()).widget().is_visible()) out += "c";
    if (ui.node(get().uncheck_mark.get()).widget().is_visible()) out += "u";
    if (ui.node(get().undefined_mark.get()).widget().is_visible()) out += "-";
    return out;
  }
};

enum class CheckInput { LeftClick, RightClick, MiddleClick, ReleaseOnly, Space, HandledSpace };

TEST(CheckBox, ClicksAndSpaceToggleAndTheMarksFollow) {
  struct Case {
    std::optional<bool> start;
    std::vector<CheckInput> inputs;
    std::optional<bool> state;
    const char* marks;
  };
  using enum CheckInput;
  // A click turns undefined into true and the next one turns that into false. Space flips true and
  // false too, but leaves undefined as it is.
  const Case cases[] = {
      {false, {}, false, "u"},
      {true, {}, true, "c"},
      {std::nullopt, {}, std::nullopt, "-"},
      {false, {LeftClick}, true, "c"},
      {true, {LeftClick}, false, "u"},
      {std::nullopt, {LeftClick}, true, "c"},
      {std::nullopt, {LeftClick, LeftClick}, false, "u"},
      {false, {RightClick, MiddleClick}, false, "u"},
      {false, {ReleaseOnly}, true, "c"},  // no press needed
      {true, {Space}, false, "u"},
      {true, {HandledSpace}, true, "c"},
      {std::nullopt, {Space}, std::nullopt, "-"},
  };
  for (const Case& c : cases) {
    CheckFixture f(c.start);
    // Clicks go to a node inside the box, so they also test that input on a descendant reaches it.
    // The handle addresses the mark directly, which lets the click work in rows where that mark is
    // hidden.
    const Handle<UiNode> mark = f.get().check_mark.get();
    for (const CheckInput input : c.inputs) {
      const auto click = [&](MouseButton::Kind b) {
        f.ui.post(mark, WidgetMessage(WidgetMessage::MouseDown{{}, b}));
        f.ui.post(mark, WidgetMessage(WidgetMessage::MouseUp{{}, b}));
      };
      switch (input) {
        case LeftClick: click(MouseButton::Kind::Left); break;
        case RightClick: click(MouseButton::Kind::Right); break;
        case MiddleClick: click(MouseButton::Kind::Middle); break;
        case ReleaseOnly: f.ui.post(f.box, WidgetMessage(WidgetMessage::MouseUp{{}, MouseButton::Kind::Left})); break;
        case Space: f.ui.post(f.box, WidgetMessage(WidgetMessage::KeyDown{KeyCode::Space})); break;
        case HandledSpace:
          f.ui.send_message(UiMessage::from_widget(f.box, WidgetMessage(WidgetMessage::KeyDown{KeyCode::Space})).with_handled(true));
          break;
      }
      // Draining after each input lets the second click act on the state left by the first:
      // undefined, true, false.
      ui_test::drain(f.ui);
    }
    EXPECT_EQ(f.get().checked.get(), c.state) << c.inputs.size();
    EXPECT_EQ(f.marks(), c.marks) << c.inputs.size();
    EXPECT_TRUE(f.ui.captured_node.is_none());
  }
}

TEST(CheckBox, AnUnchangedStateAnswersNothingAMissingMarkIsLeftAlone) {
  CheckFixture f(true);
  f.ui.send(f.box, CheckBoxMessage(CheckBoxMessage::Check{true}));
  // The one message is the request itself; true equals the stored state, so no answer follows.
  EXPECT_EQ(ui_test::drain(f.ui).size(), 1u);
  f.ui.send(f.box, CheckBoxMessage(CheckBoxMessage::Check{std::nullopt}));
  EXPECT_EQ(controls_test::drain_of<CheckBoxMessage>(f.ui),
            (std::vector<std::string>{"To Check(None)", "From Check(None)"}));
  EXPECT_EQ(f.marks(), "-");

  // Only the box's handle is emptied, and marks() can no longer be used because it looks that
  // handle up. The request below still stores false, yet the undefined mark stays visible: with a
  // mark missing, the visibilities are not switched.
  f.ui.try_get_of_mut<CheckBox>(f.box)->check_mark.replace_and_mark(Handle<UiNode>());
  const Handle<UiNode> undefined = f.get().undefined_mark.get();
  f.ui.send(f.box, CheckBoxMessage(CheckBoxMessage::Check{false}));
  ui_test::drain(f.ui);
  EXPECT_EQ(f.get().checked.get(), std::optional<bool>(false));
  EXPECT_TRUE(f.ui.node(undefined).widget().is_visible());
}

TEST(CheckBox, TheDefaultCheckMarkIsTheCheckIconOnABlueSquare) {
  CheckFixture f(true);
  const Border* mark = f.ui.try_get_of<Border>(f.get().check_mark.get());
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->widget.background.get().name.as_str(), "Global.Brush.BrightBlue");
  EXPECT_EQ(mark->stroke_thickness.get().property, Thickness::zero());
  EXPECT_FALSE(mark->pad_by_corner_radius.get());
  ASSERT_EQ(mark->widget.children.size(), 1u);
  const Handle<UiNode> icon = mark->widget.children[0];
  const Image* image = f.ui.try_get_of<Image>(icon);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->texture.get(), *CHECK);
  EXPECT_TRUE(image->keep_aspect_ratio.get() && image->sync_with_texture_size.get());
  EXPECT_FALSE(image->flip.get() || image->checkerboard_background.get());
  // 12 x 12 from "CheckBox.CheckMarkSize", centred in the 18 x 18 box (3 in from its edges).
  EXPECT_EQ(controls_test::own_drawing(f.ui, icon),
            "v0: (0.0, 0.0) uv (0.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v1: (12.0, 0.0) uv (1.0, 0.0) rgba(255, 255, 255, 255)\n"
            "v2: (12.0, 12.0) uv (1.0, 1.0) rgba(255, 255, 255, 255)\n"
            "v3: (0.0, 12.0) uv (0.0, 1.0) rgba(255, 255, 255, 255)\n"
            "t0: 0 1 2\n"
            "t1: 0 2 3\n"
            "c0: triangles 0..2 clip (3.0, 3.0, 12.0, 12.0) bounds (0.0, 0.0, 12.0, 12.0) opacity 1.0 brush "
            "Solid(Color { r: 255, g: 255, b: 255, a: 255 }) texture Texture(" +
                CHECK.get()->untyped.to_string() + ") translation (3.0, 3.0)\n");
}

TEST(CheckBox, AGivenBoxGetsAMinimumSizeOnlyWhereItHasNone) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> given = BorderBuilder(WidgetBuilder().with_min_size({20.0f, 0.0f})).build(BuildContext(ui));
  const Handle<UiNode> content = controls_test::sized(ui, {30.0f, 10.0f});
  const Handle<UiNode> box =
      CheckBoxBuilder(WidgetBuilder()).with_background(given).with_content(content).build(BuildContext(ui));
  // Each axis is filled on its own: the given width of 20 stays and the zero height becomes 18.
  EXPECT_EQ(ui.node(given).widget().min_size.get(), glm::vec2(20.0f, 18.0f));
  EXPECT_EQ(ui.node(content).widget().column.get(), 1u);
  EXPECT_EQ(ui.node(ui.try_get_of<CheckBox>(box)->check_mark.get()).parent(), given);

  // The undefined state is set on a copy, so the box in the interface keeps its own. The mark
  // handles are saved with it and must read back equal.
  CheckBox source = *ui.try_get_of<CheckBox>(box);
  source.checked.replace_and_mark(std::nullopt);
  Visitor writer;
  ASSERT_TRUE(source.visit("CheckBox", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  CheckBox read;
  ASSERT_TRUE(read.visit("CheckBox", reader).has_value());
  EXPECT_EQ(read.checked.get(), std::nullopt);
  EXPECT_EQ(read.undefined_mark.get(), source.undefined_mark.get());
}

}  // namespace
}  // namespace torvu
