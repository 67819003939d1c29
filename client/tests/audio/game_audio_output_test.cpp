// The output stream over the scripted audio layer: device choice, configuration, buffer sizes,
// failures, and the resampler and sample writers of its callback.
#include "client/audio/game_audio_output.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>

#include "audio_test_support.hpp"
#include "client/audio/fake_audio_io.hpp"
#include "client/audio/output_state.hpp"

namespace varlen::client {
namespace {

using audio_test::DebugLog;
using torvu::sound::Frame;

// The expected log lines are filtered by this target, so it has to equal the one the output code
// logs under.
constexpr std::string_view kTarget = "client::audio::output_device";

std::shared_ptr<torvu::sound::SoundEngine> silent_engine() {
  return std::make_shared<torvu::sound::SoundEngine>(torvu::sound::SoundEngine::without_device());
}

std::vector<AudioDevice> playback(std::initializer_list<std::string> names) {
  std::vector<AudioDevice> out;
  for (const auto& n : names) out.push_back({n, true});
  return out;
}

bool has_event(const FakeAudioIo& io, std::string_view event) {
  return std::find(io.events.begin(), io.events.end(), event) != io.events.end();
}

TEST(GameAudioOutput, DeviceNamesChooseTheDeviceAndTheLabel) {
  struct Case {
    std::optional<std::string> asked;
    std::vector<AudioDevice> devices;
    std::string opened;
    std::string label;
    // The device list is asked for only when a name was given; with none, the default is opened
    // without it.
    bool walks_list;
  };
  // "hw:7" is in no list, so the default is opened and gives the label. A name starting with
  // "alsa_" is a sink: the device opened is "pulse" if listed, but the label stays the name asked
  // for.
  const std::vector<Case> cases = {
      {std::nullopt, playback({"hw:0", "default"}), "default", "default", false},
      {"hw:1", playback({"hw:0", "hw:1"}), "hw:1", "hw:1", true},
      {"hw:7", playback({"hw:0", "hw:1"}), "default", "default", true},
      // A device that cannot play is not taken.
      {"capture", {{"capture", false}}, "default", "default", true},
      {"alsa_output.pci-0000_00_1f.3.analog-stereo", playback({"default", "pulse"}), "pulse",
       "alsa_output.pci-0000_00_1f.3.analog-stereo", true},
      // Without "pulse" the sink's name stays the label.
      {"alsa_input.usb-mic", playback({"default"}), "default", "alsa_input.usb-mic", true},
  };
  // PULSE_SINK belongs to the whole process. It is cleared before each case, or the sink set by
  // one "alsa_" case would still be there when a later case expects none.
  for (const Case& c : cases) {
    ::unsetenv("PULSE_SINK");
    FakeAudioIo io;
    io.device_list = c.devices;
    auto output = GameAudioOutput::start(io, silent_engine(), c.asked);
    ASSERT_TRUE(output.has_value()) << output.error().to_string();
    EXPECT_EQ(output->device_name(), c.label);
    // The label may differ from the device opened, so the opened one is read from the event of its
    // configuration query.
    EXPECT_TRUE(has_event(io, "config " + c.opened)) << c.label;
    EXPECT_EQ(has_event(io, "devices"), c.walks_list) << c.label;
    const char* sink = std::getenv("PULSE_SINK");
    // The sink is set for each "alsa_" name, even in the last case, where no "pulse" device is
    // listed.
    if (c.asked && c.asked->starts_with("alsa_"))
      EXPECT_EQ(std::string(sink ? sink : ""), *c.asked);
    else
      EXPECT_EQ(sink, nullptr);
    EXPECT_EQ(output->debug(), "GameAudioOutput { device_name: \"" + c.label + "\" }");
  }
  ::unsetenv("PULSE_SINK");
}

TEST(GameAudioOutput, RefusedBufferSizesFallBackInOrderWithOneDebugLineEach) {
  DebugLog d;
  FakeAudioIo io;
  // The sizes are tried in the order 2048, 4096, 1024, so refusing the first two makes the third
  // attempt the one that opens.
  io.refused_buffer_sizes = {2048u, 4096u};
  auto output = GameAudioOutput::start(io, silent_engine(), std::nullopt);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(io.stream_config().buffer_size, BufferSize{1024u});
  EXPECT_EQ(
      d.log.messages(game::log::Level::Debug, kTarget),
      (std::vector<std::string>{"[audio-out] buffer_size=Fixed(2048) rejected: Fixed(2048) not supported",
                                "[audio-out] buffer_size=Fixed(4096) rejected: Fixed(4096) not supported"}));
  EXPECT_EQ(d.log.messages(game::log::Level::Info, kTarget),
            (std::vector<std::string>{"[audio-out] opened: device='default' rate=48000 Hz channels=2 "
                                      "format=f32 buffer_size=Fixed(1024)"}));
  // Starting is the last step, after a size has been accepted.
  EXPECT_EQ(io.events.back(), "play");
}

TEST(GameAudioOutput, FailuresAreErrorsAndLeaveNothingOpen) {
  struct Case {
    std::string name;
    std::function<void(FakeAudioIo&)> script;
    std::optional<std::string> device;
    std::string text;
  };
  // The cases follow the order of a start: device, configuration, sample format, buffer size,
  // play. An unknown name alone is no error, as it falls back to the default; it fails here
  // because the default is gone too.
  const std::vector<Case> cases = {
      {"no default", [](FakeAudioIo& io) { io.default_device.reset(); }, std::nullopt, "no output device"},
      {"unknown name, no default", [](FakeAudioIo& io) { io.default_device.reset(); }, "hw:3",
       "no output device"},
      {"config", [](FakeAudioIo& io) { io.config_error = "device busy"; }, std::nullopt,
       "config query: device busy"},
      {"rate 0", [](FakeAudioIo& io) { io.config.sample_rate = 0; }, std::nullopt,
       "config query: sample rate 0"},
      {"format",
       [](FakeAudioIo& io) {
         io.config.format = SampleFormat::Other;
         io.config.format_name = "S24_LE";
       },
       std::nullopt, "stream build: unsupported sample format S24_LE"},
      {"every size",
       [](FakeAudioIo& io) {
         // The attempt without a fixed size has to be refused as well, or the start would still
         // succeed with it.
         io.refused_buffer_sizes = {2048u, 4096u, 1024u, 512u, std::nullopt};
       },
       std::nullopt, "stream build: no supported buffer size"},
      {"play", [](FakeAudioIo& io) { io.play_error = "cannot start"; }, std::nullopt,
       "stream start: cannot start"},
  };
  for (const Case& c : cases) {
    FakeAudioIo io;
    c.script(io);
    auto output = GameAudioOutput::start(io, silent_engine(), c.device);
    ASSERT_FALSE(output.has_value()) << c.name;
    EXPECT_EQ(output.error().to_string(), c.text) << c.name;
    // This matters most for the play case, where the stream was already built when the start
    // failed and has to be closed again.
    EXPECT_FALSE(io.has_stream()) << c.name;
  }
}

TEST(GameAudioOutput, DroppingPausesThenClosesAndStreamErrorsAreWarnings) {
  DebugLog d;
  FakeAudioIo io;
  {
    auto output = GameAudioOutput::start(io, silent_engine(), std::nullopt);
    ASSERT_TRUE(output.has_value());
    // An error reported by the stream is only logged; the stream stays open afterwards.
    io.raise_stream_error("underrun");
    EXPECT_TRUE(io.has_stream());
    // Ownership goes with the move. At the end of the scope "moved" is destroyed first and then
    // the emptied "output", which must add no event after the close.
    GameAudioOutput moved = std::move(*output);
    EXPECT_TRUE(moved.is_open());
  }
  EXPECT_FALSE(io.has_stream());
  ASSERT_GE(io.events.size(), 2u);
  EXPECT_EQ(io.events[io.events.size() - 2], "pause");
  EXPECT_EQ(io.events.back(), "close");
  EXPECT_EQ(d.log.messages(game::log::Level::Warn, kTarget),
            (std::vector<std::string>{"game-audio output stream error: underrun"}));
}

TEST(GameAudioOutput, TheCallbackWritesTheEngineMixResampled) {
  // The same mix rendered directly is the reference.
  const torvu::sound::SoundEngine reference = audio_test::engine_with_tone();
  // 3000 device frames at 48 kHz reach engine frame 2756 (2999 * 44100 / 48000 = 2755, and one
  // more to interpolate towards), so two blocks must hold at least 2757 frames.
  std::vector<Frame> frames(2 * kOutputBlockFrames);
  reference.state()->render(std::span(frames).first(kOutputBlockFrames));
  reference.state()->render(std::span(frames).subspan(kOutputBlockFrames));
  ASSERT_GT(std::abs(frames[25].left) + std::abs(frames[25].right), 0.1f);  // the tone is in the mix

  FakeAudioIo io;
  io.config = {SampleFormat::F32, 2, 48000, {}};
  // A second engine with the same tone, because rendering the reference has already moved the
  // first one on.
  auto output = GameAudioOutput::start(
      io, std::make_shared<torvu::sound::SoundEngine>(audio_test::engine_with_tone()), std::nullopt);
  ASSERT_TRUE(output.has_value());
  std::vector<f32> pulled = io.pull_f32(1000);
  const std::vector<f32> more = io.pull_f32(2000);  // the state carries over between callbacks
  pulled.insert(pulled.end(), more.begin(), more.end());
  for (std::size_t n = 0; n < 3000; ++n) {
    // Device frame n lies at n * 44100 / 48000 in engine frames: k is the whole part and t the
    // rest. For n = 1, k = 0 and t = 0.91875; for n = 160 the position is exactly frame 147. The
    // integer remainder keeps rounding errors from adding up over the run.
    const std::uint64_t c = (n * 44100) % 48000;
    const std::size_t k = n * 44100 / 48000;
    const f32 t = static_cast<f32>(c) / 48000.0f;
    EXPECT_FLOAT_EQ(pulled[2 * n], t * frames[k + 1].left + (1.0f - t) * frames[k].left) << n;
    EXPECT_FLOAT_EQ(pulled[2 * n + 1], t * frames[k + 1].right + (1.0f - t) * frames[k].right) << n;
  }
}

// A state whose current block holds engine frames (n, -n) for n = 1, 2, ...
OutputState ramp_state(u32 rate, std::size_t channels) {
  OutputState state(torvu::sound::SoundEngine::without_device(), rate, channels);
  // Left is the frame's index plus one, so a value read back tells which frame it came from. The
  // block is filled to its full length, so the short reads of the tests stay inside it.
  for (std::size_t n = 1; n <= kOutputBlockFrames; ++n)
    state.block.push_back({static_cast<f32>(n), -static_cast<f32>(n)});
  return state;
}

// Streams may outlive the scripted layer that built them, as a real device's do (the game's
// records go in their own order): they close without reaching it, while one closed first is
// still recorded. The address sanitizer sees a stream that reaches the layer after it went.
TEST(FakeAudio, StreamsThatOutliveTheLayerCloseWithoutReachingIt) {
  // Declared outside the inner scope so that both streams are destroyed after the layer.
  std::unique_ptr<OutputStream> output;
  std::unique_ptr<InputStream> input;
  std::vector<std::string> events;
  {
    FakeAudioIo io;
    auto closed_first = io.build_output_stream("default", StreamConfig{}, std::function<void(std::span<f32>)>(),
                                               [](std::string_view) {});
    ASSERT_TRUE(closed_first);
    // This resets the pointer inside the result, not the result itself, so the stream is destroyed
    // while the layer still exists and its close is recorded.
    closed_first->reset();
    auto made = io.build_output_stream("default", StreamConfig{}, std::function<void(std::span<f32>)>(),
                                       [](std::string_view) {});
    auto made_input = io.build_input_stream("default", StreamConfig{1, 48000, {}},
                                            std::function<void(std::span<const i16>)>(), [](std::string_view) {});
    ASSERT_TRUE(made && made_input);
    output = std::move(*made);
    input = std::move(*made_input);
    ASSERT_TRUE(io.has_stream() && io.has_input_stream());
    // Copied out because the layer's own list ends with the scope. The other two streams are still
    // open at this point, which is why one close is expected below.
    events = io.events;
  }
  EXPECT_EQ(std::count(events.begin(), events.end(), "close"), 1) << "the stream closed first";
  EXPECT_TRUE(output->play());
  EXPECT_TRUE(input->play());
  EXPECT_TRUE(input->pause());
  output.reset();
  input.reset();
}

TEST(OutputState, TheResamplerFollowsTheDeviceRate) {
  {
    OutputState s = ramp_state(44100, 2);
    // At the engine's own rate frames pass straight through, and the interpolation state stays
    // untouched.
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(s.next_device_sample(), (Frame{f32(n), -f32(n)}));
    EXPECT_FALSE(s.primed);
    EXPECT_EQ(s.phase, 0u);
  }
  {
    OutputState s = ramp_state(48000, 2);
    EXPECT_EQ(s.next_device_sample(), (Frame{1.0f, -1.0f}));
    EXPECT_TRUE(s.primed);
    // One step is 44100 / 48000 = 0.91875 engine frames, so the second sample lies that far from 1
    // towards 2.
    EXPECT_FLOAT_EQ(s.next_device_sample().left, 1.91875f);
    // 48 000 device frames read the two priming frames and 44 099 more; the next one reads the
    // 44 100th.
    OutputState whole(torvu::sound::SoundEngine::without_device(), 48000, 2);
    for (int i = 0; i < 48000; ++i) whole.next_device_sample();
    // The position counts within the current block, so the 44 101 frames read so far show up only
    // modulo the block length.
    EXPECT_EQ(whole.block_pos, (44100u + 1u) % kOutputBlockFrames);
  }
  {
    OutputState s = ramp_state(22050, 2);
    // At half the engine's rate each step is two engine frames: 1, 3, 5 up to 11. The frames
    // between are skipped, not averaged in.
    for (int n = 0; n < 6; ++n) EXPECT_EQ(s.next_device_sample(), (Frame{f32(1 + 2 * n), -f32(1 + 2 * n)}));
  }
}

TEST(OutputState, WritersConvertLimitAndLayOutChannels) {
  struct Case {
    f32 value;
    i16 s16;
    u16 u16v;
  };
  // Values are limited to -1..1, scaled by 32767 and cut towards zero: 0.5 gives 16383.5 and so
  // 16383. The unsigned value is the signed one plus 32768, here 49151. NaN becomes silence, which
  // is 0 signed and 32768 unsigned.
  for (const Case& c : {Case{1.5f, 32767, 65535}, Case{-1.0f, -32767, 1}, Case{0.5f, 16383, 49151},
                        Case{std::nanf(""), 0, 32768}, Case{-3.0f, -32767, 1}, Case{0.0f, 0, 32768}}) {
    EXPECT_EQ(to_i16_sample(c.value), c.s16) << c.value;
    EXPECT_EQ(to_u16_sample(c.value), c.u16v) << c.value;
  }
  auto with_frame = [](std::size_t channels) {
    // The engine's own rate keeps the resampler out of the expected values.
    OutputState s(torvu::sound::SoundEngine::without_device(), 44100, channels);
    s.block = {{0.25f, 0.75f}, {1.5f, -0.5f}};
    return s;
  };
  {
    OutputState s = with_frame(1);
    std::vector<f32> f(1);
    write_samples(s, std::span(f));
    // Mono floats are the mean of both channels: (0.25 + 0.75) / 2.
    EXPECT_EQ(f, std::vector<f32>{0.5f});
    // The second write goes on to the second frame. Its left 1.5 is limited to 32767, whereas the
    // mean of 1.5 and -0.5 would have given 16383.
    std::vector<i16> i(1);
    write_samples(s, std::span(i));
    EXPECT_EQ(i, std::vector<i16>{32767});  // the left channel only
  }
  {
    OutputState s = with_frame(2);
    std::vector<f32> f(4);
    write_samples(s, std::span(f));
    EXPECT_EQ(f, (std::vector<f32>{0.25f, 0.75f, 1.5f, -0.5f}));  // floats unlimited
  }
  {
    // Each write uses up a frame, so every sample type gets a state of its own to start from the
    // same one.
    OutputState f32s = with_frame(6), i16s = with_frame(6), u16s = with_frame(6);
    std::vector<f32> f(6);
    std::vector<i16> i(6);
    std::vector<u16> u(6);
    write_samples(f32s, std::span(f));
    write_samples(i16s, std::span(i));
    write_samples(u16s, std::span(u));
    // Left and right fill the first two channels and the rest are silent. For unsigned samples
    // silence is the midpoint 32768, as 0 would be the lowest level.
    EXPECT_EQ(f, (std::vector<f32>{0.25f, 0.75f, 0, 0, 0, 0}));
    EXPECT_EQ(i, (std::vector<i16>{8191, 24575, 0, 0, 0, 0}));
    EXPECT_EQ(u, (std::vector<u16>{40959, 57343, 32768, 32768, 32768, 32768}));
  }
}

}  // namespace
}  // namespace varlen::client
