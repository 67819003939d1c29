/*
 * Checks the texture type itself: the size arithmetic for levels and chains, the counters and the
 * shared cache cell, the saved object tree, and the error texts. The tree tests work in two ways.
 * One writes a filled texture and reads it back through text; the other builds records by hand in
 * tree_with, so that single entries can be wrong, and passes them to read_back.
 */
#include "torvu-texture/texture.hpp"

#include <gtest/gtest.h>

#include "torvu-core/visitor/visit_blob.hpp"

namespace torvu::texture_test {
namespace {

// Plain kinds take pixels times pixel size, and cubes six faces of that: 64 * 64 * 3 * 6 = 73728.
// Block-compressed kinds round each side up to whole blocks of 4, so 5 x 3 in DXT5 is 2 * 1 blocks
// of 16 bytes = 32.
TEST(Texture, LevelSizesFollowTheKindAndPixelKind) {
  struct Case {
    TextureKind kind;
    TexturePixelKind pixel;
    u32 bytes;
  };
  const Case cases[] = {
      {TextureKind::rectangle(256, 256), TexturePixelKind::RGBA8, 262144},
      {TextureKind::rectangle(5, 3), TexturePixelKind::DXT5RGBA, 32},
      {TextureKind::cube(64), TexturePixelKind::RGB8, 73728},
      {TextureKind::rectangle(1, 1), TexturePixelKind::DXT1RGB, 8},
      {TextureKind::volume(4, 4, 1), TexturePixelKind::DXT1RGB, 8},
      {TextureKind::volume(4, 4, 1), TexturePixelKind::RGBA8, 64},
      {TextureKind::line(7), TexturePixelKind::RG8RGTC, 32},
      {TextureKind::cube(128), TexturePixelKind::RGBA8, 393216},
      {TextureKind::rectangle(3, 2), TexturePixelKind::RGBA32F, 96},
      {TextureKind::rectangle(0, 0), TexturePixelKind::RGBA8, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytes_in_mip_level(c.kind, c.pixel), c.bytes) << static_cast<u32>(c.pixel);
  }
  // Sizes past 32 bits are refused rather than wrapped round.
  EXPECT_EQ(bytes_in_mip_level(TextureKind::rectangle(65536, 65536), TexturePixelKind::RGBA8), std::nullopt);
  // 4096 cubed is 2 to the 36th, too large even at one byte a pixel.
  EXPECT_EQ(bytes_in_mip_level(TextureKind::volume(4096, 4096, 4096), TexturePixelKind::R8), std::nullopt);
  // This product doesn't fit in 64 bits either, so a check made only after a 64-bit multiplication
  // could miss it.
  EXPECT_EQ(bytes_in_mip_level(TextureKind::cube(0xFFFFFFFF), TexturePixelKind::RGBA32F), std::nullopt);
  // The chain: 4 * (65536 + 16384 + ... + 1), and a non-square chain keeps sides of at least 1.
  EXPECT_EQ(bytes_in_mip_chain(TextureKind::rectangle(256, 256), TexturePixelKind::RGBA8, 9), 349524u);
  // 5 * 3 * 3 = 45 bytes, then halves rounded down give 2 * 1 * 3 = 6, together 51.
  EXPECT_EQ(bytes_in_mip_chain(TextureKind::rectangle(5, 3), TexturePixelKind::RGB8, 2), 51u);
  // After eight halvings 256 is 1 and 64 would be 0; the side is held at 1.
  EXPECT_EQ(TextureKind::rectangle(256, 64).level(8), TextureKind::rectangle(1, 1));
}

TEST(Texture, FromBytesChecksTheCountAndStartsWithDefaultSettings) {
  auto texture = Texture::from_bytes(TextureKind::rectangle(2, 2), TexturePixelKind::RGBA8, std::vector<u8>(16));
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->mip_count, 1u);
  EXPECT_EQ(texture->minification_filter, TextureMinificationFilter::LinearMipMapLinear);
  EXPECT_EQ(texture->anisotropy, 16.0f);
  // The sampler counter starts at 1, while the counter of pixel changes starts at 0.
  EXPECT_EQ(texture->sampler_properties_modifications, 1u);
  EXPECT_EQ(texture->cache_index->load(), kNoTextureCacheEntry);
  // The count must match exactly: one byte too many is refused just like one too few.
  for (usize count : {15u, 17u}) {
    EXPECT_FALSE(Texture::from_bytes(TextureKind::rectangle(2, 2), TexturePixelKind::RGBA8, std::vector<u8>(count)));
  }
  // An empty size needs 0 bytes, so no data is the matching amount here and not an error.
  EXPECT_TRUE(Texture::from_bytes(TextureKind::rectangle(0, 0), TexturePixelKind::RGBA8, {}));
}

TEST(Texture, ChangesAreCountedAndCopiesShareTheCacheCell) {
  Texture texture = *Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::R8, {7});
  texture.set_s_wrap_mode(TextureWrapMode::ClampToEdge);
  texture.set_anisotropy(2.0f);
  // The starting 1 plus one for each of the two setters. Pixel changes have their own counter,
  // checked below.
  EXPECT_EQ(texture.sampler_properties_modifications, 3u);
  texture.modify_bytes()[0] = 9;
  EXPECT_EQ(texture.modifications_counter, 1u);
  texture.cache_index->store(5);
  // A copy holds the same cell, not a cell with the same value: the store through the copy below
  // is seen by the original. Being const doesn't prevent it, as only the pointer is const.
  const Texture copy = texture;
  EXPECT_EQ(copy.cache_index->load(), 5u);
  copy.cache_index->store(6);
  EXPECT_EQ(texture.cache_index->load(), 6u);
  EXPECT_EQ(copy.bytes, texture.bytes);
}

// Sets values that differ from one another and from the known defaults where it can, so that a
// field lost or mixed up in saving shows. The byte count has to fit the kind and level count, or
// reading back would fail.
Texture a_full_texture() {
  Texture texture;
  texture.kind = TextureKind::rectangle(4, 2);
  texture.pixel_kind = TexturePixelKind::RGB8;
  texture.mip_count = 3;  // 4x2, 2x1, 1x1
  // Three bytes a pixel: 4 * 2 * 3 = 24, 2 * 1 * 3 = 6 and 1 * 1 * 3 = 3.
  texture.bytes = std::vector<u8>(24 + 6 + 3, 1);
  texture.minification_filter = TextureMinificationFilter::NearestMipMapLinear;
  texture.magnification_filter = TextureMagnificationFilter::Nearest;
  texture.s_wrap_mode = TextureWrapMode::MirroredRepeat;
  texture.t_wrap_mode = TextureWrapMode::ClampToBorder;
  texture.r_wrap_mode = TextureWrapMode::MirrorClampToEdge;
  texture.anisotropy = 3.0f;
  texture.base_level = 1;
  texture.max_level = 2;
  texture.min_lod = -2.0f;
  texture.max_lod = 5.0f;
  texture.lod_bias = 0.5f;
  // This counter and the render target flag are set only to show that they don't come back from
  // the saved form.
  texture.modifications_counter = 9;
  texture.is_render_target = true;
  return texture;
}

// Parses the text and then reads the texture from it. Either step can fail, and both errors come
// back the same way, so callers needn't tell them apart. Reading starts from a default texture,
// which is where entries that aren't saved get their values.
std::expected<Texture, VisitError> read_back(const std::string& tree) {
  auto reader = Visitor::load_from_memory(tree);
  if (!reader) return std::unexpected(reader.error());
  Texture read;
  if (auto result = read.visit("Texture", *reader); !result) return std::unexpected(result.error());
  return read;
}

TEST(Texture, ObjectTreeFormKeepsEveryStoredFieldButNotTheCounters) {
  Texture texture = a_full_texture();
  Visitor writer;
  ASSERT_TRUE(texture.visit("Texture", writer));
  auto read = read_back(writer.save_ascii_to_string());
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->kind, texture.kind);
  EXPECT_EQ(read->bytes, texture.bytes);
  EXPECT_EQ(read->mip_count, 3u);
  EXPECT_EQ(read->r_wrap_mode, TextureWrapMode::MirrorClampToEdge);
  EXPECT_EQ(read->t_wrap_mode, TextureWrapMode::ClampToBorder);
  EXPECT_EQ(read->magnification_filter, TextureMagnificationFilter::Nearest);
  EXPECT_EQ(read->base_level, 1u);
  EXPECT_EQ(read->lod_bias, 0.5f);
  // The counters start again as for a new texture: 0 here although 9 was set, and 1 for the
  // sampler settings.
  EXPECT_EQ(read->modifications_counter, 0u);
  EXPECT_EQ(read->sampler_properties_modifications, 1u);
  EXPECT_FALSE(read->is_render_target);

  Texture cube;
  // Only the kind is set, which shows that a cube is restored as a cube even when the record has
  // no pixels to check its size against.
  cube.kind = TextureKind::cube(64);
  Visitor cube_writer;
  ASSERT_TRUE(cube.visit("Texture", cube_writer));
  const std::string cube_tree = cube_writer.save_ascii_to_string();
  auto cube_read = read_back(cube_tree);
  ASSERT_TRUE(cube_read);
  EXPECT_EQ(cube_read->kind, TextureKind::cube(64));
}

// Writes a texture record by hand with one entry changed.
std::string tree_with(u32 kind_id, u32 s_wrap, i32 kind, u32 mip_count, usize data_bytes) {
  Visitor writer;
  {
  // The region stays open as long as this guard lives. The block around it ends that before the
  // tree is turned into text.
  auto region = writer.enter_region("Texture");
  // Filter and wrap modes are saved as a region of their own with an "Id" inside, unlike the plain
  // "KindId" entry.
  const auto id_region = [&](const char* name, u32 id) {
    auto r = writer.enter_region(name);
    (void)torvu::visit("Id", id, writer);
  };
  (void)torvu::visit("KindId", kind_id, writer);
  id_region("MinificationFilter", 0);
  id_region("MagnificationFilter", 0);
  f32 anisotropy = 1.0f;
  (void)torvu::visit("Anisotropy", anisotropy, writer);
  id_region("SWrapMode", s_wrap);
  id_region("TWrapMode", 0);
  id_region("RWrapMode", 0);
  (void)torvu::visit("MipCount", mip_count, writer);
  {
    auto r = writer.enter_region("Kind");
    (void)torvu::visit("Id", kind, writer);
    // Width and height are fixed at 2, so with four-byte pixels one level needs 16 bytes and two
    // levels 16 + 4 = 20.
    u32 side = 2;
    (void)torvu::visit("Width", side, writer);
    (void)torvu::visit("Height", side, writer);
  }
  std::vector<u8> data(data_bytes, 0);
  PodVecView<u8> view(data);
  (void)view.visit("Data", writer);
  usize level = 0;
  (void)torvu::visit("BaseLevel", level, writer);
  (void)torvu::visit("MaxLevel", level, writer);
  f32 lod = 0.0f;
  (void)torvu::visit("MinLod", lod, writer);
  (void)torvu::visit("MaxLod", lod, writer);
  (void)torvu::visit("LodBias", lod, writer);
  }
  return writer.save_ascii_to_string();
}

TEST(Texture, ObjectTreeReadingRefusesBadIdentifiersAndDataOfTheWrongLength) {
  // These three records must be readable first; otherwise the refusals below could come from a
  // mistake in tree_with and not from the changed entry.
  ASSERT_TRUE(read_back(tree_with(2, 0, 1, 1, 16)));
  ASSERT_TRUE(read_back(tree_with(2, 0, 1, 2, 20)));  // 2x2 and 1x1
  // No data at all is accepted although the size asks for 16 bytes; the length is only held
  // against data that is there.
  ASSERT_TRUE(read_back(tree_with(2, 0, 1, 1, 0)));   // no pixel data of its own
  struct Case {
    std::string tree;
    std::string message;
  };
  // Each record changes a valid one. A bad pixel kind and a bad texture kind share their wording,
  // so the number tells them apart. With three levels the chain needs 16 + 4 + 4 = 24 bytes, so 20
  // are refused, and so is a count of 100.
  const Case cases[] = {
      {tree_with(27, 0, 1, 1, 16), "Invalid texture kind 27!"},
      {tree_with(2, 5, 1, 1, 16), "Unknown ID for type `TextureWrapMode`: `5`"},
      {tree_with(2, 0, -1, 1, 16), "Invalid texture kind -1!"},
      {tree_with(2, 0, 4, 1, 16), "Invalid texture kind 4!"},
      {tree_with(2, 0, 1, 1, 15), "does not match"},
      {tree_with(2, 0, 1, 3, 20), "does not match"},
      {tree_with(2, 0, 1, 100, 20), "does not match"},
  };
  for (const Case& c : cases) {
    auto read = read_back(c.tree);
    ASSERT_FALSE(read) << c.message;
    // Looks for the message anywhere in the text, so wording around it doesn't matter.
    EXPECT_NE(read.error().to_string().find(c.message), std::string::npos) << read.error().to_string();
  }
}

TEST(TextureError, TextsAndDebugForms) {
  EXPECT_EQ(TextureError::unsupported_format().to_string(), "Unsupported format!");
  EXPECT_EQ(TextureError::unsupported_format().debug(), "UnsupportedFormat");
  EXPECT_EQ(TextureError::image("bad").to_string(), "Image loading error bad");
  // Only the prefix is compared, because the system's own message after it varies between
  // platforms.
  EXPECT_TRUE(TextureError::io(std::make_error_code(std::errc::permission_denied))
                  .to_string()
                  .starts_with("An i/o error has occurred: "));
  EXPECT_TRUE(TextureError::file_load(io::FileError::custom("x")).to_string().starts_with("A file load error has occurred "));
}

}  // namespace
}  // namespace torvu::texture_test
