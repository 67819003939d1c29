/*
 * Drives a small tree through clicks, keys and messages and checks its selection, expansion and
 * item lists. Selection belongs to the root: a click on an item sends the root a Select request,
 * and the root stores the list, tells the items whose state changes and reports the new list,
 * after which those items update their decorators. The Trees helpers settle the interface, so a
 * whole chain of messages has run before a test looks. Later tests cover loops, dead handles and
 * the saved form.
 */
#include "torvu-ui/tree.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "menu_test_support.hpp"
#include "torvu-ui/check_box.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {
namespace {

using Handles = std::vector<Handle<UiNode>>;
using Lines = std::vector<std::string>;

// Root [A [A1, A2 (collapsed) [A2a]], B [B1], C]
struct Trees : menu_test::Driven {
  Handle<UiNode> a, a1, a2, a2a, b, b1, c, root;

  // Builds one item with a text label. The label is also registered for the item and, with ".back"
  // added, for its background, so that logged messages read "To A" or "To A.back". Children must
  // be built first, as their handles are passed in.
  Handle<UiNode> item(std::string label, Handles items = {}, bool expanded = true) {
    const Handle<UiNode> text = TextBuilder(WidgetBuilder()).with_text(label).build(ctx());
    const Handle<UiNode> h = TreeBuilder(WidgetBuilder().with_name(label))
                                 .with_content(text)
                                 .with_items(std::move(items))
                                 .with_expanded(expanded)
                                 .build(ctx());
    name(h, label);
    name(get(h).background, label + ".back");
    return h;
  }

  Trees() {
    record<TreeMessage, TreeRootMessage>();
    a1 = item("A1");
    a2a = item("A2a");
    a2 = item("A2", {a2a}, false);
    a = item("A", {a1, a2});
    b1 = item("B1");
    b = item("B", {b1});
    c = item("C");
    root = TreeRootBuilder(WidgetBuilder().with_width(300.0f)).with_items({a, b, c}).build(ctx());
    name(root, "Root");
    settle();
    // Drops what building and the first layout logged, so that each test starts from an empty log.
    take();
  }
  const Tree& get(Handle<UiNode> h) const { return *ui.try_get_of<Tree>(h); }
  Tree& get_mut(Handle<UiNode> h) { return *ui.try_get_of_mut<Tree>(h); }
  const TreeRoot& top() const { return *ui.try_get_of<TreeRoot>(root); }
  void select(Handles list) {
    ui.send(root, TreeRootMessage(TreeRootMessage::Select{std::move(list)}));
    settle();
  }
  void click_with(Handle<UiNode> h, KeyboardModifiers mods) {
    modifiers(mods);
    click(get(h).background);
    // The modifiers stay set until changed, so they are cleared here and cannot leak into the next
    // step of a test.
    modifiers({});
  }
  std::vector<std::string> selected_names() const {
    std::vector<std::string> out;
    for (const Handle<UiNode> h : top().selected) out.push_back(name_of(h));
    return out;
  }
  bool expander_shown(Handle<UiNode> h) const { return ui.node(get(h).expander).widget().visibility.get(); }
};

TEST(Tree, BuiltLayoutAndExpanderVisibilityAtArrange) {
  Trees f;
  EXPECT_TRUE(f.expander_shown(f.a));
  EXPECT_FALSE(f.expander_shown(f.c)) << "a leaf hides its expander at its arrange";
  // A2 starts collapsed, so the panel that holds its children is hidden.
  EXPECT_FALSE(f.ui.node(f.get(f.a2).panel).widget().visibility.get());
  EXPECT_TRUE(f.ui.node(f.c).widget().allow_drop.get());
  EXPECT_NE(f.ui.try_get_of<Decorator>(f.get(f.a).background), nullptr);
  f.ui.send(f.c, TreeMessage(TreeMessage::ExpanderVisible{true}));
  f.settle();
  EXPECT_TRUE(f.expander_shown(f.c));
  f.ui.send(f.c, TreeMessage(TreeMessage::ExpanderVisible{false}));
  f.settle();
  EXPECT_FALSE(f.expander_shown(f.c));
  const Handle<UiNode> child = f.item("C1");
  f.ui.send(f.c, TreeMessage(TreeMessage::AddItem{child}));
  f.settle();
  EXPECT_TRUE(f.expander_shown(f.c));
  // Children hang under the panel and not directly under the item, which lets one visibility flag
  // hide them all on collapse.
  EXPECT_EQ(f.ui.node(child).widget().parent, f.get(f.c).panel);
}

TEST(Tree, LeftDoubleClickTogglesExpansion) {
  Trees f;
  // Two clicks in a row make a double click. B starts expanded, so it ends collapsed, with its
  // panel hidden and the check box that serves as its expander unchecked.
  f.click(f.get(f.b).background);
  f.click(f.get(f.b).background);
  EXPECT_FALSE(f.get(f.b).is_expanded);
  EXPECT_FALSE(f.ui.node(f.get(f.b).panel).widget().visibility.get());
  EXPECT_EQ(f.ui.try_get_of<CheckBox>(f.get(f.b).expander)->checked.get(), std::optional<bool>(false));
  f.click(f.get(f.b).background, MouseButton::right());
  f.click(f.get(f.b).background, MouseButton::right());
  EXPECT_FALSE(f.get(f.b).is_expanded) << "other buttons do not toggle";
}

TEST(Tree, ClicksRequestSelectionsFromTheRoot) {
  struct Case {
    std::string_view name;
    std::vector<std::string> before;
    std::string clicked;
    KeyboardModifiers mods;
    std::vector<std::string> after;
  };
  const KeyboardModifiers none{};
  const KeyboardModifiers ctrl{false, false, true, false};
  const KeyboardModifiers shift{false, true, false, false};
  const KeyboardModifiers alt{true, false, false, false};
  const KeyboardModifiers ctrl_shift{false, true, true, false};
  // The expected lists are ordered. Ctrl appends at the end, while Shift gives tree order in both
  // directions: from B1 up to A2 it yields A2, A2a, B, B1. The first selected item is the anchor,
  // so with B and C selected a Shift click on B hits the anchor and clears the selection. Shift
  // also takes in A2a, although the collapsed A2 hides it.
  const Case cases[] = {
      {"plain", {"A"}, "B", none, {"B"}},
      {"plain on a selected item keeps all", {"A", "C"}, "C", none, {"A", "C"}},
      {"ctrl appends", {"C"}, "A", ctrl, {"C", "A"}},
      {"ctrl removes", {"C", "A"}, "C", ctrl, {"A"}},
      {"ctrl wins over shift", {"C"}, "A", ctrl_shift, {"C", "A"}},
      {"shift spans down, collapsed included", {"A1"}, "B", shift, {"A1", "A2", "A2a", "B"}},
      {"shift spans up", {"B1"}, "A2", shift, {"A2", "A2a", "B", "B1"}},
      {"shift without anchor", {}, "B", shift, {}},
      {"shift on the anchor", {"B", "C"}, "B", shift, {}},
      {"alt leaves it", {"A"}, "B", alt, {"A"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trees f;
    const std::unordered_map<std::string, Handle<UiNode>> by_name = {
        {"A", f.a}, {"A1", f.a1}, {"A2", f.a2}, {"A2a", f.a2a}, {"B", f.b}, {"B1", f.b1}, {"C", f.c}};
    Handles before;
    for (const std::string& n : c.before) before.push_back(by_name.at(n));
    f.select(before);
    f.click_with(by_name.at(c.clicked), c.mods);
    EXPECT_EQ(f.selected_names(), c.after);
    // The flag on each item must agree with the root's list, also for items that were just
    // deselected.
    for (const auto& [n, h] : by_name) {
      const bool wanted = std::find(c.after.begin(), c.after.end(), n) != c.after.end();
      EXPECT_EQ(f.get(h).is_selected, wanted) << n;
    }
  }

  // No root above: nothing, and the press stays unhandled.
  Trees f;
  const Handle<UiNode> lone = f.item("Lone");
  f.settle();
  f.take();
  f.click(f.get(lone).background);
  EXPECT_FALSE(f.get(lone).is_selected);
  EXPECT_TRUE(f.take().empty());
}

TEST(Tree, SelectionMessagesInOrder) {
  Trees f;
  f.record<TreeMessage, TreeRootMessage, DecoratorMessage>();
  f.select({f.a});
  f.take();
  f.click(f.get(f.b1).background);
  // The order follows from the queue. The root handles its request by sending Select to the newly
  // selected B1, then to the deselected A, then its own report. The decorator messages come last
  // because the items send them only when they handle theirs.
  EXPECT_EQ(f.take(), (Lines{"To Root Select([" + fmt::format("{}", f.b1) + "])",
                             "To B1 Select(SelectionState(true))", "To A Select(SelectionState(false))",
                             "From Root Select([" + fmt::format("{}", f.b1) + "])", "To B1.back Select(true)",
                             "To A.back Select(false)"}));
  EXPECT_TRUE(f.ui.try_get_of<Decorator>(f.get(f.b1).background)->is_selected.get());

  // The same list is silent; the same handles in another order are a change.
  f.select({f.a, f.c});
  f.take();
  f.select({f.a, f.c});
  EXPECT_EQ(f.take(), (Lines{"To Root Select(" + fmt::format("[{}, {}]", f.a, f.c) + ")"}));
  f.select({f.c, f.a});
  const std::string list = fmt::format("[{}, {}]", f.c, f.a);
  // No item is told anything here, because a new order changes no item's flag.
  EXPECT_EQ(f.take(), (Lines{"To Root Select(" + list + ")", "From Root Select(" + list + ")"}));
}

TEST(Tree, ArrowKeysMoveTheSelection) {
  struct Case {
    std::string_view name;
    std::vector<std::string> before;
    std::vector<std::string> collapse;
    KeyCode key;
    std::vector<std::string> after;
    std::vector<std::string> expanded_after;  // items newly expanded
  };
  using K = KeyCode;
  // Down goes to the first child of an expanded item, else to the next sibling. At the end of a
  // branch it stays: from A2 it does not climb to B. Up from B enters the expanded A and takes the
  // last item reached breadth first: A, then A1 and A2, and nothing below the collapsed A2, so A2
  // wins. Left on a collapsed item goes to its parent, and a top item keeps the selection.
  const Case cases[] = {
      {"down from nothing", {}, {}, K::ArrowDown, {"A"}, {}},
      {"up from nothing", {}, {}, K::ArrowUp, {"A"}, {}},
      {"right from nothing", {}, {}, K::ArrowRight, {"A"}, {}},
      {"down into children", {"A"}, {}, K::ArrowDown, {"A1"}, {}},
      {"down to a sibling", {"A1"}, {}, K::ArrowDown, {"A2"}, {}},
      {"down at a branch's end", {"A2"}, {}, K::ArrowDown, {"A2"}, {}},
      {"down past a collapsed item", {"B"}, {"B"}, K::ArrowDown, {"C"}, {}},
      {"down at the last top item", {"C"}, {}, K::ArrowDown, {"C"}, {}},
      {"right expands a collapsed item", {"A2"}, {}, K::ArrowRight, {"A2"}, {"A2"}},
      {"right expands a collapsed leaf too", {"C"}, {"C"}, K::ArrowRight, {"C"}, {"C"}},
      {"right on an expanded item moves down", {"B"}, {}, K::ArrowRight, {"B1"}, {}},
      {"up to the parent", {"A1"}, {}, K::ArrowUp, {"A"}, {}},
      {"up at the first top item", {"A"}, {}, K::ArrowUp, {"A"}, {}},
      {"up below an expanded sibling, breadth first", {"B"}, {}, K::ArrowUp, {"A2"}, {}},
      {"left collapses", {"B"}, {}, K::ArrowLeft, {"B"}, {}},
      {"left on a collapsed item selects its parent", {"A2"}, {}, K::ArrowLeft, {"A"}, {}},
      {"left on a collapsed top item", {"C"}, {"C"}, K::ArrowLeft, {"C"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Trees f;
    const std::unordered_map<std::string, Handle<UiNode>> by_name = {
        {"A", f.a}, {"A1", f.a1}, {"A2", f.a2}, {"A2a", f.a2a}, {"B", f.b}, {"B1", f.b1}, {"C", f.c}};
    for (const std::string& n : c.collapse) {
      f.ui.send(by_name.at(n), TreeMessage(TreeMessage::Expand{false, TreeExpansionStrategy::Direct}));
    }
    Handles before;
    for (const std::string& n : c.before) before.push_back(by_name.at(n));
    f.select(before);
    // Keys go to the focused widget, so the root needs the focus before the key is pressed.
    f.ui.send(f.root, WidgetMessage(WidgetMessage::Focus{}));
    f.settle();
    std::unordered_map<std::string, bool> was;
    // Many items are expanded from the start, so the state before the key is kept to tell a newly
    // opened item from one that already was open.
    for (const auto& [n, h] : by_name) was[n] = f.get(h).is_expanded;
    f.key(c.key);
    EXPECT_EQ(f.selected_names(), c.after);
    for (const auto& [n, h] : by_name) {
      const bool newly = !was[n] && f.get(h).is_expanded;
      EXPECT_EQ(newly,
                std::find(c.expanded_after.begin(), c.expanded_after.end(), n) != c.expanded_after.end())
          << n;
    }
    // The loop above sees only items that open, so the closing of B needs its own check.
    if (c.key == K::ArrowLeft && c.name == std::string_view("left collapses")) {
      EXPECT_FALSE(f.get(f.b).is_expanded);
    }
  }

  // Up from below A, whose first child reaches deeper than its last: the last item of the
  // deepest level, not the item drawn just above.
  Trees f;
  const Handle<UiNode> deep = f.item("A1x");
  f.ui.send(f.a1, TreeMessage(TreeMessage::AddItem{deep}));
  f.select({f.b});
  f.ui.send(f.root, WidgetMessage(WidgetMessage::Focus{}));
  f.settle();
  f.key(KeyCode::ArrowUp);
  // The levels are A, then A1 and A2, then A1x, so A1x is reached last although A2 stands between
  // it and B.
  EXPECT_EQ(f.top().selected, (Handles{deep}));
}

TEST(TreeRoot, ItemsExpandAllAndItemsChanged) {
  Trees f;
  f.ui.send(f.root, TreeRootMessage(TreeRootMessage::CollapseAll{}));
  f.settle();
  // Items under a collapsed parent are reached too: A2a is closed along with A2.
  for (const Handle<UiNode> h : {f.a, f.a1, f.a2, f.a2a, f.b, f.b1, f.c}) EXPECT_FALSE(f.get(h).is_expanded);
  f.ui.send(f.root, TreeRootMessage(TreeRootMessage::ExpandAll{}));
  f.settle();
  for (const Handle<UiNode> h : {f.a, f.a1, f.a2, f.a2a, f.b, f.b1, f.c}) EXPECT_TRUE(f.get(h).is_expanded);
  f.take();

  const Handle<UiNode> d = f.item("D");
  f.ui.send(f.root, TreeRootMessage(TreeRootMessage::AddItem{d}));
  f.ui.send(f.root, TreeRootMessage(TreeRootMessage::RemoveItem{f.a1}));  // not a top item
  f.ui.send(f.root, TreeRootMessage(TreeRootMessage::RemoveItem{d}));
  f.ui.send(f.root, TreeRootMessage(TreeRootMessage::Items{{f.c, f.b}}));
  f.settle();
  // Four requests give three reports: the removal of A1 does nothing, since the root removes only
  // items of its own list.
  EXPECT_EQ(f.count("From Root ItemsChanged"), 3u);
  // Shared items are removed before they are linked again; their handles stay listed.
  EXPECT_EQ(f.top().items, (Handles{f.c, f.b}));
  EXPECT_EQ(f.ui.try_get(f.b), nullptr);
  EXPECT_EQ(f.ui.try_get(f.a), nullptr);
}

// Loops of item lists and dead children of a loaded interface end the walks.
TEST(Tree, LoopsAndDeadItemsEndTheWalks) {
  Trees f;
  f.ui.send(f.a, TreeMessage(TreeMessage::AddItem{f.a}));
  f.ui.send(f.a1, TreeMessage(TreeMessage::AddItem{f.a}));
  f.ui.send(f.a2a, TreeMessage(TreeMessage::SetItems{{f.a2, f.c}, false}));
  f.settle();
  // An item cannot hold itself or one of its ancestors. A is refused by itself and by A1 below it,
  // and of the list given to A2a only C is kept, because A2 is its parent.
  EXPECT_EQ(f.get(f.a).items, (Handles{f.a1, f.a2}));
  EXPECT_TRUE(f.get(f.a1).items.empty());
  EXPECT_EQ(f.get(f.a2a).items, (Handles{f.c}));

  // A loaded interface whose item lists loop, with a dead child in the widget tree.
  Trees g;
  // Writing the lists directly skips the check that messages go through. It makes two loops, A to
  // A2 to A2a to A and B to B1 to B, and adds a handle that names no node.
  g.get_mut(g.a2a).items.push_back(g.a);
  g.get_mut(g.b1).items = {g.b, Handle<UiNode>(9999, 1)};
  g.select({g.a2a});
  EXPECT_TRUE(g.get(g.a2a).is_selected);
  g.ui.send(g.root, TreeRootMessage(TreeRootMessage::ExpandAll{}));
  g.settle();
  // A2 lies inside the first loop and began collapsed, so its being open shows that the walk got
  // that far and still ended.
  EXPECT_TRUE(g.get(g.a2).is_expanded);
  g.select({g.b1});
  g.ui.send(g.root, WidgetMessage(WidgetMessage::Focus{}));
  // No result is checked for these two keys; it is enough that the walks through the loop at B
  // come to an end.
  g.key(KeyCode::ArrowUp);
  g.key(KeyCode::ArrowDown);
  // A Shift press whose walk meets a dead child (delivered without a layout, which would not
  // accept one).
  g.select({g.a1});
  g.modifiers(KeyboardModifiers{false, true, false, false});
  std::vector<Handle<UiNode>>& children = g.ui.node_mut(g.get(g.b1).panel).widget_mut().children;
  children.push_back(Handle<UiNode>(9998, 1));
  g.ui.send(g.get(g.c).background, WidgetMessage(WidgetMessage::MouseDown{{}, MouseButton::left()}));
  g.pump();
  g.ui.node_mut(g.get(g.b1).panel).widget_mut().children.pop_back();
  g.settle();
  // The dead child is passed over, and the span from the anchor A1 to C is still complete.
  EXPECT_EQ(g.top().selected, (Handles{g.a1, g.a2, g.a2a, g.b, g.b1, g.c}));
}

TEST(TreeSavedForms, RoundTripsAndRegistry) {
  Trees f;
  f.select({f.b, f.a1});
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary);
    Visitor saver;
    Tree item = f.get(f.a);
    item.always_show_expander = true;
    ASSERT_TRUE(item.visit("Tree", saver).has_value());
    TreeRoot root = f.top();
    ASSERT_TRUE(root.visit("Root", saver).has_value());
    const std::string text = saver.save_ascii_to_string();
    EXPECT_TRUE(
        editors_test::keys_in_order(text, {"Tree", "Widget", "Expander", "Content", "Panel", "Background",
                                           "Items", "Root", "Widget", "Panel", "Items", "Selected"}));
    // B and A1 are the selected items, so the flag saved for A is false.
    for (const char* field :
         {"IsExpanded<bool:true>", "IsSelected<bool:false>", "AlwaysShowExpander<bool:true>"}) {
      EXPECT_NE(text.find(field), std::string::npos) << field;
    }
    Visitor reader = ui_test::reader_of(saver, binary);
    Tree item_read;
    ASSERT_TRUE(item_read.visit("Tree", reader).has_value());
    EXPECT_EQ(item_read.items, item.items);
    EXPECT_EQ(item_read.expander, item.expander);
    EXPECT_EQ(item_read.background, item.background);
    EXPECT_TRUE(item_read.always_show_expander);
    EXPECT_TRUE(item_read.is_expanded);
    TreeRoot root_read;
    ASSERT_TRUE(root_read.visit("Root", reader).has_value());
    // The selection comes back in the order it was sent, B before A1, not in tree order.
    EXPECT_EQ(root_read.selected, (Handles{f.b, f.a1}));
    EXPECT_EQ(root_read.items, root.items);
  }
  for (const auto& [constructor, variant] :
       {std::pair{Tree::constructor(), "Tree"}, std::pair{TreeRoot::constructor(), "Tree Root"}}) {
    UserInterface ui(glm::vec2(100.0f));
    ASSERT_EQ(constructor.variants.size(), 1u);
    EXPECT_EQ(constructor.variants[0].name, variant);
    EXPECT_EQ(constructor.group, "Visual");
    // The constructor returns a handle to a node it has built in this interface, and the widget
    // carries the name of the variant.
    const Handle<UiNode> made = *constructor.variants[0].constructor(ui).as_handle();
    EXPECT_EQ(ui.node(made).widget().name.as_str(), variant);
  }
  EXPECT_EQ(Tree().summary(), "0:0 <tree::Tree>");
}

}  // namespace
}  // namespace torvu
