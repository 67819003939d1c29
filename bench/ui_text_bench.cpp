// Text layout in the built-in font: a warm measure and arrange of 1 000 characters, and the
// first-use rasterising of the printable ASCII set at three heights.
#include <benchmark/benchmark.h>

#include <string>

#include "torvu-ui/formatted_text.hpp"

namespace torvu {
namespace ui_text_bench {

std::string paragraph(usize characters) {
  static constexpr std::string_view kWords = "the quick brown fox jumps over a lazy dog while ";
  std::string out;
  while (out.size() < characters) out += kWords;
  out.resize(characters);
  return out;
}

void BM_MeasureArrange1000Warm(benchmark::State& state) {
  const auto wrap = static_cast<WrapMode>(state.range(0));
  FormattedText text = FormattedTextBuilder(std::nullopt)
                           .with_text(paragraph(1000))
                           .with_wrap(wrap)
                           .with_constraint(glm::vec2(400.0f, 1.0e6f))
                           .build();
  text.measure_and_arrange();  // rasterises every glyph once
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.measure());
    text.arrange(text.constraint);
    benchmark::DoNotOptimize(text.glyphs.data());
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_MeasureArrange1000Warm)->Arg(0)->Arg(1)->Arg(2)->ArgName("wrap")->Unit(benchmark::kMicrosecond);

// A fresh copy of the built-in regular face each round: nothing is in its atlases yet.
void BM_RasteriseAsciiThreeHeights(benchmark::State& state) {
  const auto bytes = std::get<std::span<const u8>>(built_in_font().data_source->bytes);
  for (auto _ : state) {
    state.PauseTiming();
    auto font = Font::from_memory(bytes, 1024, {}, {});
    state.ResumeTiming();
    for (f32 height : {12.0f, 16.0f, 24.0f}) {
      for (char32_t c = 0x20; c < 0x7F; ++c) benchmark::DoNotOptimize(font->glyph(c, height));
    }
  }
}
BENCHMARK(BM_RasteriseAsciiThreeHeights)->Unit(benchmark::kMillisecond);

}  // namespace ui_text_bench
}  // namespace torvu
