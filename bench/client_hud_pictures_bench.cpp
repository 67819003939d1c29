// The HUD's processor-drawn pictures. Goals: CLASSIC_GREEN ≤ 20 µs; DYNAMIC_YELLOW at full pulse
// with a 40-px spread ring ≤ 120 µs; the largest look the editor allows ≤ 1.5 ms; that
// DYNAMIC_YELLOW look redrawn into a texture that fits ≤ 1.2 × drawing it into a new picture
// (BM_CrosshairDynamicYellowPulseRing40, which also allocates the picture), with no new texture;
// a 16-character nameplate ≤ 0.5 ms and 8 lines of 20 characters ≤ 6 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "client/config/crosshair_presets.hpp"
#include "client/config/crosshair_share_code.hpp"
#include "client/hud/crosshair_picture.hpp"
#include "client/hud/nameplate.hpp"

namespace client_hud_pictures_bench {

using namespace varlen::client;

CrosshairConfig largest_editor_look() {
  CrosshairConfig c = crosshair::preset_ring_plus();
  c.x = true;
  c.arm_length = 30, c.arm_thickness = 8, c.gap = 30, c.dot_size = 10, c.ring_radius = 60, c.ring_thickness = 4;
  c.outline_thickness = 4, c.expand_max = 40, c.spread_ring_thickness = 4;
  c.dynamic = DynamicMode::ExpandAll;
  return c;
}

void rasterize_look(benchmark::State& state, const CrosshairConfig& c, f32 expand, std::optional<f32> ring) {
  const std::optional<crosshair::SpreadRing> spread =
      ring ? std::optional(crosshair::SpreadRing{*ring, 255}) : std::nullopt;
  for (auto _ : state) {
    crosshair::Picture p = crosshair::rasterize(c, spread, std::nullopt, expand, 1.0f);
    benchmark::DoNotOptimize(p.pixels.data());
  }
}

void BM_CrosshairClassicGreen(benchmark::State& state) {
  rasterize_look(state, crosshair::preset_classic_green(), 0.0f, std::nullopt);
}
BENCHMARK(BM_CrosshairClassicGreen);

void BM_CrosshairDynamicYellowPulseRing40(benchmark::State& state) {
  rasterize_look(state, crosshair::preset_dynamic_yellow(), 1.0f, 40.0f);
}
BENCHMARK(BM_CrosshairDynamicYellowPulseRing40);

void BM_CrosshairLargestEditorLook(benchmark::State& state) { rasterize_look(state, largest_editor_look(), 1.0f, 60.0f); }
BENCHMARK(BM_CrosshairLargestEditorLook);

// The frame update's path while the picture fits: straight into the texture's bytes.
void BM_CrosshairRedrawIntoFittingTexture(benchmark::State& state) {
  const CrosshairConfig c = crosshair::preset_dynamic_yellow();
  const crosshair::SpreadRing ring{40.0f, 255};
  const u32 side = crosshair::image_side(c, ring, 1.0f, crosshair::kMaxSide);
  std::vector<u8> texture_bytes(usize{side} * side * 4);
  crosshair::rasterize_into(texture_bytes, side, c, ring, 1.0f, 1.0f);  // warm the scratch planes
  varlen_bench::AllocationsPerIteration allocs(state);
  for (auto _ : state) {
    crosshair::rasterize_into(texture_bytes, side, c, ring, 1.0f, 1.0f);
    benchmark::DoNotOptimize(texture_bytes.data());
  }
}
BENCHMARK(BM_CrosshairRedrawIntoFittingTexture);

void BM_ShareCodeDecode(benchmark::State& state) {
  const std::string code = crosshair::encode_share_code(crosshair::preset_classic_green());
  for (auto _ : state) benchmark::DoNotOptimize(crosshair::decode_share_code(code));
}
BENCHMARK(BM_ShareCodeDecode);

const nameplate::Font& font() {
  static const nameplate::Font f = nameplate::read_font("/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf").value();
  return f;
}

void BM_NameplateSixteenCharacters(benchmark::State& state) {
  const std::vector<std::string> lines{"Sixteen_Chars_Nm"};
  for (auto _ : state) benchmark::DoNotOptimize(nameplate::rasterize_lines_picture(font(), lines, {220, 70, 70, 210}));
}
BENCHMARK(BM_NameplateSixteenCharacters);

void BM_NameplateEightLinesOfTwenty(benchmark::State& state) {
  const std::vector<std::string> lines(8, "Twenty characters ok");
  for (auto _ : state) benchmark::DoNotOptimize(nameplate::rasterize_lines_picture(font(), lines, {20, 30, 80, 255}));
}
BENCHMARK(BM_NameplateEightLinesOfTwenty);

}  // namespace client_hud_pictures_bench
