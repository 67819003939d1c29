// The fixed-array rows of the wider scalars against their parts done by hand: building a row
// against its element rows and one expander built plainly, refreshing it against the element
// refreshes alone, and translating an item's report.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "alloc_counter.hpp"
#include "torvu-core/reflect/reflector.hpp"
#include "torvu-ui/expander.hpp"
#include "torvu-ui/grid.hpp"
#include "torvu-ui/inspector/context.hpp"
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_array_editors_bench {

template <class V>
struct BenchField {
  FieldDescriptor descriptor = [] {
    FieldDescriptor d;
    d.name = "values";
    d.display_name = "Values";
    return d;
  }();
  // Value-initialised, so a scalar starts at zero and an array holds zeros throughout. The refresh
  // benchmarks build on this and never write to it.
  V value{};
  FieldRef ref() const { return FieldRef{&descriptor, FieldValueRef(&value, &reflect_vtable<V>)}; }
};

// Polls until the queue yields nothing and drops what comes out. The polling itself makes the UI
// process each message, so this is also how queued requests take effect.
void drain(UserInterface& ui) {
  while (ui.poll_message()) {
  }
}

// Averages a running total over the finished iterations. The divisor is held at 1 or more, so no
// division by zero can occur; 3200 allocations over 100 iterations give 32.0.
double per_iteration(unsigned long long total, const benchmark::State& state) {
  return static_cast<double>(total) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// ---- Building -----------------------------------------------------------------------------------

// A whole row through its definition; the row is removed again outside the timing.
template <class T, usize N>
void BM_ArrayRowBuild(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  const ArrayPropertyEditorDefinition<T, N> definition;
  // One field serves all iterations; nothing in the loop writes to its value, so every row is
  // built from the same array of zeros.
  const BenchField<std::array<T, N>> field;
  unsigned long long allocations = 0;
  for (auto _ : state) {
    // The counter is a running total, so the cost of a build is the difference between two
    // readings. The second reading is taken before the clock is paused, which keeps the clean-up
    // out of the count.
    const unsigned long long before = varlen_bench::allocations();
    BuildContext ctx(ui);
    const CreateInstanceResult row = definition.create_instance(PropertyEditorBuildContext{
        .build_ctx = ctx, .property = field.ref(), .definition_container = registry, .base_path = "values"});
    allocations += varlen_bench::allocations() - before;
    state.PauseTiming();
    // Taking the row out by its container and draining the queue stops widgets and messages of one
    // iteration from piling up and slowing the next.
    ui.remove_node(row->as_custom()->container);
    drain(ui);
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = per_iteration(allocations, state);
}
BENCHMARK(BM_ArrayRowBuild<f32, 16>)->Name("BM_ArrayRowBuild/f32/16");
// The array of one element shows the fixed cost of a row, with hardly any element work to hide it.
// The explicit names replace those the template instantiations would get.
BENCHMARK(BM_ArrayRowBuild<i16, 1>)->Name("BM_ArrayRowBuild/i16/1");
BENCHMARK(BM_ArrayRowBuild<u64, 16>)->Name("BM_ArrayRowBuild/u64/16");

// The same parts built plainly: the N element editors by the element definition (counted apart
// as "element_allocs_per_iter"), a column holding them, and one expander with its toggle.
template <class T, usize N>
void BM_ArrayRowBuildPlainly(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  // The element definition is looked up by type once, ahead of the loop, so the lookup is in
  // neither the time nor the allocation count.
  const std::shared_ptr<const PropertyEditorDefinition> element = registry->definition_of(TypeId::of<T>());
  // A single element value stands for all N: every editor below is built from this same field.
  const BenchField<T> field;
  unsigned long long allocations = 0;
  unsigned long long element_allocations = 0;
  std::vector<Handle<UiNode>> editors;
  // Reserved once for N handles; `clear` in the loop keeps the capacity, so filling this vector
  // adds no allocations to the counts.
  editors.reserve(N);
  for (auto _ : state) {
    const unsigned long long before = varlen_bench::allocations();
    BuildContext ctx(ui);
    editors.clear();
    for (usize i = 0; i < N; ++i) {
      editors.push_back(element
                            ->create_instance(PropertyEditorBuildContext{.build_ctx = ctx,
                                                                         .property = field.ref(),
                                                                         .definition_container = registry,
                                                                         .layer_index = 3,
                                                                         .base_path = "values[0]"})
                            ->editor());
    }
    // Both totals start from the same `before`. This one is read after the element editors and
    // ahead of the column, so it is a part of the full count and not an addition to it.
    element_allocations += varlen_bench::allocations() - before;
    const Handle<UiNode> column = StackPanelBuilder(WidgetBuilder().with_children(editors)).build(ctx);
    const Handle<UiNode> toggle = make_expander_check_box(0, "Values", "", ctx);
    const Handle<UiNode> expander = ExpanderBuilder(WidgetBuilder())
                                        .with_checkbox(toggle)
                                        .with_expander_column(GridDimension::strict(150.0f))
                                        .with_content(column)
                                        .build(ctx);
    // Read once the expander is built, so it covers elements, column, toggle and expander. Were it
    // 500 per iteration with 400 for the elements, the remaining 100 would belong to the column,
    // toggle and expander.
    allocations += varlen_bench::allocations() - before;
    state.PauseTiming();
    ui.remove_node(expander);
    drain(ui);
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = per_iteration(allocations, state);
  state.counters["element_allocs_per_iter"] = per_iteration(element_allocations, state);
}
// The same three pairs of type and length as the rows built through the definition, so each result
// has a direct counterpart there.
BENCHMARK(BM_ArrayRowBuildPlainly<f32, 16>)->Name("BM_ArrayRowBuildPlainly/f32/16");
BENCHMARK(BM_ArrayRowBuildPlainly<i16, 1>)->Name("BM_ArrayRowBuildPlainly/i16/1");
BENCHMARK(BM_ArrayRowBuildPlainly<u64, 16>)->Name("BM_ArrayRowBuildPlainly/u64/16");

// ---- Refreshing ---------------------------------------------------------------------------------

struct BuiltRow {
  // Members are initialised in this order and the constructor's body uses the first three, so all
  // of them are ready when the row is built.
  UserInterface ui{glm::vec2(800.0f, 600.0f)};
  std::shared_ptr<PropertyEditorDefinitionContainer> registry = PropertyEditorDefinitionContainer::shared_default_editors();
  BenchField<std::array<f32, 16>> field;
  Handle<UiNode> editor;

  BuiltRow() {
    BuildContext ctx(ui);
    // The definition is a temporary and is gone after this statement. Only the editor's handle is
    // kept, and a refresh goes through another definition object of the same type.
    editor = ArrayPropertyEditorDefinition<f32, 16>{}
                 .create_instance(PropertyEditorBuildContext{
                     .build_ctx = ctx, .property = field.ref(), .definition_container = registry, .base_path = "values"})
                 ->editor();
    // Empties the queue of whatever the build posted, so the benchmarks begin with no messages
    // waiting.
    drain(ui);
  }
};

// An unchanged array: the element requests are queued and routed outside the timing.
void BM_ArraySync(benchmark::State& state) {
  BuiltRow row;
  const ArrayPropertyEditorDefinition<f32, 16> definition;
  unsigned long long allocations = 0;
  for (auto _ : state) {
    const unsigned long long before = varlen_bench::allocations();
    // Called for its side effect as much as for its result: the element requests land in the UI's
    // queue during the call. The returned message is only kept from being optimised away and is
    // not sent.
    benchmark::DoNotOptimize(definition.create_message(PropertyEditorMessageContext{
        .editor = row.editor, .ui = row.ui, .property = row.field.ref(), .definition_container = row.registry,
        .base_path = "values"}));
    allocations += varlen_bench::allocations() - before;
    state.PauseTiming();
    // Without this the queue would grow by one refresh's requests per iteration.
    drain(row.ui);
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = per_iteration(allocations, state);
}
BENCHMARK(BM_ArraySync)->Name("BM_ArraySync/f32/16");

// The 16 element refreshes alone, each request sent sync-only as the array does.
void BM_ArrayElementSyncs(benchmark::State& state) {
  BuiltRow row;
  const std::shared_ptr<const PropertyEditorDefinition> element = row.registry->definition_of(TypeId::of<f32>());
  // The vector is copied out of the editor before the loop, so walking the items needs no lookup
  // in the UI and does not depend on the editor node while messages are handled.
  const std::vector<array::Item> items = row.ui.try_get_of<ArrayEditor>(row.editor)->items;
  // Zero, like every element of the row's own array, so these refreshes carry the same value as
  // those of the whole-array benchmark.
  const BenchField<f32> field;
  unsigned long long allocations = 0;
  for (auto _ : state) {
    const unsigned long long before = varlen_bench::allocations();
    for (const array::Item& item : items) {
      CreateMessageResult message = element->create_message(PropertyEditorMessageContext{
          .editor = item.editor_instance.editor(), .ui = row.ui, .property = field.ref(),
          .definition_container = row.registry, .layer_index = 1, .base_path = "values[0]"});
      // Two levels are checked: the result itself, then the optional message within it. If either
      // is empty, nothing is sent for this item. Sending is part of the measured work, while
      // routing waits for the drain below.
      if (message && *message) row.ui.send_message(std::move(**message).with_delivery(MessageDelivery::SyncOnly));
    }
    allocations += varlen_bench::allocations() - before;
    state.PauseTiming();
    drain(row.ui);
    state.ResumeTiming();
  }
  state.counters["allocs_per_iter"] = per_iteration(allocations, state);
}
BENCHMARK(BM_ArrayElementSyncs)->Name("BM_ArrayElementSyncs/f32/16");

// ---- Translating --------------------------------------------------------------------------------

// Arg 0: an item's value report (a match); Arg 1: a foreign payload. "element_allocs_per_iter" is
// what the element definition's own translation of the nested report costs.
void BM_ArrayTranslate(benchmark::State& state) {
  const bool foreign = state.range(0) == 1;
  const auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  const ArrayPropertyEditorDefinition<f32, 16> definition;
  const std::shared_ptr<const PropertyEditorDefinition> element = registry->definition_of(TypeId::of<f32>());
  // These handles are made from plain numbers, since no UserInterface exists in this benchmark:
  // translation gets only the message, the name and the registry.
  const Handle<UiNode> array_editor(40, 1);
  const Handle<UiNode> element_editor(41, 1);
  const UiMessage report = UiMessage::from_widget(element_editor, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{7.0f}));
  // The foreign case sends the number message straight from the array editor, without the
  // ItemChanged wrapper. The matching case wraps a copy of `report` as item 2, and the original
  // remains for the element's own measurement.
  const UiMessage message =
      foreign ? UiMessage::from_widget(array_editor, NumericUpDownMessage<f32>(NumericUpDownMessage<f32>::Value{7.0f}))
              : UiMessage::from_widget(array_editor, ArrayEditorMessage(ArrayEditorMessage::ItemChanged(2, UiMessage(report))));
  unsigned long long element_allocations = 0;
  {
    // A single translation measured before the loop, so the figure is one sample and not an
    // average. It uses the nested report in both cases, even when the timed message is the foreign
    // one.
    const unsigned long long before = varlen_bench::allocations();
    benchmark::DoNotOptimize(element->translate_message(
        PropertyEditorTranslationContext{.name = "", .message = report, .definition_container = registry}));
    element_allocations = varlen_bench::allocations() - before;
  }
  {
    // Lives only in this block, so neither the setup nor the single element translation above
    // falls within its lifetime.
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      benchmark::DoNotOptimize(definition.translate_message(
          PropertyEditorTranslationContext{.name = "values", .message = message, .definition_container = registry}));
    }
  }
  state.counters["element_allocs_per_iter"] = static_cast<double>(element_allocations);
}
BENCHMARK(BM_ArrayTranslate)->Arg(0)->Arg(1);

}  // namespace ui_array_editors_bench
}  // namespace torvu
