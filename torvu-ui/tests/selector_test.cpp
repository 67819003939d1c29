/*
 * Exercises a selector, a widget that shows one item of a list at a time, through its two buttons
 * and its messages. The fixture builds the items and the selector in one interface, and its
 * helpers turn item visibility and outgoing reports into short strings that tables can compare. A
 * request is queued with send or post and is carried out when the queue is drained, so the reports
 * are collected before the state is read. Further tests cover removing, adding and replacing
 * items, nested selectors and the saved form.
 */
#include "torvu-ui/selector.hpp"

#include <gtest/gtest.h>

#include "editors_test_support.hpp"
#include "torvu-ui/button.hpp"

namespace torvu {
namespace {

struct SelectorFixture {
  UserInterface ui{glm::vec2(400.0f, 300.0f)};
  std::vector<Handle<UiNode>> items;
  Handle<UiNode> selector;

  // An empty `current` leaves the builder's current item unset, which is how the tests get a
  // selector that shows nothing. A count of 0 gives an empty list.
  explicit SelectorFixture(std::optional<usize> current, usize count = 3) {
    for (usize i = 0; i < count; ++i) items.push_back(controls_test::sized(ui, {10.0f, 10.0f}));
    SelectorBuilder builder(WidgetBuilder{});
    // The builder methods are called on an rvalue and their result is dropped, yet the same object
    // is used again below. This works because each call changes the builder in place.
    std::move(builder).with_items(items);
    if (current) std::move(builder).with_current_item(*current);
    selector = std::move(builder).build(BuildContext(ui));
    ui_test::link(ui, selector, ui.root_canvas);
    ui_test::drain(ui);
  }
  const Selector& get() const { return *ui.try_get_of<Selector>(selector); }
  // "v" for each visible item, "-" for each hidden one, in list order.
  std::string visible() const {
    std::string out;
    for (const Handle<UiNode> h : items) out += ui.node(h).widget().visibility.get() ? "v" : "-";
    return out;
  }
  // Drains the queue, which also carries out pending requests, so call it before looking at the
  // selector's state. Requests are dropped and the prefix is cut: "From Current(Some(1))" becomes
  // "Current(Some(1))".
  std::vector<std::string> reports() {
    std::vector<std::string> out;
    for (const std::string& line : controls_test::drain_of<SelectorMessage>(ui)) {
      if (line.starts_with("From ")) out.push_back(line.substr(5));
    }
    return out;
  }
};

// One action on the selector. The index is read for Select alone, where an empty value asks for no
// current item.
struct SelectorStep {
  enum Kind { Prev, Next, Select } kind;
  std::optional<usize> index{};
};

TEST(Selector, ButtonsAndCurrentRequestsMoveTheOneVisibleItem) {
  using S = SelectorStep;
  struct Case {
    const char* name;
    std::optional<usize> start;
    std::vector<SelectorStep> steps;
    std::optional<usize> current;
    const char* visible;
    std::vector<std::string> reports;
  };
  // The buttons stop at both ends without a report and do nothing when no item is current. A
  // request is stored even when it is past the list: 5 of three items stays 5 and hides them all.
  // Next from 5 then lands on 2, the last index, and is reported like any other change.
  const Case cases[] = {
      {"built", 1, {}, 1, "-v-", {}},
      {"built with none", std::nullopt, {}, std::nullopt, "---", {}},
      {"next at the end", 2, {{S::Next}}, 2, "--v", {}},
      {"prev", 2, {{S::Prev}}, 1, "-v-", {"Current(Some(1))"}},
      {"prev at the start", 0, {{S::Prev}}, 0, "v--", {}},
      {"next", 0, {{S::Next}, {S::Next}}, 2, "--v", {"Current(Some(1))", "Current(Some(2))"}},
      {"buttons without a current item", std::nullopt, {{S::Prev}, {S::Next}}, std::nullopt, "---", {}},
      {"beyond the list", 1, {{S::Select, 5}}, 5, "---", {"Current(Some(5))"}},
      {"beyond, then next", 1, {{S::Select, 5}, {S::Next}}, 2, "--v", {"Current(Some(5))", "Current(Some(2))"}},
      {"none", 1, {{S::Select, std::nullopt}}, std::nullopt, "---", {"Current(None)"}},
      {"the same index", 1, {{S::Select, 1}}, 1, "-v-", {}},
  };
  for (const Case& c : cases) {
    SelectorFixture f(c.start);
    std::vector<std::string> reports;
    for (const SelectorStep& step : c.steps) {
      switch (step.kind) {
        case S::Prev: f.ui.post(f.get().prev.get(), ButtonMessage(ButtonMessage::Click{})); break;
        case S::Next: f.ui.post(f.get().next.get(), ButtonMessage(ButtonMessage::Click{})); break;
        case S::Select: f.ui.send(f.selector, SelectorMessage(SelectorMessage::Current{step.index})); break;
      }
      // Reports are gathered step by step, so a case with two steps checks their order as well as
      // their content.
      for (std::string& r : f.reports()) reports.push_back(std::move(r));
    }
    EXPECT_EQ(reports, c.reports) << c.name;
    EXPECT_EQ(f.get().current.get(), c.current) << c.name;
    EXPECT_EQ(f.visible(), c.visible) << c.name;
  }
}

TEST(Selector, RemovingAnItemKeepsTheCurrentItemOrNone) {
  struct Case {
    std::optional<usize> start;
    usize removed;
    std::optional<usize> current;
    std::vector<std::string> reports;
  };
  // With item 1 current, removing item 0 moves the index to 0 and is reported although the shown
  // item is the same. Removing the current item leaves none instead of choosing a neighbour, and
  // removing a later one is silent.
  const Case cases[] = {
      {1, 0, 0, {"Current(Some(0))"}},  // the same item, one place down
      {1, 1, std::nullopt, {"Current(None)"}},
      {1, 2, 1, {}},
      {std::nullopt, 0, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SelectorFixture f(c.start);
    const Handle<UiNode> gone = f.items[c.removed];
    f.ui.send(f.selector, SelectorMessage(SelectorMessage::RemoveItem{gone}));
    // This has to come first, since it drains the queue and so performs the removal that the next
    // checks look at.
    EXPECT_EQ(f.reports(), c.reports) << c.removed;
    EXPECT_EQ(f.get().current.get(), c.current) << c.removed;
    EXPECT_EQ(f.get().items.get().size(), 2u);
    // Removal also deletes the item's node from the interface; it is not merely unlisted.
    EXPECT_EQ(f.ui.try_get(gone), nullptr);
  }
  SelectorFixture f(1);
  // The selector's own handle is valid but is not among its items, so the request must leave the
  // list unchanged and give no report.
  f.ui.send(f.selector, SelectorMessage(SelectorMessage::RemoveItem{f.selector}));  // not listed
  EXPECT_EQ(f.reports(), std::vector<std::string>{});
  EXPECT_EQ(f.get().items.get(), f.items);
}

TEST(Selector, AddAndSetItemsLinkThemIntoThePanel) {
  SelectorFixture f(std::nullopt, 0);
  const Handle<UiNode> added = controls_test::sized(f.ui, {5.0f, 5.0f});
  f.ui.send(f.selector, SelectorMessage(SelectorMessage::AddItem{added}));
  ui_test::drain(f.ui);
  EXPECT_EQ(f.ui.node(added).parent(), f.get().items_panel.get());
  // An added item keeps its visibility even though nothing is current. Items given at build time
  // differ: without a current item they are hidden.
  EXPECT_TRUE(f.ui.node(added).widget().visibility.get());
  EXPECT_EQ(f.get().items.get(), std::vector<Handle<UiNode>>{added});

  for (const bool remove_previous : {false, true}) {
    SelectorFixture s(0, 2);
    const std::vector<Handle<UiNode>> fresh = {controls_test::sized(s.ui, {5.0f, 5.0f}),
                                               controls_test::sized(s.ui, {5.0f, 5.0f})};
    s.ui.send(s.selector, SelectorMessage(SelectorMessage::SetItems{fresh, remove_previous}));
    // The current index stays 0 through the replacement, so there is nothing to report, but
    // visibility must still be applied to the new items: the first is shown and the second hidden.
    EXPECT_EQ(s.reports(), std::vector<std::string>{});
    EXPECT_EQ(s.get().items.get(), fresh);
    EXPECT_EQ(s.get().current.get(), std::optional<usize>(0));
    EXPECT_TRUE(s.ui.node(fresh[0]).widget().visibility.get());
    EXPECT_FALSE(s.ui.node(fresh[1]).widget().visibility.get());
    EXPECT_EQ(s.ui.node(fresh[1]).parent(), s.get().items_panel.get());
    // With `remove_previous` the old nodes are deleted. Without it they are dropped from the list
    // but remain children of the panel, so the caller still has them to deal with.
    for (const Handle<UiNode> old : s.items) {
      EXPECT_EQ(s.ui.try_get(old) == nullptr, remove_previous);
      if (!remove_previous) {
        EXPECT_EQ(s.ui.node(old).parent(), s.get().items_panel.get());
      }
    }
  }
}

// The inner selector is an item of the outer one, so requests to it concern a widget inside the
// outer subtree. The outer selector may act only on requests addressed to itself; otherwise it
// would list the inner one's items as its own.
TEST(Selector, RequestsToAnotherWidgetOfItsSubtreeAreNotItsOwn) {
  SelectorFixture outer(0, 1);
  const Handle<UiNode> inner = SelectorBuilder(WidgetBuilder()).build(BuildContext(outer.ui));
  outer.ui.send(outer.selector, SelectorMessage(SelectorMessage::AddItem{inner}));
  ui_test::drain(outer.ui);
  const std::vector<Handle<UiNode>> outer_items = outer.get().items.get();
  ASSERT_EQ(outer_items.size(), 2u);

  const Handle<UiNode> item = controls_test::sized(outer.ui, {5.0f, 5.0f});
  outer.ui.send(inner, SelectorMessage(SelectorMessage::AddItem{item}));
  outer.ui.send(inner, SelectorMessage(SelectorMessage::Current{0}));
  // Setting index 0 on the inner selector would not show in the outer one, which is already at 0.
  // Asking for none at one of the outer buttons does tell the cases apart: acting on it would
  // clear the outer current item.
  outer.ui.send(outer.get().prev.get(), SelectorMessage(SelectorMessage::Current{std::nullopt}));
  ui_test::drain(outer.ui);
  EXPECT_EQ(outer.get().items.get(), outer_items);
  EXPECT_EQ(outer.get().current.get(), std::optional<usize>(0));
  const Selector& nested = *outer.ui.try_get_of<Selector>(inner);
  EXPECT_EQ(nested.items.get(), std::vector<Handle<UiNode>>{item});
  EXPECT_EQ(nested.current.get(), std::optional<usize>(0));
  EXPECT_EQ(outer.ui.node(item).parent(), nested.items_panel.get());
}

TEST(Selector, SavedSelectorsReadBackInTheirKeyOrder) {
  SelectorFixture f(2);
  Selector source = f.get();
  const std::string saved = editors_test::saved_ascii(source, "Selector");
  EXPECT_TRUE(editors_test::keys_in_order(saved, {"Widget", "Items", "ItemsPanel", "Current", "Prev", "Next"}))
      << saved;
  Visitor writer;
  ASSERT_TRUE(source.visit("Selector", writer).has_value());
  Visitor reader = ui_test::reader_of(writer, false);
  Selector read;
  ASSERT_TRUE(read.visit("Selector", reader).has_value());
  // Items and child widgets are saved as handles, so they are compared by value and the loaded
  // selector needs no interface of its own.
  EXPECT_EQ(read.items.get(), f.items);
  EXPECT_EQ(read.current.get(), std::optional<usize>(2));
  EXPECT_EQ(read.items_panel.get(), source.items_panel.get());
  EXPECT_EQ(read.next.get(), source.next.get());
}

}  // namespace
}  // namespace torvu
