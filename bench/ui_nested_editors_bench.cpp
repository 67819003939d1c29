// The nested-object and optional-value editors: building a whole widget's group against
// synchronising it unchanged (in place, no node made), the same for a present optional number,
// and what registering the 113 nested-object definitions allocates.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>

#include "alloc_counter.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-ui/inspector/editors/inspectable.hpp"
#include "torvu-ui/inspector/mod.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/widget.hpp"

namespace torvu {
namespace ui_nested_editors_bench {

struct WithWidget {
  Widget widget;
  TORVU_REFLECT(WithWidget, "bench::WithWidget", "bench", TORVU_FIELD(widget))
};

struct WithOptional {
  std::optional<f32> value = 0.5f;
  TORVU_REFLECT(WithOptional, "bench::WithOptional", "bench", TORVU_FIELD(value))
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

template <class Record>
void time_build(benchmark::State& state) {
  const Record record;
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  for (auto _ : state) {
    state.PauseTiming();
    auto ui = std::make_unique<UserInterface>(glm::vec2(1280.0f, 720.0f));
    state.ResumeTiming();
    benchmark::DoNotOptimize(build_rows(*ui, ReflectRef::of(record), registry).entries.size());
    state.PauseTiming();
    ui.reset();
    state.ResumeTiming();
  }
}

template <class Record>
void time_sync_unchanged(benchmark::State& state) {
  const Record record;
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  UserInterface ui(glm::vec2(1280.0f, 720.0f));
  const InspectorContext context = build_rows(ui, ReflectRef::of(record), registry);
  drain(ui);
  const usize nodes = ui.nodes().alive_count();
  for (auto _ : state) {
    benchmark::DoNotOptimize(context.sync(ReflectRef::of(record), ui, 0, false, nullptr, "").has_value());
    state.PauseTiming();
    drain(ui);
    state.ResumeTiming();
  }
  state.counters["nodes_added"] = static_cast<double>(ui.nodes().alive_count() - nodes);
}

// A field holding a whole widget base: a group of 37 nested rows.
void BM_NestedWidgetBuild(benchmark::State& state) { time_build<WithWidget>(state); }
BENCHMARK(BM_NestedWidgetBuild)->Unit(benchmark::kMicrosecond);
void BM_NestedWidgetSyncUnchanged(benchmark::State& state) { time_sync_unchanged<WithWidget>(state); }
BENCHMARK(BM_NestedWidgetSyncUnchanged)->Unit(benchmark::kMicrosecond);

// A present optional number: the "Some" row over one numeric editor.
void BM_OptionalSomeF32Build(benchmark::State& state) { time_build<WithOptional>(state); }
BENCHMARK(BM_OptionalSomeF32Build)->Unit(benchmark::kMicrosecond);
void BM_OptionalSomeF32SyncUnchanged(benchmark::State& state) { time_sync_unchanged<WithOptional>(state); }
BENCHMARK(BM_OptionalSomeF32SyncUnchanged)->Unit(benchmark::kMicrosecond);

// Registering the 113 into a registry: the map's entries and each definition's shared block.
void BM_RegisterInspectableEditors(benchmark::State& state) {
  unsigned long long made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto registry = std::make_unique<PropertyEditorDefinitionContainer>();
    const unsigned long long before = varlen_bench::allocations();
    state.ResumeTiming();
    register_inspectable_editors(*registry);
    state.PauseTiming();
    made = varlen_bench::allocations() - before;
    registry.reset();
    state.ResumeTiming();
  }
  state.counters["allocs"] = static_cast<double>(made);
  state.counters["allocs_per_member"] = static_cast<double>(made) / 113.0;
}
BENCHMARK(BM_RegisterInspectableEditors)->Unit(benchmark::kMicrosecond);

}  // namespace ui_nested_editors_bench
}  // namespace torvu
