// The UI core's hot paths: a frame of an unchanged widget tree, a frame after one leaf changed,
// picking over a menu drawn with many triangles, and routing a message up a chain of ancestors.
#include <benchmark/benchmark.h>

#include "alloc_counter.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_core_bench {

// A rectangle drawn as `quads` side-by-side strips of its area.
class Tile final : public ControlOf<Tile> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("2c9d6e41-0f3b-4a57-8e19-b6a4d2c0f713");
  Widget widget;
  u32 quads = 1;
  Tile() = default;
  explicit Tile(Widget w) : widget(std::move(w)) {}
  // Splits the width evenly and commits once, so all strips share one brush and clip. A tile 110
  // wide with 100 quads gets strips of 1.1; the default of 1 fills the whole area with one
  // rectangle.
  void draw(DrawingContext& ctx) const override {
    const glm::vec2 size = widget.actual_local_size;
    const f32 step = size.x / static_cast<f32>(quads);
    for (u32 i = 0; i < quads; ++i) ctx.push_rect_filled(Rect<f32>(step * i, 0.0f, step, size.y));
    ctx.commit(widget.clip_bounds, widget.background_brush(), CommandTexture::none(),
               widget.material_resource(), std::nullopt);
  }
  // Reports success without reading or writing anything: a Tile's state does not pass through a
  // visitor.
  VisitResult visit(std::string_view, Visitor&) override { return {}; }
  TORVU_REFLECT(Tile, "torvu_ui::bench::Tile", "torvu-ui", TORVU_FIELD(widget))
};

// Adds the tile without linking it to a parent; callers that want one link it themselves. The
// picking benchmark does not, and finds its tiles among the root canvas's children.
Handle<UiNode> add_tile(UserInterface& ui, glm::vec2 position, glm::vec2 size, u32 quads = 1) {
  Tile tile(
      WidgetBuilder().with_desired_local_position(position).with_width(size.x).with_height(size.y).build(
          BuildContext(ui)));
  // Has to be set before the tile is moved into its node on the next line.
  tile.quads = quads;
  return ui.add_node(UiNode(std::move(tile)));
}

// 40 panels of 49 tiles: 2 000 widgets with the root and the panels.
struct Grid2000 {
  UserInterface ui{glm::vec2(1280.0f, 720.0f)};
  Handle<UiNode> leaf;
  Grid2000() {
    // Eight panels across and five down cover the 1280 by 720 screen exactly: panel 13 is column
    // 5, row 1, at (800, 144).
    for (int p = 0; p < 40; ++p) {
      const Handle<UiNode> panel =
          CanvasBuilder(WidgetBuilder()
                            .with_desired_local_position(
                                {static_cast<f32>(p % 8) * 160.0f, static_cast<f32>(p / 8) * 144.0f})
                            .with_width(160.0f)
                            .with_height(144.0f))
              .build(BuildContext(ui));
      for (int t = 0; t < 49; ++t) {
        // Seven by seven tiles fit inside a panel: tile 10 is column 3, row 1, at (66, 20), and
        // the last one ends at 152 by 138 within 160 by 144.
        const Handle<UiNode> tile =
            add_tile(ui, {static_cast<f32>(t % 7) * 22.0f, static_cast<f32>(t / 7) * 20.0f}, {20.0f, 18.0f});
        (void)ui.link_nodes(tile, panel);
        // Overwritten by each tile, so it ends as the last tile of the last panel.
        leaf = tile;
      }
    }
    // Several rounds of updating and draining let the layout and the messages from linking settle,
    // so the timed frames do not include work left over from the build.
    for (int i = 0; i < 3; ++i) {
      ui.update(ui.screen_size, 0.016f);
      while (ui.poll_message()) {
      }
    }
  }
};

void BM_UiUnchangedFrame2000(benchmark::State& state) {
  Grid2000 grid;
  unsigned long long allocations = 0;
  for (auto _ : state) {
    const unsigned long long before = varlen_bench::allocations();
    grid.ui.update(grid.ui.screen_size, 0.016f);
    allocations += varlen_bench::allocations() - before;
    // Touches the finished draw commands, so the frame's output counts as used.
    benchmark::DoNotOptimize(grid.ui.render_data().command_buffer.data());
  }
  // Read from the UI and not assumed: the root, 40 panels and 40 times 49 tiles come to 2001 by
  // the loops above.
  state.counters["widgets"] = static_cast<double>(grid.ui.nodes().alive_count());
  state.counters["allocs_per_frame"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UiUnchangedFrame2000)->Unit(benchmark::kMicrosecond);

void BM_UiChangedLeafFrame2000(benchmark::State& state) {
  Grid2000 grid;
  // Goes up by one per frame and wraps from 255 to 0, so two frames in a row never ask for the
  // same colour and each request is a real change.
  u8 shade = 0;
  for (auto _ : state) {
    grid.ui.send(grid.leaf, WidgetMessage(WidgetMessage::Background{
                                StyledProperty<Brush>(Brush::solid(Color{shade++, 0, 0, 255}))}));
    // The request has to be handled before the update, otherwise the frame would still be drawn
    // with the old brush. Sending and routing are part of the time.
    while (grid.ui.poll_message()) {
    }
    grid.ui.update(grid.ui.screen_size, 0.016f);
  }
}
BENCHMARK(BM_UiChangedLeafFrame2000)->Unit(benchmark::kMicrosecond);

// 200 menu items of 100 strips each: 40 000 triangles.
void BM_UiPickingMenu40000Triangles(benchmark::State& state) {
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  for (int i = 0; i < 200; ++i)
    add_tile(ui, {static_cast<f32>(i % 10) * 120.0f, static_cast<f32>(i / 10) * 34.0f}, {110.0f, 30.0f}, 100);
  // One update is needed before picking, since it lays out and draws the tiles and so fills the
  // triangle buffers that are counted next.
  ui.update(ui.screen_size, 0.016f);
  // Counted from the real buffers, so the counter confirms the load: 200 tiles of 100 strips with
  // two triangles each should give 40 000.
  usize triangles = 0;
  for (const Handle<UiNode> child : ui.node(ui.root_canvas).widget().children) {
    triangles += ui.node(child).widget().render_data_set.draw_result.triangle_buffer.size();
  }
  Handle<UiNode> picked;
  for (auto _ : state) {
    // The point lies in the last tile: column 9 spans x 1080 to 1190 and row 19 spans y 646 to
    // 676. It is 105 into the tile, so it falls in strip 95 of 0 to 99, near the end of the
    // triangle list.
    picked = ui.hit_test({1185.0f, 660.0f});
    benchmark::DoNotOptimize(picked);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
  // Tells a real hit from a quick miss: a value of 0 would mean the time is that of finding
  // nothing.
  state.counters["hit"] = picked.is_some() ? 1.0 : 0.0;
}
BENCHMARK(BM_UiPickingMenu40000Triangles)->Unit(benchmark::kMicrosecond);

// Timed in batches: pausing the clock around every message costs more than routing it, so a
// batch is queued while the clock stands and then polled whole. Per message: "per_message".
void BM_UiBubbleThroughTenAncestors(benchmark::State& state) {
  UserInterface ui(glm::vec2(640.0f, 360.0f));
  // Starts at the root and moves down as each tile is linked under the one before, so the last
  // tile has nine tiles and the root above it: ten ancestors.
  Handle<UiNode> leaf = ui.root_canvas;
  for (int i = 0; i < 10; ++i) {
    const Handle<UiNode> next = add_tile(ui, {0.0f, 0.0f}, {10.0f, 10.0f});
    (void)ui.link_nodes(next, leaf);
    leaf = next;
  }
  // The links may have queued messages. They must be gone before timing, because the loop below
  // polls a fixed number and would otherwise take these in place of posted ones.
  while (ui.poll_message()) {
  }
  constexpr int kBatch = 1000;
  unsigned long long allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kBatch; ++i) ui.post(leaf, WidgetMessage(WidgetMessage::MouseEnter{}));
    state.ResumeTiming();
    const unsigned long long before = varlen_bench::allocations();
    // Polls exactly as many times as were posted, so no final empty poll is timed.
    for (int i = 0; i < kBatch; ++i) {
      std::optional<UiMessage> message = ui.poll_message();
      benchmark::DoNotOptimize(message);
    }
    allocations += varlen_bench::allocations() - before;
  }
  // Each iteration handles a whole batch, so both counters divide by messages and not by
  // iterations: 50 iterations stand for 50 000 messages.
  const double messages = static_cast<double>(state.iterations()) * kBatch;
  state.counters["per_message"] =
      benchmark::Counter(messages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_message"] = static_cast<double>(allocations) / messages;
}
BENCHMARK(BM_UiBubbleThroughTenAncestors)->Unit(benchmark::kMicrosecond);

// ---- Boilerplate -------------------------------------------------------------------------------
// Goals: recursive_summary at most 300 ns and 2 allocations per node; clone_boxed of 1 000 widgets
// at most 1.5x their copy constructors plus one allocation each.

void BM_UiRecursiveSummary10000(benchmark::State& state) {
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  Handle<UiNode> panel = ui.root_canvas;
  // Starting at 1 leaves room for the root, which makes 10 000 nodes in all. Every hundredth
  // canvas becomes the new panel and is not linked here; the 99 after it go under it, and the
  // first 99 go under the root.
  for (int i = 1; i < 10000; ++i) {
    const Handle<UiNode> h = CanvasBuilder(WidgetBuilder().with_name("Tile")).build(BuildContext(ui));
    if (i % 100 == 0)
      panel = h;
    else
      (void)ui.link_nodes(h, panel);
  }
  const double nodes = static_cast<double>(ui.nodes().alive_count());
  std::string text;
  unsigned long long allocations = 0;
  for (auto _ : state) {
    // Clearing alone would keep the buffer. Asking for its release makes the text grow afresh each
    // time, so that the allocations for growth are counted in every iteration.
    text.clear();
    text.shrink_to_fit();
    const unsigned long long before = varlen_bench::allocations();
    ui.recursive_summary(0, ui.root_canvas, text);
    allocations += varlen_bench::allocations() - before;
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["nodes"] = nodes;
  state.counters["per_node"] = benchmark::Counter(static_cast<double>(state.iterations()) * nodes,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_node"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations()) / nodes;
}
BENCHMARK(BM_UiRecursiveSummary10000)->Unit(benchmark::kMillisecond);

std::vector<std::unique_ptr<Control>> thousand_widgets() {
  std::vector<std::unique_ptr<Control>> widgets;
  for (int i = 0; i < 1000; ++i) {
    auto canvas = std::make_unique<Canvas>();
    canvas->widget.name = ImmutableString("Tile");
    // Two children give each copy a list to duplicate. The handles are plain numbers and no UI is
    // involved, so they are only copied and not looked up.
    canvas->widget.children = {Handle<UiNode>(1, 1), Handle<UiNode>(2, 1)};
    widgets.push_back(std::move(canvas));
  }
  return widgets;
}

void BM_UiCloneBoxed1000(benchmark::State& state) {
  const std::vector<std::unique_ptr<Control>> widgets = thousand_widgets();
  std::vector<std::unique_ptr<Control>> copies(widgets.size());
  for (auto _ : state) {
    // Assigning over the previous clone destroys it, so from the second iteration on the time
    // includes freeing one widget per clone.
    for (usize i = 0; i < widgets.size(); ++i) copies[i] = widgets[i]->clone_boxed();
    benchmark::DoNotOptimize(copies.data());
  }
}
BENCHMARK(BM_UiCloneBoxed1000)->Unit(benchmark::kMicrosecond);

// The baseline: each widget's copy constructor into a record of its own size.
void BM_UiCopyConstruct1000(benchmark::State& state) {
  const std::vector<std::unique_ptr<Control>> widgets = thousand_widgets();
  std::vector<std::unique_ptr<Canvas>> copies(widgets.size());
  for (auto _ : state) {
    // The cast holds because `thousand_widgets` makes nothing but Canvas objects. `reset` frees
    // the previous copy just as the assignment in the clone benchmark does, so that cost is in
    // both results and the comparison stays fair.
    for (usize i = 0; i < widgets.size(); ++i)
      copies[i].reset(new Canvas(static_cast<const Canvas&>(*widgets[i])));
    benchmark::DoNotOptimize(copies.data());
  }
}
BENCHMARK(BM_UiCopyConstruct1000)->Unit(benchmark::kMicrosecond);

}  // namespace ui_core_bench
}  // namespace torvu
