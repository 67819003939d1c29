/*
 * Tests microphone capture from opening the device to the finished 960-sample frames. Most tests
 * start a capture on a scripted device, push raw blocks into its callback and drain the frames
 * that come out, comparing them with a reference built from the same filters. Others check which
 * device name and buffer size get opened, and what is logged or returned when that fails. The last
 * one runs the real ALSA path in a forked child, because it depends on environment variables that
 * must not leak into the other tests.
 */
#include "client/voice/voice_capture.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "client/audio/fake_audio_io.hpp"
#include "game/log.hpp"
#include "voice_test_support.hpp"

namespace varlen::client {
namespace {

using namespace voice_test;

// Lowers the log filter to debug for one test and puts the default back at its end. The filter is
// global to the process, so leaving it changed would affect the tests that run afterwards.
struct DebugLog {
  game::log::CaptureSink log;
  DebugLog() { game::log::set_filter(*game::log::Filter::parse("debug")); }
  ~DebugLog() { game::log::set_filter(game::log::Filter()); }
};

// Takes the waiting frames out of the queue in order, so a second call returns just those
// completed since.
std::vector<VoiceFrameSamples> drain(VoiceCapture& c) {
  std::vector<VoiceFrameSamples> out;
  while (auto f = c.try_recv()) out.push_back(std::move(*f));
  return out;
}

// The capture path's filters and gain on 48 kHz mono samples, as a reference.
std::vector<std::int16_t> reference(std::span<const std::int16_t> in, float gain) {
  // The filters start fresh here and carry state from sample to sample, so the input must be the
  // whole stream since the capture started, not a later piece of it. Gain comes after the filters
  // and saturation last: a filtered 20000 at gain 4 is 80000 and ends as 32767.
  Biquad hp = capture_high_pass(), lp = capture_low_pass();
  std::vector<std::int16_t> out;
  for (auto x : in) out.push_back(saturate_i16(lp.process(hp.process(float(x))) * gain));
  return out;
}

VoiceCapture started(FakeAudioIo& io, float gain = 1.0f, std::optional<std::string> device = {}) {
  auto c = VoiceCapture::start(device, gain, io);
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().display());
  return std::move(*c);
}

TEST(VoiceCaptureStart, RefusesConfigurationsThatWouldHangOrDivide) {
  struct Case {
    const char* name;
    u32 rate;
    u16 channels;
    std::optional<std::string> config_error;
    const char* display;
  };
  const Case cases[] = {
      {"0 Hz", 0, 1, {}, "config query: sample rate 0"},
      {"0 channels", 48000, 0, {}, "config query: channel count 0"},
      {"query fails", 48000, 1, "device busy", "config query: device busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioIo io;
    // The configuration must be in place before the start, which reads it to decide whether to
    // open anything.
    io.input_config = {SampleFormat::I16, c.channels, c.rate, {}};
    io.input_config_error = c.config_error;
    auto capture = VoiceCapture::start(std::nullopt, 1.0f, io);
    ASSERT_FALSE(capture);
    EXPECT_EQ(capture.error().display(), c.display);
    EXPECT_FALSE(io.has_input_stream()) << "nothing is opened";
  }
  FakeAudioIo other;
  // The device's own name for the format travels along, so that the error can tell which one was
  // refused.
  other.input_config = {SampleFormat::Other, 1, 48000, "S24_LE"};
  auto capture = VoiceCapture::start(std::nullopt, 1.0f, other);
  ASSERT_FALSE(capture);
  EXPECT_EQ(capture.error().display(), "unsupported sample format: S24_LE");
}

TEST(VoiceCaptureStart, WalksTheBufferSizeLadderAndLogsEachRefusal) {
  DebugLog log;
  FakeAudioIo io;
  io.input_config = {SampleFormat::I16, 1, 44100, {}};
  // The first size tried is a twentieth of a second, 44100 / 20 = 2205 samples. With that, 4096
  // and 2048 refused, the next rung is 1024.
  io.refused_input_buffer_sizes = {2205u, 4096u, 2048u};
  auto capture = started(io);
  EXPECT_EQ(io.input_stream_config().buffer_size, BufferSize{1024u});
  EXPECT_EQ(io.input_stream_config().sample_rate, 44100u);
  EXPECT_TRUE(log.log.contains("[voice] buffer_size=Fixed(2205) rejected: Fixed(2205) not supported"));
  EXPECT_TRUE(
      log.log.contains("[voice] capture opened: device='default' rate=44100 Hz channels=1 format=i16 "
                       "buffer_size=Fixed(1024)"));
  EXPECT_TRUE(io.input_playing()) << "a started capture is already running";
  EXPECT_TRUE(capture.transmitting());

  FakeAudioIo none;
  // Every rung is refused here: 48000 / 20 = 2400, the four fixed sizes, and last the device's
  // default, written as no value.
  none.refused_input_buffer_sizes = {2400u, 4096u, 2048u, 1024u, 512u, std::nullopt};
  auto refused = VoiceCapture::start(std::nullopt, 1.0f, none);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().display(), "stream build: no supported buffer size");

  // Below 20 Hz the first rung is the default size.
  FakeAudioIo slow;
  // 19 / 20 is 0 in whole numbers, and a buffer of 0 samples cannot be asked for.
  slow.input_config = {SampleFormat::I16, 1, 19, {}};
  auto s = started(slow);
  EXPECT_EQ(slow.events.at(1), "build input default Default");
}

TEST(VoiceCaptureStart, OpensOnlyEnumeratedNamesAndReachesPulseSourcesThroughPulse) {
  struct Case {
    const char* name;
    std::optional<std::string> wanted;
    const char* opened;
    const char* device_name;
  };
  const Case cases[] = {
      {"none", std::nullopt, "default", "default"},
      {"listed", "hw:CARD=USB,DEV=0", "hw:CARD=USB,DEV=0", "hw:CARD=USB,DEV=0"},
      {"not listed", "file:'|rm -rf ~'", "default", "default"},
      {"output only", "hw:CARD=HDMI,DEV=3", "default", "default"},
      {"pulse source", "alsa_input.usb-Mic-00.mono", "pulse", "alsa_input.usb-Mic-00.mono"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::unsetenv("PULSE_SOURCE");
    FakeAudioIo io;
    // The first device can only play and the second only record; "pulse" does both and is the way
    // to the PulseAudio source, which is not in this list itself.
    io.device_list = std::vector<AudioDevice>{
        {"hw:CARD=HDMI,DEV=3", true, false}, {"hw:CARD=USB,DEV=0", false, true}, {"pulse", true, true}};
    auto capture = started(io, 1.0f, c.wanted);
    // The name actually opened and the name reported differ for the PulseAudio source: "pulse" is
    // opened, but the capture reports the source that was wanted.
    EXPECT_NE(std::ranges::find(io.events, std::string("input config ") + c.opened), io.events.end());
    EXPECT_EQ(capture.device_name(), c.device_name);
  }
  // Each round clears the variable first, so this sees what the last row left behind; the
  // PulseAudio row has to stay last.
  EXPECT_STREQ(std::getenv("PULSE_SOURCE"), "alsa_input.usb-Mic-00.mono");
  ::unsetenv("PULSE_SOURCE");
}

// The gain is kept as whole thousandths: 2.5 is 2500, 10.0 is cut to 4000, and negative values and
// NaN end at 0.
TEST(VoiceCaptureGain, IsClampedToZeroToFourInThousandths) {
  for (auto [gain, milli] : {std::pair{0.0f, 0u},
                             {4.0f, 4000u},
                             {10.0f, 4000u},
                             {-1.0f, 0u},
                             {1.0f, 1000u},
                             {std::numeric_limits<float>::quiet_NaN(), 0u},
                             {2.5f, 2500u}}) {
    SCOPED_TRACE(gain);
    FakeAudioIo io;
    auto capture = started(io, gain);
    EXPECT_EQ(capture.gain_milli(), milli);
  }
}

TEST(VoiceCaptureBlocks, EdgeCasesOfTheDataCallback) {
  // One row: the device's configuration and gain, the blocks fed to the callback, and the check on
  // the frames that came out.
  struct Case {
    const char* name;
    DeviceConfig config;
    float gain;
    std::function<void(FakeAudioIo&)> push;
    std::function<void(VoiceCapture&, const std::vector<VoiceFrameSamples>&)> check;
  };
  const auto loud = tone(960, 1000.0f, 20000.0f);
  const Case cases[] = {
      {"48 kHz mono: filtered, gain-scaled, cut every 960",
       {SampleFormat::I16, 1, 48000, {}},
       1.0f,
       [&](FakeAudioIo& io) { io.push_i16(tone(2000)); },
       [&](VoiceCapture& c, const auto& frames) {
         // 2000 samples are two frames of 960 and 80 left over, which stay in the capture.
         ASSERT_EQ(frames.size(), 2u) << "a block that completes two frames sends both";
         const auto want = reference(tone(2000), 1.0f);
         EXPECT_EQ(frames[0], VoiceFrameSamples(want.begin(), want.begin() + 960));
         EXPECT_EQ(frames[1], VoiceFrameSamples(want.begin() + 960, want.begin() + 1920));
         (void)c;
       }},
      {"gain 0 is silent",
       {SampleFormat::I16, 1, 48000, {}},
       0.0f,
       [&](FakeAudioIo& io) { io.push_i16(loud); },
       [](VoiceCapture&, const auto& frames) {
         ASSERT_EQ(frames.size(), 1u);
         EXPECT_EQ(frames[0], VoiceFrameSamples(960, 0));
       }},
      {"gain 4 clips loud input",
       {SampleFormat::I16, 1, 48000, {}},
       4.0f,
       [&](FakeAudioIo& io) { io.push_i16(loud); },
       [](VoiceCapture&, const auto& frames) {
         ASSERT_EQ(frames.size(), 1u);
         // The tone's peaks near 20000 go far past the 16-bit range once multiplied by 4. They
         // must stop at the limits, since wrapping round would flip their sign.
         EXPECT_EQ(*std::ranges::max_element(frames[0]), 32767);
         EXPECT_EQ(*std::ranges::min_element(frames[0]), -32768);
       }},
      {"float 1.5 and -1.5 become 32767 and -32767",
       {SampleFormat::F32, 1, 48000, {}},
       1.0f,
       [](FakeAudioIo& io) {
         std::vector<float> s(960);
         for (size_t i = 0; i < s.size(); ++i) s[i] = i % 2 ? -1.5f : 1.5f;
         io.push_f32(s);
       },
       [](VoiceCapture&, const auto& frames) {
         ASSERT_EQ(frames.size(), 1u);
         std::vector<std::int16_t> in(960);
         // Floats are cut to the range -1 to 1 and then scaled by 32767, which is why the lowest
         // value is -32767 and not -32768.
         for (size_t i = 0; i < in.size(); ++i) in[i] = i % 2 ? -32767 : 32767;
         EXPECT_EQ(frames[0], reference(in, 1.0f));
       }},
      {"float NaN is silence",
       {SampleFormat::F32, 1, 48000, {}},
       1.0f,
       [](FakeAudioIo& io) { io.push_f32(std::vector<float>(960, std::numeric_limits<float>::quiet_NaN())); },
       [](VoiceCapture&, const auto& frames) {
         ASSERT_EQ(frames.size(), 1u);
         // The NaN has to be replaced before the filters: once in their state, it would spoil the
         // samples that follow as well.
         EXPECT_EQ(frames[0], VoiceFrameSamples(960, 0));
       }},
      {"unsigned 0 and 65535 become -32768 and 32767",
       {SampleFormat::U16, 1, 48000, {}},
       1.0f,
       [](FakeAudioIo& io) {
         std::vector<std::uint16_t> s(960);
         for (size_t i = 0; i < s.size(); ++i) s[i] = i % 2 ? 65535 : 0;
         io.push_u16(s);
       },
       [](VoiceCapture&, const auto& frames) {
         ASSERT_EQ(frames.size(), 1u);
         // Unsigned samples have their middle at 32768, so that is subtracted: 0 becomes -32768
         // and 65535 becomes 32767.
         std::vector<std::int16_t> in(960);
         for (size_t i = 0; i < in.size(); ++i) in[i] = i % 2 ? 32767 : -32768;
         EXPECT_EQ(frames[0], reference(in, 1.0f));
       }},
      {"stereo: mean of pairs, unpaired last sample dropped",
       {SampleFormat::I16, 2, 48000, {}},
       1.0f,
       [](FakeAudioIo& io) {
         std::vector<std::int16_t> s;
         for (int i = 0; i < 960; ++i) {
           // The pair's mean is (3001 - 1000) / 2 = 1000.5, which the check expects as 1000. The
           // odd sum shows that the fraction is dropped.
           s.push_back(3001);
           s.push_back(-1000);
         }
         // This sample has no right-hand partner. Were it used, it would be mixed with something
         // that does not belong to it.
         s.push_back(30000);
         io.push_i16(s);
         // An empty block must be accepted and add nothing.
         io.push_i16(std::vector<std::int16_t>{});
       },
       [](VoiceCapture&, const auto& frames) {
         ASSERT_EQ(frames.size(), 1u);
         EXPECT_EQ(frames[0], reference(std::vector<std::int16_t>(960, 1000), 1.0f));
       }},
      {"an incomplete frame carries over",
       {SampleFormat::I16, 1, 48000, {}},
       1.0f,
       [&](FakeAudioIo& io) {
         const auto s = tone(960);
         // The split at 500 leaves 460 for the second block. The result must equal the unsplit
         // reference, so the filters' state has to last from one block to the next as well as the
         // samples.
         io.push_i16(std::span(s).first(500));
         io.push_i16(std::span(s).subspan(500));
       },
       [&](VoiceCapture&, const auto& frames) {
         ASSERT_EQ(frames.size(), 1u);
         EXPECT_EQ(frames[0], reference(tone(960), 1.0f));
       }},
      {"44.1 kHz: the first sample is 0",
       {SampleFormat::I16, 1, 44100, {}},
       1.0f,
       [](FakeAudioIo& io) { io.push_i16(std::vector<std::int16_t>(882, 5000)); },
       [](VoiceCapture&, const auto& frames) {
         // 882 samples at 44.1 kHz last 20 ms, which makes 960 at 48 kHz and so exactly one frame.
         // It starts at 0 although the input is 5000 throughout.
         ASSERT_EQ(frames.size(), 1u);
         EXPECT_EQ(frames[0][0], 0);
       }},
      {"the 13th undrained frame is dropped",
       {SampleFormat::I16, 1, 48000, {}},
       1.0f,
       [](FakeAudioIo& io) { io.push_i16(tone(960 * 13)); },
       [](VoiceCapture&, const auto& frames) { EXPECT_EQ(frames.size(), 12u); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeAudioIo io;
    io.input_config = c.config;
    auto capture = started(io, c.gain);
    c.push(io);
    // Draining happens once all blocks are in, so frames beyond the queue's 12 are already lost by
    // then: 13 pushed, 12 seen.
    c.check(capture, drain(capture));
  }
}

TEST(VoiceCaptureBlocks, ClearedRunningDiscardsBlocksAndKeepsThePartialFrame) {
  FakeAudioIo io;
  auto capture = started(io);
  io.push_i16(tone(500));
  capture.set_transmitting(false);
  io.push_i16(tone(2000));
  EXPECT_TRUE(drain(capture).empty());
  capture.set_transmitting(true);
  // The tone continues at sample 500, as if the 2000 samples between had never come. The frame
  // matches the unbroken reference only if the discarded block touched neither the partial frame
  // nor the filters.
  io.push_i16(tone(460, 440.0f, 8000.0f, 500));
  const auto frames = drain(capture);
  ASSERT_EQ(frames.size(), 1u) << "the 500 kept samples and the 460 new make one frame";
  EXPECT_EQ(frames[0], reference(tone(960), 1.0f));
}

TEST(VoiceCaptureBlocks, LiveGainAndStreamErrorsAndAReceiverGone) {
  DebugLog log;
  FakeAudioIo io;
  auto capture = started(io);
  // The capture is already running, so the new gain has to reach the callback through shared
  // state.
  capture.set_gain(0.0f);
  io.push_i16(tone(960, 1000.0f, 20000.0f));
  EXPECT_EQ(drain(capture).at(0), VoiceFrameSamples(960, 0));
  io.raise_input_error("overrun");
  EXPECT_TRUE(log.log.contains("voice capture stream error: overrun"));

  // A channel whose receiver went away stops the feeding at once.
  auto channel = std::make_shared<VoiceFrameChannel>();
  auto running = std::make_shared<std::atomic<bool>>(true);
  auto gain = std::make_shared<std::atomic<u32>>(1000);
  // The callback's state is built by hand here, because the test needs the channel itself to close
  // its receiving end.
  CaptureState state(ChannelSender<VoiceFrameSamples>(channel), running, gain, 1, 48000);
  channel->close_receiver();
  // 3000 samples complete three frames; the first failed send is enough to clear the running flag.
  state.on_i16(tone(3000));
  EXPECT_FALSE(running->load());
}

// Real ALSA once, in a child whose HOME holds an .asoundrc with a capture device reading a file.
TEST(VoiceCaptureAlsa, CapturesFramesFromAFileDevice) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir =
      std::filesystem::temp_directory_path() / ("varlen-voice-alsa-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // Both files are closed at the end of this block, so their contents are written out before the
    // child reads them.
    std::ofstream raw(dir / "in.raw", std::ios::binary);
    const auto s = tone(48000, 1000.0f, 16000.0f);
    for (auto v : s) {
      const float f = float(v) / 32768.0f;
      raw.write(reinterpret_cast<const char*>(&f), sizeof f);
    }
    std::ofstream rc(dir / ".asoundrc");
    // The hint makes ALSA list the device. Without it the name would not be enumerated, and the
    // capture would open the default device instead.
    rc << "pcm.voicetest {\n type file\n slave.pcm \"null\"\n file \"/dev/null\"\n infile \""
       << (dir / "in.raw").string()
       << "\"\n format \"raw\"\n hint { show on description \"voice test\" }\n}\n";
  }
  // HOME and ALSA's configuration belong to the whole process, so the changes are made in a child
  // that ends right after.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("HOME", dir.c_str(), 1);
    ::unsetenv("ALSA_CONFIG_PATH");
    game::log::CaptureSink log;
    auto capture = VoiceCapture::start(std::string("voicetest"), 1.0f);
    if (!capture) {
      std::fprintf(stderr, "start failed: %s\n", capture.error().display().c_str());
      // Ending this way skips the exit handlers and static destructors inherited from the test
      // process; the status tells the parent which step failed.
      std::_Exit(2);
    }
    if (!log.contains("[voice] capture opened: device='voicetest'")) std::_Exit(3);
    int loud = 0;
    // Waits at most 500 times 10 ms, about 5 seconds. A frame counts as loud above 4000, a quarter
    // of the recorded tone's 16000, so silence cannot pass for the file.
    for (int i = 0; i < 500 && loud < 5; ++i) {
      while (auto frame = capture->try_recv())
        if (*std::ranges::max_element(*frame) > 4000) ++loud;
      std::this_thread::sleep_for(10ms);
    }
    std::_Exit(loud >= 5 ? 0 : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The folder goes before the assertions, which may leave the test early, and after the child has
  // ended, which reads from it.
  std::filesystem::remove_all(dir);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not started, 3: no open line, 4: no frames from the file";
}

}  // namespace
}  // namespace varlen::client
