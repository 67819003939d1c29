#include "torvu-texture/mip.hpp"

#include <gtest/gtest.h>

#include <cstring>

namespace torvu::mip_test {
namespace {

constexpr MipFilter kFilters[] = {MipFilter::Nearest, MipFilter::Bilinear, MipFilter::Hamming,
                                  MipFilter::CatmullRom, MipFilter::Lanczos};

TEST(Mip, EveryFilterKeepsAFlatImageFlatAndAveragesACheckerboard) {
  std::vector<u8> flat(16 * 16 * 3, 77);
  std::vector<u8> checker(16 * 16);
  for (usize y = 0; y < 16; ++y) {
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
  EXPECT_EQ((*box)[0], 25);
}

TEST(Mip, AlphaWeightsTheColourSoThatTransparentPixelsDoNotBleed) {
  // Opaque green beside transparent red: the mix stays green, only its alpha falls.
  const std::vector<u8> rgba{0, 255, 0, 255, 255, 0, 0, 0};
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
  EXPECT_NEAR(mean, 32768, 1);
  EXPECT_FALSE(
      resample_image(TexturePixelKind::DXT1RGB, std::vector<u8>(8), 2, 2, 1, 1, MipFilter::Bilinear));
  EXPECT_FALSE(resample_image(TexturePixelKind::RGB8, std::vector<u8>(5), 2, 2, 1, 1, MipFilter::Bilinear));
}

// One-channel grids of bytes and of floats.
TEST(Mip, OneChannelBytesAndFloatsResample) {
  auto bytes = resample_image(TexturePixelKind::R8, std::vector<u8>(9, 200), 3, 3, 5, 5, MipFilter::Lanczos);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, std::vector<u8>(25, 200));
  const std::vector<f32> flat(4, 0.75f);
  std::vector<u8> raw(16);
  std::memcpy(raw.data(), flat.data(), 16);
  auto floats = resample_image(TexturePixelKind::R32F, raw, 2, 2, 7, 3, MipFilter::Lanczos);
  ASSERT_TRUE(floats);
  ASSERT_EQ(floats->size(), 21u * 4u);
  for (usize i = 0; i < 21; ++i) {
    f32 v;
    std::memcpy(&v, floats->data() + i * 4, 4);
    EXPECT_NEAR(v, 0.75f, 1e-6f) << i;
  }
}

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
  auto compressed = build_mip_chain(TexturePixelKind::RGB8, std::vector<u8>(6 * 6 * 3, 9), 6, 6,
                                    MipFilter::CatmullRom, CompressionOptions::Speed);
  ASSERT_TRUE(compressed);
  EXPECT_EQ(compressed->pixel_kind, TexturePixelKind::DXT1RGB);
  EXPECT_EQ(compressed->bytes.size(), (4u + 1u + 1u) * 8u);  // 6x6, 3x3, 1x1
  EXPECT_FALSE(build_mip_chain(TexturePixelKind::R16F, std::vector<u8>(8), 2, 2, MipFilter::Bilinear,
                               CompressionOptions::NoCompression));
}

}  // namespace
}  // namespace torvu::mip_test
