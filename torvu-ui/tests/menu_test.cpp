/*
 * Runs menu bars, nested sub-menus and free context menus through simulated pointer and keyboard
 * input, and checks which items open, get selected and report clicks. Menus builds named items and
 * records their messages; Bar and Free arrange them into a bar with three levels and into a
 * context menu on a widget. Input turns into messages that the widgets handle while the interface
 * settles, so state and transcript are read after that. Most fixtures clear the transcript once
 * built, and tests clear it again before the step they examine. Further tests call the navigation
 * and chain-walking functions directly, damage the links between menus on purpose, and check the
 * saved forms and constructors.
 */
#include "torvu-ui/menu.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "menu_test_support.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/vector_image.hpp"

namespace torvu {
namespace {

using Lines = std::vector<std::string>;

// Item lists hold handles typed to menu items.
std::vector<Handle<MenuItem>> menu_item_handles(const std::vector<Handle<UiNode>>& items) {
  std::vector<Handle<MenuItem>> out;
  // The handles are merely retyped. Nothing here checks that a node really is a menu item, so that
  // is up to the caller.
  for (const Handle<UiNode> item : items) out.push_back(item.transmute<MenuItem>());
  return out;
}

// Recording is switched on in the base constructor, before a derived fixture builds its first
// item. Handles must be alive for the accessors, which dereference their lookups unchecked.
class Menus : public menu_test::Driven {
 public:
  Menus() { record<MenuMessage, MenuItemMessage>(); }

  // Sub-items have to exist before their parent, so menus are put together from the innermost
  // level outwards. The label serves as widget name, shown text and transcript name.
  Handle<UiNode> item(std::string label, std::vector<Handle<UiNode>> subs = {}, bool clickable = false) {
    const Handle<UiNode> h = MenuItemBuilder(WidgetBuilder().with_name(label))
                                 .with_content(MenuItemContent::Text{label, "", {}, true})
                                 .with_items(std::move(subs))
                                 .with_clickable_when_not_empty(clickable)
                                 .build(ctx());
    name(h, label);
    // The pop-up of an item gets a name of its own, so its messages can be told from those of the
    // item: the one of File is called File menu.
    name(get(h).items_panel.get(), label + " menu");
    return h;
  }
  const MenuItem& get(Handle<UiNode> h) const { return *ui.try_get_of<MenuItem>(h); }
  MenuItem& get_mut(Handle<UiNode> h) { return *ui.try_get_of_mut<MenuItem>(h); }
  // An item does not store whether it is open; the answer is read from its pop-up, so a test sees
  // what is really shown.
  bool opened(Handle<UiNode> h) const { return MenuItem::is_opened(get(h).items_panel.get(), ui); }
  bool selected(Handle<UiNode> h) const { return get(h).is_selected.get(); }
  // Gives write access to the pop-up, which lets tests bend parent_menu_item into a loop or point
  // it at nothing.
  ContextMenu& sub_menu(Handle<UiNode> h) {
    return *ui.try_get_of_mut<ContextMenu>(get(h).items_panel.get());
  }
};

// File [New, Open, Recent [A, B]], Edit [Find [Find Next, Find Previous], Replace], View.
struct Bar : Menus {
  Handle<UiNode> a, b, new_item, open, recent, file, find_next, find_previous, find, replace, edit, view, bar;

  // Leaves come first, then the items that contain them, and the bar last. The closing settle()
  // and take() leave the tests with an empty transcript and no open menu.
  explicit Bar(bool restrict = false) {
    a = item("A");
    b = item("B");
    new_item = item("New");
    open = item("Open");
    recent = item("Recent", {a, b});
    file = item("File", {new_item, open, recent});
    find_next = item("Find Next");
    find_previous = item("Find Previous");
    find = item("Find", {find_next, find_previous});
    replace = item("Replace");
    edit = item("Edit", {find, replace});
    view = item("View");
    // A bar opens its sub-menus below its items, as applications set it.
    for (const Handle<UiNode> top : {file, edit, view})
      get_mut(top).placement.replace_and_mark(MenuItemPlacement::Bottom);
    bar = MenuBuilder(WidgetBuilder().with_width(800.0f))
              .with_items({file, edit, view})
              .with_restrict_picking(restrict)
              .build(ctx());
    name(bar, "Bar");
    settle();
    take();
  }
  const Menu& menu() const { return *ui.try_get_of<Menu>(bar); }
};

TEST(MenuBar, PressesToggleTheBarAndHoverOpensOnlyWhileActive) {
  Bar f;
  // While the bar is inactive, hovering neither opens nor selects. The first press below is what
  // arms it.
  f.hover(f.edit);
  EXPECT_FALSE(f.opened(f.edit));
  EXPECT_FALSE(f.selected(f.edit));
  f.take();

  f.press(f.file);
  // The first line comes from the pointer leaving Edit on its way to File. The bar is activated
  // before the item opens, and the item is selected last.
  EXPECT_EQ(f.take(),
            (Lines{"To Edit Select(false)", "To Bar Activate", "To File Open", "To File Select(true)"}));
  EXPECT_TRUE(f.menu().active);
  EXPECT_TRUE(f.opened(f.file));
  f.release();
  EXPECT_TRUE(f.opened(f.file)) << "a release on an item with sub-items keeps the menu";
  f.take();

  // Moving on to the next top-level item swaps the sub-menus.
  f.hover(f.edit);
  // Edit opens before File closes. Closing File with deselect then passes on to its own items, so
  // New, Open and Recent each get a Close as well, and nothing stays selected in the hidden menu.
  EXPECT_EQ(f.take(), (Lines{"To Edit Open", "To File Close { deselect: true }", "To Edit Select(true)",
                             "To File Select(false)", "To New Close { deselect: true }",
                             "To Open Close { deselect: true }", "To Recent Close { deselect: true }"}));
  EXPECT_TRUE(f.opened(f.edit));
  EXPECT_FALSE(f.opened(f.file));
  EXPECT_FALSE(f.selected(f.file));

  // A second press on the open item closes it and the bar.
  f.press(f.edit);
  EXPECT_FALSE(f.menu().active);
  EXPECT_FALSE(f.opened(f.edit));
  EXPECT_FALSE(f.selected(f.edit));
  const Lines closed = f.take();
  // Compares the first two lines alone: the item closes and then the bar goes inactive. What
  // follows while the sub-items close is left open here.
  EXPECT_EQ(std::vector<std::string>(closed.begin(), closed.begin() + 2),
            (Lines{"To Edit Close { deselect: true }", "To Bar Deactivate"}));

  // A press outside the bar and its sub-menus deactivates it.
  f.press(f.file);
  ASSERT_TRUE(f.menu().active);
  // The point lies far below the bar, away from the items and their sub-menus, so the press hits
  // none of them.
  f.move_to({400.0f, 500.0f});
  f.button(MouseButton::left(), ButtonState::Pressed);
  EXPECT_FALSE(f.menu().active);
  EXPECT_FALSE(f.opened(f.file));
}

TEST(MenuBar, ThreeLevelsByPointerAndKeysEndInOneClick) {
  Bar f(true);
  // Remembered so that the test can show that the whole round trip gives the stack back as it was.
  const usize stack = f.ui.picking_stack.size();
  f.press(f.file);
  f.release();
  // One entry for the active bar; the opened sub-menu adds none of its own.
  EXPECT_EQ(f.ui.picking_stack.size(), stack + 1);
  f.hover(f.edit);
  // The keys act on the menu that hovering opened. Nothing is selected in it yet, so ArrowDown
  // takes the first item, Find.
  f.key(KeyCode::ArrowDown);
  EXPECT_TRUE(f.selected(f.find));
  // ArrowRight opens the sub-menu, selects its first item and moves the keyboard focus there,
  // which is why the Enter below reaches Find Next.
  f.key(KeyCode::ArrowRight);
  EXPECT_TRUE(f.opened(f.find));
  EXPECT_TRUE(f.selected(f.find_next));
  EXPECT_EQ(f.ui.keyboard_focus_node, f.find_next);
  f.take();
  f.key(KeyCode::Enter);
  EXPECT_EQ(f.count("From Find Next Click"), 1u);
  const Lines lines = f.take();
  // The ending matches To and From lines of every recorded item, so a click passed on to Find,
  // Edit or the bar would raise the count above one.
  EXPECT_EQ(
      std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.ends_with("Click"); }),
      1);
  EXPECT_FALSE(f.menu().active);
  EXPECT_EQ(f.ui.picking_stack.size(), stack);
  for (const Handle<UiNode> h : {f.file, f.edit, f.find}) EXPECT_FALSE(f.opened(h)) << f.name_of(h);
}

TEST(MenuBar, EnterAndEscapeInTheBar) {
  Bar f;
  f.press(f.file);
  f.release();
  f.key(KeyCode::ArrowDown);
  ASSERT_TRUE(f.selected(f.new_item));
  f.take();
  f.key(KeyCode::Enter);
  EXPECT_EQ(f.count("From New Click"), 1u);
  EXPECT_FALSE(f.menu().active);

  // Enter clicks an item with sub-items too.
  f.press(f.file);
  f.release();
  // New is still selected from the first round, so a single ArrowUp wraps to the last item,
  // Recent. With nothing selected the key would pick the first item instead.
  f.key(KeyCode::ArrowUp);
  ASSERT_TRUE(f.selected(f.recent));
  f.take();
  f.key(KeyCode::Enter);
  EXPECT_EQ(f.count("From Recent Click"), 1u);
  EXPECT_FALSE(f.menu().active);

  // Escape at the bar deactivates it; ArrowUp there changes nothing.
  f.ui.send(f.bar, MenuMessage(MenuMessage::Activate{}));
  f.ui.send(f.file, MenuItemMessage(MenuItemMessage::Select{true}));
  f.settle();
  f.take();
  f.key(KeyCode::ArrowUp);
  EXPECT_TRUE(f.menu().active);
  EXPECT_TRUE(f.selected(f.file));
  f.key(KeyCode::Escape);
  EXPECT_FALSE(f.menu().active);
}

// Activation pushes one restriction entry, also over a saved interface whose stack already ends
// with the inactive bar.
TEST(MenuBar, OneRestrictionEntryPerActivation) {
  Bar f(true);
  f.ui.send(f.bar, MenuMessage(MenuMessage::Activate{}));
  // The second activation finds the bar already active and must not push again. Otherwise the
  // single Deactivate below would leave an entry behind that keeps restricting the pointer.
  f.ui.send(f.bar, MenuMessage(MenuMessage::Activate{}));
  f.settle();
  EXPECT_EQ(f.ui.picking_stack, (std::vector<RestrictionEntry>{{f.bar, false}}));
  f.ui.send(f.bar, MenuMessage(MenuMessage::Deactivate{}));
  f.settle();
  EXPECT_TRUE(f.ui.picking_stack.empty());

  // Imitates the loaded state by hand: the bar's entry is on the stack although the bar is
  // inactive. Activating has to reuse the entry, so the size stays 1.
  f.ui.picking_stack.push_back(RestrictionEntry{f.bar, false});
  f.ui.send(f.bar, MenuMessage(MenuMessage::Activate{}));
  f.settle();
  EXPECT_TRUE(f.menu().active);
  EXPECT_EQ(f.ui.picking_stack.size(), 1u);
}

TEST(KeyboardNavigation, ArrowKeysOverAList) {
  struct Case {
    std::string_view name;
    NavigationDirection direction;
    // Empty means that no item is selected before the key.
    std::optional<usize> selected;
    std::vector<usize> disabled;
    usize count;
    KeyCode key;
    // The expected return value of keyboard_navigation, which tells whether the key was used. It
    // can be true while the selection stays where it was.
    bool consumed;
    std::optional<usize> after;
  };
  using D = NavigationDirection;
  // From 0 with 1 and 2 disabled, ArrowDown ends at 3. With every other item disabled the search
  // comes round to 1 again and still uses the key. Disabled items are skipped when stepping, but
  // with no selection the first item is taken even when disabled. In a horizontal list ArrowUp is
  // used without moving the selection.
  const Case cases[] = {
      {"wraps to the first", D::Vertical, 3, {}, 4, KeyCode::ArrowDown, true, 0},
      {"wraps to the last", D::Vertical, 0, {}, 4, KeyCode::ArrowUp, true, 3},
      {"skips disabled", D::Vertical, 0, {1, 2}, 4, KeyCode::ArrowDown, true, 3},
      {"all others disabled", D::Vertical, 1, {0, 2, 3}, 4, KeyCode::ArrowDown, true, 1},
      {"none selected, first even disabled", D::Vertical, std::nullopt, {0}, 4, KeyCode::ArrowDown, true, 0},
      {"none selected, horizontal", D::Horizontal, std::nullopt, {}, 4, KeyCode::ArrowRight, true, 0},
      {"horizontal steps right", D::Horizontal, 1, {}, 4, KeyCode::ArrowRight, true, 2},
      {"empty list", D::Vertical, std::nullopt, {}, 0, KeyCode::ArrowDown, false, std::nullopt},
      {"other key", D::Vertical, 1, {}, 4, KeyCode::Enter, false, 1},
      {"close in a bar", D::Horizontal, 1, {}, 4, KeyCode::ArrowUp, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menus f;
    // The container stands by itself in the test and belongs to no menu. The owner below is an
    // empty menu that gives the function a node to name.
    ItemsContainer container;
    container.navigation_direction = c.direction;
    for (usize i = 0; i < c.count; ++i) container.items.get_mut().push_back(f.item(fmt::format("I{}", i)).transmute<MenuItem>());
    const Handle<UiNode> owner = MenuBuilder(WidgetBuilder()).build(f.ctx());
    for (const usize i : c.disabled)
      f.ui.node_mut(container.items.get()[i]).widget_mut().enabled.replace_and_mark(false);
    // Selection goes through a message too, so the settle() below must come before the key is
    // tried.
    if (c.selected)
      f.ui.send(container.items.get()[*c.selected], MenuItemMessage(MenuItemMessage::Select{true}));
    f.settle();
    EXPECT_EQ(keyboard_navigation(f.ui, c.key, container, owner), c.consumed);
    // The function sends messages rather than changing the items at once, so the new selection can
    // be read only after they are handled.
    f.settle();
    EXPECT_EQ(container.selected_item_index(f.ui), c.after);
    usize selected = 0;
    for (const Handle<UiNode> h : container.items.get()) selected += f.selected(h) ? 1 : 0;
    // Moving on must deselect the previous item. The bound is an upper one because the empty list
    // ends with none selected.
    EXPECT_LE(selected, 1u);
  }
}

// A free-standing menu on a widget: the right click opens it, hovering opens sub-menus, a leaf
// release clicks and closes the chain.
struct Free : Menus {
  Handle<UiNode> copy, deep, more, holder, parent_clickable, parent_plain, menu, target;
  // Optional because it needs the handle of the finished menu and can thus be filled only in the
  // constructor body.
  std::optional<RcUiNodeHandle> shared;

  // Covers the kinds of item that differ on release: a leaf, a parent that may be clicked and a
  // parent that may not. The menu has to be built before the target widget, which takes the shared
  // handle.
  Free() {
    copy = item("Copy");
    deep = item("Deep");
    more = item("More", {deep});
    parent_clickable = item("Clickable", {item("Inner")}, true);
    parent_plain = item("Plain", {item("Other")});
    holder = StackPanelBuilder(WidgetBuilder().with_children({copy, more, parent_clickable, parent_plain}))
                 .build(ctx());
    menu = ContextMenuBuilder(PopupBuilder(WidgetBuilder().with_width(160.0f))
                                  .with_content(holder)
                                  .with_restrict_picking(false)
                                  .with_smart_placement(false))
               .build(ctx());
    name(menu, "Menu");
    shared.emplace(menu, ui.sender());
    target = BorderBuilder(WidgetBuilder()
                               .with_width(100.0f)
                               .with_height(60.0f)
                               .with_desired_local_position({300.0f, 300.0f})
                               .with_context_menu(*shared))
                 .build(ctx());
    settle();
    take();
  }
  bool shown() const { return ui.try_get_of<ContextMenu>(menu)->popup.is_open.get(); }
};

TEST(ContextMenu, RightClickHoverAndLeafReleaseCloseTheChain) {
  Free f;
  // The right click is given to the widget, not to the menu, and the menu opens through the
  // widget's context menu handle.
  f.click(f.target, MouseButton::right());
  ASSERT_TRUE(f.shown());
  f.hover(f.more);
  EXPECT_TRUE(f.opened(f.more)) << "hovering opens a free sub-menu without a press";
  f.take();
  f.press(f.deep);
  EXPECT_TRUE(f.opened(f.more)) << "presses do nothing in a free menu";
  // The click happens on release. It then closes upwards from the leaf: first the sub-menu of
  // More, then the context menu itself.
  f.release();
  EXPECT_EQ(f.count("From Deep Click"), 1u);
  EXPECT_FALSE(f.opened(f.more));
  EXPECT_FALSE(f.shown());
}

TEST(ContextMenu, ReleasesOnItemsWithSubItemsClickOnlyWhenAllowed) {
  Free f;
  f.click(f.target, MouseButton::right());
  f.take();
  // Only the flag set at building separates the two parents: Plain stays silent and Clickable
  // reports, and both leave the menu open.
  f.click(f.parent_plain);
  EXPECT_EQ(f.count("From Plain Click"), 0u);
  f.click(f.parent_clickable);
  EXPECT_EQ(f.count("From Clickable Click"), 1u);
  EXPECT_TRUE(f.shown()) << "an item with sub-items never closes the menu";

  // Enter in a free menu clicks and leaves the popups open.
  f.ui.send(f.copy, MenuItemMessage(MenuItemMessage::Select{true}));
  f.settle();
  f.take();
  f.key(KeyCode::Enter);
  EXPECT_EQ(f.count("From Copy Click"), 1u);
  EXPECT_TRUE(f.shown());
}

TEST(ContextMenu, ArrowKeysStayInTheirMenu) {
  Bar f;
  f.press(f.file);
  f.release();
  f.key(KeyCode::ArrowUp);  // nothing selected: the first
  f.key(KeyCode::ArrowUp);  // wraps to the last
  // From Recent, ArrowRight opens the third level and selects its first item, A, which gives
  // ArrowLeft something to close.
  f.key(KeyCode::ArrowRight);
  ASSERT_TRUE(f.opened(f.recent));
  ASSERT_TRUE(f.selected(f.a));
  // ArrowLeft closes only the innermost sub-menu; its item stays selected.
  f.key(KeyCode::ArrowLeft);
  EXPECT_FALSE(f.opened(f.recent));
  EXPECT_TRUE(f.selected(f.recent));
  EXPECT_TRUE(f.opened(f.file));
  EXPECT_TRUE(f.menu().active);

  // A key the popup already handled is not navigated.
  const Handle<UiNode> file_menu = f.get(f.file).items_panel.get();
  // If the handled key were navigated all the same, ArrowDown would wrap from Recent, the last
  // item, to New. Recent still being selected shows that it was passed by.
  f.ui.send_handled(file_menu, WidgetMessage(WidgetMessage::KeyDown{KeyCode::ArrowDown}));
  f.settle();
  EXPECT_TRUE(f.selected(f.recent));

  // Without a parent item the arrows are not used.
  Free free;
  // The free menu hangs on a widget and not on a menu item, so ArrowDown selects nothing in it.
  free.click(free.target, MouseButton::right());
  free.key(KeyCode::ArrowDown);
  for (const Handle<UiNode> h : {free.copy, free.more}) EXPECT_FALSE(free.selected(h));
}

TEST(MenuItem, RemovingAndAddingSubItemsKeepsTheArrowInStep) {
  Menus f;
  // Widget messages are recorded as well, because the deletion of a node appears as a Remove line
  // of that kind.
  f.record<MenuItemMessage, WidgetMessage>();
  const Handle<UiNode> only = f.item("Only");
  const Handle<UiNode> parent = f.item("Parent", {only});
  const Handle<UiNode> stranger = f.item("Stranger");
  f.settle();
  // The same arrow node is looked at through the whole test: it is hidden and shown again, not
  // deleted and rebuilt.
  const Handle<UiNode> arrow = f.get(parent).arrow.get();
  ASSERT_TRUE(arrow.is_some());
  EXPECT_TRUE(f.ui.node(arrow).widget().visibility.get());
  f.take();
  // The stranger is no sub-item of the parent, so the request must not delete it. It has to
  // survive, as it is added for real further down.
  f.ui.send(parent, MenuItemMessage(MenuItemMessage::RemoveItem{stranger}));
  f.settle();
  for (const std::string& line : f.take()) EXPECT_FALSE(line.ends_with(" Remove")) << line;

  f.ui.send(parent, MenuItemMessage(MenuItemMessage::RemoveItem{only}));
  f.settle();
  EXPECT_TRUE(f.get(parent).items().empty());
  EXPECT_EQ(f.ui.try_get(only), nullptr);
  EXPECT_FALSE(f.ui.node(arrow).widget().visibility.get());

  // Adding makes the list non-empty again, which brings the arrow back, and moves the item's node
  // into the parent's panel.
  f.ui.send(parent, MenuItemMessage(MenuItemMessage::AddItem{stranger}));
  f.settle();
  EXPECT_TRUE(f.ui.node(arrow).widget().visibility.get());
  EXPECT_EQ(f.ui.node(stranger).widget().parent, f.get(parent).panel.get());

  // A leaf ignores Open entirely.
  f.ui.send(stranger, MenuItemMessage(MenuItemMessage::Open{}));
  f.settle();
  EXPECT_FALSE(f.selected(stranger));
}

TEST(MenuItem, SortReordersThePanelOnly) {
  Menus f;
  std::vector<Handle<UiNode>> subs;
  for (const char* label : {"C", "A", "B"}) subs.push_back(f.item(label));
  const Handle<UiNode> parent = f.item("Parent", subs);
  // A separator in the panel is no item: it compares equal, and the sort stays in bounds.
  const Handle<UiNode> panel = f.get(parent).panel.get();
  std::vector<Handle<UiNode>> separators;
  // Adds 30 separators and, at every third step, an extra item named Z30, Z27 and so on down to
  // Z3. Together with C, A and B the panel holds 43 children.
  for (int i = 0; i < 30; ++i) {
    separators.push_back(BorderBuilder(WidgetBuilder().with_height(1.0f)).build(f.ctx()));
    ASSERT_TRUE(f.ui.link_nodes(separators.back(), panel).has_value());
    if (i % 3 == 0) {
      const Handle<UiNode> extra = f.item(fmt::format("Z{}", 30 - i));
      ASSERT_TRUE(f.ui.link_nodes(extra, panel).has_value());
    }
  }
  // Both contents are dereferenced as Text unchecked, so the predicate suits items made by item(),
  // not those with centred text or other content.
  const auto by_text = MenuItemMessage::SortingPredicate::make(
      [](const MenuItemContent& a, const MenuItemContent& b, const UserInterface&) {
        const std::string& x = a.as<MenuItemContent::Text>()->text;
        const std::string& y = b.as<MenuItemContent::Text>()->text;
        return x < y ? Ordering::Less : (y < x ? Ordering::Greater : Ordering::Equal);
      });
  std::vector<Handle<UiNode>> before = f.ui.node(panel).widget().children;
  f.ui.send(parent, MenuItemMessage(MenuItemMessage::Sort{by_text}));
  f.settle();
  std::vector<Handle<UiNode>> after = f.ui.node(panel).widget().children;
  EXPECT_EQ(f.get(parent).items(), menu_item_handles(subs)) << "the list keeps its order";
  // A separator equals both A and C although A is less than C, so equality does not carry over and
  // no single final order can be expected. Sorting both lists by handle index leaves just the
  // question whether a child was lost or doubled.
  std::sort(before.begin(), before.end(), [](auto x, auto y) { return x.index() < y.index(); });
  std::sort(after.begin(), after.end(), [](auto x, auto y) { return x.index() < y.index(); });
  EXPECT_EQ(after, before) << "every child is still there, once";

  // Without separators the items come out in text order.
  Menus g;
  std::vector<Handle<UiNode>> plain;
  for (const char* label : {"C", "A", "B"}) plain.push_back(g.item(label));
  const Handle<UiNode> sorted = g.item("Sorted", plain);
  g.ui.send(sorted, MenuItemMessage(MenuItemMessage::Sort{by_text}));
  g.settle();
  EXPECT_EQ(g.ui.node(g.get(sorted).panel.get()).widget().children,
            (std::vector<Handle<UiNode>>{plain[1], plain[2], plain[0]}));
  // Navigation follows the list, not the panel.
  EXPECT_TRUE(keyboard_navigation(g.ui, KeyCode::ArrowDown, g.get(sorted).items_container, sorted));
  g.settle();
  EXPECT_TRUE(g.selected(plain[0]));
}

// Loops and stale handles of a loaded interface end the walks instead of running for ever.
TEST(MenuItem, LoopsAndStaleHandlesEndTheWalks) {
  Bar f;
  // An item is never listed under itself or under its own sub-items.
  f.ui.send(f.file, MenuItemMessage(MenuItemMessage::AddItem{f.file}));
  f.ui.send(f.recent, MenuItemMessage(MenuItemMessage::AddItem{f.file}));
  f.ui.send(f.a, MenuItemMessage(MenuItemMessage::Items{{f.a, f.recent, f.b}}));
  f.settle();
  EXPECT_EQ(f.get(f.file).items().size(), 3u);
  EXPECT_EQ(f.get(f.recent).items(), menu_item_handles({f.a, f.b}));
  // B is listed by Recent and by A at this point; replacing A's items must not have deleted it.
  ASSERT_NE(f.ui.try_get(f.b), nullptr);
  EXPECT_EQ(f.get(f.a).items(), menu_item_handles({f.b}));

  // A parent-item chain that comes back on itself.
  f.sub_menu(f.file).parent_menu_item = f.a;
  EXPECT_TRUE(find_menu(f.new_item, f.ui).is_none());
  // There is nothing to compare from here to the last release: that the calls return is the
  // result.
  close_menu_chain(f.new_item, f.ui);
  f.ui.send(f.new_item, MenuItemMessage(MenuItemMessage::Open{}));
  f.settle();
  f.hover(f.view);
  f.press(f.view);
  f.release();

  // A stale sub-menu and a stale parent item are passed over.
  Bar g;
  // No node has this index and generation, so every lookup through the handle comes back empty.
  g.get_mut(g.recent).items_panel.replace_and_mark(Handle<UiNode>(9999, 3));
  g.sub_menu(g.edit).parent_menu_item = Handle<UiNode>(9998, 2);
  g.press(g.file);
  g.hover(g.edit);
  // The walk from Find goes up to Edit's menu and then meets the stale parent. It reports no menu
  // rather than a wrong one, and the bar can still be deactivated from outside.
  EXPECT_TRUE(find_menu(g.find, g.ui).is_none());
  g.move_to({400.0f, 500.0f});
  g.button(MouseButton::left(), ButtonState::Pressed);
  EXPECT_FALSE(g.menu().active);
}

TEST(MenuSavedForms, RoundTripsGoldensAndUnknownIds) {
  Visitor writer;
  NavigationDirection direction = NavigationDirection::Vertical;
  MenuItemPlacement placement = MenuItemPlacement::Bottom;
  std::optional<MenuItemContent> content =
      MenuItemContent::Text{"Save", "Ctrl+S", Handle<UiNode>(4, 1), true};
  ASSERT_TRUE(torvu::visit("Direction", direction, writer).has_value());
  ASSERT_TRUE(torvu::visit("Placement", placement, writer).has_value());
  ASSERT_TRUE(torvu::visit("Content", content, writer).has_value());
  // Pins the saved form letter by letter: the enums are stored as numeric ids, the optional
  // content as a flag followed by its data, and the icon as index and generation. Reordering the
  // cases would change these ids and break saved interfaces.
  EXPECT_EQ(
      writer.save_ascii_to_string(),
      "QXTN:0;\n__ROOT__[]\n{\n\tDirection[Id<u32:1>]{}\n\tPlacement[Id<u32:0>]{}\n\tContent[IsSome<u8:1>]\n"
      "\t{\n\t\tData[Id<u32:0>Text<str:\"Save\">Shortcut<str:\"Ctrl+S\">Arrow<bool:true>]\n\t\t{\n"
      "\t\t\tIcon[Index<u32:4>Generation<u32:1>]{}\n\t\t}\n\t}\n}\n");

  Menus f;
  const Handle<UiNode> sub = f.item("Sub");
  const Handle<UiNode> parent = f.item("Parent", {sub});
  f.get_mut(parent).placement.replace_and_mark(MenuItemPlacement::Bottom);
  const Handle<UiNode> bar =
      MenuBuilder(WidgetBuilder()).with_items({parent}).with_restrict_picking(true).build(f.ctx());
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    Visitor saver;
    // The widgets are copied because visit() takes a mutable object for writing as well as for
    // reading.
    MenuItem item = f.get(parent);
    ASSERT_TRUE(item.visit("Item", saver).has_value());
    Menu menu = *f.ui.try_get_of<Menu>(bar);
    ASSERT_TRUE(menu.visit("Menu", saver).has_value());
    ContextMenu popup = f.sub_menu(parent);
    ASSERT_TRUE(popup.visit("ContextMenu", saver).has_value());
    // Three widgets share one saver, so the expected keys run through all three in the order they
    // were written, and names such as Widget and Items occur more than once.
    const std::string text = saver.save_ascii_to_string();
    EXPECT_TRUE(editors_test::keys_in_order(text, {"Item",
                                                   "Widget",
                                                   "ItemsContainer",
                                                   "Items",
                                                   "NavigationDirection",
                                                   "ItemsPanel",
                                                   "Panel",
                                                   "Placement",
                                                   "ClickableWhenNotEmpty",
                                                   "Decorator",
                                                   "IsSelected",
                                                   "Arrow",
                                                   "Content",
                                                   "Menu",
                                                   "Widget",
                                                   "Items",
                                                   "RestrictPicking",
                                                   "ContextMenu",
                                                   "Popup",
                                                   "ParentMenuItem"}));
    EXPECT_NE(text.find("Menu[Active<bool:false>]"), std::string::npos);
    Visitor reader = ui_test::reader_of(saver, binary);
    MenuItem item_read;
    ASSERT_TRUE(item_read.visit("Item", reader).has_value());
    // The sub-items are restored as handles. The item read here is not placed in an interface, so
    // no node is needed behind them.
    EXPECT_EQ(item_read.items(), menu_item_handles({sub}));
    EXPECT_EQ(item_read.placement.get(), MenuItemPlacement::Bottom);
    EXPECT_EQ(item_read.content.get(), item.content.get());
    EXPECT_EQ(item_read.items_panel.get(), item.items_panel.get());
    Menu menu_read;
    ASSERT_TRUE(menu_read.visit("Menu", reader).has_value());
    EXPECT_EQ(menu_read.items.items.get(), menu_item_handles({parent}));
    EXPECT_EQ(menu_read.items.navigation_direction, NavigationDirection::Horizontal);
    EXPECT_TRUE(menu_read.restrict_picking.get());
    ContextMenu popup_read;
    ASSERT_TRUE(popup_read.visit("ContextMenu", reader).has_value());
    EXPECT_EQ(popup_read.parent_menu_item, parent);
    // The pop-up of a menu item is kept open by its settings, whereas a context menu from the
    // registry constructor, checked in the last test, is not.
    EXPECT_TRUE(popup_read.popup.stays_open.get());
    EXPECT_EQ(popup_read.popup.content.get(), popup.popup.content.get());
  }
  EXPECT_EQ(f.sub_menu(parent).summary().find("popup::Popup") != std::string::npos, true);

  // One enum-like type together with an id that none of its cases has, and the call that reads it.
  struct Bad {
    std::string_view type;
    u32 id;
    std::function<VisitResult(Visitor&)> read;
  };
  const Bad bad[] = {
      {"NavigationDirection", 2,
       [](Visitor& v) {
         NavigationDirection d{};
         return torvu::visit("Value", d, v);
       }},
      {"MenuItemPlacement", 2,
       [](Visitor& v) {
         MenuItemPlacement p{};
         return torvu::visit("Value", p, v);
       }},
      {"MenuItemContent", 3,
       [](Visitor& v) {
         MenuItemContent c;
         return c.visit("Value", v);
       }},
  };
  for (const Bad& b : bad) {
    Visitor saved;
    {
      // The inner block ends the region before the visitor is turned into a reader. The id is
      // written by hand, since no real value could produce it.
      auto region = saved.enter_region("Value");
      u32 id = b.id;
      ASSERT_TRUE(torvu::visit("Id", id, saved).has_value());
    }
    Visitor reader = ui_test::reader_of(saved, false);
    const VisitResult result = b.read(reader);
    // An unknown id has to come back as an error that names the type and the number, not as some
    // default case.
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(
        result.error().to_string().ends_with(fmt::format("Unknown ID for type `{}`: `{}`", b.type, b.id)))
        << result.error().to_string();
  }

  // A known Id resets the content to that case's defaults.
  Visitor centered;
  {
    // Writes the second case by hand: id 1 and its one string, stored under the name 0.
    auto region = centered.enter_region("Value");
    u32 id = 1;
    ASSERT_TRUE(torvu::visit("Id", id, centered).has_value());
    std::string text = "Mid";
    ASSERT_TRUE(torvu::visit("0", text, centered).has_value());
  }
  Visitor reader = ui_test::reader_of(centered, true);
  // Begins as a different case with every member filled, so a leftover shortcut, icon or arrow
  // flag would spoil the comparison.
  MenuItemContent read = MenuItemContent::Text{"Old", "X", Handle<UiNode>(1, 1), true};
  ASSERT_TRUE(read.visit("Value", reader).has_value());
  EXPECT_EQ(read, MenuItemContent(MenuItemContent::TextCentered{"Mid"}));
}

TEST(MenuRegistry, VariantsAndGroups) {
  struct Case {
    WidgetConstructor constructor;
    std::string_view variant;
  };
  const Case cases[] = {{Menu::constructor(), "Menu"},
                        {MenuItem::constructor(), "Menu Item"},
                        {ContextMenu::constructor(), "Context Menu"}};
  for (const Case& c : cases) {
    // A fresh interface for each constructor, so the node looked up by handle is the one just
    // made.
    UserInterface ui(glm::vec2(200.0f));
    ASSERT_EQ(c.constructor.variants.size(), 1u);
    EXPECT_EQ(c.constructor.variants[0].name, c.variant);
    EXPECT_EQ(c.constructor.group, "Input");
    const Handle<UiNode> made = *c.constructor.variants[0].constructor(ui).as_handle();
    EXPECT_EQ(ui.node(made).widget().name.as_str(), c.variant);
  }
  UserInterface ui(glm::vec2(200.0f));
  const Handle<UiNode> cm = *ContextMenu::constructor().variants[0].constructor(ui).as_handle();
  // The context menu answers for its inner pop-up as well as for itself, so code that looks for a
  // Popup finds this widget too.
  const Popup* inner = ui.node(cm).query_component<Popup>();
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(inner->stays_open.get());
  EXPECT_FALSE(inner->restrict_picking.get());
  EXPECT_NE(ui.node(cm).query_component<ContextMenu>(), nullptr);
}

}  // namespace
}  // namespace torvu
