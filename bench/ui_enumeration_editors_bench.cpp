// The editors of values with alternatives: building a solid brush's row against synchronising it
// unchanged (which must build nothing), and what a message costs each previewing editor that it
// does not concern (the editors watch every message for their drop-down's report).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "alloc_counter.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-ui/inspector/editors/enumeration_members.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_enumeration_editors_bench {

struct Filled {
  Brush fill = Brush::solid(Color::opaque(10, 20, 30));
  TORVU_REFLECT(Filled, "bench::Filled", "bench", TORVU_FIELD(fill))
};

InspectorContext build_rows(UserInterface& ui, ReflectRef object,
                            const std::shared_ptr<PropertyEditorDefinitionContainer>& registry) {
  BuildContext ctx(ui);
  return InspectorContext::from_object(
      InspectorContextArgs{.object = object, .ctx = ctx, .definition_container = registry});
}

void drain(UserInterface& ui) {
  while (ui.poll_message()) {
  }
}

void BM_EnumSolidBrushBuild(benchmark::State& state) {
  const Filled filled;
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  for (auto _ : state) {
    state.PauseTiming();
    auto ui = std::make_unique<UserInterface>(glm::vec2(1280.0f, 720.0f));
    state.ResumeTiming();
    benchmark::DoNotOptimize(build_rows(*ui, ReflectRef::of(filled), registry).entries.size());
    state.PauseTiming();
    ui.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EnumSolidBrushBuild)->Unit(benchmark::kMicrosecond);

// The same value synchronised again: the nested inspector's rows in place, no node made.
void BM_EnumSolidBrushSyncUnchanged(benchmark::State& state) {
  const Filled filled;
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  const InspectorContext context = build_rows(ui, ReflectRef::of(filled), registry);
  drain(ui);
  const usize nodes = ui.nodes().alive_count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(context.sync(ReflectRef::of(filled), ui, 0, false, nullptr, "").has_value());
    state.PauseTiming();
    drain(ui);
    state.ResumeTiming();
  }
  state.counters["nodes_added"] = static_cast<double>(ui.nodes().alive_count() - nodes);
}
BENCHMARK(BM_EnumSolidBrushSyncUnchanged)->Unit(benchmark::kMicrosecond);

struct Oriented {
  Orientation orientation = Orientation::Vertical;
  TORVU_REFLECT(Oriented, "bench::Oriented", "bench", TORVU_FIELD(orientation))
};

// One message that concerns none of them, shown to N previewing editors; reported per editor.
void BM_EnumEditorsPreview(benchmark::State& state) {
  const usize count = static_cast<usize>(state.range(0));
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  const Oriented oriented;
  std::vector<InspectorContext> contexts;
  for (usize i = 0; i < count; ++i) contexts.push_back(build_rows(ui, ReflectRef::of(oriented), registry));
  drain(ui);
  std::vector<Control*> editors;
  for (const InspectorContext& context : contexts) editors.push_back(&ui.node_mut(context.entries[0].editor).object());
  // A drop-down's report, but of a list no editor watches.
  UiMessage message = UiMessage::from_widget(Handle<UiNode>(1, 1), EnumPropertyEditorMessage(
                                                                       EnumPropertyEditorMessage::Variant{1}));
  {
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      for (Control* editor : editors) editor->preview_message(ui, message);
      benchmark::ClobberMemory();
    }
  }
  state.counters["ns_per_editor"] = benchmark::Counter(
      static_cast<double>(std::max<usize>(count, 1)) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnumEditorsPreview)->Arg(0)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace ui_enumeration_editors_bench
}  // namespace torvu
