/*
 * Drives a window through messages and simulated pointer and key input, then compares its
 * requested bounds, its state and the text of the messages it posts. A fixture owns the user
 * interface and builds the window in it; tests send a message, let the interface settle through
 * several rounds of layout and dispatch, and read the result. Where the posted messages themselves
 * matter, they are collected in one dispatch before settling, because settling throws its messages
 * away. Grips are addressed by index throughout, in the order fixed by the first test. The last
 * test covers the saved form, including values that must be refused.
 */
#include "torvu-ui/window.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

#include "editors_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {
namespace {

// Gives a handle the same text it has in the drained message lines, so that prefixes can be
// matched against it.
std::string window_h(Handle<UiNode> handle) { return fmt::format("{}", handle); }

// A 300 x 200 window at (100, 100) on a 1920 x 1080 screen, holding a content probe.
struct WindowFixture {
  // Declared first because the two handles below refer to nodes that live in it.
  UserInterface ui{glm::vec2(1920.0f, 1080.0f)};
  Handle<UiNode> content;
  Handle<UiNode> window;

  // Tests can choose the size and limits through the base builder, but the position is overwritten
  // with (100, 100) in the body.
  explicit WindowFixture(WidgetBuilder base = WidgetBuilder().with_width(300.0f).with_height(200.0f),
                         bool open = true, bool can_resize = true) {
    // The content is made before the window because the window builder takes a handle to an
    // existing node.
    content = controls_test::sized(ui, {10.0f, 10.0f});
    window = WindowBuilder(std::move(base).with_desired_local_position({100.0f, 100.0f}))
                 .with_title(WindowTitle::text("Title"))
                 .with_content(content)
                 .open(open)
                 .can_resize(can_resize)
                 .build(BuildContext(ui));
    // Layout must have run before a test asks for screen positions. This also throws away the
    // messages that building posted, so they do not appear in a test's expectations.
    settle();
  }
  // Dereferences without a check, so it may be called only while the window still exists in the
  // interface.
  const torvu::ui::Window& get() const { return *ui.try_get_of<torvu::ui::Window>(window); }
  torvu::ui::Window& get_mut() { return *ui.try_get_of_mut<torvu::ui::Window>(window); }
  const Widget& base() const { return ui.node(window).widget(); }
  // Messages can invalidate layout and layout can lead to further messages, so one pass is not
  // enough. The time step is zero, and the drained lines are dropped: collect what you need before
  // calling this.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      ui_test::drain(ui);
    }
  }
  void send(WindowMessage m) { ui.send(window, std::move(m)); }
  // The requests routed to the window itself, as "Visibility(true)"; the rest is dropped.
  std::vector<std::string> to_window() {
    // Returns what a single drain yields, starting with the request the test itself sent, and only
    // then settles. Messages that first arise during settling are therefore not in the result.
    std::vector<std::string> out;
    const std::string prefix = "To " + window_h(window) + " ";
    for (const std::string& line : ui_test::drain(ui))
      if (line.starts_with(prefix)) out.push_back(line.substr(prefix.size()));
    settle();
    return out;
  }
  // Prints the requested position and size, not the laid-out ones. An automatic height is NaN here
  // even though the window has a real height on screen.
  std::string bounds() const {
    const Widget& w = base();
    return fmt::format("({}, {}, {}, {})", w.desired_local_position.get().x, w.desired_local_position.get().y,
                       w.width.get(), w.height.get());
  }
  // Starts from the current laid-out position, so the same local point gives another screen point
  // once the window has moved.
  glm::vec2 local(glm::vec2 p) const { return base().screen_position() + p; }
  void move_to(glm::vec2 screen) { ui.process_os_event(UiInputEvent::CursorMoved{screen}); }
  void button(ButtonState state) {
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), state});
  }
  // Press at a local point, move by `delta`, release: one drag through the input path.
  void drag(glm::vec2 from_local, glm::vec2 delta) {
    move_to(local(from_local));
    button(ButtonState::Pressed);
    // The press has to be handled before the pointer moves, since the window starts its drag in
    // answer to the resulting message.
    settle();
    // The window has not moved yet, so this is the pressed point plus the delta.
    move_to(local(from_local) + delta);
    settle();
    button(ButtonState::Released);
    settle();
  }
};

TEST(Window, BuiltWithTheDefaultsAndTheHeaderSubTree) {
  WindowFixture f;
  const torvu::ui::Window& w = f.get();
  EXPECT_TRUE(f.base().visibility.get());
  EXPECT_TRUE(w.can_close && w.can_minimize && w.can_maximize && w.can_resize && w.close_by_esc);
  EXPECT_FALSE(w.remove_on_close || w.is_dragging);
  EXPECT_EQ(w.safe_border_size, std::optional<glm::vec2>(glm::vec2(25.0f, 20.0f)));
  EXPECT_EQ(w.size_state, WindowSizeState::Normal);
  // Bounds are saved only when the window leaves its normal state, so a new window has none.
  EXPECT_FALSE(w.prev_bounds.has_value());
  // The order is corners first, then edges. Each grip's kind equals its index, and the tests below
  // rely on this: 0 is the left top corner, 4 the left edge, 5 the top and 6 the right.
  const CursorIcon cursors[] = {CursorIcon::NwResize, CursorIcon::NeResize, CursorIcon::SeResize,
                                CursorIcon::SwResize, CursorIcon::WResize,  CursorIcon::NResize,
                                CursorIcon::EResize,  CursorIcon::SResize};
  for (usize i = 0; i < 8; ++i) {
    EXPECT_EQ(w.grips[i].kind, static_cast<GripKind>(i));
    EXPECT_EQ(w.grips[i].cursor, cursors[i]);
  }
  EXPECT_EQ(f.ui.node(w.header).widget().height.get(), 22.0f);
  EXPECT_EQ(f.ui.node(w.title_grid).widget().parent, w.header);
  // The three header buttons take columns 1 to 3 of the four.
  EXPECT_EQ(f.ui.try_get_of<Grid>(w.title_grid)->columns.get().size(), 4u);
  EXPECT_EQ(editors_test::shown_text(f.ui, w.title), "Title");
  EXPECT_EQ(f.ui.node(f.content).widget().parent.is_some(), true);

  // Each header button: 20 wide in its column, its glyph a vector image of lines.
  struct Glyph {
    Handle<UiNode> button;
    usize column;
    // Each stroke is written as begin, end and thickness, joined by spaces in drawing order.
    std::string lines;
  };
  // The strokes of the maximise glyph are 1.25 thick and inset by half of that: 0.625 on one side
  // and 12 - 0.625 = 11.375 on the other. The square's outer edge therefore meets the 12 unit box
  // exactly.
  const Glyph glyphs[] = {
      {w.minimize_button, 1, "(0, 9)-(12, 9)/1"},
      {w.maximize_button, 2,
       "(0, 0.625)-(12, 0.625)/1.25 (11.375, 0)-(11.375, 12)/1.25 (12, 11.375)-(0, 11.375)/1.25 (0.625, "
       "12)-(0.625, 0)/1.25"},
      {w.close_button, 3, "(0, 0)-(12, 12)/1 (12, 0)-(0, 12)/1"},
  };
  for (const Glyph& g : glyphs) {
    const Widget& b = f.ui.node(g.button).widget();
    EXPECT_EQ(b.width.get(), 20.0f);
    EXPECT_EQ(b.column.get(), g.column);
    EXPECT_EQ(b.parent, w.title_grid);
    const VectorImage* image = f.ui.try_get_of<VectorImage>(f.ui.try_get_of<Button>(g.button)->content.get());
    // A failed assertion ends the test here, before the null pointer is used on the next lines.
    ASSERT_NE(image, nullptr);
    std::string lines;
    for (const Primitive& p : image->primitives.get()) {
      // A primitive of another kind gives null, so the glyph must be made of lines alone.
      const auto* line = std::get_if<Primitive::Line>(&p.cases());
      ASSERT_NE(line, nullptr);
      lines += fmt::format("{}({}, {})-({}, {})/{}", lines.empty() ? "" : " ", line->begin.x, line->begin.y,
                           line->end.x, line->end.y, line->thickness);
    }
    EXPECT_EQ(lines, g.lines);
  }
}

// The close button's glyph as drawn: two one-unit lines corner to corner, in the bright brush.
TEST(Window, TheCloseGlyphDrawsTwoCrossedLines) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> w =
      WindowBuilder(WidgetBuilder().with_width(300.0f).with_height(200.0f)).build(BuildContext(ui));
  for (int i = 0; i < 3; ++i) {
    ui.update(ui.screen_size, 0.0f);
    ui_test::drain(ui);
  }
  const torvu::ui::Window& window = *ui.try_get_of<torvu::ui::Window>(w);
  // Each line becomes a quad of two triangles. Its corners lie half a unit off the diagonal, which
  // is 0.5 / sqrt(2) = 0.3536 on each axis, so the bounds grow from 12 to 12 + 2 * 0.3536 =
  // 12.7071. The clip rectangle stays at 12 by 12.
  EXPECT_EQ(
      controls_test::own_drawing(ui, ui.try_get_of<Button>(window.close_button)->content.get()),
      "v0: (-0.3535534143447876, 0.3535534143447876) uv (0.0, 0.0) rgba(255, 255, 255, 255)\n"
      "v1: (11.646446228027344, 12.353553771972656) uv (1.0, 0.0) rgba(255, 255, 255, 255)\n"
      "v2: (0.3535534143447876, -0.3535534143447876) uv (1.0, 1.0) rgba(255, 255, 255, 255)\n"
      "v3: (12.353553771972656, 11.646446228027344) uv (0.0, 1.0) rgba(255, 255, 255, 255)\n"
      "v4: (11.646446228027344, -0.3535534143447876) uv (0.0, 0.0) rgba(255, 255, 255, 255)\n"
      "v5: (-0.3535534143447876, 11.646446228027344) uv (1.0, 0.0) rgba(255, 255, 255, 255)\n"
      "v6: (12.353553771972656, 0.3535534143447876) uv (1.0, 1.0) rgba(255, 255, 255, 255)\n"
      "v7: (0.3535534143447876, 12.353553771972656) uv (0.0, 1.0) rgba(255, 255, 255, 255)\n"
      "t0: 0 1 2\nt1: 2 1 3\nt2: 4 5 6\nt3: 6 5 7\n"
      "c0: triangles 0..4 clip (281.0, 6.0, 12.0, 12.0) bounds (-0.3535534143447876, -0.3535534143447876, "
      "12.707107543945312, 12.707107543945312) opacity 1.0 brush Solid(Color { r: 130, g: 130, b: 130, a: "
      "255 }) "
      "texture None translation (281.0, 6.0)\n");
}

TEST(Window, OpenPostsByVisibilityParentModalityAndAlignment) {
  struct Case {
    const char* name;
    // Whether the window is already shown before the request.
    bool visible;
    // When false, the window is moved under another widget before it is opened.
    bool top_level;
    WindowMessage::Open open;
    // Only the leading messages, as further ones may follow from the centring.
    std::vector<std::string> posted;
    // Size of the picking stack after the same request has been sent twice.
    usize entries;
  };
  // Visibility(true) is expected only for the hidden window under the root. The nested window gets
  // Topmost directly after Open and stays hidden, yet its modal entry is still pushed.
  const Case cases[] = {
      {"closed, centred, modal",
       false,
       true,
       {WindowAlignment::center(), true, true},
       {"Open { alignment: Center, modal: true, focus_content: true }", "Visibility(true)", "Topmost",
        "Center"},
       1},
      {"open already",
       true,
       true,
       {WindowAlignment::at({5.0f, 6.0f}), false, false},
       {"Open { alignment: Position([5.0, 6.0]), modal: false, focus_content: false }", "Topmost",
        "DesiredPosition([5.0, 6.0])"},
       0},
      {"inside another widget",
       false,
       false,
       {WindowAlignment::center(), true, false},
       {"Open { alignment: Center, modal: true, focus_content: false }", "Topmost"},
       1},
  };
  for (const Case& c : cases) {
    WindowFixture f(WidgetBuilder().with_width(300.0f).with_height(200.0f), c.visible);
    if (!c.top_level) {
      const Handle<UiNode> holder = controls_test::sized(f.ui, {500.0f, 500.0f});
      ui_test::link(f.ui, f.window, holder);
      f.settle();
    }
    f.send(c.open);
    std::vector<std::string> posted = f.to_window();
    // Centring happens only under the root canvas; what the centring itself posts follows.
    const bool centred = std::find(c.posted.begin(), c.posted.end(), "Center") != c.posted.end();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), "Center"), centred ? 1 : 0) << c.name;
    // Cuts off the trailing messages. Had fewer arrived than expected, the resize would pad with
    // empty strings and the comparison would fail instead of reading past the end.
    posted.resize(c.posted.size());
    EXPECT_EQ(posted, c.posted) << c.name;
    f.send(c.open);  // modal twice: still one entry
    f.settle();
    EXPECT_EQ(f.ui.picking_stack.size(), c.entries) << c.name;
    // Close removes the entry of a window it hides; a window never shown ignores it.
    const bool shown = f.base().visibility.get();
    f.send(WindowMessage::Close{});
    f.settle();
    // Depends on the visibility read before Close was sent. For the nested modal window, which was
    // not shown, Close is ignored and its entry stays on the stack.
    EXPECT_EQ(f.ui.picking_stack.empty(), shown || c.entries == 0) << c.name;
  }
  // Focus goes to the content, or to the window itself when it has none.
  WindowFixture f;
  f.send(WindowMessage::Open{WindowAlignment::none(), false, true});
  f.settle();
  EXPECT_EQ(f.ui.keyboard_focus_node, f.content);
  // Clears only the window's own record of its content; the content node itself stays in the tree.
  f.get_mut().content = Handle<UiNode>();
  f.send(WindowMessage::Open{WindowAlignment::none(), false, true});
  f.settle();
  EXPECT_EQ(f.ui.keyboard_focus_node, f.window);
}

TEST(Window, OpeningWithoutAFiniteSizeLogsItAndTakes200WithinTheLimits) {
  struct Case {
    WidgetBuilder base;
    f32 width;
  };
  // None of these bases sets a width, so it is NaN when the window opens. The fallback of 200 is
  // then fitted into the limits: a minimum of 250 lifts it to 250, and a maximum of 120 lowers it
  // to 120.
  Case cases[] = {
      {WidgetBuilder().with_height(150.0f), 200.0f},
      {WidgetBuilder().with_height(150.0f).with_min_size({250.0f, 0.0f}), 250.0f},
      {WidgetBuilder().with_height(150.0f).with_max_size({120.0f, 1000.0f}), 120.0f},
      // A minimum above the maximum wins.
      {WidgetBuilder().with_height(150.0f).with_min_size({300.0f, 0.0f}).with_max_size({100.0f, 1000.0f}),
       300.0f},
  };
  // Taken by non-const reference because the builder is moved out of the row.
  for (Case& c : cases) {
    // Listening has to start before the window opens, otherwise the error would be logged with
    // nobody there to receive it.
    auto log = Log::add_listener();
    // Built closed, so the size is settled by the Open message below and not during building.
    WindowFixture f(std::move(c.base), false);
    f.send(WindowMessage::Open{WindowAlignment::none(), false, false});
    f.settle();
    EXPECT_EQ(f.base().width.get(), c.width);
    EXPECT_EQ(f.base().height.get(), 150.0f);
    bool logged = false;
    while (auto m = log->try_recv())
      logged = logged || (m->level == LogLevel::Error && m->text == "Window width was NaN\n");
    // Other log messages may arrive as well; one exact match is enough.
    EXPECT_TRUE(logged);
  }
}

TEST(Window, CloseHidesOnceAndRemovesWhenAsked) {
  for (const bool remove : {false, true}) {
    // Uses a bare interface instead of the fixture, whose accessors would dereference null once
    // the window is removed.
    UserInterface ui(glm::vec2(800.0f, 600.0f));
    const Handle<UiNode> window =
        WindowBuilder(WidgetBuilder()).open(false).with_remove_on_close(remove).build(BuildContext(ui));
    ui_test::drain(ui);
    ui.send(window, WindowMessage(WindowMessage::Close{}));
    // The one message is the Close itself. A hidden window posts nothing in answer to it.
    EXPECT_EQ(ui_test::drain(ui).size(), 1u);
    // Opened as modal so that there is an entry on the picking stack for the second Close to take
    // away.
    ui.send(window, WindowMessage(WindowMessage::Open{WindowAlignment::none(), true, false}));
    ui_test::drain(ui);
    ui.send(window, WindowMessage(WindowMessage::Close{}));
    const std::vector<std::string> closed = ui_test::drain(ui);
    // Hiding and removing are separate outcomes: the Remove request is posted only when the flag
    // is set, and draining also carries it out, so the lookup below already finds nothing.
    EXPECT_EQ(std::count(closed.begin(), closed.end(), "To " + window_h(window) + " Remove"), remove ? 1 : 0);
    EXPECT_EQ(ui.try_get(window) != nullptr, !remove);
    EXPECT_TRUE(ui.picking_stack.empty());
  }
}

TEST(Window, EscapeClosesATopLevelWindowOnly) {
  for (const bool top_level : {true, false}) {
    WindowFixture f;
    if (!top_level) {
      const Handle<UiNode> holder = controls_test::sized(f.ui, {500.0f, 500.0f});
      // No settling is needed here, because the Open below is settled before the nesting matters.
      ui_test::link(f.ui, f.window, holder);
    }
    f.send(WindowMessage::Open{WindowAlignment::none(), false, true});
    f.settle();
    // Keys go to the node with the focus. The key press is aimed at the content, so the window
    // must react to a key that reaches it from a child. Without this focus the nested case would
    // pass for the wrong reason.
    ASSERT_EQ(f.ui.keyboard_focus_node, f.content);
    f.ui.process_os_event(UiInputEvent::KeyboardInput{KeyCode::Escape, ButtonState::Pressed, ""});
    f.settle();
    EXPECT_EQ(f.base().visibility.get(), !top_level);
  }
}

TEST(Window, FlagRequestsAndHeaderButtonsToggle) {
  WindowFixture f;
  // The click is posted straight to the button, which leaves pointer handling out. The window
  // hears it and sends the matching request to itself, with a value that depends on its current
  // size state.
  f.ui.post(f.get().minimize_button, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(f.to_window(), (std::vector<std::string>{"Minimize(true)"}));
  EXPECT_EQ(f.get().size_state, WindowSizeState::Minimized);
  f.ui.post(f.get().minimize_button, ButtonMessage(ButtonMessage::Click{}));
  // From here on only the first message is compared, since the state change posts further ones
  // behind it.
  EXPECT_EQ(f.to_window().front(), "Minimize(false)");
  f.ui.post(f.get().maximize_button, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(f.to_window().front(), "Maximize(true)");
  f.ui.post(f.get().maximize_button, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(f.to_window().front(), "Maximize(false)");
  EXPECT_EQ(f.get().size_state, WindowSizeState::Normal);
  f.ui.post(f.get().close_button, ButtonMessage(ButtonMessage::Click{}));
  EXPECT_EQ(f.to_window().front(), "Close");
  EXPECT_FALSE(f.base().visibility.get());

  // CanClose hides the button once; CanResize answers.
  f.send(WindowMessage::CanClose{false});
  // Sent twice before one drain: the second request repeats the value already set and must not
  // hide the button again.
  f.send(WindowMessage::CanClose{false});
  const std::vector<std::string> seen = ui_test::drain(f.ui);
  EXPECT_EQ(
      std::count(seen.begin(), seen.end(), "To " + window_h(f.get().close_button) + " Visibility(false)"), 1);
  f.send(WindowMessage::CanResize{false});
  f.send(WindowMessage::CanResize{false});
  const std::vector<std::string> resized = ui_test::drain(f.ui);
  // Counts the report from the window, not the two requests to it. Only the request that changes
  // the flag is answered.
  EXPECT_EQ(std::count(resized.begin(), resized.end(), "From " + window_h(f.window) + " CanResize(false)"),
            1);
}

TEST(Window, TitleRequests) {
  WindowFixture f;
  // Copied, because the window's own field is overwritten when the title is replaced.
  const Handle<UiNode> text_title = f.get().title;
  f.send(WindowMessage::Title{WindowTitle::text("Renamed")});
  f.settle();
  // Text over text keeps the node and changes only what it shows, so handles held elsewhere stay
  // good.
  EXPECT_EQ(f.get().title, text_title);
  EXPECT_EQ(editors_test::shown_text(f.ui, text_title), "Renamed");

  const Handle<UiNode> node_title = controls_test::sized(f.ui, {30.0f, 10.0f});
  f.send(WindowMessage::Title{WindowTitle::node(node_title)});
  f.settle();
  // Replacing the title by a node removes the old one from the interface instead of leaving it
  // without a parent.
  EXPECT_EQ(f.ui.try_get(text_title), nullptr);
  EXPECT_EQ(f.get().title, node_title);
  EXPECT_EQ(f.ui.node(node_title).widget().parent, f.get().title_grid);

  f.send(WindowMessage::Title{WindowTitle::text("Again")});
  f.settle();
  // The current title is now a plain node that cannot show text, so a new text node is built,
  // linked into the same grid, and the plain node is removed.
  const Handle<UiNode> rebuilt = f.get().title;
  EXPECT_EQ(f.ui.try_get(node_title), nullptr);
  EXPECT_EQ(editors_test::shown_text(f.ui, rebuilt), "Again");
  EXPECT_EQ(f.ui.node(rebuilt).widget().parent, f.get().title_grid);

  // An empty handle takes away the current title node and puts nothing in its place.
  f.send(WindowMessage::Title{WindowTitle::node(Handle<UiNode>())});
  f.settle();
  EXPECT_EQ(f.ui.try_get(rebuilt), nullptr);
  EXPECT_EQ(f.get().title, rebuilt);  // names the removed node
}

TEST(Window, GripsLieAlongTheEdgesAndTheFirstHoldingGripDrags) {
  WindowFixture f;
  const torvu::ui::Window& w = f.get();
  // For a 300 by 200 window the right strip starts at 300 - 6 = 294 and runs from 6 to 194, which
  // gives a height of 188. The corner is a 12 unit square starting at 300 - 12 = 288, so corners
  // and strips overlap.
  EXPECT_EQ(controls_test::rect_text(w.grips[6].bounds), "(294, 6, 6, 188)");
  EXPECT_EQ(controls_test::rect_text(w.grips[1].bounds), "(288, 0, 12, 12)");
  // The point (3, 8) lies in both the left top corner and the left strip. The cursor shown is that
  // of the strip, while the press goes to grip 0, the first in order that contains the point.
  f.move_to(f.local({3.0f, 8.0f}));
  f.settle();
  EXPECT_EQ(f.base().cursor.get(), std::optional<CursorIcon>(CursorIcon::WResize));
  f.button(ButtonState::Pressed);
  f.settle();
  EXPECT_TRUE(f.get().grips[0].is_dragging);
  // The window captures the pointer for the length of the drag, so moves outside it still arrive.
  // The release has to give the capture back.
  EXPECT_EQ(f.ui.captured_node, f.window);
  f.button(ButtonState::Released);
  f.settle();
  EXPECT_FALSE(f.get().grips[0].is_dragging);
  EXPECT_TRUE(f.ui.captured_node.is_none());
}

TEST(Window, EachGripResizesWithinTheLimits) {
  struct Case {
    const char* grip;
    // Where the press lands, in the window's own coordinates.
    glm::vec2 at;
    // How far the pointer then moves on screen.
    glm::vec2 delta;
    const char* bounds;
  };
  // Dragging the left or top side moves the position and keeps the opposite side still. In the
  // second row the width would be 300 + 200 = 500 and is limited to 400; the right side stays at
  // 400, so x becomes 0, not -100. On the right, 300 - 250 = 50 is raised to 100 and x does not
  // change.
  const Case cases[] = {
      {"left", {3, 100}, {-50, 0}, "(50, 100, 350, 200)"},
      {"left past the maximum", {3, 100}, {-200, 0}, "(0, 100, 400, 200)"},
      {"right", {297, 100}, {40, 0}, "(100, 100, 340, 200)"},
      {"right below the minimum", {297, 100}, {-250, 0}, "(100, 100, 100, 200)"},
      {"top", {150, 3}, {0, -20}, "(100, 80, 300, 220)"},
      {"bottom", {150, 197}, {0, 30}, "(100, 100, 300, 230)"},
      {"left top", {2, 2}, {-10, -10}, "(90, 90, 310, 210)"},
      {"right top", {295, 2}, {10, -10}, "(100, 90, 310, 210)"},
      {"right bottom", {295, 195}, {10, 10}, "(100, 100, 310, 210)"},
      {"left bottom", {2, 195}, {-10, 10}, "(90, 100, 310, 210)"},
  };
  for (const Case& c : cases) {
    WindowFixture f(WidgetBuilder()
                        .with_width(300.0f)
                        .with_height(200.0f)
                        .with_min_size({100.0f, 100.0f})
                        .with_max_size({400.0f, 300.0f}));
    f.drag(c.at, c.delta);
    EXPECT_EQ(f.bounds(), c.bounds) << c.grip;
  }
  // A minimum above the maximum wins.
  WindowFixture crossed(WidgetBuilder()
                            .with_width(300.0f)
                            .with_height(200.0f)
                            .with_min_size({300.0f, 0.0f})
                            .with_max_size({100.0f, 1000.0f}));
  // The drag asks for 340. The maximum of 100 gives way to the minimum of 300, so the width stays
  // at 300.
  crossed.drag({297, 100}, {40, 0});
  EXPECT_EQ(crossed.base().width.get(), 300.0f);
}

TEST(Window, AMinimisedWindowResizedByItsTopKeepsItsHeightAutomatic) {
  WindowFixture f;
  f.send(WindowMessage::Minimize{true});
  f.settle();
  // Minimising makes the height automatic and hides the content, so the window shrinks to what is
  // left.
  EXPECT_TRUE(std::isnan(f.base().height.get()));
  EXPECT_FALSE(f.ui.node(f.content).widget().visibility.get());
  // The laid-out height is needed, since the requested one is NaN and could not be used in the sum
  // below.
  const f32 height = f.base().actual_local_size.y;
  f.move_to(f.local({150.0f, 2.0f}));
  f.button(ButtonState::Pressed);
  f.settle();
  // Grip 5 is the top edge; x 150 is well away from both corners.
  ASSERT_TRUE(f.get().grips[5].is_dragging);
  f.move_to(f.local({150.0f, 2.0f}) + glm::vec2(0.0f, -20.0f));
  const std::vector<std::string> posted = f.to_window();
  // The bottom stays still, so y is 100 + height - (height + 20) = 80 whatever the header's height
  // is. Only a width follows: posting a height would replace the automatic one and leave the
  // window at a fixed size.
  EXPECT_EQ(posted, (std::vector<std::string>{
                        fmt::format("DesiredPosition([100.0, {}.0])", 100 + height - (height + 20)),
                        fmt::format("Width(300.0)")}));
}

TEST(Window, HeaderDragsStayWithinTheSafeBorder) {
  WindowFixture f;
  f.send(WindowMessage::Move{{10.0f, 10.0f}});  // not dragging: nothing
  EXPECT_EQ(f.to_window(), (std::vector<std::string>{"Move([10.0, 10.0])"}));
  f.send(WindowMessage::MoveStart{});
  f.settle();
  // With a border of 25 by 20, at least 25 units stay on screen sideways: x runs from 25 - 300 =
  // -275 to 1920 - 25 = 1895. The top is held at 0, so the header cannot leave the screen upwards,
  // and the lowest y is 1080 - 20 = 1060.
  const std::pair<glm::vec2, const char*> cases[] = {
      {{-1000.0f, -1000.0f}, "(-275, 0, 300, 200)"},
      {{5000.0f, 5000.0f}, "(1895, 1060, 300, 200)"},
      {{40.0f, 50.0f}, "(40, 50, 300, 200)"},
  };
  for (const auto& [to, bounds] : cases) {
    // A move carries an absolute target and not a step, so each row is independent of where the
    // one before it ended.
    f.send(WindowMessage::Move{to});
    f.settle();
    EXPECT_EQ(f.bounds(), bounds);
  }
  // A border that is not finite leaves its axis free; a point that is not finite is ignored.
  f.send(WindowMessage::SafeBorderSize{glm::vec2(std::nanf(""), 0.0f)});
  // The x border is NaN, so -5000 is taken as it is; on y the lower bound of 0 still applies and
  // turns -30 into 0.
  f.send(WindowMessage::Move{{-5000.0f, -30.0f}});
  f.settle();
  EXPECT_EQ(f.bounds(), "(-5000, 0, 300, 200)");
  // One bad coordinate discards the whole point: y does not become 5 either.
  f.send(WindowMessage::Move{{std::nanf(""), 5.0f}});
  f.settle();
  EXPECT_EQ(f.bounds(), "(-5000, 0, 300, 200)");
  // Nor does a screen that is not finite: the x axis goes unclamped, y still is.
  f.send(WindowMessage::SafeBorderSize{glm::vec2(25.0f, 20.0f)});
  // Handles the new border first, while the screen is still finite.
  ui_test::drain(f.ui);
  f.ui.screen_size.x = std::numeric_limits<f32>::infinity();
  f.send(WindowMessage::Move{{700.0f, -30.0f}});
  // Drained without settling, because settling would run the layout with an infinite screen width.
  const std::vector<std::string> moved = ui_test::drain(f.ui);
  EXPECT_EQ(
      std::count(moved.begin(), moved.end(), "To " + window_h(f.window) + " DesiredPosition([700.0, 0.0])"),
      1);
  // Put back before the next settle, which passes the screen size to the layout.
  f.ui.screen_size.x = 1920.0f;
  f.send(WindowMessage::MoveEnd{});
  f.settle();
  EXPECT_FALSE(f.get().is_dragging);
}

TEST(Window, PressesBringAResizableIdleWindowToTheTop) {
  struct Case {
    bool can_resize;
    bool header_drag;
    bool topmost;
  };
  // Only the first row, resizable and not being dragged, is raised. A window that cannot be
  // resized is not, nor is one in the middle of a header drag.
  for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
    WindowFixture f(WidgetBuilder().with_width(300.0f).with_height(200.0f), true, c.can_resize);
    if (c.header_drag) {
      f.send(WindowMessage::MoveStart{});
      f.settle();
    }
    // The press is posted to the content, at the centre of the window and clear of the grips, and
    // has to reach the window from its child.
    f.ui.post(f.content,
              WidgetMessage(WidgetMessage::MouseDown{f.local({150.0f, 100.0f}), MouseButton::left()}));
    const std::vector<std::string> posted = f.to_window();
    EXPECT_EQ(std::count(posted.begin(), posted.end(), "Topmost"), c.topmost ? 1 : 0);
  }
}

TEST(Window, SizeStatesRestoreTheBoundsFromBefore) {
  WindowFixture f;
  f.send(WindowMessage::Maximize{true});
  f.settle();
  EXPECT_EQ(f.bounds(), "(0, 0, 1920, 1080)");
  // Goes from maximised straight to minimised. The saved normal position and width come back, not
  // the full-screen ones; the height is not compared because it is automatic now.
  f.send(WindowMessage::Minimize{true});
  f.settle();
  EXPECT_EQ(f.base().desired_local_position.get(), glm::vec2(100.0f, 100.0f));
  EXPECT_EQ(f.base().width.get(), 300.0f);
  f.send(WindowMessage::Minimize{false});
  f.settle();
  // The height of 200 has survived both changes of state, although the minimised window had none
  // of its own.
  EXPECT_EQ(f.bounds(), "(100, 100, 300, 200)");
  EXPECT_TRUE(f.ui.node(f.content).widget().visibility.get());

  // Maximising needs resizing; minimising does not.
  WindowFixture fixed(WidgetBuilder().with_width(300.0f).with_height(200.0f), true, false);
  fixed.send(WindowMessage::Maximize{true});
  fixed.settle();
  // The request is dropped without a change of state, since maximising would alter the size of a
  // fixed window.
  EXPECT_EQ(fixed.get().size_state, WindowSizeState::Normal);
  fixed.send(WindowMessage::Minimize{true});
  fixed.settle();
  EXPECT_EQ(fixed.get().size_state, WindowSizeState::Minimized);

  // A drag start on a maximised window restores its saved size.
  WindowFixture big(WidgetBuilder().with_width(400.0f).with_height(300.0f));
  big.send(WindowMessage::Maximize{true});
  big.settle();
  big.send(WindowMessage::MoveStart{});
  const std::vector<std::string> posted = big.to_window();
  // No position is posted: the size returns at once and the moves that follow place the window.
  // The saved bounds are used up by this, so they must be empty afterwards.
  EXPECT_EQ(posted, (std::vector<std::string>{"MoveStart", "Width(400.0)", "Height(300.0)"}));
  EXPECT_EQ(big.get().size_state, WindowSizeState::Normal);
  EXPECT_FALSE(big.get().prev_bounds.has_value());
}

TEST(Window, GripAndHeaderDragsExcludeEachOther) {
  WindowFixture f;
  f.move_to(f.local({3.0f, 100.0f}));
  f.button(ButtonState::Pressed);
  f.settle();
  // Grip 4 is the left edge, under the point (3, 100).
  ASSERT_TRUE(f.get().grips[4].is_dragging);
  // Posted straight to the header, because during a grip drag the window has captured the pointer
  // and real input would not get there.
  f.ui.post(f.get().header,
            WidgetMessage(WidgetMessage::MouseDown{f.local({150.0f, 10.0f}), MouseButton::left()}));
  f.settle();
  EXPECT_FALSE(f.get().is_dragging);
  f.button(ButtonState::Released);
  f.settle();

  f.ui.post(f.get().header,
            WidgetMessage(WidgetMessage::MouseDown{f.local({150.0f, 10.0f}), MouseButton::left()}));
  f.settle();
  ASSERT_TRUE(f.get().is_dragging);
  // The reverse order: the point lies on the left grip, but the header drag already under way
  // keeps it from starting.
  f.ui.post(f.content, WidgetMessage(WidgetMessage::MouseDown{f.local({3.0f, 100.0f}), MouseButton::left()}));
  f.settle();
  for (const Grip& g : f.get().grips) EXPECT_FALSE(g.is_dragging);
}

// The whole path from window-system input: a header drag, a corner resize, the maximise button
// and back.
TEST(Window, DraggedResizedMaximisedAndRestoredThroughInput) {
  WindowFixture f;
  const auto click = [&](glm::vec2 screen) {
    f.move_to(screen);
    f.button(ButtonState::Pressed);
    f.settle();
    f.button(ButtonState::Released);
    f.settle();
  };
  // The press lands on the header, so the window moves by the full delta, from (100, 100) to (300,
  // 150), and keeps its size.
  f.drag({150.0f, 12.0f}, {200.0f, 50.0f});
  EXPECT_EQ(f.bounds(), "(300, 150, 300, 200)");
  EXPECT_FALSE(f.get().is_dragging);
  EXPECT_TRUE(f.ui.captured_node.is_none());
  // (295, 195) is in the right bottom corner, so only the size changes: 300 + 100 = 400 and 200 +
  // 60 = 260.
  f.drag({295.0f, 195.0f}, {100.0f, 60.0f});
  EXPECT_EQ(f.bounds(), "(300, 150, 400, 260)");
  // Worked out anew for each click, since maximising the window moves its buttons.
  const auto centre_of = [&](Handle<UiNode> w) {
    const Rect<f32> r = f.ui.node(w).widget().screen_bounds();
    return r.position + r.size * 0.5f;
  };
  click(centre_of(f.get().maximize_button));
  EXPECT_EQ(f.get().size_state, WindowSizeState::Maximized);
  EXPECT_EQ(f.bounds(), "(0, 0, 1920, 1080)");
  click(centre_of(f.get().maximize_button));
  EXPECT_EQ(f.get().size_state, WindowSizeState::Normal);
  // Restores the bounds from just before maximising, including the drag and the resize, not those
  // the window was built with.
  EXPECT_EQ(f.bounds(), "(300, 150, 400, 260)");
}

TEST(Window, SavedFormsReadBackAndBadIdsAreRefused) {
  WindowFixture f;
  // A copy, so the edits below do not touch the window that lives in the interface.
  torvu::ui::Window source = f.get();
  source.tab_label = "Tab";
  source.size_state = WindowSizeState::Maximized;
  source.prev_bounds = Rect<f32>(1, 2, 3, 4);
  // A new window has a safe border of 25 by 20. Saving an empty one shows that reading replaces
  // the default with nothing instead of leaving it there.
  source.safe_border_size = std::nullopt;
  source.remove_on_close = true;
  source.grips[3].is_dragging = true;
  // The text checks are the same in both rounds; the flag changes only the form through which the
  // data is read back.
  for (const bool binary : {false, true}) {
    Visitor writer;
    ASSERT_TRUE(source.visit("Window", writer).has_value());
    const std::string text = writer.save_ascii_to_string();
    // The scalars in field order on the region's line, then the regions in field order.
    EXPECT_NE(
        text.find(
            "\tWindow[TabLabel<str:\"Tab\">MouseClickPos<vec2f32:0; 0>InitialPosition<vec2f32:0; 0>"
            "InitialSize<vec2f32:0; 0>IsDragging<bool:false>CanMinimize<bool:true>CanMaximize<bool:true>"
            "CanClose<bool:true>CanResize<bool:true>DragDelta<vec2f32:0; 0>CloseByEsc<bool:true>"
            "RemoveOnClose<bool:true>]\n"),
        std::string::npos);
    std::vector<std::string> regions;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      // Keeps the lines indented by exactly two tabs, which are the window's direct regions, and
      // skips deeper lines and braces.
      if (line.starts_with("\t\t") && line.size() > 2 && line[2] != '\t' && line[2] != '{' &&
          line[2] != '}') {
        regions.push_back(line.substr(2, line.find('[') - 2));
      }
    }
    EXPECT_EQ(regions, (std::vector<std::string>{"Widget", "SizeState", "Header", "MinimizeButton",
                                                 "MaximizeButton", "CloseButton", "Content", "Grips", "Title",
                                                 "TitleGrid", "SafeBorderSize", "PrevBounds"}));
    // Item 3 is the grip whose dragging flag was set above, so items are written in index order.
    EXPECT_NE(text.find("\t\t\tItem3[]\n\t\t\t{\n\t\t\t\tItemData[IsDragging<bool:true>]\n"),
              std::string::npos);
    Visitor reader = ui_test::reader_of(writer, binary);
    torvu::ui::Window read;
    ASSERT_TRUE(read.visit("Window", reader).has_value());
    EXPECT_EQ(read.tab_label, "Tab");
    EXPECT_EQ(read.size_state, WindowSizeState::Maximized);
    EXPECT_EQ(read.prev_bounds, source.prev_bounds);
    EXPECT_FALSE(read.safe_border_size.has_value());
    EXPECT_TRUE(read.remove_on_close);
    EXPECT_EQ(read.grips, source.grips);
    EXPECT_EQ(read.header, source.header);
    EXPECT_EQ(read.title, source.title);
  }

  // Grip 6 is the right edge, and its kind is written as the same number.
  Grip grip = default_grips()[6];
  grip.bounds = Rect<f32>(294, 6, 6, 188);
  Visitor grip_writer;
  ASSERT_TRUE(grip.visit("Grip", grip_writer).has_value());
  EXPECT_EQ(grip_writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tGrip[IsDragging<bool:false>]\n\t{\n\t\tKind[Id<u32:6>]{}\n"
            "\t\tBounds[X<f32:294>Y<f32:6>W<f32:6>H<f32:188>]{}\n\t\tCursor[Id<u32:17>]{}\n\t}\n}\n");

  struct Bad {
    const char* field;
    u32 value;
    const char* error;
  };
  // Grip kinds run from 0 to 7, so 8 is the first value past the end; 3 is refused for the size
  // state. An unknown id must be an error, not an enum value that no case handles.
  const Bad bads[] = {
      {"SizeState", 3, "Unknown ID for type `WindowSizeState`: `3`"},
      {"Kind", 8, "Unknown ID for type `GripKind`: `8`"},
  };
  for (const Bad& b : bads) {
    Visitor writer;
    {
      // The region is held by a local of this block, so it is closed before the writer is turned
      // into a reader.
      auto region = writer.enter_region(b.field);
      u32 id = b.value;
      ASSERT_TRUE(torvu::visit("Id", id, writer).has_value());
    }
    Visitor reader = ui_test::reader_of(writer, false);
    WindowSizeState state{};
    GripKind kind{};
    const VisitResult r = std::string_view(b.field) == "Kind" ? torvu::visit("Kind", kind, reader)
                                                              : torvu::visit("SizeState", state, reader);
    ASSERT_FALSE(r.has_value());
    // Only the end of the message is compared, so text in front of it does not matter.
    EXPECT_TRUE(r.error().to_string().ends_with(b.error)) << r.error().to_string();
  }
  Visitor nine;
  {
    auto region = nine.enter_region("Grips");
    // Only a length is written and no items follow. The expected error names the length, so the
    // count is checked against the fixed array before items are read into it.
    u32 length = 9;
    ASSERT_TRUE(torvu::visit("Length", length, nine).has_value());
  }
  Visitor nine_reader = ui_test::reader_of(nine, false);
  std::array<Grip, 8> grips = default_grips();
  const VisitResult r = torvu::visit("Grips", grips, nine_reader);
  ASSERT_FALSE(r.has_value());
  EXPECT_TRUE(r.error().to_string().ends_with("Not enough space in static array, got 9, needed 8!"));
}

}  // namespace
}  // namespace torvu
