/*
 * Tests image resampling and mip chain building in three ways: small cases with answers worked out
 * by hand, a slow reference resampler, and digests of whole chains. The reference builds
 * normalised weights per axis in reference_taps and applies them as one two-dimensional sum in
 * reference_resample. busy_image supplies repeatable input both to that comparison and to the
 * digests, so a change to it alters the expected digests as well.
 */
#include "torvu-texture/mip.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <span>
#include <vector>

namespace torvu::mip_test {
namespace {

// A filter added here also needs a case in reference_weight and reference_support; without one it
// would get weight 0 and a support of 1.
constexpr MipFilter kFilters[] = {MipFilter::Nearest, MipFilter::Bilinear, MipFilter::Hamming,
                                  MipFilter::CatmullRom, MipFilter::Lanczos};

TEST(Mip, EveryFilterKeepsAFlatImageFlatAndAveragesACheckerboard) {
  std::vector<u8> flat(16 * 16 * 3, 77);
  std::vector<u8> checker(16 * 16);
  for (usize y = 0; y < 16; ++y) {
    // Equal numbers of 0 and 200 give the mean of 100 expected below.
    for (usize x = 0; x < 16; ++x) checker[y * 16 + x] = (x + y) % 2 == 0 ? 0 : 200;
  }
  for (const MipFilter filter : kFilters) {
    auto half = resample_image(TexturePixelKind::RGB8, flat, 16, 16, 8, 8, filter);
    ASSERT_TRUE(half);
    ASSERT_EQ(half->size(), 8u * 8 * 3);
    for (u8 v : *half) EXPECT_EQ(v, 77) << static_cast<int>(filter);
    auto grey = resample_image(TexturePixelKind::Luminance8, checker, 16, 16, 8, 8, filter);
    ASSERT_TRUE(grey);
    // Away from the borders every filter sees the same mix of the two values.
    EXPECT_NEAR((*grey)[4 * 8 + 4], 100, 2) << static_cast<int>(filter);
  }
  // The box filter over a 2x2 block is the plain mean.
  auto box = resample_image(TexturePixelKind::Luminance8, std::vector<u8>{10, 20, 30, 40}, 2, 2, 1, 1,
                            MipFilter::Nearest);
  ASSERT_TRUE(box);
  // (10 + 20 + 30 + 40) / 4 = 25, with no rounding involved.
  EXPECT_EQ((*box)[0], 25);
}

TEST(Mip, AlphaWeightsTheColourSoThatTransparentPixelsDoNotBleed) {
  // Opaque green beside transparent red: the mix stays green, only its alpha falls.
  const std::vector<u8> rgba{0, 255, 0, 255, 255, 0, 0, 0};
  // Both pixels weigh one half. Green sums to 255 * 1 * 0.5 = 127.5 and alpha to 0.5, so dividing
  // restores 255; red is multiplied by its alpha of 0 and vanishes. Alpha itself is 127.5 and
  // rounds to 128.
  auto mixed = resample_image(TexturePixelKind::RGBA8, rgba, 2, 1, 1, 1, MipFilter::Nearest);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(*mixed, (std::vector<u8>{0, 255, 0, 128}));
  // Fully transparent stays black rather than dividing by zero.
  auto empty =
      resample_image(TexturePixelKind::RGBA8, std::vector<u8>(16, 0), 2, 2, 1, 1, MipFilter::Lanczos);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, std::vector<u8>(4, 0));
  // Sixteen-bit and float pixels keep their range.
  std::vector<u8> wide(4 * 2);
  const u16 values[4] = {65535, 65535, 0, 0};
  std::memcpy(wide.data(), values, 8);
  auto down = resample_image(TexturePixelKind::Luminance16, wide, 2, 2, 1, 1, MipFilter::Bilinear);
  ASSERT_TRUE(down);
  u16 mean;
  std::memcpy(&mean, down->data(), 2);
  // The exact mean is 32767.5, so the margin accepts rounding in either direction.
  EXPECT_NEAR(mean, 32768, 1);
  // Block-compressed pixels cannot be filtered directly, so the kind is refused.
  EXPECT_FALSE(
      resample_image(TexturePixelKind::DXT1RGB, std::vector<u8>(8), 2, 2, 1, 1, MipFilter::Bilinear));
  // A 2x2 RGB8 image needs 12 bytes; a buffer of the wrong size is refused rather than read.
  EXPECT_FALSE(resample_image(TexturePixelKind::RGB8, std::vector<u8>(5), 2, 2, 1, 1, MipFilter::Bilinear));
}

// One-channel grids of bytes and of floats.
TEST(Mip, OneChannelBytesAndFloatsResample) {
  // Enlarging with a filter that has negative weights must still return the flat value, which
  // holds only if the weights are normalised, also at the borders where some taps are missing.
  auto bytes = resample_image(TexturePixelKind::R8, std::vector<u8>(9, 200), 3, 3, 5, 5, MipFilter::Lanczos);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, std::vector<u8>(25, 200));
  const std::vector<f32> flat(4, 0.75f);
  std::vector<u8> raw(16);
  std::memcpy(raw.data(), flat.data(), 16);
  auto floats = resample_image(TexturePixelKind::R32F, raw, 2, 2, 7, 3, MipFilter::Lanczos);
  ASSERT_TRUE(floats);
  ASSERT_EQ(floats->size(), 21u * 4u);
  // 7 * 3 = 21 samples, each copied out because the result is a plain byte buffer.
  for (usize i = 0; i < 21; ++i) {
    f32 v;
    std::memcpy(&v, floats->data() + i * 4, 4);
    EXPECT_NEAR(v, 0.75f, 1e-6f) << i;
  }
}

// The chain stops once the shorter side reaches 1. 256x64 therefore has 7 levels and ends at 4x1,
// and 5x3 has two, 5x3 and 2x1, which is 15 + 2 pixels of 4 bytes. An image with a side of zero
// succeeds with no levels.
TEST(Mip, ChainsRunDownToASideOfOne) {
  struct Case {
    u32 width, height, levels;
    usize bytes;
  };
  for (const Case& c :
       {Case{256, 256, 9, 349524}, Case{256, 64, 7, (16384 + 4096 + 1024 + 256 + 64 + 16 + 4) * 4},
        Case{5, 3, 2, (15 + 2) * 4}, Case{1, 1, 1, 4}, Case{0, 4, 0, 0}}) {
    auto chain = build_mip_chain(TexturePixelKind::RGBA8, std::vector<u8>(usize(c.width) * c.height * 4, 9),
                                 c.width, c.height, MipFilter::Bilinear, CompressionOptions::NoCompression);
    ASSERT_TRUE(chain);
    EXPECT_EQ(chain->mip_count, c.levels) << c.width << "x" << c.height;
    EXPECT_EQ(chain->bytes.size(), c.bytes) << c.width << "x" << c.height;
  }
  // Each level is compressed by itself, so the 3x3 and 1x1 levels still take a full 8-byte block
  // each.
  auto compressed = build_mip_chain(TexturePixelKind::RGB8, std::vector<u8>(6 * 6 * 3, 9), 6, 6,
                                    MipFilter::CatmullRom, CompressionOptions::Speed);
  ASSERT_TRUE(compressed);
  EXPECT_EQ(compressed->pixel_kind, TexturePixelKind::DXT1RGB);
  EXPECT_EQ(compressed->bytes.size(), (4u + 1u + 1u) * 8u);  // 6x6, 3x3, 1x1
  // Eight bytes is the right size for 2x2 pixels of 16 bits, so it is the pixel kind that is
  // refused here.
  EXPECT_FALSE(build_mip_chain(TexturePixelKind::R16F, std::vector<u8>(8), 2, 2, MipFilter::Bilinear,
                               CompressionOptions::NoCompression));
}

// The kernels written out once more, applied as one two-dimensional sum in double precision per
// output sample: the resampler's separable passes in floats must stay within one step of the
// component of it.
f64 reference_weight(MipFilter filter, f64 x) {
  // The limit at zero is 1 and has to be given explicitly, as the quotient would be 0 / 0.
  const auto sinc = [](f64 v) {
    return v == 0.0 ? 1.0 : std::sin(v * std::numbers::pi) / (v * std::numbers::pi);
  };
  switch (filter) {
    case MipFilter::Nearest:
      // The interval is half open so that a sample exactly on the edge between two outputs counts
      // once. Shrinking 3 to 2, the middle sample lies at 0.5 for the first output and is left
      // out, and at -0.5 for the second and is taken.
      return (x >= -0.5 && x < 0.5) ? 1.0 : 0.0;
    case MipFilter::Bilinear:
      return std::max(0.0, 1.0 - std::abs(x));
    case MipFilter::Hamming:
      x = std::abs(x);
      if (x == 0.0) return 1.0;
      if (x >= 1.0) return 0.0;
      return sinc(x) * (0.46 + 0.54 * std::cos(std::numbers::pi * x));
    case MipFilter::CatmullRom:
      // Two cubic pieces that meet at zero for x = 1. At 0.5 the weight is 0.5625 and at 1.5 it is
      // -0.0625, so results can overshoot the input range.
      x = std::abs(x);
      if (x < 1.0) return (1.5 * x - 2.5) * x * x + 1.0;
      if (x < 2.0) return (((x - 5.0) * x + 8.0) * x - 4.0) * -0.5;
      return 0.0;
    case MipFilter::Lanczos:
      return (x > -3.0 && x < 3.0) ? sinc(x) * sinc(x / 3.0) : 0.0;
  }
  return 0.0;
}

// Half the width of each kernel in input samples before widening; reference_weight is zero beyond
// it. The default covers Bilinear and Hamming.
f64 reference_support(MipFilter filter) {
  switch (filter) {
    case MipFilter::Nearest:
      return 0.5;
    case MipFilter::CatmullRom:
      return 2.0;
    case MipFilter::Lanczos:
      return 3.0;
    default:
      return 1.0;
  }
}

// Normalised taps of one axis: (first input sample, weights).
std::vector<std::pair<i64, std::vector<f64>>> reference_taps(MipFilter filter, u32 in, u32 out) {
  const f64 scale = f64(in) / out;
  // When shrinking, the kernel is stretched by the scale so that every input sample contributes;
  // when enlarging it keeps its natural width.
  const f64 widen = std::max(scale, 1.0);
  const f64 support = reference_support(filter) * widen;
  std::vector<std::pair<i64, std::vector<f64>>> taps;
  for (u32 x = 0; x < out; ++x) {
    const f64 center = (x + 0.5) * scale;
    // Shrinking 5 to 2 with Bilinear, the first output has scale 2.5, center 1.25 and support 2.5.
    // The lower bound -0.75 becomes 0 and the upper bound 4.25 becomes 4, so samples 0 to 3 get
    // raw weights 0.7, 0.9, 0.5 and 0.1.
    const i64 lo = std::max<i64>(static_cast<i64>(center - support + 0.5), 0);
    const i64 hi = std::min<i64>(static_cast<i64>(center + support + 0.5), in);
    std::vector<f64> w;
    f64 total = 0.0;
    for (i64 i = lo; i < hi; ++i) {
      w.push_back(reference_weight(filter, (f64(i) - center + 0.5) / widen));
      total += w.back();
    }
    // Dividing by the total makes the weights sum to 1 even where the image border cut taps off;
    // in the example above the total is 2.2.
    for (f64& v : w) v = total != 0.0 ? v / total : 0.0;
    taps.emplace_back(lo, std::move(w));
  }
  return taps;
}

// Computes each output sample straight from the input, with the product of both axes' weights.
// With alpha set, the last channel is alpha: colours are multiplied by it before summing and
// divided by the summed alpha afterwards.
template <class T>
std::vector<f64> reference_resample(const std::vector<T>& in, usize channels, bool alpha, u32 width,
                                    u32 height, u32 new_width, u32 new_height, MipFilter filter) {
  const f64 top = std::is_same_v<T, u8> ? 255.0 : 65535.0;
  const auto tx = reference_taps(filter, width, new_width);
  const auto ty = reference_taps(filter, height, new_height);
  std::vector<f64> out(usize(new_width) * new_height * channels);
  for (u32 y = 0; y < new_height; ++y) {
    for (u32 x = 0; x < new_width; ++x) {
      std::vector<f64> sum(channels, 0.0);
      for (usize j = 0; j < ty[y].second.size(); ++j) {
        for (usize i = 0; i < tx[x].second.size(); ++i) {
          const T* p = in.data() + ((usize(ty[y].first) + j) * width + usize(tx[x].first) + i) * channels;
          const f64 a = alpha ? p[channels - 1] / top : 1.0;
          const f64 w = ty[y].second[j] * tx[x].second[i];
          for (usize c = 0; c < channels; ++c) sum[c] += w * p[c] * (alpha && c + 1 < channels ? a : 1.0);
        }
      }
      if (alpha) {
        const f64 a = sum[channels - 1] / top;
        // Zero or negative alpha gives black, since there is no meaningful quotient. Alpha can
        // fall below zero under filters with negative weights.
        for (usize c = 0; c + 1 < channels; ++c) sum[c] = a > 0.0 ? sum[c] / a : 0.0;
      }
      // Clamped only after the division, so that overshoot from negative weights is kept until the
      // final value is known.
      for (usize c = 0; c < channels; ++c)
        out[(usize(y) * new_width + x) * channels + c] = std::clamp(sum[c], 0.0, top);
    }
  }
  return out;
}

// Noise with smooth parts, hard edges and, for alpha kinds, transparent and opaque patches.
template <class T>
std::vector<T> busy_image(u32 width, u32 height, usize channels, u32 seed) {
  const f64 top = std::is_same_v<T, u8> ? 255.0 : 65535.0;
  std::vector<T> out(usize(width) * height * channels);
  u32 state = seed;
  for (u32 y = 0; y < height; ++y) {
    for (u32 x = 0; x < width; ++x) {
      for (usize c = 0; c < channels; ++c) {
        // The generator steps once per channel of each pixel and wraps in 32 bits, so the image
        // depends only on size, channel count and seed. Changing the loop order or the step
        // changes the digests in ChainsKeepTheirBytes.
        state = state * 1664525u + 1013904223u;
        const f64 smooth = 0.5 + 0.4 * std::sin(0.21 * x + c) * std::cos(0.17 * y);
        // Dropping the low 8 bits leaves 24, which divided by 2^24 gives a value from 0 up to but
        // not including 1.
        const f64 noise = f64(state >> 8) / f64(1u << 24);
        f64 v = ((x / 5 + y / 3) % 3 == 0 ? noise : smooth) * top;
        // With 2 or 4 channels the last one is alpha. It forms 4x4 patches that are fully
        // transparent, or opaque with scattered pixels at 30 percent, which exercises the
        // weighting by alpha.
        if (c + 1 == channels && channels % 2 == 0)
          v = (x / 4 + y / 4) % 3 == 0 ? 0.0 : (x + y) % 5 == 0 ? top * 0.3 : top;
        out[(usize(y) * width + x) * channels + c] = static_cast<T>(std::clamp(v, 0.0, top));
      }
    }
  }
  return out;
}

// T must be the component type of kind and channels its channel count, because the image is built
// from them and passed on as raw bytes. An even channel count is taken to mean that the last
// channel is alpha.
template <class T>
void expect_near_reference(TexturePixelKind kind, usize channels, u32 width, u32 height, u32 new_width,
                           u32 new_height, MipFilter filter) {
  const bool alpha = channels % 2 == 0;
  const std::vector<T> image = busy_image<T>(width, height, channels, width * 31 + height);
  std::vector<u8> bytes(image.size() * sizeof(T));
  std::memcpy(bytes.data(), image.data(), bytes.size());
  const auto got = resample_image(kind, bytes, width, height, new_width, new_height, filter);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), usize(new_width) * new_height * channels * sizeof(T));
  const std::vector<f64> want =
      reference_resample(image, channels, alpha, width, height, new_width, new_height, filter);
  const f64 top = std::is_same_v<T, u8> ? 255.0 : 65535.0;
  // Counts the samples out of tolerance; only the first five of each call are reported, to keep a
  // broken filter from flooding the log.
  usize off = 0;
  for (usize i = 0; i < want.size(); ++i) {
    T v;
    std::memcpy(&v, got->data() + i * sizeof(T), sizeof(T));
    // Where alpha is nearly zero the colour is a quotient of two tiny sums: only its range holds.
    const usize pixel = i / channels;
    // Applies to colour channels only, so alpha itself is still held to the strict tolerance. For
    // bytes the limit is 255 / 64, or just under 4.
    const bool faint =
        alpha && i % channels + 1 < channels && want[pixel * channels + channels - 1] < top / 64.0;
    // Bytes may differ by one step and 16-bit components by two.
    const f64 tolerance = faint ? top : (std::is_same_v<T, u8> ? 1.0 : 2.0);
    if (std::abs(f64(v) - want[i]) > tolerance && ++off <= 5) {
      ADD_FAILURE() << "kind " << static_cast<int>(kind) << " filter " << static_cast<int>(filter) << " "
                    << width << "x" << height << " -> " << new_width << "x" << new_height << " sample " << i
                    << ": " << f64(v) << " against " << want[i];
    }
  }
}

TEST(Mip, LevelsStayWithinOneStepOfTheTwoDimensionalKernel) {
  struct Size {
    u32 w, h, nw, nh;
  };
  // Halvings of even and odd sides (the mip case) and a few other scales.
  const Size sizes[] = {{64, 48, 32, 24}, {37, 21, 18, 10}, {9, 9, 4, 4},
                        {5, 3, 2, 1},     {16, 16, 5, 7},   {6, 4, 13, 9}};
  // Besides the halvings, 16x16 to 5x7 uses a different scale on each axis, and 6x4 to 13x9
  // enlarges, where the kernel is not widened.
  for (const MipFilter filter : kFilters) {
    for (const Size& s : sizes) {
      expect_near_reference<u8>(TexturePixelKind::Luminance8, 1, s.w, s.h, s.nw, s.nh, filter);
      expect_near_reference<u8>(TexturePixelKind::LuminanceAlpha8, 2, s.w, s.h, s.nw, s.nh, filter);
      expect_near_reference<u8>(TexturePixelKind::RGB8, 3, s.w, s.h, s.nw, s.nh, filter);
      expect_near_reference<u8>(TexturePixelKind::RGBA8, 4, s.w, s.h, s.nw, s.nh, filter);
      expect_near_reference<u16>(TexturePixelKind::RGB16, 3, s.w, s.h, s.nw, s.nh, filter);
      expect_near_reference<u16>(TexturePixelKind::RGBA16, 4, s.w, s.h, s.nw, s.nh, filter);
    }
  }
}

// FNV-1a of the bytes.
u64 digest(std::span<const u8> bytes) {
  u64 h = 1469598103934665603ull;
  for (u8 b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

// Whole chains as the resampler made them before its passes were vectorised, byte for byte:
// the levels of existing assets do not move.
TEST(Mip, ChainsKeepTheirBytes) {
  struct Case {
    TexturePixelKind kind;
    usize channels;
    u32 w, h;
    MipFilter filter;
    u64 digest;
  };
  const Case cases[] = {
      {TexturePixelKind::RGB8, 3, 96, 64, MipFilter::Bilinear, 0x995b4ea816737674ull},
      {TexturePixelKind::RGBA8, 4, 96, 64, MipFilter::Bilinear, 0x5ad3642d389f906cull},
      {TexturePixelKind::RGBA8, 4, 75, 41, MipFilter::Lanczos, 0xa39dc1481e695b65ull},
      {TexturePixelKind::LuminanceAlpha8, 2, 33, 40, MipFilter::CatmullRom, 0xc70975ec8dbf72dcull},
      {TexturePixelKind::Luminance8, 1, 40, 33, MipFilter::Hamming, 0x98d14afb07629636ull},
      {TexturePixelKind::RGB8, 3, 31, 17, MipFilter::Nearest, 0xe99bb0e26aa966a9ull},
  };
  for (const Case& c : cases) {
    // The fixed seed matters: each expected digest belongs to exactly this image.
    const std::vector<u8> image = busy_image<u8>(c.w, c.h, c.channels, 7);
    auto chain = build_mip_chain(c.kind, image, c.w, c.h, c.filter, CompressionOptions::NoCompression);
    ASSERT_TRUE(chain);
    EXPECT_EQ(digest(chain->bytes), c.digest) << static_cast<int>(c.kind) << " " << c.w << "x" << c.h;
    // Built in the decoded buffer, with and without room for the levels behind the first.
    std::vector<u8> roomy;
    // Capacity is reserved first and the image assigned after, so the moved buffer has spare room
    // for the smaller levels, which together take less than the first one.
    roomy.reserve(image.size() * 2);
    roomy = image;
    auto in_place =
        build_mip_chain(c.kind, std::move(roomy), c.w, c.h, c.filter, CompressionOptions::NoCompression);
    ASSERT_TRUE(in_place);
    // Where the levels are built must not show in the result: spare capacity may only affect
    // reallocation, not the bytes.
    EXPECT_EQ(in_place->bytes, chain->bytes);
    EXPECT_EQ(in_place->mip_count, chain->mip_count);
    auto tight = build_mip_chain(c.kind, std::vector<u8>(image), c.w, c.h, c.filter,
                                 CompressionOptions::NoCompression);
    ASSERT_TRUE(tight);
    EXPECT_EQ(tight->bytes, chain->bytes);
  }
  // One 16-bit image with alpha covers the wider component type; its digest runs over the
  // components as they lie in memory.
  const std::vector<u16> wide = busy_image<u16>(50, 30, 4, 3);
  std::vector<u8> bytes(wide.size() * 2);
  std::memcpy(bytes.data(), wide.data(), bytes.size());
  auto chain = build_mip_chain(TexturePixelKind::RGBA16, bytes, 50, 30, MipFilter::Bilinear,
                               CompressionOptions::NoCompression);
  ASSERT_TRUE(chain);
  EXPECT_EQ(digest(chain->bytes), 0xa4eb6a7df7cc264dull);
}

}  // namespace
}  // namespace torvu::mip_test
