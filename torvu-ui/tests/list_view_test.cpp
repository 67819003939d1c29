/*
 * Drives a list view through clicks, keys and messages in a running user interface, then compares
 * the stored selection, the lit decorators and the recorded message transcript with expected
 * values. The Lists fixture builds the list, lets its messages settle and empties the transcript,
 * so each test starts from silence. Clicks and send() change the view through the message queue,
 * and the results are read after it has settled. take() both returns and clears the recorded
 * lines, so its place among the steps decides which messages an expectation covers. The last test
 * saves a view and reads it back instead of driving it.
 */
#include "torvu-ui/list_view.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "menu_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-ui/border.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"

namespace torvu {
namespace {

using Indices = std::vector<usize>;
using Lines = std::vector<std::string>;

// A list of decorated text items; each decorator is named after its item.
struct Lists : menu_test::Driven {
  // The handles the list was built with. Nothing updates them later, so after an Items or
  // RemoveItem message they may name nodes that are gone, which some tests rely on.
  std::vector<Handle<UiNode>> items;
  // Grows with every option() call, also for options that go into another list or into none.
  // Positions here match item indices only while both hold the same entries in the same order.
  std::vector<Handle<UiNode>> decorators;
  Handle<UiNode> list;

  // The text is built first because it becomes the child of the border inside the decorator. The
  // returned handle is the decorator itself, so a plain item and its decorator are the same node.
  Handle<UiNode> option(std::string label) {
    const Handle<UiNode> text = TextBuilder(WidgetBuilder()).with_text(label).build(ctx());
    const Handle<UiNode> decorator =
        DecoratorBuilder(BorderBuilder(WidgetBuilder().with_height(20.0f).with_child(text))).build(ctx());
    name(decorator, label);
    decorators.push_back(decorator);
    return decorator;
  }

  // Recording starts before the list exists, and the final take() throws away what building
  // produced. An out-of-range selection is accepted here, as the empty list with selection {2}
  // shows.
  explicit Lists(usize count = 5, Indices selection = {}) {
    record<ListViewMessage>();
    for (usize i = 0; i < count; ++i) items.push_back(option(fmt::format("I{}", i)));
    list = ListViewBuilder(WidgetBuilder().with_width(200.0f).with_height(80.0f))
               .with_items(items)
               .with_selection(std::move(selection))
               .build(ctx());
    name(list, "List");
    settle();
    take();
  }
  const ListView& view() const { return *ui.try_get_of<ListView>(list); }
  void send(ListViewMessage m) {
    ui.send(list, std::move(m));
    settle();
  }
  // Dereferences the lookup unchecked, so the decorator must still be alive; shown() tests that
  // first.
  bool shows_selected(Handle<UiNode> decorator) const {
    return ui.try_get_of<Decorator>(decorator)->is_selected.get();
  }
  // Walks the decorators in order, so the result is ascending and without duplicates, whatever the
  // order of the selection: {3, 0, 3} is shown as {0, 3}.
  Indices shown() const {
    Indices out;
    for (usize i = 0; i < decorators.size(); ++i) {
      if (ui.try_get(decorators[i]) != nullptr && shows_selected(decorators[i])) out.push_back(i);
    }
    return out;
  }
};

TEST(ListView, ReleasesSelectAndCtrlAppends) {
  Lists f;
  f.click(f.items[1]);
  EXPECT_EQ(f.view().selection, (Indices{1}));
  EXPECT_EQ(f.take(), (Lines{"To List Selection([1])", "From List Selection([1])"}));
  f.click(f.items[3], MouseButton::right());
  EXPECT_EQ(f.view().selection, (Indices{3})) << "any button selects";
  // With this flag set a click appends: from {3}, clicking items 0 and 3 gives {3, 0} and then {3,
  // 0, 3}. The flags stay in force until modifiers({}) clears them.
  f.modifiers(KeyboardModifiers{false, false, true, false});
  f.click(f.items[0]);
  f.click(f.items[3]);
  EXPECT_EQ(f.view().selection, (Indices{3, 0, 3})) << "Ctrl appends, also an index already there";
  EXPECT_EQ(f.shown(), (Indices{0, 3}));
  f.modifiers({});

  f.take();
  // Order and duplicates must match for the request to count as equal, so the full vector is sent
  // again. The missing From line is the sign that nothing changed.
  f.send(ListViewMessage::Selection{{3, 0, 3}});
  EXPECT_EQ(f.take(), (Lines{"To List Selection([3, 0, 3])"})) << "an equal selection is silent";
  f.send(ListViewMessage::Selection{{}});
  EXPECT_EQ(f.take(), (Lines{"To List Selection([])", "From List Selection([])"}));
  EXPECT_TRUE(f.shown().empty());
  f.send(ListViewMessage::Selection{{7}});
  EXPECT_EQ(f.view().selection, (Indices{7})) << "indices are not checked";
  EXPECT_TRUE(f.shown().empty());
}

TEST(ListView, ArrowKeysWrapAndScroll) {
  struct Case {
    std::string_view name;
    Indices before;
    KeyCode key;
    Indices after;
  };
  // With several indices selected, ArrowDown starts from the largest and ArrowUp from the
  // smallest: {1, 3, 2} goes to 3 + 1 = 4, {3, 1, 2} to 1 - 1 = 0. For {9} the next index lies
  // beyond the last item, 4, and so wraps to 0.
  const Case cases[] = {
      {"down from nothing", {}, KeyCode::ArrowDown, {0}},
      {"up from nothing", {}, KeyCode::ArrowUp, {0}},
      {"down wraps from the last", {4}, KeyCode::ArrowDown, {0}},
      {"up wraps from the first", {0}, KeyCode::ArrowUp, {4}},
      {"down from the largest", {1, 3, 2}, KeyCode::ArrowDown, {4}},
      {"up from the smallest", {3, 1, 2}, KeyCode::ArrowUp, {0}},
      {"an index past the end", {9}, KeyCode::ArrowDown, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Lists f;
    f.send(ListViewMessage::Selection{c.before});
    // The key goes to the focused node, so the list needs the focus first. The take() below then
    // drops the messages of this preparation.
    f.ui.send(f.list, WidgetMessage(WidgetMessage::Focus{}));
    f.settle();
    f.take();
    f.key(c.key);
    EXPECT_EQ(f.view().selection, c.after);
    // Each case ends with exactly one selected index, so after[0] exists and names the item that
    // must be scrolled to.
    EXPECT_EQ(f.count(fmt::format("To List BringItemIntoView({})", f.items[c.after[0]])), 1u);
  }

  // An empty list leaves the key alone, whatever the selection holds.
  Lists empty(0, {2});
  empty.ui.send(empty.list, WidgetMessage(WidgetMessage::Focus{}));
  empty.settle();
  empty.record<WidgetMessage>();
  empty.key(KeyCode::ArrowDown);
  EXPECT_EQ(empty.view().selection, (Indices{2}));
}

TEST(ListView, ReplacingAndRemovingItemsFixesTheSelection) {
  Lists f(5, {4});
  EXPECT_EQ(f.shown(), (Indices{4})) << "built selected, without a message";
  std::vector<Handle<UiNode>> three;
  for (int i = 0; i < 3; ++i) three.push_back(f.option(fmt::format("N{}", i)));
  // Drops the entries of the five replaced items, so that N0 to N2 sit at positions 0 to 2 and
  // shown() speaks of the new list.
  f.decorators.erase(f.decorators.begin(), f.decorators.begin() + 5);
  // Index 4 does not exist among three items and is pulled back to the last one, 2. The list does
  // this with a selection request to itself, which is why both a To and a From line follow.
  f.send(ListViewMessage::Items{three});
  EXPECT_EQ(f.take(),
            (Lines{"To List Items([" + fmt::format("{}, {}, {}", three[0], three[1], three[2]) + "])",
                   "To List Selection([2])", "From List Selection([2])"}));
  EXPECT_EQ(f.view().selection, (Indices{2}));
  EXPECT_EQ(f.shown(), (Indices{2}));
  EXPECT_EQ(f.view().item_containers.get().size(), 3u);
  for (const Handle<UiNode> old : f.items) EXPECT_EQ(f.ui.try_get(old), nullptr);

  // AddItem leaves the decorators alone, even for an index already selected.
  f.send(ListViewMessage::Selection{{2, 3}});
  const Handle<UiNode> added = f.option("N3");
  f.send(ListViewMessage::AddItem{added});
  EXPECT_FALSE(f.shows_selected(added));
  EXPECT_EQ(f.view().selection, (Indices{2, 3}));

  // Removing fixes and reports; removing an absent item does nothing.
  f.take();
  // This handle went with the replaced items, so it is in no list any more; the transcript holds
  // the request and no selection change.
  f.send(ListViewMessage::RemoveItem{f.items[0]});
  EXPECT_EQ(f.take(), (Lines{"To List RemoveItem(" + fmt::format("{}", f.items[0]) + ")"}));
  // Four items become three, so 3 is lowered to 2 while 2 stays, giving {2, 2}; duplicates are not
  // merged. Indices do not follow their items either: 2 named N2 before and names N3 now.
  f.send(ListViewMessage::RemoveItem{three[0]});
  EXPECT_EQ(f.view().selection, (Indices{2, 2}));
  EXPECT_EQ(f.ui.try_get(three[0]), nullptr);
  f.send(ListViewMessage::Items{{}});
  EXPECT_TRUE(f.view().selection.empty());
}

TEST(ListView, NestedListsKeepTheirDecorators) {
  Lists f(0);
  Lists* outer = &f;
  const Handle<UiNode> inner_option = outer->option("Inner");
  const Handle<UiNode> inner = ListViewBuilder(WidgetBuilder().with_height(30.0f))
                                   .with_items({inner_option})
                                   .with_selection({0})
                                   .build(f.ctx());
  const Handle<UiNode> own = outer->option("Own");
  // The list item is a stack panel, not a decorator, so the outer list has to look below its item
  // to find the one to light. That search must stop at the nested list, or clearing the outer
  // selection would also switch off the inner option.
  const Handle<UiNode> row = StackPanelBuilder(WidgetBuilder().with_children({own, inner})).build(f.ctx());
  f.send(ListViewMessage::Items{{row}});
  f.send(ListViewMessage::Selection{{0}});
  EXPECT_TRUE(f.shows_selected(own));
  EXPECT_TRUE(f.shows_selected(inner_option));
  f.send(ListViewMessage::Selection{{}});
  EXPECT_FALSE(f.shows_selected(own));
  EXPECT_TRUE(f.shows_selected(inner_option)) << "the nested list's own selection";
}

// A container a loaded interface placed outside a list view, or one no list lists, ignores the
// release with a warning; removing an item whose node went removes its container.
TEST(ListView, StrayContainersAndGoneItems) {
  Lists f(2);
  // The listener has to exist before the clicks, because the warnings are read from it afterwards.
  const auto log = Log::add_listener();
  const Handle<UiNode> stray = generate_item_container(f.ctx(), f.option("Stray"));
  f.ui.node_mut(stray).widget_mut().width.replace_and_mark(50.0f);
  f.ui.node_mut(stray).widget_mut().desired_local_position.replace_and_mark({500.0f, 500.0f});
  const Handle<UiNode> unlisted = generate_item_container(f.ctx(), f.option("Unlisted"));
  // Linking puts the container below the list's panel without entering it in item_containers. It
  // therefore has a list view above it but no index to select, unlike the stray one.
  ASSERT_TRUE(f.ui.link_nodes(unlisted, f.view().panel.get()).has_value());
  f.settle();
  f.click(stray);
  f.click(unlisted);
  std::vector<std::string> warnings;
  // Empties the listener and keeps warnings alone, so log lines of other levels cannot upset the
  // count. The order follows the clicks: stray first, then unlisted.
  while (auto m = log->try_recv()) {
    if (m->level == LogLevel::Warning) warnings.push_back(m->text);
  }
  EXPECT_TRUE(f.view().selection.empty());
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "Parent of ListViewItem must be ListView!\n");
  EXPECT_EQ(warnings[1], "ListViewItem must be used as a child of ListView\n");

  // Fetched before the removal, since the list forgets the container afterwards. The item node is
  // deleted directly, so RemoveItem has to work from the stored handle alone.
  const Handle<UiNode> container = f.view().item_containers.get()[1];
  f.ui.remove_node(f.items[1]);
  f.send(ListViewMessage::RemoveItem{f.items[1]});
  EXPECT_EQ(f.ui.try_get(container), nullptr);
  EXPECT_EQ(f.view().items.get().size(), 1u);
}

TEST(ListViewSavedForms, SelectionAsU64AndRoundTrips) {
  Lists f(3, {2, 0});
  Visitor writer;
  std::vector<usize> selection = f.view().selection;
  // visit() serves writing and reading alike and so needs a mutable object, while view() is const;
  // the copy is what gets written.
  ListView copy = f.view();
  ASSERT_TRUE(copy.visit("List", writer).has_value());
  const std::string text = writer.save_ascii_to_string();
  EXPECT_NE(text.find("Selection[Length<u32:2>Item0<u64:2>Item1<u64:0>]"), std::string::npos) << text;
  EXPECT_TRUE(editors_test::keys_in_order(
      text, {"List", "Widget", "Selection", "ItemContainers", "Panel", "Items", "ScrollViewer"}));
  for (const bool binary : {false, true}) {
    Visitor reader = ui_test::reader_of(writer, binary);
    ListView read;
    ASSERT_TRUE(read.visit("List", reader).has_value());
    EXPECT_EQ(read.selection, selection);
    // What comes back are handles, compared by value. The view that was read belongs to no
    // interface and has no nodes of its own.
    EXPECT_EQ(read.items.get(), f.view().items.get());
    EXPECT_EQ(read.item_containers.get(), f.view().item_containers.get());
    EXPECT_EQ(read.scroll_viewer.get(), f.view().scroll_viewer.get());
  }
  EXPECT_NE(f.ui.try_get_of<ScrollViewer>(f.view().scroll_viewer.get()), nullptr);
  for (const auto& [constructor, variant] : {std::pair{ListView::constructor(), "List View"},
                                             std::pair{ListViewItem::constructor(), "List View Item"}}) {
    UserInterface ui(glm::vec2(100.0f));
    EXPECT_EQ(constructor.variants[0].name, variant);
    EXPECT_EQ(constructor.group, "Input");
    const Handle<UiNode> made = *constructor.variants[0].constructor(ui).as_handle();
    EXPECT_EQ(ui.node(made).widget().name.as_str(), variant);
  }
}

}  // namespace
}  // namespace torvu
