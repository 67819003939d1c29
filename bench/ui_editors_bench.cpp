// The value editors' hot paths: a number's text at a precision and back against bare
// to_chars/from_chars, the drag arithmetic at any offset, building a numeric field against eleven
// plain nodes, and the handling of a request that changes nothing.
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <limits>
#include <string>

#include "alloc_counter.hpp"
#include "torvu-ui/canvas.hpp"
#include "torvu-ui/numeric/numeric_up_down.hpp"
#include "torvu-ui/user_interface.hpp"

namespace torvu {
namespace ui_editors_bench {

template <class T>
std::array<T, 64> sample_values() {
  std::array<T, 64> values{};
  for (usize i = 0; i < values.size(); ++i) {
    const f64 v = (static_cast<f64>(i) * 37.25 - 900.0) * (i % 3 == 0 ? 0.001 : 1.0);
    values[i] = ScalarTraits<T>::is_signed || v >= 0 ? static_cast<T>(v) : static_cast<T>(-v);
  }
  return values;
}

// ---- Text ----------------------------------------------------------------------------------------

template <class T>
void BM_NumericText(benchmark::State& state) {
  const auto values = sample_values<T>();
  std::string out;
  out.reserve(64);
  usize i = 0;
  for (auto _ : state) {
    out.clear();
    ScalarTraits<T>::append_text(values[i++ % values.size()], 3, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_NumericText<f32>);
BENCHMARK(BM_NumericText<f64>);
BENCHMARK(BM_NumericText<i32>);

template <class T>
void BM_BareToChars(benchmark::State& state) {
  const auto values = sample_values<T>();
  char buffer[512];
  usize i = 0;
  for (auto _ : state) {
    std::to_chars_result r{};
    if constexpr (ScalarTraits<T>::is_float) {
      r = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ % values.size()],
                        std::chars_format::fixed, 3);
    } else {
      r = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ % values.size()]);
    }
    benchmark::DoNotOptimize(r.ptr);
  }
}
BENCHMARK(BM_BareToChars<f32>);
BENCHMARK(BM_BareToChars<f64>);
BENCHMARK(BM_BareToChars<i32>);

template <class T>
std::array<std::string, 64> sample_texts() {
  const auto values = sample_values<T>();
  std::array<std::string, 64> texts;
  for (usize i = 0; i < texts.size(); ++i) texts[i] = ScalarTraits<T>::to_text(values[i], 3);
  return texts;
}

template <class T>
void BM_NumericParse(benchmark::State& state) {
  const auto texts = sample_texts<T>();
  usize i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(ScalarTraits<T>::parse(texts[i++ % texts.size()]));
}
BENCHMARK(BM_NumericParse<f32>);
BENCHMARK(BM_NumericParse<f64>);
BENCHMARK(BM_NumericParse<i32>);

template <class T>
void BM_BareFromChars(benchmark::State& state) {
  const auto texts = sample_texts<T>();
  usize i = 0;
  for (auto _ : state) {
    const std::string& text = texts[i++ % texts.size()];
    T value{};
    const std::from_chars_result r = std::from_chars(text.data(), text.data() + text.size(), value);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(r.ptr);
  }
}
BENCHMARK(BM_BareFromChars<f32>);
BENCHMARK(BM_BareFromChars<f64>);
BENCHMARK(BM_BareFromChars<i32>);

// ---- Drag arithmetic -----------------------------------------------------------------------------

template <class T>
void BM_CalculateValueByOffset(benchmark::State& state) {
  const i32 offset = static_cast<i32>(state.range(0));
  const T step = ScalarTraits<T>::is_float ? static_cast<T>(0.001) : T(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(calculate_value_by_offset<T>(T(1), offset, step, ScalarTraits<T>::lowest(),
                                                          ScalarTraits<T>::highest()));
  }
}
void offsets(benchmark::internal::Benchmark* b) {
  for (i64 offset : {1ll, 100ll, 4096ll, 4097ll, 2147483647ll, -2147483648ll}) b->Arg(offset);
}
BENCHMARK(BM_CalculateValueByOffset<i32>)->Apply(offsets);
BENCHMARK(BM_CalculateValueByOffset<u64>)->Apply(offsets);
BENCHMARK(BM_CalculateValueByOffset<f32>)->Apply(offsets);
BENCHMARK(BM_CalculateValueByOffset<f64>)->Apply(offsets);

// ---- Building ------------------------------------------------------------------------------------

// Builds `make` into a user interface, taking the built nodes out again untimed.
template <class Make>
void time_builds(benchmark::State& state, Make make) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  for (auto _ : state) {
    const Handle<UiNode> built = make(BuildContext(ui));
    state.PauseTiming();
    ui.remove_node(built);
    while (ui.poll_message()) {
    }
    state.ResumeTiming();
  }
}

void BM_BuildNumericUpDown(benchmark::State& state) {
  time_builds(state, [](const BuildContext& ctx) {
    return NumericUpDownBuilder<f32>(WidgetBuilder()).with_value(1.5f).build(ctx).transmute<UiNode>();
  });
}
BENCHMARK(BM_BuildNumericUpDown);

// The same number of nodes with nothing to set up: what building a tree costs at least.
void BM_BuildElevenPlainNodes(benchmark::State& state) {
  time_builds(state, [](const BuildContext& ctx) {
    std::array<Handle<UiNode>, 10> children;
    for (Handle<UiNode>& child : children) child = ctx.add(Canvas(WidgetBuilder().build(ctx)));
    return ctx.add(Canvas(WidgetBuilder().with_children(children).build(ctx)));
  });
}
BENCHMARK(BM_BuildElevenPlainNodes);

// ---- Requests ------------------------------------------------------------------------------------

// A sync-only request for the value the field holds: handled, answered by nothing, allocating nothing.
void BM_UnchangedSyncRequest(benchmark::State& state) {
  UserInterface ui(glm::vec2(800.0f, 600.0f));
  const Handle<UiNode> field =
      NumericUpDownBuilder<f32>(WidgetBuilder()).with_value(2.5f).build(BuildContext(ui)).transmute<UiNode>();
  while (ui.poll_message()) {
  }
  using M = NumericUpDownMessage<f32>;
  UiMessage request = UiMessage::to_widget(field, M(M::Value{2.5f})).with_delivery(MessageDelivery::SyncOnly);
  UiNode& node = ui.node_mut(field);
  {
    varlen_bench::AllocationsPerIteration counted(state);
    for (auto _ : state) node->handle_routed_message(ui, request);
  }
  if (ui.poll_message()) state.SkipWithError("an unchanged request was answered");
}
BENCHMARK(BM_UnchangedSyncRequest);

}  // namespace ui_editors_bench
}  // namespace torvu
