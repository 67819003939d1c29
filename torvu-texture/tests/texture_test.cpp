#include "torvu-texture/texture.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "torvu-texture/bmp.hpp"

namespace torvu::texture_test {
namespace {

std::vector<u8> png_of(int width, int height, const std::vector<u8>& rgba) {
  std::vector<u8> out;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<u8>*>(context);
        bytes->insert(bytes->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
      },
      &out, width, height, 4, rgba.data(), width * 4);
  return out;
}

const std::vector<u8> kTwoByTwo{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 10, 20, 30, 40};

TEST(TextureDecoding, PngAndBmpGiveTheSameRgbaPixelsAndTheOptionsSamplerSettings) {
  std::vector<u8> bmp;
  ASSERT_TRUE(encode_bmp_rgba8(2, 2, kTwoByTwo, bmp));
  TextureImportOptions options;
  options.minification_filter = TextureMinificationFilter::Nearest;
  options.t_wrap_mode = TextureWrapMode::ClampToEdge;
  options.anisotropy = 4.0f;
  for (const auto& file : {png_of(2, 2, kTwoByTwo), bmp}) {
    auto texture = Texture::load_from_memory(file, options);
    ASSERT_TRUE(texture) << texture.error().to_string();
    EXPECT_EQ(texture->kind, TextureKind::rectangle(2, 2));
    EXPECT_EQ(texture->pixel_kind, TexturePixelKind::RGBA8);
    EXPECT_EQ(texture->bytes, kTwoByTwo);
    EXPECT_EQ(texture->minification_filter, TextureMinificationFilter::Nearest);
    EXPECT_EQ(texture->t_wrap_mode, TextureWrapMode::ClampToEdge);
    EXPECT_EQ(texture->s_wrap_mode, TextureWrapMode::Repeat);
    EXPECT_EQ(texture->anisotropy, 4.0f);
    EXPECT_EQ(texture->mip_count, 1u);
  }
}

TEST(TextureDecoding, JpegImagesDecodeToRgba) {
  std::vector<u8> jpeg;
  const std::vector<u8> grey(8 * 4 * 3, 128);
  stbi_write_jpg_to_func(
      [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<u8>*>(context);
        bytes->insert(bytes->end(), static_cast<u8*>(data), static_cast<u8*>(data) + size);
      },
      &jpeg, 8, 4, 3, grey.data(), 90);
  auto texture = Texture::load_from_memory(jpeg, {});
  ASSERT_TRUE(texture) << texture.error().to_string();
  EXPECT_EQ(texture->kind, TextureKind::rectangle(8, 4));
  ASSERT_EQ(texture->bytes.size(), 8u * 4 * 4);
  EXPECT_NEAR(texture->bytes[0], 128, 3);
  EXPECT_EQ(texture->bytes[3], 255);  // opaque
}

TEST(TextureDecoding, BytesThatAreNoImageFailWithTheImageError) {
  const std::vector<u8> cases[] = {{}, {1, 2, 3}, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P', 1}};
  for (const auto& bytes : cases) {
    auto texture = Texture::load_from_memory(bytes, {});
    ASSERT_FALSE(texture);
    EXPECT_EQ(texture.error().kind(), TextureError::Kind::Image);
    EXPECT_TRUE(texture.error().to_string().starts_with("Image loading error ")) << texture.error().to_string();
  }
  // A PNG cut short is refused, not read past its end.
  std::vector<u8> png = png_of(2, 2, kTwoByTwo);
  png.resize(png.size() / 2);
  EXPECT_FALSE(Texture::load_from_memory(png, {}));
}

TEST(TextureData, ViewsByPixelSizeAndBytesThatMustMatchTheShape) {
  auto heights = Texture::from_bytes(TextureKind::rectangle(2, 1), TexturePixelKind::R32F, std::vector<u8>(8));
  ASSERT_TRUE(heights);
  EXPECT_EQ(heights->data_of_type_f32()->size(), 2u);
  EXPECT_FALSE(heights->data_of_type_u8());
  auto mask = Texture::from_bytes(TextureKind::rectangle(3, 1), TexturePixelKind::R8, {1, 0, 1});
  ASSERT_TRUE(mask);
  EXPECT_EQ(mask->data_of_type_u8()->size(), 3u);
  EXPECT_FALSE(mask->data_of_type_f32());
  EXPECT_FALSE(Texture::from_bytes(TextureKind::rectangle(2, 2), TexturePixelKind::RGBA8, std::vector<u8>(15)));
  EXPECT_FALSE(Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::DXT1RGB, std::vector<u8>(8)));
}

TEST(TextureData, SavedFormReadsBackAndCopiesShareTheCacheSlot) {
  Texture texture = *Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8, {9, 8, 7, 6});
  texture.magnification_filter = TextureMagnificationFilter::Nearest;
  texture.r_wrap_mode = TextureWrapMode::MirrorClampToEdge;
  texture.lod_bias = 0.5f;
  Visitor writer;
  ASSERT_TRUE(texture.visit("Texture", writer));
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  ASSERT_TRUE(reader);
  Texture read;
  ASSERT_TRUE(read.visit("Texture", *reader));
  EXPECT_EQ(read.bytes, texture.bytes);
  EXPECT_EQ(read.kind, texture.kind);
  EXPECT_EQ(read.magnification_filter, TextureMagnificationFilter::Nearest);
  EXPECT_EQ(read.r_wrap_mode, TextureWrapMode::MirrorClampToEdge);
  EXPECT_EQ(read.lod_bias, 0.5f);

  const auto copy = texture.try_clone_box();
  EXPECT_EQ(static_cast<const Texture&>(*copy).cache_index, texture.cache_index);
  EXPECT_EQ(copy->type_uuid(), Texture::kTypeUuid);
}

TEST(TextureError, DisplayTexts) {
  EXPECT_EQ(TextureError::unsupported_format().to_string(), "Unsupported format!");
  EXPECT_EQ(TextureError::image("bad").to_string(), "Image loading error bad");
  EXPECT_EQ(TextureError::io("gone").to_string(), "An i/o error has occurred: gone");
  EXPECT_TRUE(TextureError::file_load(io::FileError::custom("x")).to_string().starts_with(
      "A file load error has occurred "));
}

}  // namespace
}  // namespace torvu::texture_test
