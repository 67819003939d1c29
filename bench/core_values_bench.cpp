/*
 * Times small value types: interning strings, comparing interned strings, blending two colours and
 * sampling a gradient. Inputs are prepared before the loops, except for the new texts, which are
 * formatted inside the loop with the timer paused. The colour loops sweep their parameter from 0
 * to 1 and start over, so the inputs vary.
 */
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-core/color_gradient.hpp"
#include "torvu-core/immutable_string.hpp"

namespace {

using namespace torvu;

// Interning a text that is already in the storage: lock, hash, probe, no allocation.
void BM_InternHit(benchmark::State& state) {
  const std::string text(static_cast<usize>(state.range(0)), 'n');
  // Puts the text in the storage before the loop, so even the first timed lookup is a hit.
  const ImmutableString keep(text);
  for (auto _ : state) benchmark::DoNotOptimize(ImmutableString(std::string_view(text)));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_InternHit)->Arg(8)->Arg(32)->Arg(256);

// Interning new texts: the entry and the copy of its text are allocated each time.
void BM_InternMiss(benchmark::State& state) {
  // Static because the library may call this function several times: a count starting over would
  // repeat texts already interned.
  static u64 counter = 0;
  std::vector<std::string> texts(1024);
  for (auto _ : state) {
    state.PauseTiming();
    for (auto& t : texts) t = fmt::format("bench miss text {:016x}", counter++);
    state.ResumeTiming();
    for (const auto& t : texts) benchmark::DoNotOptimize(ImmutableString(std::string_view(t)));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<i64>(texts.size()));
}
BENCHMARK(BM_InternMiss);

void BM_ImmutableStringCompare(benchmark::State& state) {
  const ImmutableString a(std::string(200, 'x'));
  // Equal length and 199 equal characters first, the worst case for a comparison that reads the
  // text.
  const ImmutableString b(std::string(199, 'x') + "y");
  for (auto _ : state) benchmark::DoNotOptimize(a == b);
}
BENCHMARK(BM_ImmutableStringCompare);

void BM_ColorLerp(benchmark::State& state) {
  Color from{12, 34, 56, 78};
  const Color to{250, 5, 128, 255};
  f32 t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(from.lerp(to, t));
    t = t >= 1.0f ? 0.0f : t + 0.001f;
  }
}
BENCHMARK(BM_ColorLerp);

// What particle systems do per live particle each update.
void BM_GradientSample(benchmark::State& state) {
  ColorGradient gradient;
  for (int i = 0; i < state.range(0); ++i) {
    // With 5 points they stand at 0, 0.25, 0.5, 0.75 and 1. A count of 1 would divide by zero.
    gradient.add_point({static_cast<f32>(i) / static_cast<f32>(state.range(0) - 1),
                        Color{static_cast<u8>(i * 40), static_cast<u8>(255 - i * 30), 100, 255}});
  }
  f32 t = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(gradient.get_color(t));
    // The sweep slightly overshoots: 1429 steps of 0.0007 reach about 1.0003, which is sampled
    // before t returns to 0.
    t = t >= 1.0f ? 0.0f : t + 0.0007f;
  }
}
BENCHMARK(BM_GradientSample)->Arg(2)->Arg(5);

}  // namespace
