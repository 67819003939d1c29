#include <benchmark/benchmark.h>

#include <cstring>
#include <optional>
#include <vector>

#include "alloc_counter.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-ui/button.hpp"
#include "torvu-ui/control.hpp"
#include "torvu-ui/user_interface.hpp"

// Reflection over UI types; the by-name baseline is BM_ReflectSetFieldScalar (reflect_bench.cpp).
namespace ui_reflect_bench {

using namespace torvu;

// An inheritable field of a widget by name: the previous interval comes back in the offered box.
void BM_ReflectSetFieldButtonRepeatInterval(benchmark::State& state) {
  Button button;
  const ReflectMut view = ReflectMut::of(button);
  std::optional<ReflectBox> box = make_reflect_box<f32>(0.25f);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    view.set_field("repeat_interval", std::move(*box),
                   [&](SetFieldResult result) { box = std::move(*result); });
  }
  benchmark::DoNotOptimize(button.repeat_interval.get());
}
BENCHMARK(BM_ReflectSetFieldButtonRepeatInterval);

// A copy of a list of 10 000 node handles: the box and the storage, the handles copied as bytes.
void BM_ReflectCloneHandleList(benchmark::State& state) {
  std::vector<Handle<UiNode>> handles;
  handles.reserve(10'000);
  for (u32 i = 0; i < 10'000; ++i) handles.emplace_back(i, 1);
  const ReflectRef view = ReflectRef::of(handles);
  {
    varlen_bench::AllocationsPerIteration count(state);
    for (auto _ : state) {
      std::optional<ReflectBox> copy = view.try_clone_box();
      benchmark::DoNotOptimize(copy->get().data());
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(handles.size() * sizeof(Handle<UiNode>)));
}
BENCHMARK(BM_ReflectCloneHandleList);

// The bandwidth the copy above is held to.
void BM_MemcpyHandleListBytes(benchmark::State& state) {
  const usize bytes = 10'000 * sizeof(Handle<UiNode>);
  std::vector<char> from(bytes, 1);
  std::vector<char> to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<i64>(bytes));
}
BENCHMARK(BM_MemcpyHandleListBytes);

// The last of the user interface's 23 fields by name: the longest scan of any table.
void BM_ReflectUserInterfaceLastField(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const ReflectRef view = ReflectRef::of(ui);
  varlen_bench::AllocationsPerIteration count(state);
  for (auto _ : state) {
    view.field("user_data", [](std::optional<ReflectRef> field) { benchmark::DoNotOptimize(field); });
  }
}
BENCHMARK(BM_ReflectUserInterfaceLastField);

}  // namespace ui_reflect_bench
