/*
 * Exercises the popup through a real UserInterface: requests are queued, handled by draining the
 * queue, and judged by the routed messages, the widget's fields, its screen position and the
 * picking stack. PopupFixture supplies a closed popup, its content and a target, and settle() must
 * run after requests or input before layout is read, since positions come from the update that
 * follows handling. transcript() returns the message lines first and settles afterwards. Later
 * tests cover relaying to an owner, context menus, reflection and the saved form, the last two
 * without any interface.
 */
#include "torvu-ui/popup.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "editors_test_support.hpp"
#include "torvu-ui/border.hpp"

namespace torvu {
namespace {

// Gives a handle the same text that drained message lines use, so expected transcripts are
// composed from live handles and do not depend on node indices.
std::string popup_h(Handle<UiNode> handle) { return fmt::format("{}", handle); }

// A popup of 100 x 40 (a 98 x 38 content in its one-unit border) on a 1000 x 800 screen, with a
// 120 x 20 target at (10, 10).
struct PopupFixture {
  UserInterface ui{glm::vec2(1000.0f, 800.0f)};
  Handle<UiNode> target;
  Handle<UiNode> content;
  Handle<UiNode> popup;

  // Leaves the popup built but closed. The target's position is written straight into its widget
  // and marked as changed, not requested by message, so it only shows after the settling at the
  // end. Tests that need exact positions pass false for smart, which keeps the edge correction out
  // of the result.
  explicit PopupFixture(bool smart = true, bool stays_open = false, bool restrict = true) {
    target = controls_test::sized(ui, {120.0f, 20.0f});
    ui.node_mut(target).widget_mut().desired_local_position.replace_and_mark({10.0f, 10.0f});
    content = controls_test::sized(ui, {98.0f, 38.0f});
    popup = PopupBuilder(WidgetBuilder())
                .with_content(content)
                .stays_open(stays_open)
                .with_smart_placement(smart)
                .with_restrict_picking(restrict)
                .build(BuildContext(ui));
    settle();
  }
  const Popup& get() const { return *ui.try_get_of<Popup>(popup); }
  Popup& get_mut() { return *ui.try_get_of_mut<Popup>(popup); }
  // Alternates layout and message handling because each can give the other work: a message handled
  // in one round changes layout that only the next update computes. The drained lines are dropped
  // here, so a test that wants them has to drain first.
  void settle() {
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.0f);
      ui_test::drain(ui);
    }
  }
  // Every routed message as "To 3:1 Open", then a settled layout.
  std::vector<std::string> transcript() {
    // Drained before settling, since settle() would swallow these lines.
    std::vector<std::string> out = ui_test::drain(ui);
    settle();
    return out;
  }
  void send(PopupMessage m) { ui.send(popup, std::move(m)); }
  glm::vec2 at() const { return ui.node(popup).widget().screen_position(); }
  // A real press at a screen point, as the window system delivers it.
  void press(glm::vec2 point) {
    // The button events carry no position, so the cursor has to be moved to the point before the
    // press.
    ui.process_os_event(UiInputEvent::CursorMoved{point});
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Pressed});
    ui.process_os_event(UiInputEvent::MouseInput{MouseButton::left(), ButtonState::Released});
  }
  // The events name no target widget. Tests using this rely on the keyboard focus being inside the
  // popup, which opening it arranges.
  void key(KeyCode code) {
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Pressed, ""});
    ui.process_os_event(UiInputEvent::KeyboardInput{code, ButtonState::Released, ""});
  }
};

TEST(Popup, BuiltClosedWithTheBuilderDefaultsAndTheRegistryDefault) {
  UserInterface ui(glm::vec2(400.0f, 300.0f));
  const Handle<UiNode> built = PopupBuilder(WidgetBuilder()).build(BuildContext(ui));
  const Popup& p = *ui.try_get_of<Popup>(built);
  EXPECT_FALSE(p.widget.visibility.get());
  EXPECT_TRUE(p.widget.handle_os_events);
  EXPECT_FALSE(p.is_open.get());
  EXPECT_EQ(p.placement.get(), Placement::cursor());
  EXPECT_TRUE(p.smart_placement.get());
  EXPECT_TRUE(p.restrict_picking.get());
  EXPECT_FALSE(p.stays_open.get());
  // The builder was given no placement, yet its default still counts as a modified value.
  EXPECT_TRUE(p.placement.is_modified());
  ASSERT_NE(ui.try_get_of<Border>(p.body.get()), nullptr);
  EXPECT_EQ(ui.node(p.body.get()).widget().foreground.get().debug(),
            style_brush(ui.style, "Global.Brush.Darkest").debug());

  // A default-constructed popup differs from a built one: left-top with no target in place of the
  // cursor, and smart placement and picking restriction off. The builder, not the type, turns
  // these on.
  const Popup blank;
  EXPECT_EQ(blank.placement.get(), Placement::left_top({}));
  EXPECT_FALSE(blank.smart_placement.get() || blank.restrict_picking.get() || blank.stays_open.get() ||
               blank.is_open.get());

  UserInterface registry_ui(glm::vec2(400.0f, 300.0f));
  const WidgetConstructor c = Popup::constructor();
  ASSERT_EQ(c.variants.size(), 1u);
  EXPECT_EQ(c.variants[0].name, "Popup");
  EXPECT_EQ(c.group, "Layout");
  // The registry's constructor builds into the interface it is given and goes through the
  // builder's defaults, as the smart placement checked below shows.
  const Handle<UiNode> made = *c.variants[0].constructor(registry_ui).as_handle();
  EXPECT_EQ(registry_ui.node(made).widget().name.as_str(), "Popup");
  EXPECT_TRUE(registry_ui.try_get_of<Popup>(made)->smart_placement.get());
}

TEST(Popup, OpenAndCloseTranscripts) {
  PopupFixture f(false);
  // The default placement is the cursor, so the cursor must have a known position before the popup
  // opens.
  f.ui.process_os_event(UiInputEvent::CursorMoved{{300.0f, 200.0f}});
  f.settle();
  const std::string p = popup_h(f.popup);
  const std::string c = popup_h(f.content);
  f.send(PopupMessage::Open{});
  // Queued before the first request has been handled. It still passes through as a message, but
  // finds the popup open and causes no second answer, focus change or stack entry.
  f.send(PopupMessage::Open{});
  const std::vector<std::string> opened = f.transcript();
  const std::vector<std::string> expected_open = {
      "To " + p + " Open",
      "To " + p + " Open",
      "To " + p + " Visibility(true)",
      "To " + p + " Topmost",
      "To " + p + " DesiredPosition([300.0, 200.0])",
      "To " + c + " Focus",
      "From " + p + " Open",
  };
  // Guards the iterator range below, which takes the first seven lines; further lines may follow
  // them.
  ASSERT_GE(opened.size(), expected_open.size());
  EXPECT_EQ(std::vector<std::string>(opened.begin(), opened.begin() + 7), expected_open);
  EXPECT_EQ(std::count(opened.begin(), opened.end(), "From " + p + " Open"), 1);
  // Opening focuses the content, not the popup itself, so keys pressed next start inside it.
  EXPECT_EQ(f.ui.keyboard_focus_node, f.content);
  EXPECT_EQ(f.at(), glm::vec2(300.0f, 200.0f));
  ASSERT_EQ(f.ui.picking_stack.size(), 1u);
  EXPECT_EQ(f.ui.picking_stack[0], (RestrictionEntry{f.popup, false}));

  // Closing: focus to the entry now on top, the capture let go.
  const Handle<UiNode> below = controls_test::sized(f.ui, {10.0f, 10.0f});
  // Put at the front, below the popup's own entry, so that closing removes the last entry and
  // leaves this one on top to receive the focus.
  f.ui.picking_stack.insert(f.ui.picking_stack.begin(), RestrictionEntry{below, true});
  // Set by hand, as opening does not capture the mouse; closing has to release a capture held by
  // the popup.
  f.ui.captured_node = f.popup;
  f.send(PopupMessage::Close{});
  f.send(PopupMessage::Close{});
  const std::vector<std::string> closed = f.transcript();
  const std::vector<std::string> expected_close = {
      "To " + p + " Close",
      "To " + p + " Close",
      "To " + p + " Visibility(false)",
      "To " + popup_h(below) + " Focus",
      "From " + p + " Close",
  };
  ASSERT_GE(closed.size(), expected_close.size());
  EXPECT_EQ(std::vector<std::string>(closed.begin(), closed.begin() + 5), expected_close);
  // Only the popup's own entry goes; the one below it is left as it was.
  EXPECT_EQ(f.ui.picking_stack, (std::vector<RestrictionEntry>{{below, true}}));
  EXPECT_TRUE(f.ui.captured_node.is_none());
  EXPECT_EQ(f.ui.keyboard_focus_node, below);
  EXPECT_FALSE(f.ui.node(f.popup).widget().visibility.get());
}

TEST(Popup, ContentPlacementAndOwnerRequests) {
  PopupFixture f;
  const std::string p = popup_h(f.popup);
  const Handle<UiNode> other = controls_test::sized(f.ui, {5.0f, 5.0f});
  // The content it already holds is no change: the request is the sole line, with no removal, link
  // or answer.
  f.send(PopupMessage::Content{f.content});
  EXPECT_EQ(f.transcript(), (std::vector<std::string>{"To " + p + " Content(" + popup_h(f.content) + ")"}));
  f.send(PopupMessage::Content{other});
  const std::vector<std::string> replaced = f.transcript();
  // The order matters: the old content is removed, the new one is linked to the body, and the
  // answer comes last, when the swap has been requested in full. Later lines are not compared.
  EXPECT_EQ(std::vector<std::string>(replaced.begin(), replaced.begin() + 4),
            (std::vector<std::string>{
                "To " + p + " Content(" + popup_h(other) + ")", "To " + popup_h(f.content) + " Remove",
                "To " + popup_h(other) + " LinkWith(" + popup_h(f.get().body.get()) + ")",
                "From " + p + " Content(" + popup_h(other) + ")"}));
  // Replacing destroys the old content, so the fixture's content handle is stale for the rest of
  // this test.
  EXPECT_EQ(f.ui.try_get(f.content), nullptr);
  EXPECT_EQ(f.ui.node(other).widget().parent, f.get().body.get());

  // An equal placement is no change; a NaN position never equals, so it always applies.
  const auto answers = [&](Placement placement) {
    f.send(PopupMessage::Placement{placement});
    const std::vector<std::string> seen = f.transcript();
    // A line starting with "From" is the popup's answer, sent when the placement changed, so the
    // count tells change from no change.
    return std::count_if(seen.begin(), seen.end(),
                         [](const std::string& s) { return s.starts_with("From"); });
  };
  EXPECT_EQ(answers(Placement::cursor()), 0);
  // The target takes part in the comparison although a cursor placement does not use it for the
  // position, so adding one is a change.
  EXPECT_EQ(answers(Placement::cursor(f.target)), 1);
  EXPECT_EQ(answers(Placement::cursor(f.target)), 0);
  EXPECT_EQ(answers(Placement::at({1.0f, 2.0f})), 1);
  EXPECT_EQ(answers(Placement::at({1.0f, 2.0f})), 0);
  const f32 nan = std::nanf("");
  EXPECT_EQ(answers(Placement::at({nan, nan})), 1);
  EXPECT_EQ(answers(Placement::at({nan, nan})), 1);

  // Owner: set silently; the popup itself or a widget inside it is refused.
  f.send(PopupMessage::Owner{f.target});
  // From then on the owner gets copies, the Owner request's own included.
  EXPECT_EQ(f.transcript(),
            (std::vector<std::string>{"To " + p + " Owner(" + popup_h(f.target) + ")",
                                      "To " + popup_h(f.target) + " RelayedMessage(UiMessage(To:(" + p +
                                          "),full cycle):Owner(" + popup_h(f.target) + "))"}));
  EXPECT_EQ(f.get().owner, f.target);
  // By now the second content has replaced the first, so these are the popup, its body and a node
  // below the body. Each refusal leaves the earlier owner in place.
  for (const Handle<UiNode> inside : {f.popup, f.get().body.get(), other}) {
    f.send(PopupMessage::Owner{inside});
    f.transcript();
    EXPECT_EQ(f.get().owner, f.target);
  }
}

TEST(Popup, PlacementsFromLiveAndStaleTargets) {
  using K = Placement::Kind;
  // Where the popup must end up for one kind of placement, with the target alive and after it was
  // removed.
  struct Case {
    K kind;
    glm::vec2 live;
    glm::vec2 stale;
  };
  // A live target gives its own corners and centre: it spans (10, 10) to (130, 30), so the right
  // is 10 + 120 = 130 and the centre is (10 + 60, 10 + 10). With a stale target the popup is
  // aligned within the screen by its own size of 100 x 40: right 1000 - 100 = 900, bottom 800 - 40
  // = 760, centre (900 / 2, 760 / 2) = (450, 380). The cursor and a given position do not depend
  // on the target.
  const Case cases[] = {
      {K::LeftTop, {10, 10}, {0, 0}},          {K::RightTop, {130, 10}, {900, 0}},
      {K::Center, {70, 20}, {450, 380}},       {K::LeftBottom, {10, 30}, {0, 760}},
      {K::RightBottom, {130, 30}, {900, 760}}, {K::Cursor, {300, 200}, {300, 200}},
      {K::Position, {55, 66}, {55, 66}},
  };
  for (const Case& c : cases) {
    for (const bool stale : {false, true}) {
      // Built anew for each case, since a stale case destroys the target. Smart placement is off
      // so that the raw position is seen.
      PopupFixture f(false);
      f.ui.process_os_event(UiInputEvent::CursorMoved{{300.0f, 200.0f}});
      // Opened once first, so that the popup has a size of its own.
      f.send(PopupMessage::Open{});
      f.settle();
      f.send(PopupMessage::Close{});
      f.settle();
      // Removed before the placement is sent, so the popup receives a handle that no longer leads
      // to a node.
      if (stale) f.ui.remove_node(f.target);
      // The point (55, 66) counts for the Position kind only; the other expected results show no
      // trace of it.
      f.send(PopupMessage::Placement{Placement::of(c.kind, f.target, {55.0f, 66.0f})});
      f.send(PopupMessage::Open{});
      f.settle();
      EXPECT_EQ(f.at(), stale ? c.stale : c.live) << static_cast<int>(c.kind) << " stale " << stale;
    }
  }
}

TEST(Popup, SmartPlacementCorrectsOnlyTheRightAndBottomEdges) {
  // The popup is 100 x 40. Opened at x 950 it would reach 1050, 50 past the screen, so it moves
  // back to 900; at y 790 it would reach 830 and moves to 760. The x of -20 stays, since the left
  // edge is not corrected, and a popup that fits is not moved.
  const std::pair<glm::vec2, glm::vec2> cases[] = {
      {{950.0f, 100.0f}, {900.0f, 100.0f}},
      {{-20.0f, 790.0f}, {-20.0f, 760.0f}},
      {{5.0f, 5.0f}, {5.0f, 5.0f}},
  };
  for (const auto& [opened_at, placed_at] : cases) {
    PopupFixture f(true);
    f.send(PopupMessage::Placement{Placement::at(opened_at)});
    f.send(PopupMessage::Open{});
    f.settle();
    EXPECT_EQ(f.at(), placed_at);
  }
}

TEST(Popup, OutsidePressesCloseUnlessItStaysOpen) {
  for (const bool stays_open : {false, true}) {
    PopupFixture f(false, stays_open);
    // Here the popup covers x 200 to 300 and y 100 to 140, which the presses below probe at its
    // edge.
    f.send(PopupMessage::Placement{Placement::at({200.0f, 100.0f})});
    f.send(PopupMessage::Open{});
    f.settle();
    f.press({300.0f, 140.0f});  // the bottom-right corner is inside
    f.settle();
    EXPECT_TRUE(f.get().is_open.get());
    // One unit past the right edge is already outside. A popup that stays open ignores the press,
    // the other closes.
    f.press({301.0f, 140.0f});
    f.settle();
    EXPECT_EQ(f.get().is_open.get(), stays_open);
    // Closing also takes the entry off the picking stack; left there, it would go on restricting
    // picking for a popup no longer shown.
    if (!stays_open) {
      EXPECT_TRUE(f.ui.picking_stack.empty());
    }
  }
}

TEST(Popup, StackedRestrictingPopupsCloseTopFirst) {
  PopupFixture f(false);
  const Handle<UiNode> second_content = controls_test::sized(f.ui, {48.0f, 48.0f});
  const Handle<UiNode> second = PopupBuilder(WidgetBuilder())
                                    .with_content(second_content)
                                    .with_smart_placement(false)
                                    .build(BuildContext(f.ui));
  // Opened in this order so that the second popup's entry lies on top. Their places are far apart,
  // so one point can be outside both.
  f.send(PopupMessage::Placement{Placement::at({100.0f, 100.0f})});
  f.send(PopupMessage::Open{});
  f.ui.send(second, PopupMessage(PopupMessage::Placement{Placement::at({500.0f, 500.0f})}));
  f.ui.send(second, PopupMessage(PopupMessage::Open{}));
  f.settle();
  ASSERT_EQ(f.ui.picking_stack.size(), 2u);
  // Outside both popups, yet one press closes just the top one: the popup below must not react to
  // it as well.
  f.press({900.0f, 50.0f});
  f.settle();
  EXPECT_FALSE(f.ui.try_get_of<Popup>(second)->is_open.get());
  EXPECT_TRUE(f.get().is_open.get());
  EXPECT_EQ(f.ui.keyboard_focus_node, f.popup);  // the popup of the new top entry
  // The same press again now reaches the remaining popup, whose entry has become the top one.
  f.press({900.0f, 50.0f});
  f.settle();
  EXPECT_FALSE(f.get().is_open.get());
  EXPECT_TRUE(f.ui.picking_stack.empty());
}

TEST(Popup, EscapeClosesAndUnhandledMessagesAreRelayedToTheOwner) {
  // Built to stay open, so that Escape is what closes it and not an outside press.
  PopupFixture f(false, true);
  const Handle<UiNode> owner = controls_test::sized(f.ui, {5.0f, 5.0f});
  f.send(PopupMessage::Owner{owner});
  f.send(PopupMessage::Open{});
  const std::vector<std::string> opened = f.transcript();
  // The owner gets copies of what passed unhandled, the popup's own requests and answers too.
  const auto relayed_of = [&](const std::vector<std::string>& seen, const std::string& what) {
    // A relayed copy prints as "RelayedMessage(UiMessage(To:(...),full cycle):Open)". Searching
    // with the leading "):" ties the name to the inner message, and the prefix keeps out copies
    // sent to other nodes.
    return std::count_if(seen.begin(), seen.end(), [&](const std::string& s) {
      return s.starts_with("To " + popup_h(owner) + " RelayedMessage(") && s.find(what) != std::string::npos;
    });
  };
  EXPECT_EQ(relayed_of(opened, "):Open"), 2);  // the request and its answer
  // Copies are not wrapped and relayed in turn.
  EXPECT_EQ(relayed_of(opened, "):RelayedMessage("), 0);
  // A precondition for the key press below, which goes to the focused node.
  ASSERT_EQ(f.ui.keyboard_focus_node, f.content);

  // Escape in the focused content closes even a popup that stays open; the key is not relayed.
  f.key(KeyCode::Escape);
  const std::vector<std::string> escaped = f.transcript();
  EXPECT_FALSE(f.get().is_open.get());
  EXPECT_EQ(relayed_of(escaped, "KeyDown"), 0);
  EXPECT_EQ(relayed_of(escaped, "):Close"), 2);

  // A handled message is not relayed.
  f.ui.send_handled(f.popup, WidgetMessage(WidgetMessage::Width{10.0f}));
  EXPECT_EQ(relayed_of(f.transcript(), "Width"), 0);
  f.ui.send(f.popup, WidgetMessage(WidgetMessage::Width{11.0f}));
  EXPECT_EQ(relayed_of(f.transcript(), "Width"), 1);
}

// A right-click opens a widget's context popup at the cursor; Escape closes it.
TEST(Popup, ARightClickOpensTheContextPopupAtTheCursor) {
  PopupFixture f(false);
  const Handle<UiNode> inner = controls_test::sized(f.ui, {20.0f, 10.0f});
  // The press lands on this child, which has no context menu of its own, so the menu has to be
  // found on its parent.
  ui_test::link(f.ui, inner, f.target);
  f.ui.node_mut(f.target).widget_mut().context_menu = RcUiNodeHandle(f.popup, f.ui.sender());
  f.settle();
  f.ui.process_os_event(UiInputEvent::CursorMoved{{15.0f, 15.0f}});
  f.ui.process_os_event(UiInputEvent::MouseInput{MouseButton::right(), ButtonState::Pressed});
  f.ui.process_os_event(UiInputEvent::MouseInput{MouseButton::right(), ButtonState::Released});
  f.settle();
  EXPECT_TRUE(f.get().is_open.get());
  EXPECT_EQ(f.at(), glm::vec2(15.0f, 15.0f));
  // The two nodes are kept apart: the widget holding the context menu becomes the placement's
  // target, replacing the one the popup had, while the owner is the node under the cursor.
  EXPECT_EQ(f.get().placement.get(), Placement::cursor(f.target));
  EXPECT_EQ(f.get().owner, inner);
  f.key(KeyCode::Escape);
  f.settle();
  EXPECT_FALSE(f.get().is_open.get());
}

// An owner at or below the popup would get each relayed copy back and relay it again for ever.
TEST(Popup, RelayedMessagesAreNeverRelayedAgain) {
  PopupFixture f(false);
  // Written into the field directly, because an Owner request naming the popup itself is refused.
  f.get_mut().owner = f.popup;  // as a UI file may hold it
  f.send(PopupMessage::Open{});
  // The loops below stop at a hundred messages, so an endless relay fails the test and does not
  // hang it.
  usize count = 0;
  while (f.ui.poll_message()) ASSERT_LT(++count, 100u);
  // The content lies inside the popup, so a copy sent to it travels up through the popup again, a
  // longer way to the same loop.
  f.get_mut().owner = f.content;
  f.send(PopupMessage::Close{});
  count = 0;
  while (f.ui.poll_message()) ASSERT_LT(++count, 100u);
  EXPECT_FALSE(f.get().is_open.get());
}

// A saved interface whose picking stack already ends with the closed popup.
TEST(Popup, OpeningDoesNotPushItsEntryTwice) {
  PopupFixture f(false);
  // Equal to the entry that opening would push. Opening has to find it on top and leave the stack
  // at one entry, or one close would leave a stale entry behind.
  f.ui.picking_stack.push_back(RestrictionEntry{f.popup, false});
  f.send(PopupMessage::Open{});
  f.settle();
  EXPECT_TRUE(f.get().is_open.get());
  EXPECT_EQ(f.ui.picking_stack.size(), 1u);
}

// Only the current kind's fields are listed, named after the kind.
TEST(Popup, ReflectsThePlacementOfItsCurrentKind) {
  // Lists each field as "name=display name". The fields are lent to the callback as a span, so the
  // texts are copied into strings there.
  const auto fields_of = [](const auto& value) {
    std::vector<std::string> names;
    ReflectRef::of(value).fields_ref([&](std::span<const FieldRef> fields) {
      for (const FieldRef& f : fields)
        names.push_back(std::string(f.name()) + "=" + std::string(f.descriptor->display_name));
    });
    return names;
  };
  // Kinds holding just a target name it by position, as "@0"; Position holds two values and names
  // both.
  EXPECT_EQ(fields_of(Placement::left_top(Handle<UiNode>(3, 1))), (std::vector<std::string>{"LeftTop@0=0"}));
  EXPECT_EQ(fields_of(Placement::cursor()), (std::vector<std::string>{"Cursor@0=0"}));
  EXPECT_EQ(fields_of(Placement::at({1.0f, 2.0f})),
            (std::vector<std::string>{"Position@position=Position", "Position@target=Target"}));
  EXPECT_EQ(ReflectRef::of(Placement::cursor()).doc(), "Defines a method of popup placement.");
  EXPECT_EQ(fields_of(Popup()),
            (std::vector<std::string>{"widget=Widget", "placement=Placement", "stays_open=Stays Open",
                                      "is_open=Is Open", "content=Content", "body=Body",
                                      "smart_placement=Smart Placement", "owner=Owner",
                                      "restrict_picking=Restrict Picking"}));
}

TEST(Popup, SavedFormsReadBackAndUnknownPlacementsAreRefused) {
  Popup source;
  source.placement = InheritableVariable<Placement>(Placement::right_top(Handle<UiNode>(3, 1)));
  source.stays_open = InheritableVariable<bool>(true);
  source.content = InheritableVariable<Handle<UiNode>>(Handle<UiNode>(4, 2));
  source.owner = Handle<UiNode>(5, 1);
  Visitor writer;
  // A value put into a fresh variable counts as modified, which is why it is written at all.
  ASSERT_TRUE(source.placement.visit("Placement", writer).has_value());
  // The kind is stored as a number, 1 for RightTop, and its target under the field name "0": the
  // handle (3, 1) becomes Index 3 and Generation 1.
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tPlacement[Flags<u8:1>]\n\t{\n\t\tValue[Id<u32:1>]\n\t\t{\n"
            "\t\t\t0[Index<u32:3>Generation<u32:1>]{}\n\t\t}\n\t}\n}\n");

  // One kind with just a target and one with a position as well, so both layouts of the saved form
  // are read back.
  for (const Placement placement :
       {Placement::right_top(Handle<UiNode>(3, 1)), Placement::at({1.5f, -2.0f}, Handle<UiNode>(7, 1))}) {
    source.placement = InheritableVariable<Placement>(placement);
    for (const bool binary : {false, true}) {
      Visitor saver;
      ASSERT_TRUE(source.visit("Popup", saver).has_value());
      EXPECT_TRUE(editors_test::keys_in_order(
          saver.save_ascii_to_string(), {"Widget", "Placement", "StaysOpen", "IsOpen", "Content", "Body",
                                         "SmartPlacement", "Owner", "RestrictPicking"}));
      Visitor reader = ui_test::reader_of(saver, binary);
      // Starts from the defaults, which differ from each value checked below, so a field that was
      // not read would show.
      Popup read;
      ASSERT_TRUE(read.visit("Popup", reader).has_value());
      EXPECT_EQ(read.placement.get(), placement);
      EXPECT_TRUE(read.stays_open.get());
      EXPECT_EQ(read.content.get(), Handle<UiNode>(4, 2));
      EXPECT_EQ(read.owner, Handle<UiNode>(5, 1));
    }
  }

  Visitor bad;
  {
    // The region stays open until the block ends, which places the ID inside it and closes it
    // before the data is read.
    auto region = bad.enter_region("Placement");
    // No placement kind has this ID, so reading must fail with an error and not fall back to some
    // kind.
    u32 id = 7;
    ASSERT_TRUE(torvu::visit("Id", id, bad).has_value());
  }
  Visitor bad_reader = ui_test::reader_of(bad, false);
  Placement placement;
  const VisitResult result = placement.visit("Placement", bad_reader);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().to_string().ends_with("Unknown ID for type `Placement`: `7`"));
}

}  // namespace
}  // namespace torvu
