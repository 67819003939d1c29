// Saving textures as image files and reading them back through the decoder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "torvu-core/io.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::texture_save_test {
namespace {

// Gives each test an empty folder of its own process. The working directory stays as it is, so the
// tests build their paths from dir_.
class TextureSave : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("torvu-texture-save-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // Counts the entries directly in the folder, which shows whether a refused save left a file
  // behind.
  usize files() const {
    return static_cast<usize>(
        std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()));
  }
  std::filesystem::path dir_;
};

// Nearest filtering uses no smaller levels, so the decoder adds none. With the default filter the
// bytes read back would also hold the mip chain and couldn't equal the ones saved.
TextureImportOptions without_levels() {
  TextureImportOptions options;
  options.minification_filter = TextureMinificationFilter::Nearest;
  return options;
}

TEST_F(TextureSave, LosslessFormatsReadBackTheSamePixels) {
  struct Case {
    TexturePixelKind kind;
    std::string extension;
    // Can differ from the saved kind: a PNG has grey but no red-only pixels, so R8 comes back as
    // Luminance8 with the same bytes.
    TexturePixelKind read_kind;
  };
  const Case cases[] = {
      {TexturePixelKind::RGBA8, "png", TexturePixelKind::RGBA8},
      {TexturePixelKind::RGB8, "PNG", TexturePixelKind::RGB8},
      {TexturePixelKind::R8, "png", TexturePixelKind::Luminance8},
      {TexturePixelKind::LuminanceAlpha8, "png", TexturePixelKind::LuminanceAlpha8},
      {TexturePixelKind::RGBA16, "png", TexturePixelKind::RGBA16},
      {TexturePixelKind::Luminance16, "png", TexturePixelKind::Luminance16},
      {TexturePixelKind::RGB8, "bmp", TexturePixelKind::RGB8},
      {TexturePixelKind::RGBA8, "tga", TexturePixelKind::RGBA8},
      {TexturePixelKind::RGB8, "tif", TexturePixelKind::RGB8},
      {TexturePixelKind::RGBA16, "tiff", TexturePixelKind::RGBA16},
      {TexturePixelKind::RGBA32F, "exr", TexturePixelKind::RGBA32F},
  };
  for (const Case& c : cases) {
    // The odd width matters: an RGB8 row has 9 bytes, while BMP pads rows to a multiple of 4, so
    // padding that leaked into the pixels would show.
    std::vector<u8> bytes(3 * 2 * pixel_size(c.kind));
    // 29 is odd, so the values repeat only after 256 bytes. The largest case has 96, so swapped
    // channels, rows or pixels change the result.
    for (usize i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(i * 29 + 7);
    if (c.kind == TexturePixelKind::RGBA32F) {
      // On a little-endian machine this is the byte with the sign and upper exponent bits; 0x3F
      // puts each float between 0.5 and 2, so no NaN or infinity arises.
      for (usize i = 0; i < bytes.size(); i += 4) bytes[i + 3] = 0x3F;  // finite floats
    }
    Texture texture = *Texture::from_bytes(TextureKind::rectangle(3, 2), c.kind, bytes);
    // Cases with the same extension reuse one path, so a save must also replace an existing file
    // completely.
    const std::filesystem::path path = dir_ / ("image." + c.extension);
    auto saved = texture.save_image(path);
    ASSERT_TRUE(saved) << c.extension << ": " << saved.error().to_string();
    auto file = io::load_file(path);
    ASSERT_TRUE(file);
    auto read = Texture::load_from_memory(*file, without_levels());
    ASSERT_TRUE(read) << c.extension << ": " << read.error().to_string();
    EXPECT_EQ(read->pixel_kind, c.read_kind) << c.extension;
    EXPECT_EQ(read->bytes, bytes) << c.extension << " " << static_cast<u32>(c.kind);
  }
}

TEST_F(TextureSave, RefusalsComeBeforeTheFileSystemIsTouched) {
  Texture rgba = *Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8, {1, 2, 3, 4});
  const std::filesystem::path existing = dir_ / "keep.dds";
  std::ofstream(existing) << "old";
  // A format that can be loaded but not saved, one that isn't supported for saving, no extension
  // at all, and an unknown one.
  for (const char* name : {"keep.dds", "image.gif", "image", "image.xyz"}) {
    auto saved = rgba.save_image(dir_ / name);
    ASSERT_FALSE(saved) << name;
    EXPECT_EQ(saved.error().kind(), TextureError::Kind::Image) << name;
  }
  EXPECT_EQ(files(), 1u);
  // Still the three bytes of "old": the refused save neither emptied nor replaced the file.
  EXPECT_EQ(io::load_file(existing)->size(), 3u);

  // A compressed 4 x 4 block takes 16 bytes and a cube of side 1 takes 6 * 4 = 24. Both textures
  // are valid, so it is the save that refuses them.
  Texture dxt5 = *Texture::from_bytes(TextureKind::rectangle(4, 4), TexturePixelKind::DXT5RGBA, std::vector<u8>(16));
  Texture cube = *Texture::from_bytes(TextureKind::cube(1), TexturePixelKind::RGBA8, std::vector<u8>(24));
  for (Texture* texture : {&dxt5, &cube}) {
    auto saved = texture->save_image(dir_ / "x.png");
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().to_string(), "Unsupported format!");
  }
  // A colour type the format has no encoder for.
  Texture wide = *Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::RGB16, std::vector<u8>(6));
  EXPECT_FALSE(wide.save_image(dir_ / "x.jpg"));
  EXPECT_EQ(files(), 1u);
  // Through the resource-data interface the error is a file error with the same text.
  auto through_data = dxt5.save(dir_ / "x.png");
  ASSERT_FALSE(through_data);
  EXPECT_EQ(through_data.error().to_string(), "Unsupported format!");
}

TEST_F(TextureSave, AMultiLevelTextureSavesItsFirstLevel) {
  std::vector<u8> bytes(4 * 4 * 4, 50);
  // Adds the 2 x 2 level (16 bytes) and the 1 x 1 level (4 bytes) with another value, so a byte
  // taken from a smaller level would show up as 9.
  bytes.resize(bytes.size() + 2 * 2 * 4 + 4, 9);
  // The fields are set directly because from_bytes accepts the bytes of a single level only.
  Texture texture;
  texture.kind = TextureKind::rectangle(4, 4);
  texture.bytes = bytes;
  texture.mip_count = 3;
  ASSERT_TRUE(texture.save_image(dir_ / "levels.png"));
  auto read = Texture::load_from_memory(*io::load_file(dir_ / "levels.png"), without_levels());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->bytes, std::vector<u8>(64, 50));
}

}  // namespace
}  // namespace torvu::texture_save_test
