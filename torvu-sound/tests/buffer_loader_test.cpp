#include "torvu-sound/buffer_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "sound_test_support.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu::sound {
namespace {

class SoundBufferLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() / ("torvu-sound-" + std::to_string(::getpid()));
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
  static void write_text(const std::filesystem::path& path, std::string_view text) { std::ofstream(path) << text; }

  std::filesystem::path previous_;
  std::filesystem::path root_;
};

TEST_F(SoundBufferLoaderTest, LoadsWholeOrStreamedByTheSideFile) {
  write("data/tone.ogg", test::ogg_file(1, 44100, test::sine(10000, 1, 440.0f)));
  write("data/long.WAV", test::wav_s16(2, 44100, std::vector<i16>(2 * 9000, 5)));
  write_text("data/long.WAV.options", "(stream: true)");
  write("data/six.ogg", test::ogg_file(6, 44100, test::sine(500, 6, 440.0f)));
  write("data/six_streamed.ogg", test::ogg_file(6, 44100, test::sine(500, 6, 440.0f)));
  write_text("data/six_streamed.ogg.options", "(stream: true)");
  write_text("data/noise.wav", "not a sound");

  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  register_sound_resources(manager);
  manager.update_or_load_registry();

  auto tone = block_on(manager.request<SoundBuffer>("data/tone.ogg").wait());
  ASSERT_TRUE(tone) << tone.error().to_string();
  EXPECT_FALSE(tone->data_ref()->is_streaming());
  EXPECT_EQ(tone->data_ref()->channel_duration_in_samples(), 10000u);

  auto long_sound = block_on(manager.request<SoundBuffer>("data/long.WAV").wait());
  ASSERT_TRUE(long_sound) << long_sound.error().to_string();
  ASSERT_TRUE(long_sound->data_ref()->is_streaming());
  EXPECT_EQ(long_sound->data_ref()->samples().size(), 2u * 4096);

  auto six = block_on(manager.request<SoundBuffer>("data/six.ogg").wait());
  ASSERT_FALSE(six);
  EXPECT_EQ(six.error().to_string(), "Invalid data source.");
  EXPECT_TRUE(block_on(manager.request<SoundBuffer>("data/six_streamed.ogg").wait())) << "streams test no channels";
  auto noise = block_on(manager.request<SoundBuffer>("data/noise.wav").wait());
  EXPECT_EQ(noise.error().to_string(), "Invalid data source.");
  auto missing = block_on(manager.request<SoundBuffer>("data/missing.ogg").wait());
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().to_string(), "Invalid data source.");
}

TEST_F(SoundBufferLoaderTest, ExtensionsOptionsAndBuffersMadeInMemory) {
  SoundBufferLoader loader;
  for (const char* ext : {"wav", "WAV", "Wav", "ogg", "OGG"}) EXPECT_TRUE(loader.supports_extension(ext)) << ext;
  EXPECT_FALSE(loader.supports_extension("mp3"));
  EXPECT_FALSE(loader.is_native_extension("wav"));
  EXPECT_EQ(loader.data_type_uuid(), SoundBuffer::kTypeUuid);
  EXPECT_FALSE(loader.default_import_options()->downcast<SoundBufferImportOptions>()->stream);

  auto second = new_generic_sound_buffer(DataSource::raw(44100, 1, std::vector<f32>(44100, 0.0f)));
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->is_ok());
  EXPECT_EQ(second->kind(), ResourceKind::External);
  EXPECT_EQ(second->data_ref()->duration(), std::chrono::seconds(1));
  EXPECT_EQ(new_generic_sound_buffer(DataSource::raw(44100, 3, {1, 2, 3})).error().debug(), "DataSourceError");
  SoundBuffer buffer;
  EXPECT_EQ(buffer.save("x").error().to_string(), "Saving is not supported!");
}

}  // namespace
}  // namespace torvu::sound
