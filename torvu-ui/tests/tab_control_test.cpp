/*
 * Drives a tab control with pointer input and messages, and checks which tab is active, which
 * content is visible, the order of the headers and the reports sent. The fixture builds the tabs
 * with fixed UUIDs, and its helpers render state as short strings, such as "010" for the middle of
 * three. A request is only queued; settling the interface carries it out and returns the message
 * lines from which the control's own reports are picked. The stored active tab is an index, so
 * removals and drags have to adjust it, and several tests look at exactly that.
 */
#include "torvu-ui/tab_control.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "pointer_test_support.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {
namespace {

// Fixed identifiers let the expected reports be written out as text. The last digit is one more
// than the index: `tab_id(1)` ends in 2. The index must be below 4.
Uuid tab_id(usize i) {
  static const Uuid ids[] = {
      *Uuid::parse("00000000-0000-4000-8000-000000000001"),
      *Uuid::parse("00000000-0000-4000-8000-000000000002"),
      *Uuid::parse("00000000-0000-4000-8000-000000000003"),
      *Uuid::parse("00000000-0000-4000-8000-000000000004"),
  };
  return ids[i];
}

// A 300 x 200 control at the top left of a 640 x 480 interface, with `n` tabs named "Tab0"...;
// the tabs given in `closable` get a close button.
struct TabsFixture : pointer_test::PointerUi {
  // Headers and contents stay in the order they were built, whatever happens to the control later.
  // The control's own tab list changes with drags and removals, so an index here and an index
  // there can mean different tabs.
  std::vector<Handle<UiNode>> headers;
  std::vector<Handle<UiNode>> contents;
  Handle<UiNode> control;

  TabsFixture(usize n, usize initial, std::vector<bool> closable = {}, bool drag = false)
      : PointerUi(glm::vec2(640.0f, 480.0f)) {
    const BuildContext ctx(ui);
    TabControlBuilder builder(WidgetBuilder().with_width(300.0f).with_height(200.0f));
    for (usize i = 0; i < n; ++i) {
      headers.push_back(TextBuilder(WidgetBuilder()).with_text(fmt::format("Tab{}", i)).build(ctx));
      contents.push_back(controls_test::sized(ui, {20.0f, 20.0f}));
      // A `closable` list shorter than the number of tabs is allowed; tabs past its end get no
      // close button.
      std::move(builder).with_tab(TabDefinition{tab_id(i), headers[i], contents[i],
                                                i < closable.size() && closable[i], std::nullopt});
    }
    control = std::move(builder).with_initial_tab(initial).with_tab_drag(drag).build(ctx);
    settle();
  }
  const TabControl& get() const { return *ui.try_get_of<TabControl>(control); }
  // One digit per content in building order. A content whose node has been deleted must not be
  // asked for, so this is not for use after a removal.
  std::string shown() const {
    std::string s;
    for (const Handle<UiNode> c : contents) s += ui.node(c).widget().visibility.get() ? '1' : '0';
    return s;
  }
  // One digit per tab in the control's current order, read from the header decorators. It is
  // separate from the visible content, so a test can notice when the two disagree.
  std::string selected() const {
    std::string s;
    for (const Tab& t : get().tabs)
      s += ui.try_get_of<Decorator>(t.decorator.transmute<UiNode>())->is_selected.get() ? '1' : '0';
    return s;
  }
  // Joins the header texts in the control's current order, for example "Tab1Tab0" after the first
  // two have changed places.
  std::string order() const {
    std::string s;
    for (const Tab& t : get().tabs) s += editors_test::shown_text(ui, t.header_content);
    return s;
  }
  // The control's own reports, as "ActiveTab(Some(...))".
  std::vector<std::string> reports(const std::vector<std::string>& lines) const {
    return pointer_test::starting_with(lines, fmt::format("From {} ", control));
  }
  void request(TabControlMessage m) { ui.send(control, std::move(m)); }
  // The index refers to the current order of the tabs, so after a drag the same number can give
  // another button.
  Handle<UiNode> button(usize i) const { return get().tabs[i].header_button.transmute<UiNode>(); }
};

std::string active(const std::optional<usize>& i) { return i ? std::to_string(*i) : "none"; }

TEST(TabControl, BuiltWithAnInitialTabShowsOnlyItsContent) {
  struct Case {
    usize n, initial;
    const char* shown;
    const char* selected;
    const char* active;
  };
  const Case cases[] = {
      {3, 1, "010", "010", "1"},
      // Past the tabs: nothing shown, nothing selected, and none is stored.
      {2, 5, "00", "00", "none"},
      {2, 2, "00", "00", "none"},
  };
  for (const Case& c : cases) {
    // With two tabs, the initial value 2 is the first one out of range and 5 is well beyond it;
    // both have to end as no active tab and not as the last one.
    TabsFixture f(c.n, c.initial);
    EXPECT_EQ(f.shown(), c.shown) << c.initial;
    EXPECT_EQ(f.selected(), c.selected) << c.initial;
    EXPECT_EQ(active(f.get().active_tab), c.active) << c.initial;
    const Widget& headers = f.ui.node(f.get().headers_container.transmute<UiNode>()).widget();
    EXPECT_EQ(headers.children.size(), c.n);
    EXPECT_EQ(f.ui.node(f.get().content_container.transmute<UiNode>()).widget().children.size(), c.n);
  }
  // A later request for a tab works as usual, and a header drag reads no tab past the list.
  TabsFixture f(2, 5, {}, true);
  f.request(TabControlMessage::ActiveTab{tab_id(1)});
  EXPECT_EQ(f.reports(f.settle()),
            (std::vector<std::string>{"ActiveTab(Some(00000000-0000-4000-8000-000000000002))"}));
  EXPECT_EQ(f.shown(), "01");
  EXPECT_EQ(f.selected(), "01");
  TabsFixture g(2, 5, {}, true);
  g.move_to(g.centre_of(g.button(0)));
  g.press();
  // Moves 5 units past the middle of the second header, because crossing the middle is what makes
  // two headers change places.
  g.move_to(g.centre_of(g.button(1)) + glm::vec2(5.0f, 0.0f));
  // The order is checked before the button is released: headers move during the drag, not at its
  // end.
  EXPECT_EQ(g.order(), "Tab1Tab0");
  EXPECT_EQ(active(g.get().active_tab), "none");
  g.release();
}

TEST(TabControl, HeaderClicksCloseButtonsAndMiddlePresses) {
  TabsFixture f(3, 0, {false, true, false});
  // The active header: the request finds it active and nothing is reported.
  EXPECT_EQ(f.reports(f.click_at(f.centre_of(f.button(0)))), std::vector<std::string>{});
  // Another header activates its tab.
  EXPECT_EQ(f.reports(f.click_at(f.centre_of(f.button(2)))),
            (std::vector<std::string>{"ActiveTab(Some(00000000-0000-4000-8000-000000000003))"}));
  EXPECT_EQ(f.shown(), "001");
  // The close button only asks.
  const Handle<UiNode> close = f.get().tabs[1].close_button.transmute<UiNode>();
  EXPECT_EQ(f.reports(f.click_at(f.centre_of(close))),
            (std::vector<std::string>{"CloseTab(00000000-0000-4000-8000-000000000002)"}));
  EXPECT_EQ(f.get().tabs.size(), 3u);
  EXPECT_EQ(f.shown(), "001");
  // A middle press inside a header asks to close it, closable or not.
  for (const usize i : {0u, 1u}) {
    // Points at the header's content, not at the button around it, so the press has to be noticed
    // from a widget nested inside the header.
    f.move_to(f.centre_of(f.headers[i]));
    // The press alone makes the request. The release that follows lets the next round begin with
    // no button held.
    EXPECT_EQ(f.reports(f.press(MouseButton::middle())),
              (std::vector<std::string>{fmt::format("CloseTab({})", tab_id(i).to_string())}));
    f.release(MouseButton::middle());
  }
}

TEST(TabControl, RemovingTabsMovesTheActiveOne) {
  struct Case {
    usize initial;
    std::vector<usize> removed;
    const char* active;
    std::vector<std::string> reports;
  };
  // Despite its name this holds the UUID of the second tab, which sits at index 0 once the first
  // tab is gone.
  const std::string some0 = "ActiveTab(Some(00000000-0000-4000-8000-000000000002))";
  // The change of the active tab is reported before the removal that caused it. In the last case
  // tabs 1 and 2 go silently past the active tab 0, and only the final removal reports that none
  // is active.
  const Case cases[] = {
      // The active tab at 0 of 3: the new first tab becomes active and is reported.
      {0, {0}, "0", {some0, "RemoveTab(00000000-0000-4000-8000-000000000001)"}},
      // A tab before the active one: the index shifts silently.
      {2, {0}, "1", {"RemoveTab(00000000-0000-4000-8000-000000000001)"}},
      // A tab after it: nothing moves.
      {0, {2}, "0", {"RemoveTab(00000000-0000-4000-8000-000000000003)"}},
      // The last one left: none is active.
      {0,
       {1, 2, 0},
       "none",
       {"RemoveTab(00000000-0000-4000-8000-000000000002)", "RemoveTab(00000000-0000-4000-8000-000000000003)",
        "ActiveTab(None)", "RemoveTab(00000000-0000-4000-8000-000000000001)"}},
  };
  for (const Case& c : cases) {
    TabsFixture f(3, c.initial);
    std::vector<std::string> reports;
    for (const usize r : c.removed) {
      // Each removal is settled before the next is sent, so the reports of the steps cannot mix.
      f.request(TabControlMessage::RemoveTab{tab_id(r)});
      for (std::string& l : f.reports(f.settle())) reports.push_back(l);
    }
    EXPECT_EQ(active(f.get().active_tab), c.active) << c.initial;
    EXPECT_EQ(reports, c.reports) << c.initial;
    // The content widgets of removed tabs have to be deleted along with them.
    for (const usize r : c.removed) EXPECT_EQ(f.ui.try_get(f.contents[r]), nullptr);
  }
  // An unknown UUID changes nothing and gets no answer.
  TabsFixture f(2, 0);
  // The control has the first two identifiers, so the fourth is unknown to it.
  f.request(TabControlMessage::RemoveTab{tab_id(3)});
  EXPECT_EQ(f.reports(f.settle()), std::vector<std::string>{});
  EXPECT_EQ(f.get().tabs.size(), 2u);
}

TEST(TabControl, AddingTabs) {
  TabsFixture f(1, 0);
  const BuildContext ctx(f.ui);
  const Handle<UiNode> header = TextBuilder(WidgetBuilder()).with_text("New").build(ctx);
  const Handle<UiNode> content = controls_test::sized(f.ui, {5.0f, 5.0f});
  f.request(TabControlMessage::AddTab{TabDefinition{tab_id(1), header, content, true, TabUserData::of(7)}});
  EXPECT_EQ(f.reports(f.settle()).size(), 1u);
  ASSERT_EQ(f.get().tabs.size(), 2u);
  // This reference points into the control's tab list, so all reads through it come before the
  // next request, which could change that list.
  const Tab& added = f.get().tabs[1];
  EXPECT_EQ(f.ui.node(added.header_button.transmute<UiNode>()).widget().parent,
            f.get().headers_container.transmute<UiNode>());
  EXPECT_EQ(f.ui.node(content).widget().parent, f.get().content_container.transmute<UiNode>());
  EXPECT_TRUE(added.close_button.is_some());
  EXPECT_EQ(std::any_cast<int>(*added.user_data->value), 7);
  // The debug text is generic and does not reveal the stored value 7.
  EXPECT_EQ(added.user_data->debug(), "User-defined data");
  // Adding a tab does not activate it; the index stays at 0.
  EXPECT_EQ(active(f.get().active_tab), "0");

  // A known UUID: the given widgets are deleted, no tab is added, no answer.
  const Handle<UiNode> header2 = TextBuilder(WidgetBuilder()).with_text("Dup").build(ctx);
  const Handle<UiNode> content2 = controls_test::sized(f.ui, {5.0f, 5.0f});
  // Reuses the UUID of the existing first tab. The new widgets belong to no tab after the refusal,
  // so they would stay in the interface if the control did not delete them.
  f.request(TabControlMessage::AddTab{TabDefinition{tab_id(0), header2, content2, false, std::nullopt}});
  EXPECT_EQ(f.reports(f.settle()), std::vector<std::string>{});
  EXPECT_EQ(f.ui.try_get(header2), nullptr);
  EXPECT_EQ(f.ui.try_get(content2), nullptr);
  EXPECT_EQ(f.get().tabs.size(), 2u);
}

// The first header is dragged while the third tab is active, so a move to the end shifts the
// active tab from index 2 to 1. The check goes by UUID for that reason.
TEST(TabControl, DraggingHeadersReordersThem) {
  struct Case {
    const char* name;
    f32 fraction;  // across the third header, from its left edge
    usize over;
    const char* order;
  };
  // At 0.75 of the third header the pointer has passed the middle of both others, so Tab0 goes
  // last. At 0.25 it has passed only that of the second and lands between them. Inside its own
  // header nothing moves.
  const Case cases[] = {
      {"past the third header's midpoint", 0.75f, 2, "Tab1Tab2Tab0"},
      {"before the third header's midpoint", 0.25f, 2, "Tab1Tab0Tab2"},
      {"within its own header", 0.75f, 0, "Tab0Tab1Tab2"},
  };
  for (const Case& c : cases) {
    TabsFixture f(3, 2, {}, true);
    f.move_to(f.centre_of(f.button(0)));
    f.press();
    // The bounds are copied before the pointer moves, because the move itself rearranges the
    // headers.
    const Rect<f32> r = f.ui.node(f.button(c.over)).widget().screen_bounds();
    f.move_to({r.x() + c.fraction * r.w(), r.y() + 0.5f * r.h()});
    EXPECT_EQ(f.order(), c.order) << c.name;
    // The active tab follows its tab.
    EXPECT_EQ(f.get().tabs[*f.get().active_tab].uuid, tab_id(2)) << c.name;
    f.release();
    // Rebuilds the order from the children of the header container and matches each one to its
    // tab. The tab list and the widgets on screen are separate sequences, and a drag has to
    // reorder both.
    std::string children;
    for (const Handle<UiNode> h : f.ui.node(f.get().headers_container.transmute<UiNode>()).widget().children)
      for (const Tab& t : f.get().tabs)
        if (t.header_container == h) children += editors_test::shown_text(f.ui, t.header_content);
    EXPECT_EQ(children, c.order) << c.name;
  }
  // Without permission nothing moves.
  TabsFixture f(3, 0);
  f.move_to(f.centre_of(f.button(0)));
  f.press();
  f.move_to(f.centre_of(f.button(2)) + glm::vec2(10.0f, 0.0f));
  f.release();
  EXPECT_EQ(f.order(), "Tab0Tab1Tab2");
}

TEST(TabControl, SavedFormReadsBackAndAFilesIndexPastTheTabsNamesNone) {
  TabsFixture f(2, 1, {true, false}, true);
  TabControl source = f.get();
  // User data can hold a value of any type and is not written out. It is set here to show that
  // saving still succeeds and that the loaded tab comes back without it.
  source.tabs[0].user_data = TabUserData::of(std::string("kept out"));
  Visitor writer;
  ASSERT_TRUE(source.visit("TabControl", writer).has_value());
  const std::string text = writer.save_ascii_to_string();
  EXPECT_TRUE(editors_test::keys_in_order(
      text, {"TabControl", "Widget", "Tabs", "Item0", "HeaderButton", "Content", "CloseButton",
             "HeaderContainer", "Decorator", "HeaderContent", "Item1", "ActiveTab", "ContentContainer",
             "HeadersContainer", "ActiveTabBrush"}))
      << text;
  EXPECT_NE(text.find("TabControl[IsTabDragAllowed<bool:true>]"), std::string::npos) << text;
  EXPECT_NE(text.find("Item0[Uuid<uuid:00000000-0000-4000-8000-000000000001>]"), std::string::npos) << text;
  EXPECT_NE(text.find("ActiveTab[IsSome<u8:1>Data<u64:1>]"), std::string::npos) << text;
  Visitor reader = ui_test::reader_of(writer, false);
  TabControl read;
  ASSERT_TRUE(read.visit("TabControl", reader).has_value());
  ASSERT_EQ(read.tabs.size(), 2u);
  EXPECT_EQ(read.active_tab, std::optional<usize>(1));
  EXPECT_TRUE(read.is_tab_drag_allowed);
  for (usize i = 0; i < 2; ++i) {
    Tab expected = source.tabs[i];
    // The expected tab is the source tab minus its user data; everything else has to match.
    expected.user_data.reset();
    EXPECT_EQ(read.tabs[i], expected) << i;
  }
  EXPECT_EQ(read.content_container, source.content_container);
  EXPECT_EQ(read.headers_container, source.headers_container);

  // A file whose index is past its tabs.
  source.active_tab = 7;
  Visitor bad_writer;
  ASSERT_TRUE(source.visit("TabControl", bad_writer).has_value());
  Visitor bad_reader = ui_test::reader_of(bad_writer, false);
  TabControl bad;
  ASSERT_TRUE(bad.visit("TabControl", bad_reader).has_value());
  EXPECT_EQ(bad.active_tab, std::nullopt);
}

}  // namespace
}  // namespace torvu
