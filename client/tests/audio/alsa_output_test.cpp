// The output stream on real ALSA, in child processes whose HOME holds a throw-away .asoundrc:
// "default" and the hinted "vtest" are file devices over null, "vtest" taking 16-bit samples
// only, so that the raw file holds exactly what the stream wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio_test_support.hpp"
#include "client/audio/audio_io.hpp"
#include "client/audio/game_audio_output.hpp"
#include "client/audio/output_state.hpp"
#include "game/log.hpp"

namespace varlen::client {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Checks the ALSA output stream and device list from outside, by what lands in files, in counters
// and in the log. Each test makes an AlsaHome and runs its check in a child process under
// EXPECT_EXIT; the check calls enter() before it touches ALSA, because libasound reads
// $HOME/.asoundrc when it loads its configuration. The verdict travels as the exit status:
// child_fails leaves with 1, a finished check calls std::_Exit(0), and the parent accepts 0 alone.
// A check that simply returned would count as a failure.
struct AlsaHome {
  fs::path root;
  // The process id and the counter together keep folders apart, both between test programs running
  // side by side and between the tests of one program.
  AlsaHome() {
    static int counter = 0;
    root = fs::temp_directory_path() /
           ("varlen-alsa-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(root);
    // The `!` replaces a system-wide default instead of merging with it. A file device copies the
    // bytes it is given to its .raw file and passes them on to null, which needs no hardware. The
    // hint puts vtest in the list that lists_and_falls_back searches.
    std::ofstream(root / ".asoundrc")
        << "pcm.!default { type file slave.pcm \"null\" file \"" << file("default") << "\" format \"raw\" }\n"
        << "pcm.vtest_file { type file slave.pcm \"null\" file \"" << file("vtest") << "\" format \"raw\" }\n"
        << "pcm.vtest { type linear slave { pcm \"vtest_file\" format S16_LE }\n"
        << "  hint { show on description \"varlen test output\" } }\n";
  }
  // A check leaves by std::_Exit, which runs no destructors, so the folder stays until the
  // parent's own AlsaHome goes at the end of its test.
  ~AlsaHome() { fs::remove_all(root); }
  std::string file(std::string_view device) const { return (root / (std::string(device) + ".raw")).string(); }
  // In the child: this configuration and no other.
  void enter() const {
    ::setenv("HOME", root.c_str(), 1);
    ::unsetenv("ALSA_CONFIG_PATH");
  }
};

// A file that cannot be read counts as 0 bytes, so wait_for_size may start polling before the
// device has created it.
std::uintmax_t size_of(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : n;
}

// Polls every 10 ms for about 4 s at most. The size is taken afresh after the loop, so growth
// during the last sleep still counts.
void wait_for_size(const std::string& path, std::uintmax_t bytes) {
  for (int i = 0; i < 400 && size_of(path) < bytes; ++i) std::this_thread::sleep_for(10ms);
  if (size_of(path) < bytes)
    audio_test::child_fails("the device file stayed at " + std::to_string(size_of(path)) + " bytes");
}

void plays_the_engine_mix_on_a_16_bit_device(const AlsaHome& home) {
  home.enter();
  audio_test::DebugLog d;
  constexpr std::size_t kFrames = 6000;
  {
    auto output = GameAudioOutput::start(
        std::make_shared<torvu::sound::SoundEngine>(audio_test::engine_with_tone()), std::string("vtest"));
    if (!output) audio_test::child_fails("start: " + output.error().to_string());
    if (output->device_name() != "vtest") audio_test::child_fails("label " + output->device_name());
    if (!d.log.contains("[audio-out] opened: device='vtest' rate=48000 Hz channels=2 format=i16"))
      audio_test::child_fails("no opened line");
    // 6000 frames of two 16-bit channels make 6000 * 2 * 2 = 24000 bytes. The stream may write
    // more than that; the comparison below reads this much and no further.
    wait_for_size(home.file("vtest"), kFrames * 4);
  }
  // The end of the block has destroyed the stream, so this size must be final. A writer that
  // outlived it would show as growth within the next 100 ms.
  const std::uintmax_t closed_at = size_of(home.file("vtest"));
  std::this_thread::sleep_for(100ms);
  if (size_of(home.file("vtest")) != closed_at)
    audio_test::child_fails("the stream kept writing after it was dropped");

  // A second engine with the same tone, mixed from its start at the device's rate and channel
  // count, gives the samples to expect. This works because the file begins with the stream's very
  // first frame.
  OutputState reference(audio_test::engine_with_tone(), 48000, 2);
  std::vector<i16> expected(kFrames * 2);
  write_samples(reference, std::span(expected));
  std::vector<i16> written(kFrames * 2);
  std::ifstream(home.file("vtest"), std::ios::binary)
      .read(reinterpret_cast<char*>(written.data()), static_cast<std::streamsize>(written.size() * 2));
  if (written != expected) audio_test::child_fails("the file differs from the resampled 16-bit mix");
  // Two silent mixes would compare equal too, so the signal itself is checked: 1000 is about 3% of
  // the 16-bit full scale.
  if (*std::max_element(written.begin(), written.end()) < 1000) audio_test::child_fails("the file is silent");
  std::_Exit(0);
}

TEST(AlsaOutput, TheEngineMixReachesTheDeviceAsResampledSixteenBitFrames) {
  AlsaHome home;
  EXPECT_EXIT(plays_the_engine_mix_on_a_16_bit_device(home), testing::ExitedWithCode(0), "");
}

void lists_and_falls_back(const AlsaHome& home) {
  home.enter();
  auto io = alsa_audio_io();
  auto devices = io->devices();
  if (!devices) audio_test::child_fails("devices: " + devices.error());
  if (std::none_of(devices->begin(), devices->end(),
                   [](const AudioDevice& d) { return d.name == "vtest" && d.playback; }))
    audio_test::child_fails("vtest is not listed");
  // An unknown name is not an error for start(): it opens the default device, and the label must
  // name the device really opened.
  auto output = GameAudioOutput::start(
      std::make_shared<torvu::sound::SoundEngine>(torvu::sound::SoundEngine::without_device()),
      std::string("no_such_device"));
  if (!output) audio_test::child_fails("start: " + output.error().to_string());
  if (output->device_name() != "default") audio_test::child_fails("label " + output->device_name());
  auto config = io->default_output_config("default");
  if (!config || config->format != SampleFormat::F32 || config->channels != 2 || config->sample_rate != 48000)
    audio_test::child_fails("default's configuration");
  std::_Exit(0);
}

TEST(AlsaOutput, TheListShowsHintedDevicesAndAnUnknownNameOpensTheDefault) {
  AlsaHome home;
  EXPECT_EXIT(lists_and_falls_back(home), testing::ExitedWithCode(0), "");
}

// libasound's own report of an unknown PCM name reaches the game log, not standard error.
void reports_library_messages_through_the_log(const AlsaHome& home) {
  home.enter();
  const std::string err_file = (home.root / "stderr.txt").string();
  // From the redirection on, whatever the process writes to standard error lands in this file,
  // including the reason child_fails prints; its status 1 still reaches the parent.
  const int fd = ::open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) audio_test::child_fails("cannot redirect stderr");
  ::close(fd);
  {
    game::log::CaptureSink log;  // what the log writes is kept here; stderr is libasound's alone
    // Debug level is opened for the ALSA target alone, since the library's messages are expected
    // there as debug lines.
    game::log::set_filter(*game::log::Filter::parse("info,client::audio::alsa=debug"));
    auto io = alsa_audio_io();
    if (io->default_output_config("varlen_no_such_pcm")) audio_test::child_fails("an unknown PCM opened");
    const auto lines = log.messages(game::log::Level::Debug, "client::audio::alsa");
    if (std::none_of(lines.begin(), lines.end(), [](const std::string& line) {
          return line.find("Unknown PCM varlen_no_such_pcm") != std::string::npos;
        }))
      audio_test::child_fails("no debug line names the unknown PCM");
  }
  // Read after the block above has ended, so output from closing the device layer and the log sink
  // would be caught as well.
  std::ifstream in(err_file);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Status 3 tells leaked library output apart from the status 1 of child_fails.
  if (!raw.empty()) {
    std::fprintf(stdout, "%s", raw.c_str());
    std::_Exit(3);
  }
  std::_Exit(0);
}

TEST(AlsaOutput, TheLibrarysOwnMessagesGoThroughTheGameLog) {
  AlsaHome home;
  EXPECT_EXIT(reports_library_messages_through_the_log(home), testing::ExitedWithCode(0), "");
}

// The stream takes its time from `now`, which the test moves by hand. Both counters are atomic
// because the stream works on its own while this thread sleeps.
void paces_by_its_clock(const AlsaHome& home) {
  home.enter();
  std::atomic<std::int64_t> now{0};
  auto io = alsa_audio_io([&now] { return std::chrono::nanoseconds(now.load()); });
  std::atomic<std::size_t> frames{0};
  auto stream = io->build_output_stream("default", StreamConfig{2, 48000, BufferSize{1024u}},
                                        std::function<void(std::span<f32>)>([&frames](std::span<f32> out) {
                                          std::fill(out.begin(), out.end(), 0.0f);
                                          frames += out.size() / 2;
                                        }),
                                        [](std::string_view) {});
  if (!stream) audio_test::child_fails("build: " + stream.error());
  if (!(*stream)->play()) audio_test::child_fails("play");
  std::this_thread::sleep_for(200ms);
  const std::size_t frozen = frames.load();
  // With time standing still the writer may fill what lies ahead and must then wait: at least one
  // callback, at most four buffers of 1024 frames.
  if (frozen == 0 || frozen > 4 * 1024)
    audio_test::child_fails("with the clock frozen it wrote " + std::to_string(frozen));
  std::this_thread::sleep_for(100ms);
  if (frames.load() != frozen) audio_test::child_fails("it kept writing with the clock frozen");
  // One second in nanoseconds, which at 48000 Hz makes room for 48000 more frames.
  now = 1'000'000'000;
  for (int i = 0; i < 300 && frames.load() < frozen + 48000 - 1024; ++i) std::this_thread::sleep_for(10ms);
  // The loop above stops as soon as enough frames have come; this pause gives a writer that does
  // not stop in time the chance to overshoot the upper limit.
  std::this_thread::sleep_for(50ms);
  const std::size_t after = frames.load() - frozen;
  // One buffer of slack on either side: 46977 to 49024 frames pass.
  if (after <= 48000 - 1024 || after > 48000 + 1024)
    audio_test::child_fails("one second later it wrote " + std::to_string(after));
  std::_Exit(0);
}

TEST(AlsaOutput, TheWriterFillsOneBufferAheadOfItsClockAndWaits) {
  AlsaHome home;
  EXPECT_EXIT(paces_by_its_clock(home), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace varlen::client
