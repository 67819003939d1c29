// Textures and shaders at start-up and import: the full mip chain of a 2048x2048 RGBA8 image
// (against a general-purpose resizer building the same chain into one buffer), BC3 of that chain
// (its time alone) with its PSNR beside that of the slowest, best mode of another encoder on a
// 256x256 crop (quality only: that mode is not timed), and parsing the built-in shader texts.
#include <benchmark/benchmark.h>
#include <squish.h>
#include <stb/stb_image_resize.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "torvu-impl/import/gltf/shader.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-texture/compress.hpp"
#include "torvu-texture/mip.hpp"

namespace torvu {
namespace {

constexpr u32 kSide = 2048;

// A painted-looking image: smooth gradients, some fine detail, partly transparent.
const std::vector<u8>& test_image() {
  static const std::vector<u8> image = [] {
    std::vector<u8> out(usize(kSide) * kSide * 4);
    for (u32 y = 0; y < kSide; ++y) {
      for (u32 x = 0; x < kSide; ++x) {
        u8* p = out.data() + (usize(y) * kSide + x) * 4;
        for (u32 c = 0; c < 3; ++c) {
          const f64 v = 128 + 90 * std::sin(0.013 * x + c) * std::cos(0.009 * y - c) + 20 * std::sin(0.31 * (x + y));
          p[c] = static_cast<u8>(std::clamp(v, 0.0, 255.0));
        }
        p[3] = static_cast<u8>(((x / 64 + y / 64) % 4 == 0) ? 96 : 255);
      }
    }
    return out;
  }();
  return image;
}

void BM_MipChain2048Rgba8(benchmark::State& state) {
  const std::vector<u8>& image = test_image();
  for (auto _ : state) {
    auto chain = build_mip_chain(TexturePixelKind::RGBA8, image, kSide, kSide, MipFilter::Bilinear,
                                 CompressionOptions::NoCompression);
    benchmark::DoNotOptimize(chain->bytes.data());
  }
}
BENCHMARK(BM_MipChain2048Rgba8)->Unit(benchmark::kMillisecond);

// The same chain through a general-purpose resizer (triangle filter, linear, alpha-weighted, as
// ours): the first level copied into one buffer for the chain and each level resized straight
// into its place there, as ours builds it. The resizer's own scratch is its business.
void BM_MipChain2048Rgba8GeneralResizer(benchmark::State& state) {
  const std::vector<u8>& image = test_image();
  usize chain_bytes = 0;
  for (u32 side = kSide; side >= 1; side /= 2) chain_bytes += usize(side) * side * 4;
  for (auto _ : state) {
    const auto all = std::make_unique_for_overwrite<u8[]>(chain_bytes);
    std::memcpy(all.get(), image.data(), image.size());
    usize at = 0;
    u32 side = kSide;
    while (side > 1) {
      const u32 next_side = side / 2;
      const usize next_at = at + usize(side) * side * 4;
      stbir_resize_uint8_generic(all.get() + at, static_cast<int>(side), static_cast<int>(side), 0, all.get() + next_at,
                                 static_cast<int>(next_side), static_cast<int>(next_side), 0, 4, 3, 0,
                                 STBIR_EDGE_CLAMP, STBIR_FILTER_TRIANGLE, STBIR_COLORSPACE_LINEAR, nullptr);
      at = next_at;
      side = next_side;
    }
    benchmark::DoNotOptimize(all.get());
  }
}
BENCHMARK(BM_MipChain2048Rgba8GeneralResizer)->Unit(benchmark::kMillisecond);

// RGB PSNR of BC3 blocks decoded with the encoder of the other library.
f64 bc3_psnr(const std::vector<u8>& rgba, u32 side, const std::vector<u8>& blocks) {
  std::vector<u8> decoded(rgba.size());
  squish::DecompressImage(decoded.data(), static_cast<int>(side), static_cast<int>(side), blocks.data(), squish::kDxt5);
  f64 error = 0.0;
  for (usize i = 0; i < rgba.size(); ++i) {
    const f64 d = f64(rgba[i]) - decoded[i];
    error += d * d;
  }
  error /= f64(rgba.size());
  return 10.0 * std::log10(255.0 * 255.0 / std::max(error, 1e-9));
}

void BM_Bc3OfTheMipChain2048(benchmark::State& state) {
  const auto chain = build_mip_chain(TexturePixelKind::RGBA8, test_image(), kSide, kSide, MipFilter::Bilinear,
                                     CompressionOptions::NoCompression);
  std::vector<std::span<const u8>> levels;
  usize at = 0;
  for (u32 side = kSide; side >= 1; side /= 2) {
    const usize size = usize(side) * side * 4;
    levels.emplace_back(chain->bytes.data() + at, size);
    at += size;
  }
  for (auto _ : state) {
    u32 side = kSide;
    for (const auto& level : levels) {
      auto blocks = try_compress(TexturePixelKind::RGBA8, level, side, side, CompressionOptions::Quality);
      benchmark::DoNotOptimize(blocks->first.data());
      side /= 2;
    }
  }
  // Quality on a 256x256 crop: this encoder against the slowest, best mode of the other one.
  const u32 crop = 256;
  std::vector<u8> part(usize(crop) * crop * 4);
  for (u32 y = 0; y < crop; ++y) {
    std::copy_n(test_image().data() + (usize(y) * kSide) * 4, crop * 4, part.data() + usize(y) * crop * 4);
  }
  const auto ours = try_compress(TexturePixelKind::RGBA8, part, crop, crop, CompressionOptions::Quality);
  std::vector<u8> best(usize(crop / 4) * (crop / 4) * 16);
  squish::CompressImage(part.data(), static_cast<int>(crop), static_cast<int>(crop), best.data(),
                        squish::kDxt5 | squish::kColourIterativeClusterFit);
  state.counters["psnr_db"] = bc3_psnr(part, crop, ours->first);
  state.counters["best_mode_psnr_db"] = bc3_psnr(part, crop, best);
}
BENCHMARK(BM_Bc3OfTheMipChain2048)->Unit(benchmark::kMillisecond);

// The ten shader texts the engine parses at start-up.
void BM_ParseBuiltInShaderTexts(benchmark::State& state) {
  std::vector<std::string_view> texts;
  for (const BuiltInResource<Shader>* shader : built_in_shaders()) {
    const std::span<const u8> bytes = shader->data_source->byte_view();
    texts.emplace_back(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  texts.push_back(gltf::gltf_shader_text());
  texts.push_back(gltf::gltf_foliage_shader_text());
  for (auto _ : state) {
    for (const std::string_view text : texts) {
      auto definition = ShaderDefinition::from_str(text);
      benchmark::DoNotOptimize(definition->passes.data());
    }
  }
  state.counters["texts"] = static_cast<f64>(texts.size());
}
BENCHMARK(BM_ParseBuiltInShaderTexts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace torvu
