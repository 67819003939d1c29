/*
 * Checks the block compressor by decoding its output with a small independent decoder and
 * comparing the pixels with the source image. decode() walks the blocks of a level and hands each
 * to decode_colour and decode_channel, and psnr() turns the remaining difference into decibels.
 * The tests cover which pixel kinds are accepted, how large the output is, and how much quality
 * and alpha survive.
 */
#include "torvu-texture/compress.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace torvu::compress_test {
namespace {

// A reference decoder of BC1 colour blocks (four- and three-colour modes), BC3 alpha blocks
// and BC4/BC5 channel blocks.
std::array<u8, 4> rgb565(u16 c) {
  // Scales each 5 or 6 bit field to 0..255 with truncating division, so 31 gives 255 and 16 gives
  // 16 * 255 / 31 = 131.
  return {u8(((c >> 11) & 31) * 255 / 31), u8(((c >> 5) & 63) * 255 / 63), u8((c & 31) * 255 / 31), 255};
}

void decode_colour(const u8* block, bool four_colour_only, u8 out[16][4]) {
  const u16 c0 = u16(block[0] | block[1] << 8), c1 = u16(block[2] | block[3] << 8);
  const auto a = rgb565(c0), b = rgb565(c1);
  std::array<std::array<u8, 4>, 4> palette{a, b, {}, {}};
  // The order of the endpoints selects the mode. With pure red as c0 and pure blue as c1, c0 is
  // larger, and entries 2 and 3 become (170, 0, 85) and (85, 0, 170).
  if (c0 > c1 || four_colour_only) {
    for (int i = 0; i < 3; ++i) {
      palette[2][i] = u8((2 * a[i] + b[i]) / 3);
      palette[3][i] = u8((a[i] + 2 * b[i]) / 3);
    }
    palette[2][3] = palette[3][3] = 255;
  } else {
    for (int i = 0; i < 3; ++i) palette[2][i] = u8((a[i] + b[i]) / 2);
    palette[2][3] = 255;
    // In three-colour mode index 3 means transparent black, which is how BC1 stores its single bit
    // of alpha.
    palette[3] = {0, 0, 0, 0};
  }
  // Two bits per pixel, with pixel 0 in the lowest bits and rows following one another.
  const u32 indices = u32(block[4]) | u32(block[5]) << 8 | u32(block[6]) << 16 | u32(block[7]) << 24;
  for (int p = 0; p < 16; ++p) {
    const auto& c = palette[(indices >> (2 * p)) & 3];
    for (int i = 0; i < 4; ++i) out[p][i] = c[i];
  }
}

// Endpoint order selects the palette here too. For e0 = 70, e1 = 0 the six steps are 60, 50, 40,
// 30, 20, 10; for e0 = 0, e1 = 50 there are four steps, 10, 20, 30, 40, and the last two entries
// are fixed at 0 and 255.
void decode_channel(const u8* block, u8 out[16]) {
  const u8 e0 = block[0], e1 = block[1];
  u8 palette[8] = {e0, e1};
  for (int i = 0; i < 6; ++i) {
    palette[2 + i] = e0 > e1 ? u8(((6 - i) * e0 + (1 + i) * e1) / 7) : i < 4 ? u8(((4 - i) * e0 + (1 + i) * e1) / 5)
                                                                          : u8(i == 4 ? 0 : 255);
  }
  // Sixteen 3-bit indices fill exactly the 48 bits of the six bytes after the endpoints.
  u64 bits = 0;
  for (int i = 0; i < 6; ++i) bits |= u64(block[2 + i]) << (8 * i);
  for (int p = 0; p < 16; ++p) out[p] = palette[(bits >> (3 * p)) & 7];
}

// Decodes a whole level into RGBA.
std::vector<u8> decode(TexturePixelKind kind, const std::vector<u8>& blocks, usize width, usize height) {
  std::vector<u8> rgba(width * height * 4, 0);
  // Rounds up so that a partial block at the edge counts: a width of 6 gives (6 + 3) / 4 = 2
  // blocks.
  const usize across = (width + 3) / 4, block_size = pixel_size(kind);
  for (usize by = 0; by < (height + 3) / 4; ++by) {
    for (usize bx = 0; bx < across; ++bx) {
      const u8* block = blocks.data() + (by * across + bx) * block_size;
      u8 px[16][4] = {};
      if (kind == TexturePixelKind::DXT1RGB || kind == TexturePixelKind::DXT1RGBA) {
        decode_colour(block, false, px);
      } else if (kind == TexturePixelKind::DXT5RGBA) {
        // The colour half follows the 8 bytes of alpha and is read in four-colour mode whatever
        // its endpoint order.
        decode_colour(block + 8, true, px);
        u8 alpha[16];
        decode_channel(block, alpha);
        for (int p = 0; p < 16; ++p) px[p][3] = alpha[p];
      } else {
        // Every other kind is read as two channel blocks, red then green; blue and alpha stay 0.
        u8 r[16], g[16];
        decode_channel(block, r);
        decode_channel(block + 8, g);
        for (int p = 0; p < 16; ++p) px[p][0] = r[p], px[p][1] = g[p];
      }
      for (usize y = 0; y < 4; ++y) {
        for (usize x = 0; x < 4; ++x) {
          // Blocks may overhang the image, and their padding pixels must not be written into the
          // next row or past the buffer.
          if (bx * 4 + x >= width || by * 4 + y >= height) continue;
          for (int i = 0; i < 4; ++i) rgba[((by * 4 + y) * width + bx * 4 + x) * 4 + i] = px[y * 4 + x][i];
        }
      }
    }
  }
  return rgba;
}

// PSNR over the first `channels` channels of pixels of `stride` bytes.
f64 psnr(const std::vector<u8>& original, usize stride, const std::vector<u8>& rgba, usize channels) {
  // The original is read in steps of stride but the decoded image in steps of 4, since decode()
  // returns RGBA. A mean squared error of 65.025 gives 10 * log10(1000) = 30 dB. An exact match
  // would divide by zero, so it reports 99.
  f64 error = 0.0;
  const usize pixels = original.size() / stride;
  for (usize p = 0; p < pixels; ++p) {
    for (usize c = 0; c < channels; ++c) {
      const f64 d = f64(original[p * stride + c]) - rgba[p * 4 + c];
      error += d * d;
    }
  }
  error /= f64(pixels * channels);
  return error == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / error);
}

// A smooth image with some detail, as photographs and painted textures are.
std::vector<u8> smooth(usize width, usize height, usize channels) {
  std::vector<u8> out(width * height * channels);
  for (usize y = 0; y < height; ++y) {
    for (usize x = 0; x < width; ++x) {
      for (usize c = 0; c < channels; ++c) {
        // The waves add at most 110 to either side of 128, so values stay within 18..238 and the
        // clamp cuts nothing off.
        const f64 v = 128 + 100 * std::sin(0.11 * x + 0.7 * c) * std::cos(0.07 * y - 0.3 * c) + 10 * std::sin(0.9 * x * y);
        out[(y * width + x) * channels + c] = static_cast<u8>(std::clamp(v, 0.0, 255.0));
      }
    }
  }
  return out;
}

TEST(Compress, KindsMapToTheirFormatsWithOneBlockPerFourByFour) {
  struct Case {
    TexturePixelKind in;
    CompressionOptions option;
    std::optional<TexturePixelKind> out;
  };
  const Case cases[] = {
      {TexturePixelKind::RGB8, CompressionOptions::Speed, TexturePixelKind::DXT1RGB},
      {TexturePixelKind::RGB8, CompressionOptions::Quality, TexturePixelKind::DXT5RGBA},
      {TexturePixelKind::RGBA8, CompressionOptions::Speed, TexturePixelKind::DXT1RGBA},
      {TexturePixelKind::RGBA8, CompressionOptions::Quality, TexturePixelKind::DXT5RGBA},
      {TexturePixelKind::RG8, CompressionOptions::Speed, TexturePixelKind::RG8RGTC},
      {TexturePixelKind::RG8, CompressionOptions::Quality, TexturePixelKind::RG8RGTC},
      {TexturePixelKind::R8, CompressionOptions::Quality, std::nullopt},
      {TexturePixelKind::Luminance8, CompressionOptions::Quality, std::nullopt},
      {TexturePixelKind::LuminanceAlpha8, CompressionOptions::Speed, std::nullopt},
      {TexturePixelKind::RGB16, CompressionOptions::Speed, std::nullopt},
      {TexturePixelKind::BGRA8, CompressionOptions::Speed, std::nullopt},
      {TexturePixelKind::SRGBA8, CompressionOptions::Speed, std::nullopt},
      {TexturePixelKind::DXT5RGBA, CompressionOptions::Speed, std::nullopt},
      {TexturePixelKind::R8RGTC, CompressionOptions::Speed, std::nullopt},
  };
  for (const Case& c : cases) {
    // The input must fit a 6x6 image: 36 pixels for plain kinds, or 2x2 blocks for kinds that are
    // already compressed.
    const usize size = pixel_size(c.in) * (is_block_compressed(c.in) ? 4 : 36);
    auto result = try_compress(c.in, std::vector<u8>(size, 100), 6, 6, c.option);
    ASSERT_EQ(result.has_value(), c.out.has_value()) << static_cast<u32>(c.in);
    if (!result) continue;
    EXPECT_EQ(result->second, *c.out);
    EXPECT_EQ(result->first.size(), 4 * pixel_size(*c.out));  // 6x6: four blocks
    EXPECT_EQ(result->first.size(), bytes_in_mip_level(TextureKind::rectangle(6, 6), *c.out));
  }
  // A single pixel still takes one whole 16-byte block.
  EXPECT_EQ(try_compress(TexturePixelKind::RGBA8, std::vector<u8>(4, 1), 1, 1, CompressionOptions::Quality)->first.size(),
            16u);
  // A side of zero is a success with no bytes, and the output kind is still reported.
  auto empty = try_compress(TexturePixelKind::RGB8, {}, 0, 4, CompressionOptions::Speed);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->first.empty());
  EXPECT_EQ(empty->second, TexturePixelKind::DXT1RGB);
}

TEST(Compress, DecodedBlocksStayCloseToTheImage) {
  const usize w = 64, h = 40;
  const std::vector<u8> rgb = smooth(w, h, 3);
  const std::vector<u8> rgba = smooth(w, h, 4);
  const std::vector<u8> rg = smooth(w, h, 2);
  auto bc1 = try_compress(TexturePixelKind::RGB8, rgb, w, h, CompressionOptions::Speed);
  EXPECT_GT(psnr(rgb, 3, decode(bc1->second, bc1->first, w, h), 3), 30.0);
  auto bc3 = try_compress(TexturePixelKind::RGBA8, rgba, w, h, CompressionOptions::Quality);
  EXPECT_GT(psnr(rgba, 4, decode(bc3->second, bc3->first, w, h), 4), 30.0);
  auto bc5 = try_compress(TexturePixelKind::RG8, rg, w, h, CompressionOptions::Quality);
  EXPECT_GT(psnr(rg, 2, decode(bc5->second, bc5->first, w, h), 2), 38.0);
  // Opaque RGB in BC3 decodes with alpha 255 everywhere.
  auto opaque = try_compress(TexturePixelKind::RGB8, rgb, w, h, CompressionOptions::Quality);
  const std::vector<u8> decoded = decode(opaque->second, opaque->first, w, h);
  for (usize p = 0; p < w * h; ++p) ASSERT_EQ(decoded[p * 4 + 3], 255) << p;
  // BC1 keeps one bit of alpha: transparent pixels decode transparent.
  std::vector<u8> cutout(16 * 4, 200);
  // The first eight pixels are the upper two rows of the only block, so it has to hold both alpha
  // values at once.
  for (usize p = 0; p < 8; ++p) cutout[p * 4 + 3] = 0;
  auto bc1a = try_compress(TexturePixelKind::RGBA8, cutout, 4, 4, CompressionOptions::Speed);
  const std::vector<u8> cut = decode(bc1a->second, bc1a->first, 4, 4);
  for (usize p = 0; p < 16; ++p) EXPECT_EQ(cut[p * 4 + 3], p < 8 ? 0 : 255) << p;
}

}  // namespace
}  // namespace torvu::compress_test
