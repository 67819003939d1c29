// A texture saved by an earlier build reads back and saves again to the very same bytes: the
// object-tree form does not depend on how the pixel data is held in memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "torvu-texture/texture.hpp"

namespace torvu::texture_saved_form_test {
namespace {

std::vector<u8> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(TextureSavedForm, AFileSavedEarlierReadsBackAndSavesToTheSameBytes) {
  // A 2x2 RGBA texture with both levels (20 bytes) and sampler settings off their defaults.
  const std::vector<u8> saved = read_file(std::filesystem::path(TORVU_TEXTURE_TEST_DIR) / "data/saved_texture.bin");
  ASSERT_FALSE(saved.empty());
  auto reader = Visitor::load_from_memory(std::span<const u8>(saved));
  ASSERT_TRUE(reader) << reader.error().to_string();
  Texture texture;
  ASSERT_TRUE(texture.visit("Texture", *reader));
  std::vector<u8> pixels;
  for (u8 i = 0; i < 20; ++i) pixels.push_back(static_cast<u8>(i * 13 + 7));
  EXPECT_EQ(texture.bytes, pixels);
  EXPECT_EQ(texture.kind, TextureKind::rectangle(2, 2));
  EXPECT_EQ(texture.mip_count, 2u);
  EXPECT_EQ(texture.s_wrap_mode, TextureWrapMode::ClampToEdge);
  EXPECT_EQ(texture.max_level, 7u);

  Visitor writer;
  ASSERT_TRUE(texture.visit("Texture", writer));
  const auto again = writer.save_binary_to_vec();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, saved);
}

// The byte list answers "0" and prints only its length; the texture prints it that way too.
TEST(TextureSavedForm, TheByteListWrapperPrintsItsLength) {
  TextureBytes bytes{1, 2, 3};
  EXPECT_EQ(ReflectRef::of(bytes).debug(), "Texture has 3 bytes");
  Texture texture;
  texture.bytes = std::vector<u8>(16, 0);
  EXPECT_NE(ReflectRef::of(texture).debug().find("bytes: Texture has 16 bytes"), std::string::npos)
      << ReflectRef::of(texture).debug();
  std::vector<u8> moved = std::move(bytes);
  EXPECT_EQ(moved, (std::vector<u8>{1, 2, 3}));
}

}  // namespace
}  // namespace torvu::texture_saved_form_test
