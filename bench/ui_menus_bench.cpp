// Menus, trees and lists in large interfaces: an unrelated message under a thousand previewing
// menu items, the pointer moving across a sub-menu, a root selection change in a big tree and a
// selection change in a long list.
#include <benchmark/benchmark.h>

#include "torvu-ui/border.hpp"
#include "torvu-ui/decorator.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/menu.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/tree.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_menus_bench {

// Each benchmark builds a large interface once, lets it go quiet, then times one message or
// pointer move together with the routing of everything it sets off. The queue is emptied within
// every timed round, so no messages carry over into the next. The hover and tree benchmarks also
// count what was routed and end in an error when the count is off, so they guard behaviour as well
// as speed. Handles gathered while building are the targets of the timed loops.
usize drain(UserInterface& ui) {
  usize count = 0;
  while (ui.poll_message()) ++count;
  return count;
}

// Layout and routing take turns, so what one update queues is delivered before the next one lays
// out again. The number of rounds is fixed; nothing checks that the last drain came back empty.
void settle(UserInterface& ui) {
  for (int i = 0; i < 3; ++i) {
    ui.update(ui.screen_size, 0.016f);
    drain(ui);
  }
}

Handle<UiNode> leaf(UserInterface& ui, std::string_view label) {
  return MenuItemBuilder(WidgetBuilder())
      .with_content(MenuItemContent::text_no_arrow(label))
      .build(BuildContext(ui));
}

void BM_UnrelatedMessageUnderAThousandMenuItems(benchmark::State& state) {
  UserInterface ui(glm::vec2(1920.0f, 1080.0f));
  std::vector<Handle<UiNode>> tops;
  // Ten top items with 99 leaves each: 990 + 10 = 1000 menu items.
  for (int t = 0; t < 10; ++t) {
    std::vector<Handle<UiNode>> subs;
    for (int i = 0; i < 99; ++i) subs.push_back(leaf(ui, "Item"));
    tops.push_back(MenuItemBuilder(WidgetBuilder())
                       .with_content(MenuItemContent::text_no_arrow("Top"))
                       .with_items(std::move(subs))
                       .build(BuildContext(ui)));
  }
  (void)MenuBuilder(WidgetBuilder()).with_items(tops).build(BuildContext(ui));
  // Built outside the menu, so a message addressed to it concerns none of the items.
  const Handle<UiNode> other = BorderBuilder(WidgetBuilder().with_width(10.0f)).build(BuildContext(ui));
  settle(ui);
  for (auto _ : state) {
    ui.send(other, WidgetMessage(WidgetMessage::Visibility{true}));
    benchmark::DoNotOptimize(drain(ui));
  }
}
BENCHMARK(BM_UnrelatedMessageUnderAThousandMenuItems)->Unit(benchmark::kMicrosecond);

void BM_HoverAcrossTwentyItemsOfAThirdLevel(benchmark::State& state) {
  UserInterface ui(glm::vec2(1920.0f, 1080.0f));
  std::vector<Handle<UiNode>> third;
  for (int i = 0; i < 20; ++i) third.push_back(leaf(ui, "Leaf"));
  const Handle<UiNode> mid = MenuItemBuilder(WidgetBuilder())
                                 .with_content(MenuItemContent::text_no_arrow("Mid"))
                                 .with_items(third)
                                 .build(BuildContext(ui));
  const Handle<UiNode> top = MenuItemBuilder(WidgetBuilder())
                                 .with_content(MenuItemContent::text_no_arrow("Top"))
                                 .with_items({mid})
                                 .build(BuildContext(ui));
  const Handle<UiNode> bar = MenuBuilder(WidgetBuilder()).with_items({top}).build(BuildContext(ui));
  settle(ui);
  ui.send(bar, MenuMessage(MenuMessage::Activate{}));
  ui.send(top, MenuItemMessage(MenuItemMessage::Open{}));
  settle(ui);
  // The middle item sits inside the top item's sub-menu, so that one is opened and settled first.
  // The second settle gives the leaves the bounds read below.
  ui.send(mid, MenuItemMessage(MenuItemMessage::Open{}));
  settle(ui);
  std::vector<glm::vec2> points;
  for (const Handle<UiNode> h : third) {
    const Rect<f32> r = ui.node(h).widget().screen_bounds();
    // The centre of each leaf, taken once: a leaf at (100, 40) sized (80, 20) is hovered at (140,
    // 50).
    points.push_back(r.position + r.size * 0.5f);
  }
  usize most = 0;
  usize at = 0;
  for (auto _ : state) {
    ui.process_os_event(UiInputEvent::CursorMoved{points[at]});
    // Keeps the worst round, so a single costly hover is enough to fail the check after the loop.
    most = std::max(most, drain(ui));
    // Wraps from 19 to 0, so the pointer lands on a different leaf every round.
    at = (at + 1) % points.size();
  }
  state.counters["messages"] = static_cast<double>(most);
  if (most > 15) state.SkipWithError("a hover took more than 15 messages");
}
BENCHMARK(BM_HoverAcrossTwentyItemsOfAThirdLevel)->Unit(benchmark::kMicrosecond);

void BM_RootSelectInATenThousandItemTree(benchmark::State& state) {
  UserInterface ui(glm::vec2(1920.0f, 1080.0f));
  std::vector<Handle<UiNode>> tops;
  // 100 collapsed top items with 99 children each: 100 + 9900 = 10 000 items.
  for (int t = 0; t < 100; ++t) {
    std::vector<Handle<UiNode>> children;
    for (int i = 0; i < 99; ++i) children.push_back(TreeBuilder(WidgetBuilder()).build(BuildContext(ui)));
    tops.push_back(TreeBuilder(WidgetBuilder())
                       .with_items(std::move(children))
                       .with_expanded(false)
                       .build(BuildContext(ui)));
  }
  const Handle<UiNode> root = TreeRootBuilder(WidgetBuilder()).with_items(tops).build(BuildContext(ui));
  settle(ui);
  // The child handles were moved into the builders, so they are read back from the built trees.
  // The two picks have different parents.
  const Handle<UiNode> picks[2] = {ui.try_get_of<Tree>(tops[3])->items[5],
                                   ui.try_get_of<Tree>(tops[97])->items[90]};
  // Selects the first pick untimed, so the first timed round, which starts at pick 1, already has
  // an old selection to replace.
  ui.send(root, TreeRootMessage(TreeRootMessage::Select{{picks[0]}}));
  settle(ui);
  usize flip = 1;
  usize item_selects = 0;
  usize reports = 0;
  for (auto _ : state) {
    ui.send(root, TreeRootMessage(TreeRootMessage::Select{{picks[flip]}}));
    // Reset every round, so the check after the loop judges the last round only.
    item_selects = 0;
    reports = 0;
    while (auto m = ui.poll_message()) {
      if (const TreeMessage* t = m->data<TreeMessage>(); t != nullptr && t->as<TreeMessage::Select>())
        ++item_selects;
      // The direction test keeps requests sent to the root from counting as its reports.
      if (m->data<TreeRootMessage>() != nullptr && m->direction() == MessageDirection::FromWidget) ++reports;
    }
    flip ^= 1;
  }
  if (item_selects != 2 || reports != 1)
    state.SkipWithError("a root selection sent other than two selects and a report");
}
BENCHMARK(BM_RootSelectInATenThousandItemTree)->Unit(benchmark::kMicrosecond);

void BM_ListSelectionChange(benchmark::State& state) {
  UserInterface ui(glm::vec2(1920.0f, 1080.0f));
  std::vector<Handle<UiNode>> items;
  for (i64 i = 0; i < state.range(0); ++i) {
    items.push_back(
        DecoratorBuilder(BorderBuilder(WidgetBuilder().with_height(20.0f))).build(BuildContext(ui)));
  }
  const Handle<UiNode> list = ListViewBuilder(WidgetBuilder().with_height(400.0f))
                                  .with_items(std::move(items))
                                  .build(BuildContext(ui));
  settle(ui);
  usize index = 0;
  for (auto _ : state) {
    // 7 shares no factor with 1000 or 10 000, so every index comes up once before any repeats:
    // with 1000 items, 994 is followed by 1.
    index = (index + 7) % static_cast<usize>(state.range(0));
    ui.send(list, ListViewMessage(ListViewMessage::Selection{{index}}));
    benchmark::DoNotOptimize(drain(ui));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ListSelectionChange)
    ->Arg(1000)
    ->Arg(10000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace ui_menus_bench
}  // namespace torvu
