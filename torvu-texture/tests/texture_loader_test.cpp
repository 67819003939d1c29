#include "torvu-texture/texture_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/bmp.hpp"

namespace torvu::texture_loader_test {
namespace {

class TextureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() / ("torvu-texture-" + std::to_string(::getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }
  static void write(const std::filesystem::path& path, std::span<const u8> bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  std::filesystem::path previous_;
  std::filesystem::path root_;
};

TEST_F(TextureLoaderTest, LoadsAnImageWithTheOptionsOfItsSideFileElseTheDefaults) {
  std::vector<u8> bmp;
  ASSERT_TRUE(encode_bmp_rgba8(1, 1, std::vector<u8>{1, 2, 3, 4}, bmp));
  write("data/a.bmp", bmp);
  write("data/b.BMP", bmp);
  const std::string options = "(minification_filter: Nearest, s_wrap_mode: MirroredRepeat)";
  write("data/a.bmp.options", std::span(reinterpret_cast<const u8*>(options.data()), options.size()));
  write("data/broken.png", std::vector<u8>{1, 2, 3});

  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  TextureImportOptions defaults;
  defaults.magnification_filter = TextureMagnificationFilter::Nearest;
  manager.add_loader<TextureLoader>(defaults);
  manager.update_or_load_registry();

  auto a = block_on(manager.request<Texture>("data/a.bmp").wait());
  ASSERT_TRUE(a) << a.error().to_string();
  EXPECT_EQ(a->data_ref()->bytes, (std::vector<u8>{1, 2, 3, 4}));
  EXPECT_EQ(a->data_ref()->minification_filter, TextureMinificationFilter::Nearest);
  EXPECT_EQ(a->data_ref()->s_wrap_mode, TextureWrapMode::MirroredRepeat);
  EXPECT_EQ(a->data_ref()->magnification_filter, TextureMagnificationFilter::Linear);

  auto b = block_on(manager.request<Texture>("data/b.BMP").wait());
  ASSERT_TRUE(b) << b.error().to_string();
  EXPECT_EQ(b->data_ref()->magnification_filter, TextureMagnificationFilter::Nearest);

  auto broken = block_on(manager.request<Texture>("data/broken.png").wait());
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().to_string().starts_with("Image loading error ")) << broken.error().to_string();
  auto missing = block_on(manager.request<Texture>("data/missing.png").wait());
  ASSERT_FALSE(missing);
}

}  // namespace
}  // namespace torvu::texture_loader_test
