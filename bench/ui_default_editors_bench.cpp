// The default property-editor set and the fixed-array definitions: building the set against
// inserting as many keys into a bare map, and synchronising a 16-element array row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "alloc_counter.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-ui/inspector/editors/array.hpp"
#include "torvu-ui/inspector/editors/container.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_default_editors_bench {

// Each iteration builds a fresh set and destroys it when the loop body ends, so the measured time
// includes teardown as well as construction.
void BM_WithDefaultEditors(benchmark::State& state) {
  usize entries = 0;
  {
    // The enclosing block destroys this object before allocs_per_iter is read below. Keep that
    // order: indexing state.counters with a missing key quietly inserts a zero.
    varlen_bench::AllocationsPerIteration allocations(state);
    for (auto _ : state) {
      PropertyEditorDefinitionContainer set = PropertyEditorDefinitionContainer::with_default_editors();
      entries = set.len();
      benchmark::DoNotOptimize(set);
    }
  }
  state.counters["entries"] = static_cast<double>(entries);
  // The total entry count is divided by elapsed seconds, then inverted to time per entry. With 100
  // entries, 1000 iterations and 0.01 s, that is 100000 / 0.01 = 1e7 per second, inverted to 1e-7
  // s, or 100 ns.
  state.counters["ns_per_entry"] = benchmark::Counter(static_cast<double>(entries) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_entry"] = state.counters["allocs_per_iter"].value / static_cast<double>(entries);
}
BENCHMARK(BM_WithDefaultEditors)->Unit(benchmark::kMicrosecond);

// The same keys into a plain map of shared pointers, without locks or definitions.
void BM_BareMapOfTheDefaultKeys(benchmark::State& state) {
  const usize entries = PropertyEditorDefinitionContainer::with_default_editors().len();
  // Distinct keys, as many as the set holds.
  std::vector<TypeId> keys;
  // N runs from 0 to 15, so N + 1 gives array lengths 1 to 16. Six element types make 96 distinct
  // keys.
  [&]<usize... N>(std::index_sequence<N...>) {
    (keys.push_back(TypeId::of<std::array<u8, N + 1>>()), ...);
    (keys.push_back(TypeId::of<std::array<i8, N + 1>>()), ...);
    (keys.push_back(TypeId::of<std::array<usize, N + 1>>()), ...);
    (keys.push_back(TypeId::of<std::array<isize, N + 1>>()), ...);
    (keys.push_back(TypeId::of<std::array<u16, N + 1>>()), ...);
    (keys.push_back(TypeId::of<std::array<i16, N + 1>>()), ...);
  }(std::make_index_sequence<16>{});
  // Trims from the end, so the i16 arrays go first: a set of 80 entries drops all 16 of them. With
  // more than 96 entries nothing is trimmed, which is why the counter below reports keys.size().
  if (keys.size() > entries) keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(entries), keys.end());
  for (auto _ : state) {
    std::unordered_map<TypeId, std::shared_ptr<int>> map;
    // The shared pointer is made before try_emplace looks the key up. As the keys are distinct, no
    // pointer is made in vain.
    for (const TypeId key : keys) map.try_emplace(key, std::make_shared<int>(0));
    benchmark::DoNotOptimize(map);
  }
  state.counters["entries"] = static_cast<double>(keys.size());
}
BENCHMARK(BM_BareMapOfTheDefaultKeys)->Unit(benchmark::kMicrosecond);

struct Bytes {
  std::array<u8, 16> bytes{};
  TORVU_REFLECT(Bytes, "ui_default_editors_bench::Bytes", "torvu-ui", TORVU_FIELD(bytes).display_name("Bytes"))
};

void BM_ArrayCreateMessageU8x16(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  auto registry = PropertyEditorDefinitionContainer::shared_default_editors();
  const ArrayPropertyEditorDefinition<u8, 16> definition;
  Bytes object;
  Handle<UiNode> editor;
  ReflectRef::of(object).fields_ref([&](std::span<const FieldRef> fields) {
    BuildContext ctx(ui);
    editor = definition
                 .create_instance(PropertyEditorBuildContext{
                     .build_ctx = ctx, .property = fields[0], .definition_container = registry})
                 ->editor();
  });
  // Empties the queue left by building the editor, so the timed calls start without it.
  while (ui.poll_message()) {
  }
  ReflectRef::of(object).fields_ref([&](std::span<const FieldRef> fields) {
    unsigned long long allocations = 0;
    for (auto _ : state) {
      // Pausing the timer does not pause the allocation count, so the difference is taken around
      // the call alone and leaves out the draining below.
      const unsigned long long before = varlen_bench::allocations();
      benchmark::DoNotOptimize(definition.create_message(PropertyEditorMessageContext{
          .editor = editor, .ui = ui, .property = fields[0], .definition_container = registry, .base_path = "bytes"}));
      allocations += varlen_bench::allocations() - before;
      state.PauseTiming();
      while (ui.poll_message()) {
      }
      state.ResumeTiming();
    }
    // The lower bound of 1 avoids dividing by zero when no iteration ran.
    state.counters["allocs_per_call"] =
        static_cast<double>(allocations) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  });
}
BENCHMARK(BM_ArrayCreateMessageU8x16)->Unit(benchmark::kMicrosecond);

}  // namespace ui_default_editors_bench
}  // namespace torvu
