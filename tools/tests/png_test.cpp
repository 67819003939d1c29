#include "varlen-tools/png.hpp"

#include <gtest/gtest.h>

#include "torvu-resource/options/texture_import_options.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::tools {
namespace {

// The engine's image decoder reads the pixels back exactly, for both channel counts and for an
// image larger than one stored deflate block.
TEST(Png, DecodesToTheSamePixels) {
  struct Case {
    u32 width, height, channels;
  };
  for (const Case& c : {Case{3, 2, 4}, Case{5, 3, 3}, Case{300, 200, 3}}) {
    SCOPED_TRACE(c.width);
    std::vector<u8> pixels(usize(c.width) * c.height * c.channels);
    for (usize i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<u8>((i * 37 + i / 7) & 0xFF);
    const std::vector<u8> png = encode_png(c.width, c.height, c.channels, pixels);
    auto texture = torvu::Texture::load_from_memory(png, torvu::TextureImportOptions{});
    ASSERT_TRUE(texture) << texture.error().to_string();
    EXPECT_EQ(texture->rectangle_size(), std::make_pair(c.width, c.height));
    // Three channels may stay RGB8 or be widened to RGBA8 with opaque alpha.
    const bool widened = texture->pixel_kind == torvu::TexturePixelKind::RGBA8;
    ASSERT_TRUE(widened || (c.channels == 3 && texture->pixel_kind == torvu::TexturePixelKind::RGB8));
    const usize stride = widened ? 4 : 3;
    const std::vector<u8>& got = texture->bytes;
    // The base level comes first; the loader may append a mip chain after it.
    ASSERT_GE(got.size(), usize(c.width) * c.height * stride);
    for (usize p = 0; p < usize(c.width) * c.height; ++p) {
      for (u32 k = 0; k < c.channels; ++k) ASSERT_EQ(got[p * stride + k], pixels[p * c.channels + k]) << p;
      if (c.channels == 3 && widened) {
        ASSERT_EQ(got[p * 4 + 3], 255);
      }
    }
  }
}

TEST(Png, RefusesPixelsOfTheWrongSize) {
  EXPECT_DEATH(encode_png(2, 2, 3, std::vector<u8>(11)), "encode_png: 11 bytes do not make 2x2 pixels of 3 channels");
}

}  // namespace
}  // namespace varlen::tools
