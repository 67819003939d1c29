// Docking layouts: restoring a 20-window layout and pumping it to quiescence, and laying out a
// tree of 256 leaf tiles, in full and when nothing changed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "torvu-ui/dock/mod.hpp"
#include "torvu-ui/dock/tile.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {
namespace ui_docking_bench {

// Alternates layout and message draining, because either can give the other new work. It stops
// after the first pass that drains nothing, or after eight passes. Passes draining 30, 4 and 0
// messages return 34.
usize pump(UserInterface& ui) {
  usize count = 0;
  for (int pass = 0; pass < 8; ++pass) {
    // Messages and layout; no frame is drawn.
    ui.update_layout(ui.screen_size);
    usize drained = 0;
    while (ui.poll_message()) ++drained;
    count += drained;
    if (drained == 0) break;
  }
  return count;
}

// Splits `depth` levels deep over the names from `next`; the first two leaves hold three
// windows each behind tabs.
TileDescriptor split_tree(usize depth, usize& next, usize& multi) {
  if (depth == 0) {
    // The counter is shared by reference across the whole recursion, so only the first two leaves
    // reached get tabs. At depth 4 there are 16 leaves: 2 * 3 + 14 = 20 names.
    if (multi < 2) {
      ++multi;
      TileContentDescriptor::MultiWindow tabs{1, {}};
      for (int i = 0; i < 3; ++i) tabs.windows.emplace_back("W" + std::to_string(next++));
      return TileDescriptor{std::move(tabs)};
    }
    return TileDescriptor::window("W" + std::to_string(next++));
  }
  const Orientation o = depth % 2 == 0 ? Orientation::Vertical : Orientation::Horizontal;
  // Separate statements fix the order in which names are taken. As arguments of one call, the two
  // halves could be evaluated in either order, and the numbering could change.
  TileDescriptor first = split_tree(depth - 1, next, multi);
  TileDescriptor second = split_tree(depth - 1, next, multi);
  return TileDescriptor::split(0.5f, o, std::move(first), std::move(second));
}

void BM_DockingSetLayout20Windows(benchmark::State& state) {
  UserInterface ui(glm::vec2(1920.0f, 1080.0f));
  const BuildContext ctx(ui);
  for (int i = 0; i < 20; ++i) {
    // These names must match the W0 to W19 that split_tree generates.
    const std::string name = "W" + std::to_string(i);
    WindowBuilder(WidgetBuilder().with_name(name).with_width(200.0f).with_height(150.0f))
        .with_title(WindowTitle::text(name))
        .with_tab_label(name)
        .with_content(TextBuilder(WidgetBuilder()).with_text(name).build(ctx))
        .build(ctx);
  }
  const Handle<UiNode> root = TileBuilder(WidgetBuilder()).build(ctx);
  const Handle<UiNode> manager =
      DockingManagerBuilder(WidgetBuilder().with_width(1920.0f).with_height(1080.0f).with_child(root))
          .build(ctx);
  usize next = 0;
  usize multi = 0;
  // Four levels of splits above 16 leaves: depth 5 counting the leaves.
  DockingManagerLayoutDescriptor layout{{}, split_tree(4, next, multi)};
  // An error set before the loop keeps its body from running, so a wrong window count yields no
  // timing.
  if (next != 20) state.SkipWithError("the layout does not name 20 windows");
  pump(ui);
  usize messages = 0;
  for (auto _ : state) {
    // The first iteration starts from the single root tile; later ones send the same layout to a
    // manager that has already handled it.
    ui.send(manager, DockingManagerMessage(DockingManagerMessage::Layout{layout}));
    messages = pump(ui);
  }
  state.counters["messages"] = static_cast<double>(messages);
  const Tile* restored = ui.try_get_of<Tile>(ui.node(manager).widget().children.front());
  if (restored == nullptr || !restored->content.is_split())
    state.SkipWithError("the layout was not restored");
}
BENCHMARK(BM_DockingSetLayout20Windows)->Unit(benchmark::kMicrosecond);

// 256 empty leaves under eight levels of splits.
Handle<UiNode> leaf_tree(const BuildContext& ctx, usize depth) {
  // Children are built before their parent, which needs their handles. Depth 8 gives 256 leaves
  // and 255 splits, 511 tiles in all.
  if (depth == 0) return TileBuilder(WidgetBuilder()).build(ctx);
  const Handle<UiNode> a = leaf_tree(ctx, depth - 1);
  const Handle<UiNode> b = leaf_tree(ctx, depth - 1);
  return TileBuilder(WidgetBuilder())
      .with_content(depth % 2 == 0 ? TileContent::vertical(0.5f, a, b) : TileContent::horizontal(0.5f, a, b))
      .build(ctx);
}

struct LeafScene {
  UserInterface ui{glm::vec2(1920.0f, 1080.0f)};
  Handle<UiNode> manager;
  LeafScene() {
    const BuildContext ctx(ui);
    const Handle<UiNode> root = leaf_tree(ctx, 8);
    manager = DockingManagerBuilder(WidgetBuilder().with_child(root)).build(ctx);
    // Settles the new tree, so the timed loops do not pay for its first layout.
    pump(ui);
  }
};

void BM_DockingLayout256LeavesFullPass(benchmark::State& state) {
  LeafScene s;
  f32 extra = 0.0f;
  for (auto _ : state) {
    // A new size reaches every tile.
    extra = extra > 0.0f ? 0.0f : 1.0f;
    // The size alternates between 1601 x 901 and 1600 x 900, so no iteration repeats the previous
    // one. Measuring comes before arranging.
    s.ui.measure_node(s.manager, {1600.0f + extra, 900.0f + extra});
    s.ui.arrange_node(s.manager, Rect<f32>(0.0f, 0.0f, 1600.0f + extra, 900.0f + extra));
  }
}
BENCHMARK(BM_DockingLayout256LeavesFullPass)->Unit(benchmark::kMicrosecond);

void BM_DockingLayout256LeavesUnchanged(benchmark::State& state) {
  LeafScene s;
  // The screen size is the one the constructor already laid out for, so this times a pass with no
  // new size to apply.
  for (auto _ : state) s.ui.update_layout(s.ui.screen_size);
}
BENCHMARK(BM_DockingLayout256LeavesUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace ui_docking_bench
}  // namespace torvu
