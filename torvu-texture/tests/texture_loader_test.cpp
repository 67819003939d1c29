/*
 * Checks how image files and their ".options" side files turn into textures. Two tests write small
 * images and hand-made side files, load them through a ResourceManager over the file system, and
 * read from the resulting settings which source of options was used. The last test leaves out the
 * manager and passes saved options straight back through TextureLoader. Paths are relative, so
 * each test depends on the fixture having switched the working directory first.
 */
#include "torvu-texture/texture_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::texture_loader_test {
namespace {

// Gives each test an empty working directory with a "data" folder in it. The working directory
// belongs to the whole process, so these tests can't run on parallel threads of one process; the
// process id in the folder name keeps separate processes apart.
class TextureLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must be read before the switch below, as TearDown returns to this directory.
    previous_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() / ("torvu-texture-" + std::to_string(::getpid()));
    // A run that ended without TearDown can leave a folder under a reused process id; its files
    // would otherwise mix with this test's.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    // Leave the folder before deleting it: some platforms refuse to remove the current directory,
    // and on others the process would be left in a directory that no longer exists.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }
  static void write(const std::filesystem::path& path, std::span<const u8> bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete when the caller goes on.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  std::filesystem::path previous_;
  std::filesystem::path root_;
};

TEST_F(TextureLoaderTest, LoadsAnImageWithTheOptionsOfItsSideFileElseTheDefaults) {
  const Texture pixel = *Texture::from_bytes(TextureKind::rectangle(1, 1), TexturePixelKind::RGBA8, {1, 2, 3, 4});
  ASSERT_TRUE(pixel.save_image("data/a.bmp"));
  // The upper-case extension has to work both for saving here and for picking the loader below.
  ASSERT_TRUE(pixel.save_image("data/b.BMP"));
  const std::string options = "(minification_filter: Nearest, s_wrap_mode: MirroredRepeat)";
  // The side file's name is the whole image name plus ".options", so "a.bmp" keeps its own
  // extension.
  write("data/a.bmp.options", std::span(reinterpret_cast<const u8*>(options.data()), options.size()));
  // This file exists but holds no image, so reading it succeeds and the failure comes from
  // decoding.
  write("data/broken.png", std::vector<u8>{1, 2, 3});

  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  TextureImportOptions defaults;
  // Differs from the built-in Linear, which shows where a texture's options came from: Nearest
  // means the loader's defaults, Linear a side file that left the field out.
  defaults.magnification_filter = TextureMagnificationFilter::Nearest;
  manager.add_loader<TextureLoader>(defaults);
  manager.update_or_load_registry();

  auto a = block_on(manager.request<Texture>("data/a.bmp").wait());
  ASSERT_TRUE(a) << a.error().to_string();
  EXPECT_EQ(a->data_ref()->bytes, (std::vector<u8>{1, 2, 3, 4}));
  EXPECT_EQ(a->data_ref()->minification_filter, TextureMinificationFilter::Nearest);
  EXPECT_EQ(a->data_ref()->s_wrap_mode, TextureWrapMode::MirroredRepeat);
  // A side file replaces the loader's defaults as a whole; it isn't laid over them. The field it
  // leaves out is therefore Linear, not the Nearest given to the loader.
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

TEST_F(TextureLoaderTest, SideFilesThatSayLittleOrAreBrokenFallBackToDefaults) {
  const Texture image = *Texture::from_bytes(TextureKind::rectangle(4, 4), TexturePixelKind::RGBA8, std::vector<u8>(64, 9));
  const auto text = [](std::string_view s) { return std::span(reinterpret_cast<const u8*>(s.data()), s.size()); };
  for (const char* name : {"empty", "quality", "twice", "lower", "misspelt", "other", "missing_image"}) {
    ASSERT_TRUE(image.save_image(std::string("data/") + name + ".bmp"));
  }
  write("data/empty.bmp.options", text("()"));
  // The type name before the parenthesis and a trailing comment are both accepted.
  write("data/quality.bmp.options", text("TextureImportOptions(compression: Quality) // side note"));
  // A repeated field makes the whole file invalid; neither 2.0 nor 4.0 is used.
  write("data/twice.bmp.options", text("(anisotropy: 2.0, anisotropy: 4.0)"));
  write("data/lower.bmp.options", text("(mip_filter: bilinear)"));
  // An unknown field is skipped and the rest of the file still counts, unlike the repeated field
  // above.
  write("data/misspelt.bmp.options", text("(anisotropi: 2.0, s_wrap_mode: ClampToEdge)"));
  write("data/other.bmp.options", text("Options(anisotropy: 2.0)"));
  // Only the image goes. Its side file stays, which must not be enough for a load to succeed.
  std::filesystem::remove("data/missing_image.bmp");
  write("data/missing_image.bmp.options", text("()"));

  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  TextureImportOptions defaults;
  // Three values tell the outcomes apart: 2.0 would come from a side file's text, 16.0 from a
  // readable file without the field, and 8.0 from falling back to these defaults.
  defaults.anisotropy = 8.0f;
  manager.add_loader<TextureLoader>(defaults);
  manager.update_or_load_registry();
  // Copies the texture out of the resource. A failed load is recorded and gives a default texture,
  // so the checks after it still run; ASSERT_TRUE can't be used in a lambda that returns a value.
  const auto load = [&](const char* name) {
    auto loaded = block_on(manager.request<Texture>(std::string("data/") + name + ".bmp").wait());
    EXPECT_TRUE(loaded) << name;
    return loaded ? Texture(*loaded->data_ref()) : Texture();
  };
  // A field left out keeps its built-in default, anisotropy included.
  EXPECT_EQ(load("empty").anisotropy, 16.0f);
  const Texture quality = load("quality");
  // The RGBA8 image was compressed on import, which shows that the option took effect and wasn't
  // just parsed.
  EXPECT_EQ(quality.pixel_kind, TexturePixelKind::DXT5RGBA);
  EXPECT_EQ(quality.anisotropy, 16.0f);
  for (const char* broken : {"twice", "lower", "other"}) EXPECT_EQ(load(broken).anisotropy, 8.0f) << broken;
  const Texture misspelt = load("misspelt");
  EXPECT_EQ(misspelt.s_wrap_mode, TextureWrapMode::ClampToEdge);
  EXPECT_EQ(misspelt.anisotropy, 16.0f);
  auto missing = block_on(manager.request<Texture>("data/missing_image.bmp").wait());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().to_string().starts_with("A file load error has occurred ")) << missing.error().to_string();

  const TextureLoader loader(defaults);
  const auto options = loader.default_import_options();
  ASSERT_NE(options->downcast<TextureImportOptions>(), nullptr);
  // The loader was made with an anisotropy of 8, yet the options it offers are the built-in ones.
  EXPECT_EQ(*options->downcast<TextureImportOptions>(), TextureImportOptions{});
  for (const char* extension : {"PNG", "Png", "tif", "dds"}) EXPECT_TRUE(loader.supports_extension(extension));
  for (const char* extension : {"webp", "options"}) EXPECT_FALSE(loader.supports_extension(extension));
}

TEST_F(TextureLoaderTest, SavedSideFilesReadBackAsTheSameOptions) {
  TextureImportOptions options;
  options.anisotropy = 3.0f;
  options.mip_filter = MipFilter::Lanczos;
  options.r_wrap_mode = TextureWrapMode::MirroredRepeat;
  ASSERT_TRUE(box_import_options(options)->save("data/a.png.options"));
  auto text = io::load_file("data/a.png.options");
  ASSERT_TRUE(text);
  const std::string written(text->begin(), text->end());
  // Checks the first and last fields with the exact layout around them: four spaces of indent, a
  // comma after the last field too, and no line break after the closing parenthesis.
  EXPECT_TRUE(written.starts_with("(\n    minification_filter: LinearMipMapLinear,\n")) << written;
  EXPECT_TRUE(written.ends_with("    lod_bias: 0.0,\n)")) << written;
  const SharedResourceIo io = std::make_shared<FsResourceIo>();
  // The image path is passed, not the side file's. No "a.png" exists here, so the settings are
  // read without the image.
  auto read = block_on(TextureLoader().try_load_import_settings("data/a.png", io));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(*read->downcast<TextureImportOptions>(), options);
  // A side file that doesn't exist gives null, not an error.
  EXPECT_EQ(block_on(TextureLoader().try_load_import_settings("data/none.png", io)), nullptr);
}

}  // namespace
}  // namespace torvu::texture_loader_test
