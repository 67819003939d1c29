// Layout passes of the UI panels: a 500-cell grid of automatic, stretched and fixed rows and
// columns, a 1 000-item vertical stack, and the same stack scrolled in a scroll viewer.
#include <benchmark/benchmark.h>

#include <vector>

#include "torvu-ui/border.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/scroll_viewer.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_controls_bench {

Handle<UiNode> add_cell(UserInterface& ui, f32 width, f32 height, usize row = 0, usize column = 0) {
  return BorderBuilder(WidgetBuilder().with_width(width).with_height(height).with_row(row).with_column(column))
      .build(BuildContext(ui));
}

void settle(UserInterface& ui) {
  for (int i = 0; i < 2; ++i) {
    ui.update(ui.screen_size, 0.016f);
    while (ui.poll_message()) {
    }
  }
}

// 25 rows by 20 columns, one bordered cell in each.
void BM_GridLayout500Cells(benchmark::State& state) {
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  std::vector<GridDimension> rows;
  for (usize r = 0; r < 25; ++r) {
    rows.push_back(r % 3 == 0 ? GridDimension::automatic() : r % 3 == 1 ? GridDimension::stretch() : GridDimension::strict(20.0f));
  }
  std::vector<GridDimension> columns;
  for (usize c = 0; c < 20; ++c) columns.push_back(c % 2 == 0 ? GridDimension::automatic() : GridDimension::stretch());
  const Handle<UiNode> grid = GridBuilder(WidgetBuilder().with_width(1280.0f).with_height(720.0f))
                                  .add_rows(std::move(rows))
                                  .add_columns(std::move(columns))
                                  .build(BuildContext(ui));
  for (usize r = 0; r < 25; ++r) {
    for (usize c = 0; c < 20; ++c) (void)ui.link_nodes(add_cell(ui, 30.0f + c, 12.0f + r % 5, r, c), grid);
  }
  (void)ui.link_nodes(grid, ui.root_canvas);
  settle(ui);
  for (auto _ : state) {
    ui.node(grid).widget().invalidate_layout();
    ui.update_layout(ui.screen_size);
    benchmark::DoNotOptimize(ui.node(grid).widget().desired_size);
  }
  state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_GridLayout500Cells);

void BM_StackLayout1000Items(benchmark::State& state) {
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  const Handle<UiNode> stack = StackPanelBuilder(WidgetBuilder()).build(BuildContext(ui));
  for (int i = 0; i < 1000; ++i) (void)ui.link_nodes(add_cell(ui, 200.0f + static_cast<f32>(i % 7), 18.0f), stack);
  (void)ui.link_nodes(stack, ui.root_canvas);
  settle(ui);
  for (auto _ : state) {
    ui.node(stack).widget().invalidate_layout();
    ui.update_layout(ui.screen_size);
    benchmark::DoNotOptimize(ui.node(stack).widget().desired_size);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StackLayout1000Items);

// One pass: the content changed, so the items, the panel and the viewer are measured and arranged
// again, and the range and indicator requests that arrange sends to the bars are handled.
void BM_ScrollViewerLayout1000Items(benchmark::State& state) {
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  const Handle<UiNode> stack = StackPanelBuilder(WidgetBuilder()).build(BuildContext(ui));
  for (int i = 0; i < 1000; ++i) (void)ui.link_nodes(add_cell(ui, 200.0f + static_cast<f32>(i % 7), 18.0f), stack);
  const Handle<UiNode> viewer =
      ScrollViewerBuilder(WidgetBuilder().with_width(400.0f).with_height(600.0f)).with_content(stack).build(BuildContext(ui));
  (void)ui.link_nodes(viewer, ui.root_canvas);
  settle(ui);
  ui.send(viewer, ScrollViewerMessage(ScrollViewerMessage::VerticalScroll{5000.0f}));
  settle(ui);
  for (auto _ : state) {
    ui.node(stack).widget().invalidate_layout();
    ui.update_layout(ui.screen_size);
    while (ui.poll_message()) {
    }
    benchmark::DoNotOptimize(ui.node(stack).widget().actual_local_position);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScrollViewerLayout1000Items);

}  // namespace ui_controls_bench
}  // namespace torvu
