// The whole path in a child process: buses on a scene's sound context, generated gunshots
// started through play_3d, one free and one behind a wall, mixed by the engine and written by the
// output stream to an ALSA file device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "audio_test_support.hpp"
#include "client/audio/bus_tree.hpp"
#include "client/audio/game_audio_output.hpp"
#include "client/audio/sound_playback.hpp"
#include "game/scalars.hpp"
#include "torvu-core/task_pool.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "varlen-tools/sounds.hpp"

namespace varlen::client {
namespace {

using game::f32;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Window {
  double left = 0, right = 0;
};

// Sums of squares of each channel over [from, to) seconds of a 48 kHz stereo float file.
Window energy(const std::vector<f32>& samples, double from, double to) {
  Window w;
  const std::size_t a = static_cast<std::size_t>(from * 48000) * 2,
                    b = static_cast<std::size_t>(to * 48000) * 2;
  for (std::size_t i = a; i + 1 < std::min(b, samples.size()); i += 2) {
    w.left += double(samples[i]) * samples[i];
    w.right += double(samples[i + 1]) * samples[i + 1];
  }
  return w;
}

void two_shots(const fs::path& home) {
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("ALSA_CONFIG_PATH");
  // The generated shot in a data folder of its own, as the game finds its files.
  const std::string shot = "data/" + tools::sound_path("awp1");
  fs::create_directories((home / shot).parent_path());
  fs::copy_file(fs::path(VARLEN_LOUDNESS_DATA) / tools::sound_path("awp1"), home / shot);
  if (::chdir(home.c_str()) != 0) audio_test::child_fails("cannot enter the data folder");
  audio_test::FreshAudioGlobals globals;
  audio_test::WallScene s;
  // A wall across the way to the second shot only.
  s.box({-20, -20, 1.9f}, {20, 20, 2.1f});
  s.finish();
  build_client_bus_tree(s.graph.sound_context.native());
  s.set_listener({0, 0, 0});
  const torvu::sound::SoundEngine engine = torvu::sound::SoundEngine::without_device();
  engine.state()->add_context(s.graph.sound_context.native());
  const torvu::ResourceManager resources(std::make_shared<torvu::FsResourceIo>(),
                                         std::make_shared<torvu::TaskPool>(1));
  torvu::sound::register_sound_resources(resources);
  resources.update_or_load_registry();
  for (int i = 0; i < 2000 && !resources.registry_is_loaded(); ++i) std::this_thread::sleep_for(5ms);
  SoundTracker tracker;
  {
    auto output = GameAudioOutput::start(std::make_shared<torvu::sound::SoundEngine>(engine), std::nullopt);
    if (!output) audio_test::child_fails("start: " + output.error().to_string());
    const auto start = std::chrono::steady_clock::now();
    bool second = false;
    play_3d(s.graph, tracker, resources, SoundClass::Gunshot, shot, {5, 0, 0});  // the engine's right
    while (std::chrono::steady_clock::now() - start < 2400ms) {
      if (!second && std::chrono::steady_clock::now() - start >= 1200ms) {
        play_3d(s.graph, tracker, resources, SoundClass::Gunshot, shot,
                {3, 0, 4});  // as far, behind the wall
        second = true;
      }
      s.update();
      std::this_thread::sleep_for(5ms);
    }
  }
  std::ifstream in(home / "out.raw", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<f32> samples(bytes.size() / sizeof(f32));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(f32));
  if (samples.size() < 2 * 48000 * 2)
    audio_test::child_fails("only " + std::to_string(samples.size()) + " samples");
  const Window free = energy(samples, 0.0, 1.15), walled = energy(samples, 1.2, 2.4);
  std::fprintf(stderr, "free L=%g R=%g, walled L=%g R=%g\n", free.left, free.right, walled.left,
               walled.right);
  if (free.left + free.right < 1.0) audio_test::child_fails("the free shot is silent");
  if (!(free.right > free.left)) audio_test::child_fails("the free shot is not on the right");
  if (!(walled.left + walled.right > 0.0)) audio_test::child_fails("the walled shot is silent");
  if (!(walled.left + walled.right < 0.5 * (free.left + free.right)))
    audio_test::child_fails("the walled shot is not quieter");
  std::_Exit(0);
}

TEST(GameAudioEndToEnd, AFreeShotOnTheRightIsLouderThanOneBehindAWall) {
  const fs::path home = fs::temp_directory_path() / ("varlen-e2e-" + std::to_string(::getpid()));
  fs::create_directories(home);
  std::ofstream(home / ".asoundrc") << "pcm.!default { type file slave.pcm \"null\" file \""
                                    << (home / "out.raw").string() << "\" format \"raw\" }\n";
  EXPECT_EXIT(two_shots(home), testing::ExitedWithCode(0), "");
  fs::remove_all(home);
}

}  // namespace
}  // namespace varlen::client
