/*
 * Checks how per-resource import settings are located, read and written as side files next to the
 * resource. The file fixture works in a scratch folder, reads through one shared IO object and
 * listens to the log from before the test body starts. A failed read returns nothing, so the tests
 * tell an absent side file from a broken one by the log: silence for the first, a single warning
 * for the second.
 */
#include "torvu-resource/import_options.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resource_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/options/model_import_options.hpp"
#include "torvu-resource/options/sound_buffer_import_options.hpp"
#include "torvu-resource/options/texture_import_options.hpp"

namespace torvu {
namespace import_options_test {

// Takes queued messages without waiting and stops at the first empty answer, so a second call
// returns just what was logged in between.
std::vector<std::string> drain(LogReceiver& log) {
  std::vector<std::string> lines;
  while (auto message = log.try_recv()) lines.push_back(message->text);
  return lines;
}

TEST(ImportOptionsPath, AppendedToTheWholeFileName) {
  struct Case {
    const char* resource;
    const char* options;
  };
  // The suffix goes after the existing extension, so "pack.tar.gz" keeps both of its parts and
  // "odd." ends up with two dots. A path that is empty or ends in ".." names no file and comes
  // back unchanged.
  const Case cases[] = {
      {"data/textures/wall.png", "data/textures/wall.png.options"},
      {"data/sounds/step", "data/sounds/step.options"},
      {"data/maps/pack.tar.gz", "data/maps/pack.tar.gz.options"},
      {".hidden", ".hidden.options"},
      {"data/models/barrel.FBX", "data/models/barrel.FBX.options"},
      {"data/odd.", "data/odd..options"},
      {"", ""},
      {"data/..", "data/.."},
  };
  for (const auto& c : cases) EXPECT_EQ(import_options_path(c.resource).generic_string(), c.options) << c.resource;
}

class ImportOptionsFiles : public resource_testing::ScratchDirTest {
 protected:
  template <class T>
  std::optional<T> read_options(const std::filesystem::path& resource) {
    return block_on(try_get_import_settings<T>(resource, io_));
  }

  SharedResourceIo io_ = std::make_shared<FsResourceIo>();
  std::shared_ptr<LogReceiver> log_ = Log::add_listener();
};

TEST_F(ImportOptionsFiles, MissingSideFileIsSilent) {
  EXPECT_EQ(read_options<ModelImportOptions>("data/barrel.fbx"), std::nullopt);
  EXPECT_EQ(read_options<TextureImportOptions>("data/wall.png"), std::nullopt);
  EXPECT_TRUE(drain(*log_).empty());
}

TEST_F(ImportOptionsFiles, BrokenSideFilesFallBackWithAWarning) {
  // A folder sits where the side file should be, so the path exists but reading it fails, which is
  // reported, unlike a missing file.
  std::filesystem::create_directories("data/wall.png.options");
  EXPECT_EQ(read_options<TextureImportOptions>("data/wall.png"), std::nullopt);
  auto lines = drain(*log_);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("Unable to load options file \"data/wall.png.options\", fallback to defaults! "
                                   "Reason: Io error: "))
      << lines[0];

  struct Case {
    std::string text;
    std::string reason;
  };
  // Reasons carry line and column counted from 1: in "(stream: maybe)" the value starts after nine
  // characters, hence 1:10, and "extra" follows fourteen characters and a space, hence 1:16. The
  // last text holds a lone \xC3, which is not valid UTF-8; its reason is left empty, so the check
  // covers the common prefix alone.
  const Case cases[] = {
      {"(stream: maybe)", "1:10: expected"},
      {"()", "1:1: missing field `stream`"},
      {"(stream: true) extra", "1:16: "},
      {"", "1:1: "},
      {"(stream: \"\xC3\")", ""},
  };
  for (const auto& c : cases) {
    write("data/step.ogg.options", c.text);
    EXPECT_EQ(read_options<SoundBufferImportOptions>("data/step.ogg"), std::nullopt) << c.text;
    lines = drain(*log_);
    ASSERT_EQ(lines.size(), 1u) << c.text;
    const std::string prefix =
        "Malformed options file \"data/step.ogg.options\", fallback to defaults! Reason: " + c.reason;
    EXPECT_TRUE(lines[0].starts_with(prefix)) << lines[0];
  }
}

TEST_F(ImportOptionsFiles, SaveThenReadGivesTheRecordBack) {
  TextureImportOptions texture;
  texture.anisotropy = 2.5f;
  texture.compression = CompressionOptions::Speed;
  EXPECT_TRUE(save_import_options(texture, import_options_path("wall.png")));
  EXPECT_EQ(read_options<TextureImportOptions>("wall.png"), texture);

  EXPECT_TRUE(save_import_options(SoundBufferImportOptions{true}, "step.ogg.options", *io_));
  EXPECT_EQ(read("step.ogg.options"), "(\n    stream: true,\n)");
  EXPECT_EQ(read_options<SoundBufferImportOptions>("step.ogg"), SoundBufferImportOptions{true});

  // The folder name contains quotes and a backslash, so an equal record shows that the escaping
  // survives both directions.
  const ModelImportOptions model{{MaterialSearchOptions::MaterialsDirectory{"data/\"odd\"\\dir"}}};
  EXPECT_TRUE(box_import_options(model)->save("barrel.fbx.options"));
  EXPECT_EQ(read_options<ModelImportOptions>("barrel.fbx"), model);
  EXPECT_TRUE(drain(*log_).empty());
  // Replaced in place: no temporary file left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);
}

TEST_F(ImportOptionsFiles, SaveFailuresAreLogged) {
  write("kept.png.options", "(anisotropy: 1.0)");
  // The byte \xFF cannot occur in UTF-8, so turning the record into text fails before the existing
  // file is replaced.
  const ModelImportOptions unwritable{{MaterialSearchOptions::MaterialsDirectory{"bad\xFF"}}};
  EXPECT_FALSE(save_import_options(unwritable, "kept.png.options"));
  EXPECT_EQ(read("kept.png.options"), "(anisotropy: 1.0)") << "the old file stays whole";

  // The parent folder does not exist, and saving does not create it.
  EXPECT_FALSE(save_import_options(TextureImportOptions{}, "missing/wall.png.options"));
  EXPECT_EQ(drain(*log_), (std::vector<std::string>{
                              "Operation failed! Reason: path contains invalid UTF-8 characters\n",
                              "Operation failed! Reason: No such file or directory (os error 2)\n",
                          }));
}

TEST_F(ImportOptionsFiles, OpaqueOptions) {
  write("wall.png.options", "(max_level: 3)");
  ImportOptionsBoxPtr options = block_on(try_get_import_settings_opaque<TextureImportOptions>("wall.png", io_));
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(options->type_id(), TypeId::of<TextureImportOptions>());
  EXPECT_EQ(options->downcast<SoundBufferImportOptions>(), nullptr);
  ASSERT_NE(options->downcast<TextureImportOptions>(), nullptr);
  EXPECT_EQ(options->downcast<TextureImportOptions>()->max_level, 3u);
  EXPECT_EQ(options->as_reflect().type_name(), "torvu_texture::TextureImportOptions");

  // The original is changed after cloning, so the 3 still found in the copy shows that the clone
  // holds its own record.
  const ImportOptionsBoxPtr copy = options->clone_box();
  options->downcast_mut<TextureImportOptions>()->max_level = 9;
  EXPECT_EQ(copy->downcast<TextureImportOptions>()->max_level, 3u);
  EXPECT_TRUE(copy->debug().starts_with("TextureImportOptions { ")) << copy->debug();

  EXPECT_EQ(block_on(try_get_import_settings_opaque<TextureImportOptions>("none.png", io_)), nullptr);
}

}  // namespace import_options_test
}  // namespace torvu
