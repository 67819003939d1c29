// The styled property editors: opening the style property selector over a style of 200 entries
// of which 100 are offered, against a bare list view of 100 options; and one routed message with
// 100 styled editors previewing it, against none (the difference is the editors' preview pass,
// which must not allocate).
#include <benchmark/benchmark.h>

#include <string>

#include "alloc_counter.hpp"
#include "torvu-ui/dropdown_list.hpp"
#include "torvu-ui/inspector/editors/style/editor.hpp"
#include "torvu-ui/list_view.hpp"
#include "torvu-ui/text.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_styled_editors_bench {

// `count` entries, every other one a number.
StyleResource style_of(usize count) {
  Style style;
  for (usize i = 0; i < count; ++i) {
    const std::string name = "Bench.Entry." + std::to_string(i);
    if (i % 2 == 0) {
      style.set(name, StyleProperty(static_cast<f32>(i)));
    } else {
      style.set(name, StyleProperty(Brush::solid(Color::opaque(static_cast<u8>(i), 0, 0))));
    }
  }
  return StyleResource::new_embedded(std::move(style));
}

// Builds, then (untimed) removes the window and routes what it queued.
void BM_StyleSelectorBuild(benchmark::State& state) {
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  const StyleResource style = style_of(static_cast<usize>(state.range(0)));
  const ImmutableString bound("Bench.Entry.50");
  for (auto _ : state) {
    const Handle<UiNode> selector = StyledPropertySelector::build(BuildContext(ui), style, TypeId::of<f32>(), bound);
    benchmark::DoNotOptimize(selector);
    state.PauseTiming();
    while (ui.poll_message()) {
    }
    ui.remove_node(selector);
    ui.remove_picking_restriction(selector);
    while (ui.poll_message()) {
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StyleSelectorBuild)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_ListViewOfOptions(benchmark::State& state) {
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  std::vector<std::string> names;
  for (i64 i = 0; i < state.range(0); ++i) names.push_back("Bench.Entry." + std::to_string(i * 2));
  for (auto _ : state) {
    BuildContext ctx(ui);
    std::vector<Handle<UiNode>> items;
    items.reserve(names.size());
    for (const std::string& name : names) items.push_back(make_dropdown_list_option(ctx, name));
    const Handle<UiNode> list = ListViewBuilder(WidgetBuilder()).with_items(std::move(items)).build(ctx);
    benchmark::DoNotOptimize(list);
    state.PauseTiming();
    ui.remove_node(list);
    while (ui.poll_message()) {
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ListViewOfOptions)->Arg(100)->Unit(benchmark::kMicrosecond);

// One message to a plain text, routed, with `range(0)` styled editors registered for preview.
void BM_UiMessageWithStyledEditors(benchmark::State& state) {
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  BuildContext ctx(ui);
  for (i64 i = 0; i < state.range(0); ++i) {
    const Handle<UiNode> value = TextBuilder(WidgetBuilder()).with_text("1").build(ctx);
    (void)StyledPropertyEditorBuilder(WidgetBuilder())
        .with_inner_editor(value)
        .with_inner_root(value)
        .with_target_type_id(TypeId::of<f32>())
        .build(ctx);
  }
  const Handle<UiNode> target = TextBuilder(WidgetBuilder()).build(ctx);
  while (ui.poll_message()) {
  }
  // A selector's report of another window: every editor looks at it and lets it go.
  const StyledPropertySelectorMessage message(StyledPropertySelectorMessage::PropertyName{ImmutableString("x")});
  {
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      ui.post(target, message);
      benchmark::DoNotOptimize(ui.poll_message());
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UiMessageWithStyledEditors)->Arg(0)->Arg(100);

}  // namespace ui_styled_editors_bench
}  // namespace torvu
