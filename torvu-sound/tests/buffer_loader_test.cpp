/*
 * Checks how sound files on disk become SoundBuffer resources, and how a loader behaves when used
 * directly. The first two tests write real Ogg and WAV files with their option files into a
 * temporary directory, register the loaders with a ResourceManager and wait for each request to
 * finish. They compare whole and streamed loading, then repeat much of this with the silent
 * loader. The last test needs no files: it asks a loader about its extensions and defaults and
 * builds buffers from samples in memory.
 */
#include "torvu-sound/buffer_loader.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "sound_test_support.hpp"
#include "torvu-resource/fs_resource_io.hpp"

namespace torvu::sound {
namespace {

// Gives each test an empty working directory, so that resource paths such as "data/tone.ogg" can
// be relative. The working directory belongs to the whole process, so these tests can't run side
// by side in threads; separate processes get separate directories through the pid.
class SoundBufferLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    root_ = std::filesystem::temp_directory_path() / ("torvu-sound-" + std::to_string(::getpid()));
    // Removes what an earlier process with the same pid may have left behind.
    std::filesystem::remove_all(root_);
    // The write helpers rely on this directory, since ofstream doesn't create one.
    std::filesystem::create_directories(root_ / "data");
    std::filesystem::current_path(root_);
  }
  void TearDown() override {
    // Leaves the directory before deleting it, as some platforms refuse to remove the current one.
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(root_);
  }
  static void write(const std::filesystem::path& path, std::span<const u8> bytes) {
    // The stream is a temporary, so the file is flushed and closed by the end of the statement,
    // before a loader can open it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static void write_text(const std::filesystem::path& path, std::string_view text) { std::ofstream(path) << text; }

  std::filesystem::path previous_;
  std::filesystem::path root_;
};

TEST_F(SoundBufferLoaderTest, LoadsWholeOrStreamedByTheSideFile) {
  write("data/tone.ogg", test::ogg_file(1, 44100, test::sine(10000, 1, 440.0f)));
  // 9000 frames are more than one streaming block of 4096, so the sample count below can tell a
  // stream from a whole load. The upper-case extension must be recognised too.
  write("data/long.WAV", test::wav_s16(2, 44100, std::vector<i16>(2 * 9000, 5)));
  // The option file's name is the full file name, extension included, plus ".options".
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
  // Only the first block is held: 4096 frames of 2 channels, not all 9000.
  EXPECT_EQ(long_sound->data_ref()->samples().size(), 2u * 4096);

  auto six = block_on(manager.request<SoundBuffer>("data/six.ogg").wait());
  ASSERT_FALSE(six);
  // Six channels are too many for a buffer decoded whole. The same audio loads below once its side
  // file asks for streaming.
  EXPECT_EQ(six.error().to_string(), "Invalid data source.");
  EXPECT_TRUE(block_on(manager.request<SoundBuffer>("data/six_streamed.ogg").wait())) << "streams test no channels";
  auto noise = block_on(manager.request<SoundBuffer>("data/noise.wav").wait());
  EXPECT_EQ(noise.error().to_string(), "Invalid data source.");
  auto missing = block_on(manager.request<SoundBuffer>("data/missing.ogg").wait());
  ASSERT_FALSE(missing);
  // A file that can't be read must stay distinguishable from one that can't be decoded.
  EXPECT_NE(missing.error().to_string(), "Invalid data source.");
}

// A silent loader, put in the place of the usual one, keeps every file's layout and every
// failure, and holds one silent frame for each sound decoded whole.
TEST_F(SoundBufferLoaderTest, SilentLoaderKeepsLayoutsAndFailuresButNoSamples) {
  write("data/tone.ogg", test::ogg_file(1, 44100, test::sine(10000, 1, 440.0f)));
  write("data/pair.wav", test::wav_s16(2, 22050, std::vector<i16>(2 * 9000, 5)));
  write("data/long.wav", test::wav_s16(2, 44100, std::vector<i16>(2 * 9000, 5)));
  write_text("data/long.wav.options", "(stream: true)");
  write("data/six.ogg", test::ogg_file(6, 44100, test::sine(500, 6, 440.0f)));
  write_text("data/noise.wav", "not a sound");

  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  register_sound_resources(manager);
  // Added after the usual loaders are registered and before the registry is loaded, so the
  // requests below go through it.
  manager.add_loader<SoundBufferLoader>(SoundBufferLoader::silent_loader());
  manager.update_or_load_registry();

  struct Row {
    const char* path;
    usize channels, rate;
  };
  for (const Row row : {Row{"data/tone.ogg", 1, 44100}, Row{"data/pair.wav", 2, 22050}}) {
    auto loaded = block_on(manager.request<SoundBuffer>(row.path).wait());
    ASSERT_TRUE(loaded) << row.path << ": " << loaded.error().to_string();
    const auto data = loaded->data_ref();
    EXPECT_FALSE(data->is_streaming()) << row.path;
    EXPECT_EQ(data->channel_count(), row.channels) << row.path;
    EXPECT_EQ(data->sample_rate(), row.rate) << row.path;
    // The files hold 10000 and 9000 frames, yet one frame is left of each.
    EXPECT_EQ(data->channel_duration_in_samples(), 1u) << row.path;
    // One zero per channel: a single one for the tone, two for the pair.
    EXPECT_EQ(std::vector<f32>(data->samples().begin(), data->samples().end()), std::vector<f32>(row.channels, 0.0f))
        << row.path;
  }
  auto streamed = block_on(manager.request<SoundBuffer>("data/long.wav").wait());
  ASSERT_TRUE(streamed) << streamed.error().to_string();
  EXPECT_TRUE(streamed->data_ref()->is_streaming());
  // Dropping the samples mustn't hide bad input: too many channels and undecodable bytes still
  // fail with the usual message.
  for (const char* refused : {"data/six.ogg", "data/noise.wav"}) {
    auto failed = block_on(manager.request<SoundBuffer>(refused).wait());
    ASSERT_FALSE(failed) << refused;
    EXPECT_EQ(failed.error().to_string(), "Invalid data source.") << refused;
  }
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
  // Without a side file a sound is therefore decoded whole, as tone.ogg is in the first test.
  EXPECT_FALSE(loader.default_import_options()->downcast<SoundBufferImportOptions>()->stream);

  auto second = new_generic_sound_buffer(DataSource::raw(44100, 1, std::vector<f32>(44100, 0.0f)));
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->is_ok());
  EXPECT_EQ(second->kind(), ResourceKind::External);
  // 44100 samples of one channel at 44100 per second.
  EXPECT_EQ(second->data_ref()->duration(), std::chrono::seconds(1));
  // Three samples make one whole frame of three channels, so the channel count alone is the reason
  // for the refusal.
  EXPECT_EQ(new_generic_sound_buffer(DataSource::raw(44100, 3, {1, 2, 3})).error().debug(), "DataSourceError");
  SoundBuffer buffer;
  EXPECT_EQ(buffer.save("x").error().to_string(), "Saving is not supported!");
}

}  // namespace
}  // namespace torvu::sound
